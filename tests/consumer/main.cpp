// Builds a small room from text with the installed keyhole libraries, plays a script
// against it and reports whether the script held.
#include <iostream>
#include <memory>

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "game/AllTypes.h"
#include "playthrough/Runner.h"
#include "runtime/Runtime.h"
#include "scenefile/SceneFile.h"

// Runs a small end-to-end check: register the component types, make an engine, parse a playthrough
// script, build a scene from JSON, install it and let the runner play the script. Script and scene
// are parsed separately, and either one failing ends the program with exit code 1 before a frame
// is run. The registry is handed over by address, so it is declared first and outlives the engine.
// The result's output goes to stdout and failures to stderr; exit code 0 means that the whole
// script held.
int main() {
    keyhole::TypeRegistry registry;
    keyhole::RegisterAllTypes(registry);
    // Every program gets its engine from the runtime (input, physics, interaction systems).
    std::unique_ptr<keyhole::Engine> runtime = keyhole::MakeRuntime({.registry = &registry});
    keyhole::Engine& engine = *runtime;

    const char* scene = R"({"objects": [
        {"name": "Drawer", "components": [{"type": "VRLockableDrawer", "requiredKeyID": "K-1"}]},
        {"name": "Lamp", "components": [{"type": "Light"}]}
    ]})";
    const char* script = R"({"steps": [
        {"expect": "log", "line": "Handle Gripper not assigned!", "level": "error", "within": 0},
        {"do": "wait", "frames": 3},
        {"expect": "field", "object": "Drawer", "component": "VRLockableDrawer", "field": "isLocked", "equals": true}
    ]})";
    keyhole::PlaythroughParse parsed = keyhole::ParsePlaythrough(script, "consumer.json");
    if (!parsed.Ok()) {
        std::cerr << parsed.errors.front() << "\n";
        return 1;
    }
    // The runner is made before the scene is built and installed, because the script's first step
    // expects an error line with no frames to wait for it.
    keyhole::PlaythroughRunner runner(engine, *parsed.playthrough);
    keyhole::SceneBuild build = keyhole::BuildScene(engine, scene, "consumer.scene.json");
    if (!build.Ok()) {
        for (const auto& p : build.problems)
            std::cerr << keyhole::FormatProblem(p) << "\n";
        return 1;
    }
    keyhole::InstallScene(engine, build);
    const keyhole::RunResult result = runner.Run();
    std::cout << result.OutputText();
    if (!result.passed) {
        std::cerr << result.failure << "\n";
        return 1;
    }
    std::cout << "consumer: the installed keyhole ran the script (" << result.frames << " frames)\n";
    return 0;
}
