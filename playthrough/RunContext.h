#pragma once
// What a step runs against: the engine, the programmatic player, frame stepping, failures,
// lookups of objects and components, and the watchers of the log and the trace. The runner
// (Runner.cpp) is a loop over the steps with one context; each step's unit uses only this.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Connection.h"
#include "engine/Engine.h"
#include "playthrough/PlayerDriver.h"
#include "playthrough/Playthrough.h"
#include "playthrough/Runner.h"
#include "playthrough/Watchers.h"

namespace keyhole {

class RunContext {
public:
    /// Watches the log from here on (lines logged while the scene is built count, frame 0).
    RunContext(Engine& engine, const Playthrough& script, RunOptions options);
    ~RunContext();
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    Engine& engine;
    const Playthrough& script;
    const RunOptions& Options() const { return options_; }

    // ---- the run ------------------------------------------------------------------------
    /// Finds the scene's player and watches its callbacks; called once when the run starts.
    void Start();
    /// The step running now (null before the first and after the last).
    const Step* Current() const { return current_; }
    /// Makes `step` (the `index`th of the script) the one running, and shows it with --trace.
    void Begin(const Step& step, size_t index);
    /// Every step has run; the settle frames remain.
    void StepsDone();
    /// Stops watching; the result, with the frames and time run.
    RunResult Finish();
    /// Whether a step at `index` or later reads from the log cursor.
    bool LogCursorStillRead(size_t index) const;
    size_t StepIndex() const { return stepIndex_; }
    bool Started() const { return started_; }
    RunResult& Result() { return result_; }

    // ---- frames -------------------------------------------------------------------------
    /// Runs one engine frame (the `beforeStep` hook first); false when the run failed or stopped.
    bool Frame();
    bool Frames(int n);
    /// The frame rate in force (a "time" step changes it).
    double FrameRate() const { return frameRate_; }
    void SetFrameRate(double frameRate);
    int64_t FrameCount() const { return engine.time.frameCount; }
    /// The frame budget is spent.
    bool AtLimit() const { return engine.time.frameCount >= limit_; }
    /// A step's `within`, or the script's default when the step gives none (-1).
    int Within(int within) const { return within >= 0 ? within : script.within; }
    /// The player's hands and head; exists once the run has started.
    PlayerDriver& Player() { return *player_; }

    // ---- failures -----------------------------------------------------------------------
    /// The first failure ends the run: "FAILED steps[3] (what the step is): what". Unless the
    /// step reports its log itself, the report adds the previous expected line and the log
    /// since then (up to the line at `logUpTo`).
    void Fail(const Step* step, const std::string& what, size_t logUpTo = SIZE_MAX);
    bool Failed() const { return failed_; }
    /// Writes one output line (log, trace, step lines) as it happens.
    void Emit(std::string line);

    // ---- lookups ------------------------------------------------------------------------
    /// The object at `path`; null with the run failed when there is none.
    SceneObject* Object(const std::string& path);
    /// A target's world point; false with the run failed when its object is missing.
    bool Resolve(const StepTarget& target, Vec3& out);
    /// The first component of `type` (or derived) on `object`; null with the run failed.
    Component* ComponentOf(SceneObject& object, const std::string& type);
    /// The component of `type` on the object at `path`; null with the run failed.
    Component* ComponentAt(const std::string& path, const std::string& type);
    /// The asset the loaded scene file lists under `id`; null, with `problem` saying so
    /// ("unknown asset id 'clikc' in <what> — did you mean 'click'?"), when there is none.
    std::shared_ptr<Asset> SceneAsset(const std::string& id, const std::string& what, std::string& problem);

    /// Polls `check` now and after each of up to `within` frames; `check` returns an empty
    /// text when the expectation holds, else what was seen, and sets `hard` for a problem
    /// that waiting cannot fix. The failure names what was seen last.
    template <class F>
    bool Poll(const Step& s, int within, F check) {
        std::string seen;
        for (int f = 0;; ++f) {
            bool hard = false;
            seen = check(hard);
            if (failed_)
                return false;
            if (seen.empty())
                return true;
            if (hard || f >= within)
                break;
            if (!Frame())
                return false;
        }
        Fail(&s, seen + (within > 0 ? " (waited " + std::to_string(within) + " frames)" : ""));
        return false;
    }

    // ---- watchers -----------------------------------------------------------------------
    LogWatcher& Log() { return *log_; }
    TraceWatcher& Trace() { return trace_; }

private:
    void SubscribeCallbacks();

    RunOptions options_;
    RunResult result_;
    std::unique_ptr<PlayerDriver> player_;
    std::unique_ptr<LogWatcher> log_;
    TraceWatcher trace_;
    ScopedConnection sceneChanges_;
    std::vector<ScopedConnection> callbackConnections_;
    const Step* current_ = nullptr;
    size_t stepIndex_ = 0;
    size_t lastLogReader_ = SIZE_MAX;  // index of the last step that reads the log cursor
    bool started_ = false;
    bool stepsDone_ = false;
    bool failed_ = false;
    int64_t limit_ = 0;
    double frameRate_;
    float frameSeconds_;
};

}  // namespace keyhole
