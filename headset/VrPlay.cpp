/*
 * Runs one headset play from request to outcome: it checks for a runtime, vets the playthrough,
 * lets a HeadsetRun ride along with the ordinary Play, then turns the way the session ended into a
 * result and writes the recording if asked. Problems come back as text in the outcome, each kind
 * in its own field.
 */
#include "headset/VrPlay.h"

#include <cmath>
#include <memory>

#include "headset/HeadsetRun.h"
#include "headset/StereoView.h"
#include "playthrough/Step.h"
#include "scenefile/SceneFile.h"
#include "sim/SimRecorder.h"
#include "xr/InputSystem.h"

namespace keyhole {

namespace {

// Steps that drive the hands themselves; the headset's hands would fight them. A
// recording's pose, feature and device steps are played by the runtime instead.
bool MovesHands(const Step& step) {
    // A step with only the first flag is refused; one with both, or with neither, is let through.
    return (step.type->needs & kDrivesDevices) && !(step.type->needs & kReplayedByDriver);
}

// The rate a display period stands for, to the thousandth of a hertz.
double RateOfPeriod(XrDuration period) {
    // Rounding hides the whole nanoseconds of the period: 13888889 gives 71.9999994, which becomes
    // 72.0. A period of zero, when no frame was timed, also counts as 72.
    return period > 0 ? std::round(1e9 / static_cast<double>(period) * 1000.0) / 1000.0 : 72.0;
}

}  // namespace

VrOutcome PlayInHeadset(const VrRequest& given) {
    VrOutcome outcome;
    if (FindRuntimeManifest().empty()) {
        outcome.runtimeProblem = NoRuntimeMessage();
        return outcome;
    }
    // A copy, because the frame limit may be changed below and the caller's request is const.
    VrRequest request = given;
    // Read here for the check on its steps and for the recording's scene and seed; Play is given
    // the request, not this object. It keeps its defaults in a free run.
    Playthrough script;
    if (!request.play.playthroughFile.empty()) {
        PlaythroughParse parsed = LoadPlaythrough(request.play.playthroughFile.string());
        if (!parsed.Ok()) {
            outcome.play.problems = std::move(parsed.errors);
            return outcome;
        }
        script = std::move(*parsed.playthrough);
        for (const StepPtr& s : script.steps) {
            if (MovesHands(*s)) {
                outcome.play.problems.push_back(request.play.playthroughFile.string() + ": " + s->where +
                                                " (" + s->Describe() +
                                                ") drives the player's hands, head or devices, which come "
                                                "from the headset here; replay a "
                                                "recording of pose "
                                                "steps instead (keyhole sim --record, keyhole vr --record)");
                return outcome;
            }
        }
    } else {
        // A free run: until the player (or the runtime) ends the session.
        request.play.options.frameLimit = 100000000;
    }

    HeadsetRunOptions options;
    options.session.headless = request.headless;
    options.comfort = request.comfort;
    options.comfortFromProject = request.comfortFromProject;
    options.status = request.status;
    // Recorder and view are declared before the run that refers to them, so they are destroyed
    // after it.
    SimRecorder recorder;
    recorder.by = "keyhole vr";
    if (!request.record.empty())
        options.afterFrame = [&recorder](Engine& engine) { recorder.Capture(InputSystem::Of(engine)); };
    std::unique_ptr<StereoView> view;
    if (!request.headless)
        view = std::make_unique<StereoView>();
    HeadsetRun run(options, view.get());
    run.RideAlong(request.play);
    outcome.play = Play(request.play);
    outcome.pausedFrames = run.PausedFrames();

    // A failed runtime call outranks whatever Play reported, and no recording is written then.
    if (!run.Error().empty()) {
        outcome.runtimeProblem = run.Error();
        return outcome;
    }
    RunResult& r = outcome.play.run;
    // Both conditions matter: a run that finished by itself keeps Play's verdict even if the
    // session ended as well.
    if (!run.Ended().empty() && r.stopped) {
        if (request.play.playthroughFile.empty()) {
            // A free run ends when the session does: that is its way to finish.
            r.passed = true;
            r.failure.clear();
            outcome.play.exitCode = 0;
        } else {
            // For a playthrough an early end is no success: Play's result stays, and the reason
            // gains the frame, as in "the session was lost at frame 420".
            outcome.ended = run.Ended() + " at frame " + std::to_string(r.frames);
        }
    }
    if (!request.record.empty()) {
        // The scene asked for wins over the playthrough's own, and the fixed name is used only
        // when both are empty.
        const std::string scene = !request.play.scene.empty() ? request.play.scene
                                  : script.scene.empty()      ? "escape_room"
                                                              : script.scene;
        std::string error;
        // The rate comes from the last display period the run saw. A failed write is reported
        // apart and leaves the play's result alone.
        if (!recorder.Write(request.record, scene, script.seed, RateOfPeriod(run.LastPeriod()), error))
            outcome.recordProblem = error;
    }
    return outcome;
}

}  // namespace keyhole
