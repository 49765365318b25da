// The spawn and motion gallery's playthroughs (scenes/playthroughs/spawn_*.json and
// motion_*.json), each in the scene it names, run through the same path as `keyhole play`.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "playthrough/Runner.h"
#include "scenefile/SceneFile.h"
#include "scenefile/SceneWriter.h"

namespace keyhole {
namespace {

// Plays gallery playthroughs by path and checks that traced runs repeat exactly, then checks that
// the gallery scene survives being written out and built again. The first part compares the
// complete output of two separate plays. The second part uses one engine for both builds and walks
// the two object lists in step, comparing component fields through a writer for each side.
PlayOutcome PlayGallery(const std::filesystem::path& playthrough, bool trace = false) {
    PlayRequest request;
    request.scenesFolder = DefaultScenesFolder();
    // Empty: the scene the playthrough names.
    request.playthroughFile = playthrough;
    request.options.trace = trace;
    return Play(request);
}

TEST(SpawnGallery, PhysicsAndSpawningRunsAreByteIdentical) {
    for (const char* name : {"spawn_launch.json", "motion_velocity.json", "spawn_errors.json"}) {
        SCOPED_TRACE(name);
        const auto file = DefaultScenesFolder() / "playthroughs" / name;
        const PlayOutcome first = PlayGallery(file, /*trace=*/true);
        const PlayOutcome second = PlayGallery(file, /*trace=*/true);
        // Equal output from two failing runs would prove nothing, so the first run has to pass.
        ASSERT_EQ(first.exitCode, 0) << first.run.failure;
        EXPECT_EQ(first.run.OutputText(), second.run.OutputText());
    }
}

TEST(SpawnGallery, TheGallerySceneWritesBackToTheSameScene) {
    std::vector<std::string> problems;
    std::unique_ptr<Engine> engine =
        LoadPlayScene(DefaultScenesFolder(), "spawn_motion_gallery", 1, problems);
    ASSERT_TRUE(engine) << (problems.empty() ? "" : problems.front());
    const TypeRegistry& registry = *engine->Registry();
    SceneBuild first = BuildSceneFile(*engine, DefaultScenesFolder() / "spawn_motion_gallery.scene.json");
    ASSERT_TRUE(first.Ok());
    const std::string written = WriteScene(*first.scene, first.data, registry);
    EXPECT_NE(written.find("\"options\": ["), std::string::npos) << written;
    // Its instances name their prefab files from the scene's folder: read it as a file there.
    SceneBuild second = BuildScene(*engine, written, (DefaultScenesFolder() / "written.scene.json").string());
    std::string all;
    for (const auto& p : second.problems)
        all += FormatProblem(p) + "\n";
    ASSERT_TRUE(second.Ok()) << all;
    // Every component field reads the same after the round trip (rotations are compared
    // by the writer's own tests).
    const auto& a = first.scene->Objects();
    const auto& b = second.scene->Objects();
    ASSERT_EQ(a.size(), b.size());
    SceneWriter wa(*first.scene, first.data, registry);
    SceneWriter wb(*second.scene, second.data, registry);
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i]->Components().size(), b[i]->Components().size());
        for (size_t c = 0; c < a[i]->Components().size(); ++c) {
            const Component& ca = *a[i]->Components()[c];
            const Component& cb = *b[i]->Components()[c];
            ASSERT_STREQ(ca.TypeName(), cb.TypeName());
            for (const FieldInfo& f : registry.TypeOf(ca)->fields)
                EXPECT_EQ(wa.Field(ca, f), wb.Field(cb, f))
                    << a[i]->Name() << " " << ca.TypeName() << "." << f.name;
        }
    }
}

}  // namespace
}  // namespace keyhole
