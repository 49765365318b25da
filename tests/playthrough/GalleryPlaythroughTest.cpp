// The spawn and motion gallery's playthroughs (scenes/playthroughs/spawn_*.json and
// motion_*.json), run through the same path as `keyhole play`.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "playthrough/Runner.h"

namespace keyhole {
namespace {

// Runs the spawn and motion playthroughs against one fixed scene and checks their exit codes and
// output. One test finds its files by listing the playthroughs folder, so a new file with a
// matching prefix is covered without an edit here; the other replays three named files with
// tracing on and compares the texts.
PlayOutcome PlayGallery(const std::filesystem::path& playthrough, bool trace = false) {
    PlayRequest request;
    request.scenesFolder = DefaultScenesFolder();
    request.scene = "spawn_motion_gallery";
    request.playthroughFile = playthrough;
    request.options.trace = trace;
    return Play(request);
}

// Directory iteration has no set order, so the paths are sorted to keep the runs and their reports
// in the same order everywhere. Calling rfind with position 0 can match only at the start of the
// name, which makes it a prefix test.
std::vector<std::filesystem::path> GalleryPlaythroughs() {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(DefaultScenesFolder() / "playthroughs")) {
        const std::string name = e.path().filename().string();
        if (name.rfind("spawn_", 0) == 0 || name.rfind("motion_", 0) == 0)
            out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(GalleryPlaythrough, EveryGalleryPlaythroughPasses) {
    const auto files = GalleryPlaythroughs();
    // Without this check an empty list would skip the loop and the test would pass having run
    // nothing.
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        const PlayOutcome o = PlayGallery(f);
        std::string problems;
        for (const auto& p : o.problems)
            problems += p + "\n";
        // Exit code 2 stops the whole test and prints the collected problems, while another
        // nonzero code is recorded with the run's output and the loop goes on to the next file.
        ASSERT_NE(o.exitCode, 2) << problems;
        EXPECT_EQ(o.exitCode, 0) << o.run.failure << "\n--- output ---\n" << o.run.OutputText();
    }
}

TEST(GalleryPlaythrough, PhysicsAndSpawningRunsAreByteIdentical) {
    for (const char* name : {"spawn_launch.json", "motion_velocity.json", "spawn_errors.json"}) {
        SCOPED_TRACE(name);
        const auto file = DefaultScenesFolder() / "playthroughs" / name;
        const PlayOutcome first = PlayGallery(file, /*trace=*/true);
        const PlayOutcome second = PlayGallery(file, /*trace=*/true);
        ASSERT_EQ(first.exitCode, 0) << first.run.failure;
        EXPECT_EQ(first.run.OutputText(), second.run.OutputText());
    }
}

}  // namespace
}  // namespace keyhole
