/*
 * Lets frames pass, their number given directly or as seconds. Parse converts seconds at the
 * script's frame rate, which bounds them and gives Text a count to show. Run converts them again
 * at the run's own rate, since a time step may have changed it by then.
 */
#include <cmath>
#include <cstdio>

#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/time/TimeSteps.h"

namespace keyhole {

std::unique_ptr<Step> WaitStep::Parse(StepParser& in) {
    auto s = std::make_unique<WaitStep>();
    // Equal answers mean that both keys are given or neither is; both cases are refused.
    if (in.Has("frames") == in.Has("seconds")) {
        in.Error("a wait gives exactly one of \"frames\" and \"seconds\"");
    } else if (in.Has("frames")) {
        s->frames = in.Int("frames", 0, 0);
    } else {
        const double rate = in.Script().frameRate;
        const double sec = in.Number("seconds", 0.0);
        // Bounded like a wait in frames, so the frame count cannot overflow.
        const double most = 100000000.0 / rate;
        // NaN passes this test and is caught by the negated comparison after it.
        if (sec < 0.0) {
            in.ErrorAt("seconds", "must not be negative");
        } else if (!(sec * rate <= 100000000.0)) {
            char text[96];
            std::snprintf(text, sizeof text, "must be at most %.6g seconds (100000000 frames)", most);
            in.ErrorAt("seconds", text);
        } else {
            s->seconds = sec;
            // At 60 frames per second 1.24 s is 74.4, so 74 frames; halves round away from zero.
            s->frames = static_cast<int>(std::llround(sec * rate));
        }
    }
    return s;
}

std::string WaitStep::Text() const {
    // The count shown is Parse's, so it can differ from the number of frames Run asks for.
    if (seconds) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "wait %.3g s (%d frames)", *seconds, frames);
        return buf;
    }
    return "wait " + FramesText(frames);
}

// Seconds count frames at the frame rate in force when the wait begins.
bool WaitStep::Run(RunContext& run) const {
    // With 2 seconds this asks for 120 frames at a rate of 60, and 60 at a rate of 30.
    return run.Frames(seconds ? static_cast<int>(std::llround(*seconds * run.FrameRate())) : frames);
}

const StepType& WaitStepType() {
    static const StepType type{
        .word = "wait",
        .family = StepFamily::Time,
        .keysText = "`frames` or `seconds`",
        .help =
            "time passes with the inputs as they are; seconds become `round(seconds × frameRate)` frames at "
            "the frame rate in force (at most 100,000,000)",
        .keys = {IntegerKey("frames", 0, "Frames to wait"),
                 NumberKey("seconds", "Seconds to wait, as frames at the frame rate in force", 0.0)},
        .parse = &WaitStep::Parse,
    };
    return type;
}

}  // namespace keyhole
