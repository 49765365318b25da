#include <chrono>
#include <cstdlib>

#include "engine/Reflection.h"
#include "engine/physics/Physics.h"
#include "game/AllTypes.h"
#include "playthrough/Runner.h"
#include "scenefile/SceneFile.h"
#include "xr/Input.h"
#include "xr/Interaction.h"

#ifndef KEYHOLE_SOURCE_SCENES_DIR
#define KEYHOLE_SOURCE_SCENES_DIR "scenes"
#endif

namespace keyhole {

std::filesystem::path DefaultScenesFolder(const std::string& explicitDir) {
    if (!explicitDir.empty()) return explicitDir;
    if (const char* env = std::getenv("KEYHOLE_SCENES"); env && *env) return env;
    return KEYHOLE_SOURCE_SCENES_DIR;
}

namespace {

const TypeRegistry& Registry() {
    static const TypeRegistry* registry = [] {
        auto* r = new TypeRegistry;
        RegisterAllTypes(*r);
        return r;
    }();
    return *registry;
}

}  // namespace

PlayOutcome Play(const PlayRequest& request) {
    PlayOutcome outcome;
    Playthrough playthrough;
    if (!request.playthroughFile.empty()) {
        PlaythroughParse parsed = LoadPlaythrough(request.playthroughFile.string());
        if (!parsed.Ok()) {
            outcome.problems = std::move(parsed.errors);
            return outcome;
        }
        playthrough = std::move(*parsed.playthrough);
    } else {
        // No script: the scene runs on its own for the frame budget.
        const int frames = request.options.frameLimit > 0 ? request.options.frameLimit : 600;
        playthrough.name = "idle";
        playthrough.maxFrames = frames;
        playthrough.settleFrames = frames;
    }

    const std::string scene = request.scene.empty() ? playthrough.scene : request.scene;
    if (scene.empty()) {
        outcome.problems.push_back("no scene given, and the playthrough names none (\"scene\")");
        return outcome;
    }

    Engine engine(&Registry());
    InputSystem::Of(engine);
    engine.AddSystem<PhysicsWorld>(engine);
    InteractionManager::Of(engine);

    std::vector<SceneProblem> problems;
    const std::filesystem::path project = FindProjectFile(request.scenesFolder);
    if (!project.empty()) {
        ProjectFile settings;
        if (!LoadProjectFile(project, settings, problems)) {
            for (const auto& p : problems) outcome.problems.push_back(FormatProblem(p));
            return outcome;
        }
        ApplyProjectFile(engine, settings);
    }
    engine.random.Seed(playthrough.seed);
    InstallSceneLoader(engine, request.scenesFolder);
    const auto started = std::chrono::steady_clock::now();
    problems = LoadSceneByName(engine, request.scenesFolder, scene);
    outcome.loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!problems.empty()) {
        for (const auto& p : problems) outcome.problems.push_back(FormatProblem(p));
        return outcome;
    }

    PlaythroughRunner runner(engine, playthrough, request.options);
    outcome.run = runner.Run();
    outcome.exitCode = outcome.run.passed ? 0 : 1;
    return outcome;
}

}  // namespace keyhole
