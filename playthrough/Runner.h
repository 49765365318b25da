#pragma once
// Runs a playthrough against a loaded scene: drives the programmatic player step by step,
// one engine frame at a time, checks the expectations, and writes the log (and with
// tracing the trace and the steps) in the order things happened.
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "playthrough/Playthrough.h"

namespace keyhole {

class RunContext;

struct RunOptions {
    /// Also write trace entries and step lines.
    bool trace = false;
    /// Also write the note of every step that has one, as a NOTE line when the step begins
    /// (with `trace` the STEP lines carry the notes already).
    bool notes = false;
    /// Where the output goes, line by line as it happens; null keeps it in the result only.
    std::ostream* out = nullptr;
    /// Frame budget; 0 uses the playthrough's maxFrames.
    int frameLimit = 0;
    /// Called after every frame (a viewer draws it there); returning false stops the run.
    std::function<bool()> afterFrame;
    /// Keep the whole output in RunResult::output (a caller that streams it to `out` and
    /// needs no copy sets false, so that memory does not grow with the run's length).
    bool keepOutput = true;
    /// Keep the engine's trace for the whole run. When false and no step reads past
    /// entries (trace, traceCount, noTrace, haptic), entries are dropped once shown.
    bool keepTrace = true;

    // The seam for a driver whose device state comes from elsewhere (a headset): it writes
    // the head and hands each frame in `beforeStep`, and the script's other steps (keys,
    // buttons, calls, sets, waits, expectations) run at their frames as in any run.
    /// Called every frame just before the engine steps, after the programmatic player has
    /// written its input for the frame, so what it writes wins. The context gives the
    /// engine, the frame count and the step in progress (RunContext::Current).
    std::function<void(RunContext&)> beforeStep;
    /// The devices' state comes from `beforeStep`: a step that drives the player's hands,
    /// head or devices (its kind needs kDrivesDevices) fails the run before the first frame,
    /// except the device steps of a recording (kReplayedByDriver), which only let their frames
    /// pass. A hook that fails the run (RunContext::Fail) stops it before the engine steps.
    bool devicesFromHook = false;
};

struct RunResult {
    bool passed = false;
    /// Empty when passed; otherwise the failure report (several lines).
    std::string failure;
    /// The whole output (log, and with tracing the trace and steps), one line each.
    std::vector<std::string> output;
    int64_t frames = 0;
    /// The run was stopped by `afterFrame`.
    bool stopped = false;
    double simulatedSeconds = 0.0;
    int stepsRun = 0;
    int expectationsHeld = 0;
    /// The whole output joined with newlines.
    std::string OutputText() const;
};

/// Runs one playthrough on `engine`. The runner watches the log from its construction on:
/// make it before the scene is loaded (the engine's random source seeded with the
/// playthrough's seed), so that lines logged while components are created and enabled
/// count like any other (with frame 0). The scene must be installed when Run starts. The
/// engine must carry the physics, input and interaction systems the scene needs, and
/// outlive the runner.
class PlaythroughRunner {
public:
    PlaythroughRunner(Engine& engine, const Playthrough& playthrough, RunOptions options = {});
    ~PlaythroughRunner();
    PlaythroughRunner(const PlaythroughRunner&) = delete;
    PlaythroughRunner& operator=(const PlaythroughRunner&) = delete;

    /// Runs every step, then the settle frames; stops at the first failure.
    RunResult Run();

private:
    std::unique_ptr<RunContext> run_;
};

struct PlayRequest;

/// Something that rides along `Play`: attached to the engine once it is built (scene loaded,
/// no frame run yet) and told when the run has ended. The audio recording is one.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    /// False (with a problem added) stops before the run, as a scene that did not load.
    virtual bool Attach(Engine& engine, const PlayRequest& request, std::vector<std::string>& problems) = 0;
    virtual void Finish(Engine& engine, const RunResult& result) = 0;
};

/// Everything `keyhole play` does around a run.
struct PlayRequest {
    std::filesystem::path scenesFolder;
    std::string scene;
    /// Empty: no playthrough, the scene just runs `frameLimit` frames (600 when 0).
    std::filesystem::path playthroughFile;
    RunOptions options;
    /// Attached in order after the engine is built; not owned.
    std::vector<RunObserver*> observers;
};

struct PlayOutcome {
    /// 0 passed, 1 an expectation failed, 2 bad usage or a scene or playthrough that did not load.
    int exitCode = 2;
    /// Loader or parser problems (exit code 2), one sentence each with its place.
    std::vector<std::string> problems;
    RunResult run;
    /// The scene file that was played.
    std::filesystem::path sceneFile;
    /// Object paths of the script that name nothing in the scene and no template (warnings).
    std::vector<std::string> warnings;
    /// The project settings file applied (empty when none was found).
    std::filesystem::path projectFile;
    /// Wall-clock seconds spent loading the scene.
    double loadSeconds = 0.0;
};

/// An engine as `keyhole play` runs it, before its scene is loaded: every registered type,
/// the input, physics and interaction systems, the scenes folder's project file, the random
/// source seeded with `seed` and the scene loader for the folder. Null (with the problems)
/// when the project file is broken. `projectUsed`, when given, receives the project file
/// applied (the nearest project.json of the folder or an ancestor; empty when none).
std::unique_ptr<Engine> CreatePlayEngine(const std::filesystem::path& scenesFolder, uint64_t seed,
                                         std::vector<std::string>& problems,
                                         std::filesystem::path* projectUsed = nullptr);

/// Where a scene named on the command line or in a playthrough is: a path to a file
/// ("rooms/lab.scene.json") when it names one, else a logical name in the scenes folder.
/// `near` is a folder tried before the scenes folder (the playthrough's own folder and its
/// parent). Empty, with `problem` saying where it looked, when nothing fits.
std::filesystem::path ResolveScene(const std::string& scene, const std::filesystem::path& scenesFolder,
                                   const std::filesystem::path& near, std::string& problem);

/// Loads the scene file at `path` into an engine made by CreatePlayEngine; problems as sentences.
bool LoadPlaySceneFile(Engine& engine, const std::filesystem::path& path, std::vector<std::string>& problems);

/// CreatePlayEngine, then the scene loaded by logical name. Null (with the problems) when it fails.
std::unique_ptr<Engine> LoadPlayScene(const std::filesystem::path& scenesFolder, const std::string& scene,
                                      uint64_t seed, std::vector<std::string>& problems);

/// Builds an engine with the standard systems and every registered type, applies the
/// scenes folder's project file, seeds it, loads the scene by name and runs the playthrough.
PlayOutcome Play(const PlayRequest& request);

/// The scenes folder to use: `explicitDir` when given, else $KEYHOLE_SCENES, else the
/// source tree's scenes folder compiled in.
std::filesystem::path DefaultScenesFolder(const std::string& explicitDir = {});

}  // namespace keyhole
