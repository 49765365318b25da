// libFuzzer target: parse and build a scene from arbitrary bytes; when it builds, write it
// back, build that again and draw its wiring graph. The project settings are parsed from
// the same bytes as well.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "scenefile/SceneFile.h"
#include "scenefile/SceneWriter.h"
#include "scenefile/WiringGraph.h"
#include "tests/scenefile/TestTypes.h"

namespace {

struct World {
    keyhole::TypeRegistry registry;
    std::unique_ptr<keyhole::Engine> engine;
    World() {
        keyhole::test::RegisterTestTypes(registry);
        engine = std::make_unique<keyhole::Engine>(&registry);
        keyhole::ProjectFile project;
        std::vector<keyhole::SceneProblem> problems;
        if (keyhole::LoadProjectFile(KEYHOLE_SOURCE_DIR "/scenes/project.json", project, problems)) {
            keyhole::ApplyProjectFile(*engine, project);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    const std::string text(reinterpret_cast<const char*>(data), size);

    keyhole::ProjectFile project;
    std::vector<keyhole::SceneProblem> projectProblems;
    keyhole::ParseProjectFile(text, "fuzz/project.json", project, projectProblems);

    keyhole::SceneBuild build = keyhole::BuildScene(*world.engine, text, "fuzz.scene.json");
    if (!build.Ok()) {
        if (build.problems.empty())
            __builtin_trap();  // refused without saying why
        return 0;
    }
    const std::string written = keyhole::WriteScene(*build.scene, build.data, world.registry);
    keyhole::SceneBuild again = keyhole::BuildScene(*world.engine, written, "fuzz-written.scene.json");
    if (!again.Ok())
        __builtin_trap();  // what the writer writes must load
    (void)keyhole::WriteWiringGraph(*again.scene, world.registry);
    return 0;
}
