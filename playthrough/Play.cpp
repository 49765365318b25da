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
    if (!explicitDir.empty())
        return explicitDir;
    if (const char* env = std::getenv("KEYHOLE_SCENES"); env && *env)
        return env;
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

std::unique_ptr<Engine> LoadPlayScene(const std::filesystem::path& scenesFolder, const std::string& scene,
                                      uint64_t seed, std::vector<std::string>& problems) {
    auto engine = std::make_unique<Engine>(&Registry());
    InputSystem::Of(*engine);
    engine->AddSystem<PhysicsWorld>(*engine);
    InteractionManager::Of(*engine);

    std::vector<SceneProblem> found;
    const std::filesystem::path project = FindProjectFile(scenesFolder);
    if (!project.empty()) {
        ProjectFile settings;
        if (!LoadProjectFile(project, settings, found)) {
            for (const auto& p : found)
                problems.push_back(FormatProblem(p));
            return nullptr;
        }
        ApplyProjectFile(*engine, settings);
    }
    engine->random.Seed(seed);
    InstallSceneLoader(*engine, scenesFolder);
    found = LoadSceneByName(*engine, scenesFolder, scene);
    if (!found.empty()) {
        for (const auto& p : found)
            problems.push_back(FormatProblem(p));
        return nullptr;
    }
    return engine;
}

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

    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<Engine> engine =
        LoadPlayScene(request.scenesFolder, scene, playthrough.seed, outcome.problems);
    outcome.loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!engine)
        return outcome;
    for (RunObserver* observer : request.observers) {
        if (!observer->Attach(*engine, request, outcome.problems))
            return outcome;
    }

    PlaythroughRunner runner(*engine, playthrough, request.options);
    outcome.run = runner.Run();
    for (RunObserver* observer : request.observers)
        observer->Finish(*engine, outcome.run);
    outcome.exitCode = outcome.run.passed ? 0 : 1;
    return outcome;
}

}  // namespace keyhole
