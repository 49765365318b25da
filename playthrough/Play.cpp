/*
 * Sets up an engine for a scene and plays a script, or nothing, in it. Play reads the playthrough,
 * finds the scene file, creates an engine with the project's settings, lets observers attach,
 * loads the scene, checks the script against its objects and only then runs. A step that fails
 * returns at once with its reasons in the outcome's problems. The other functions do parts of this
 * for callers that run the engine themselves, and add their reasons to the caller's list.
 */
#include <chrono>
#include <cstdlib>

#include "engine/FileRead.h"
#include "engine/Reflection.h"
#include "game/AllTypes.h"
#include "playthrough/Paths.h"
#include "playthrough/Runner.h"
#include "playthrough/ScriptCheck.h"
#include "runtime/Runtime.h"
#include "scenefile/SceneFile.h"
#include "xr/InputSystem.h"
#include "xr/RigComfort.h"

#ifndef KEYHOLE_SOURCE_SCENES_DIR
// Used when the build sets no folder; being relative, it then depends on the working folder.
#define KEYHOLE_SOURCE_SCENES_DIR "scenes"
#endif

namespace keyhole {

std::filesystem::path DefaultScenesFolder(const std::string& explicitDir) {
    if (!explicitDir.empty())
        return explicitDir;
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("KEYHOLE_SCENES"); env && *env)
        return env;
    return KEYHOLE_SOURCE_SCENES_DIR;
}

namespace {

// Built on first use and shared by the engines made here, which are given a pointer to it. It is
// never deleted, so it outlives them even at exit.
const TypeRegistry& Registry() {
    static const TypeRegistry* registry = [] {
        auto* r = new TypeRegistry;
        RegisterAllTypes(*r);
        return r;
    }();
    return *registry;
}

// The comfort choices a project file's "vr" object makes.
ComfortSettings ComfortOfProject(const ProjectVrSettings& vr) {
    // Any turn value other than "smooth" and "off" gives snap turning.
    ComfortSettings c;
    c.turn = vr.turn == "smooth" ? ComfortSettings::Turn::Smooth
             : vr.turn == "off"  ? ComfortSettings::Turn::Off
                                 : ComfortSettings::Turn::Snap;
    c.snapDegrees = vr.snapDegrees;
    c.turnSpeed = vr.turnSpeed;
    c.seated = vr.seated;
    c.recentreButton = vr.recentreButton;
    return c;
}

}  // namespace

// Having no project file is fine and leaves the engine's defaults; one that cannot be loaded gives
// nullptr. The scene is not loaded yet, so callers can still attach to the engine first.
std::unique_ptr<Engine> CreatePlayEngine(const std::filesystem::path& scenesFolder, uint64_t seed,
                                         std::vector<std::string>& problems,
                                         std::filesystem::path* projectUsed) {
    std::unique_ptr<Engine> engine = MakeRuntime({.registry = &Registry()});

    std::vector<SceneProblem> found;
    const std::filesystem::path project = FindSceneProject(scenesFolder).file;
    // Told before the file is loaded, so the caller learns which one was used even if it turns out
    // to be bad.
    if (projectUsed)
        *projectUsed = project;
    if (!project.empty()) {
        ProjectFile settings;
        if (!LoadProjectFile(project, settings, found)) {
            for (const auto& p : found)
                problems.push_back(FormatProblem(p));
            return nullptr;
        }
        // Must come before a scene is built, since scenes can use tags and layers that the project
        // file defines.
        ApplyProjectFile(*engine, settings);
        InputSystem::Of(*engine).DefaultComfort().Start(ComfortOfProject(settings.vr));
    }
    // Seeded before any scene loads, so that random draws made during loading repeat with the seed
    // as well.
    engine->random.Seed(seed);
    engine->assetFolder = scenesFolder;
    InstallSceneLoader(*engine, scenesFolder);
    return engine;
}

bool LoadPlaySceneFile(Engine& engine, const std::filesystem::path& path,
                       std::vector<std::string>& problems) {
    // Building and installing are separate steps, so a file with problems is never installed.
    SceneBuild build = BuildSceneFile(engine, path);
    if (!build.Ok()) {
        for (const auto& p : build.problems)
            problems.push_back(FormatProblem(p));
        return false;
    }
    InstallScene(engine, build);
    return true;
}

std::unique_ptr<Engine> LoadPlayScene(const std::filesystem::path& scenesFolder, const std::string& scene,
                                      uint64_t seed, std::vector<std::string>& problems) {
    std::unique_ptr<Engine> engine = CreatePlayEngine(scenesFolder, seed, problems);
    if (!engine)
        return nullptr;
    const std::vector<SceneProblem> found = LoadSceneByName(*engine, scenesFolder, scene);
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
        // With no steps to play, the settling time is the whole run, so both get the same number:
        // a limit of 300 gives 300 frames, and none gives 600.
        playthrough.name = "idle";
        playthrough.maxFrames = frames;
        playthrough.settleFrames = frames;
    }

    // A scene in the request wins over the one the playthrough names.
    const std::string scene = request.scene.empty() ? playthrough.scene : request.scene;
    if (scene.empty()) {
        outcome.problems.push_back("no scene given, and the playthrough names none (\"scene\")");
        return outcome;
    }
    // A scene named by the playthrough is looked for next to the playthrough first; one
    // named on the command line is a path or a name in the scenes folder.
    std::string problem;
    outcome.sceneFile =
        request.scene.empty() && !request.playthroughFile.empty()
            ? ResolveScene(scene, request.scenesFolder, FolderOf(request.playthroughFile), problem)
            : ResolveSceneArgument(scene, request.scenesFolder, problem);
    if (outcome.sceneFile.empty()) {
        outcome.problems.push_back(problem);
        return outcome;
    }

    // The load time covers the engine, its project file and the observers as well as the scene,
    // and is also set when the scene fails to load.
    const auto started = std::chrono::steady_clock::now();
    // The project file and assets are looked for from the scene's own folder, which need not be
    // the scenes folder of the request.
    std::unique_ptr<Engine> engine = CreatePlayEngine(FolderOf(outcome.sceneFile), playthrough.seed,
                                                      outcome.problems, &outcome.projectFile);
    if (!engine)
        return outcome;
    // Observers attach before the scene loads, and one that returns false ends the play. Finish is
    // called only after a run, so an observer must cope with being attached and never finished.
    for (RunObserver* observer : request.observers) {
        if (!observer->Attach(*engine, request, outcome.problems))
            return outcome;
    }
    // Made before the scene loads, so that what the scene logs while it is built is seen.
    PlaythroughRunner runner(*engine, playthrough, request.options);
    const bool loaded = LoadPlaySceneFile(*engine, outcome.sceneFile, outcome.problems);
    outcome.loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!loaded) {
        AddProjectNote(FolderOf(outcome.sceneFile), outcome.problems);
        return outcome;
    }
    // Needs the loaded scene, as it compares the script with the objects there. Errors stop the
    // play before the first frame; warnings are passed on and it runs.
    const ScriptCheck check = CheckScriptObjects(engine->GetScene(), playthrough);
    if (!check.errors.empty()) {
        for (const std::string& e : check.errors)
            outcome.problems.push_back(request.playthroughFile.string() + ": " + e);
        return outcome;
    }
    outcome.warnings = check.warnings;
    outcome.run = runner.Run();
    for (RunObserver* observer : request.observers)
        observer->Finish(*engine, outcome.run);
    // Set only after a run: 0 if it passed, 1 if not. The early returns above leave the outcome's
    // initial value.
    outcome.exitCode = outcome.run.passed ? 0 : 1;
    return outcome;
}

}  // namespace keyhole
