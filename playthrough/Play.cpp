/*
 * Turns a request into a finished run: reads the playthrough, finds the scene file, creates an
 * engine with the project's settings, loads the scene and runs the script. Each stage can stop the
 * run by adding to a list of problems and returning early. Scene lookup, engine creation and scene
 * loading are separate functions, so other callers can use them without Play. The engine must
 * exist before the scene is loaded into it, and the script is checked against the loaded scene
 * before the first frame is run.
 */
#include <chrono>
#include <cstdlib>

#include "engine/FileRead.h"
#include "engine/Reflection.h"
#include "game/AllTypes.h"
#include "playthrough/Runner.h"
#include "playthrough/ScriptCheck.h"
#include "runtime/Runtime.h"
#include "scenefile/SceneFile.h"

#ifndef KEYHOLE_SOURCE_SCENES_DIR
// Used when the build defines no folder; being relative, it depends on the working directory.
#define KEYHOLE_SOURCE_SCENES_DIR "scenes"
#endif

namespace keyhole {

// The explicit folder wins, then the KEYHOLE_SCENES variable, then the built-in default. A
// variable that is set but empty counts as unset.
std::filesystem::path DefaultScenesFolder(const std::string& explicitDir) {
    if (!explicitDir.empty())
        return explicitDir;
    if (const char* env = std::getenv("KEYHOLE_SCENES"); env && *env)
        return env;
    return KEYHOLE_SOURCE_SCENES_DIR;
}

namespace {

const TypeRegistry& Registry() {
    // Built on first use and never freed, so engines may keep pointing to it until the process
    // ends.
    static const TypeRegistry* registry = [] {
        auto* r = new TypeRegistry;
        RegisterAllTypes(*r);
        return r;
    }();
    return *registry;
}

}  // namespace

// Returns null only when a project file exists and cannot be loaded, with the reasons added to
// `problems`. A folder without a project file is fine, and the engine then keeps its own settings.
std::unique_ptr<Engine> CreatePlayEngine(const std::filesystem::path& scenesFolder, uint64_t seed,
                                         std::vector<std::string>& problems,
                                         std::filesystem::path* projectUsed) {
    std::unique_ptr<Engine> engine = MakeRuntime({.registry = &Registry()});

    std::vector<SceneProblem> found;
    const std::filesystem::path project = FindProjectFile(scenesFolder);
    // Set before the file is read, so the caller learns which project was meant even if loading it
    // fails.
    if (projectUsed)
        *projectUsed = project;
    if (!project.empty()) {
        ProjectFile settings;
        if (!LoadProjectFile(project, settings, found)) {
            for (const auto& p : found)
                problems.push_back(FormatProblem(p));
            return nullptr;
        }
        ApplyProjectFile(*engine, settings);
    }
    // Seeded before a scene is loaded, so that random draws made during loading can be repeated as
    // well.
    engine->random.Seed(seed);
    engine->assetFolder = scenesFolder;
    InstallSceneLoader(*engine, scenesFolder);
    return engine;
}

namespace {

// A slash of either kind or a .json ending marks a path. The size test needs something before the
// ending, so ".json" alone is taken as a name.
bool LooksLikePath(const std::string& scene) {
    return scene.find('/') != std::string::npos || scene.find('\\') != std::string::npos ||
           (scene.size() > 5 && scene.compare(scene.size() - 5, 5, ".json") == 0);
}

// Joins the paths as a sentence would: three entries give 'a', 'b' and 'c', two give 'a' and 'b'.
std::string Listed(const std::vector<std::filesystem::path>& tried) {
    std::string out;
    for (size_t i = 0; i < tried.size(); ++i)
        out += (i == 0 ? "" : i + 1 == tried.size() ? " and " : ", ") + ("'" + tried[i].string() + "'");
    return out;
}

}  // namespace

// Returns the scene file, or an empty path with `problem` set. A path is tried as given and then
// relative to `near`; a name is looked for in `near`, in its parent and finally in the scenes
// folder.
std::filesystem::path ResolveScene(const std::string& scene, const std::filesystem::path& scenesFolder,
                                   const std::filesystem::path& near, std::string& problem) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> tried;
    // Records each candidate, so the error message can list every place that was tried.
    auto isFile = [&](const fs::path& p) {
        tried.push_back(p);
        return fs::is_regular_file(p, ec);
    };
    if (scene.empty()) {
        problem = "no scene given";
        return {};
    }
    // A plain word also counts as a path if a file of that name exists in the working directory.
    if (LooksLikePath(scene) || fs::is_regular_file(scene, ec)) {
        const fs::path given(scene);
        if (isFile(given))
            return given;
        if (given.is_relative() && !near.empty() && isFile(near / given))
            return near / given;
        problem = "no scene file " + Listed(tried);
        return {};
    }
    std::string nameError;
    // Called only for its check of the name; the path it returns is not used.
    SceneNamePath(scenesFolder, scene, nameError);
    if (!nameError.empty()) {
        problem = nameError;
        return {};
    }
    const std::string file = scene + std::string(kSceneFileSuffix);
    // A scene found by name belongs to the folder it was found in: a link leading out of it
    // is not followed.
    fs::path outside;
    auto isFileIn = [&](const fs::path& folder) {
        if (!isFile(folder / file))
            return false;
        if (IsInsideFolder(folder / file, folder))
            return true;
        // Remembers the first link that leads out, but the search goes on, since a later folder
        // may hold a proper file. The link is reported only if none does.
        if (outside.empty())
            outside = folder / file;
        return false;
    };
    if (!near.empty()) {
        if (isFileIn(near))
            return near / file;
        if (near.has_parent_path() && isFileIn(near.parent_path()))
            return near.parent_path() / file;
    }
    if (isFileIn(scenesFolder))
        return scenesFolder / file;
    if (!outside.empty()) {
        problem = "the scene file '" + outside.string() + "' is a link that leads outside its folder";
        return {};
    }
    problem = "no scene '" + scene + "': looked for " + Listed(tried) +
              "; give the scene file's path instead of a name, or point to another scenes folder with "
              "--scenes (or KEYHOLE_SCENES)";
    return {};
}

bool LoadPlaySceneFile(Engine& engine, const std::filesystem::path& path,
                       std::vector<std::string>& problems) {
    // Building and installing are separate, so a scene with problems is reported and never
    // installed.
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
    // Any problem at all counts as failure here, and the engine is dropped with it.
    if (!found.empty()) {
        for (const auto& p : found)
            problems.push_back(FormatProblem(p));
        return nullptr;
    }
    return engine;
}

// An early return leaves the reasons in `problems` and the run unstarted. Paths found up to that
// point stay in the outcome.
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
        // With no steps to run, the settle period is set to the whole budget, which is what keeps
        // the scene going for that many frames.
        playthrough.settleFrames = frames;
    }

    // A scene in the request overrides the one the playthrough names.
    const std::string scene = request.scene.empty() ? playthrough.scene : request.scene;
    if (scene.empty()) {
        outcome.problems.push_back("no scene given, and the playthrough names none (\"scene\")");
        return outcome;
    }
    // A scene named by the playthrough is looked for next to the playthrough first; one
    // named on the command line is a path or a name in the scenes folder.
    const std::filesystem::path near = request.scene.empty() && !request.playthroughFile.empty()
                                           ? request.playthroughFile.parent_path()
                                           : std::filesystem::path();
    std::string problem;
    outcome.sceneFile = ResolveScene(scene, request.scenesFolder, near, problem);
    if (outcome.sceneFile.empty()) {
        outcome.problems.push_back(problem);
        return outcome;
    }

    const auto started = std::chrono::steady_clock::now();
    // The project is looked for from the folder the scene was found in, which may differ from the
    // requested scenes folder.
    std::unique_ptr<Engine> engine = CreatePlayEngine(outcome.sceneFile.parent_path(), playthrough.seed,
                                                      outcome.problems, &outcome.projectFile);
    if (!engine)
        return outcome;
    // Observers attach before the scene is loaded, and one that refuses ends the run.
    for (RunObserver* observer : request.observers) {
        if (!observer->Attach(*engine, request, outcome.problems))
            return outcome;
    }
    // Made before the scene loads, so that what the scene logs while it is built is seen.
    PlaythroughRunner runner(*engine, playthrough, request.options);
    const bool loaded = LoadPlaySceneFile(*engine, outcome.sceneFile, outcome.problems);
    // Taken before the result is tested, so a failed load has a time too. It includes creating the
    // engine and attaching the observers.
    outcome.loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!loaded)
        return outcome;
    // Needs the loaded scene, because the playthrough is checked against its objects. Errors stop
    // the run, while warnings are only passed on.
    const ScriptCheck check = CheckScriptObjects(engine->GetScene(), playthrough);
    if (!check.errors.empty()) {
        for (const std::string& e : check.errors)
            outcome.problems.push_back(request.playthroughFile.string() + ": " + e);
        return outcome;
    }
    outcome.warnings = check.warnings;
    outcome.run = runner.Run();
    // Reached only after a run, so an observer gets no Finish call when loading or checking
    // failed.
    for (RunObserver* observer : request.observers)
        observer->Finish(*engine, outcome.run);
    outcome.exitCode = outcome.run.passed ? 0 : 1;
    return outcome;
}

}  // namespace keyhole
