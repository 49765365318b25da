/*
 * Changes the frame rate, the engine's time scale or both from one point of a script on. Parse
 * stores each given value in an optional, Text prints the ones that are set, and Run applies them
 * without asking for a frame. TimeStepType ties the step's word to Parse and describes its keys.
 */
#include <cstdio>
#include <cstring>

#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/time/TimeSteps.h"

namespace keyhole {

std::unique_ptr<Step> TimeStep::Parse(StepParser& in) {
    auto s = std::make_unique<TimeStep>();
    if (!in.Has("frameRate") && !in.Has("timeScale"))
        in.Error("a time step gives \"frameRate\", \"timeScale\" or both");
    if (in.Has("frameRate")) {
        s->newFrameRate = in.Number("frameRate", in.Script().frameRate);
        // The range is tested as a negated "inside" check, so NaN, which fails every comparison,
        // is refused too.
        if (!(*s->newFrameRate >= 1.0 && *s->newFrameRate <= 10000.0))
            in.ErrorAt("frameRate", "must be between 1 and 10000 frames per second");
    }
    if (in.Has("timeScale")) {
        s->newTimeScale = in.Number("timeScale", 1.0);
        if (!(*s->newTimeScale >= 0.0 && *s->newTimeScale <= 100.0))
            in.ErrorAt("timeScale", "must be between 0 and 100");
    }
    return s;
}

std::string TimeStep::Text() const {
    char buf[96] = "time";
    if (newFrameRate)
        std::snprintf(buf + 4, sizeof buf - 4, " frameRate %g", *newFrameRate);
    if (newTimeScale) {
        // The second part goes where the text ends so far, so a step with both values reads "time
        // frameRate 60 timeScale 0.5".
        const size_t used = std::strlen(buf);
        std::snprintf(buf + used, sizeof buf - used, " timeScale %g", *newTimeScale);
    }
    return buf;
}

bool TimeStep::Run(RunContext& run) const {
    if (newFrameRate)
        run.SetFrameRate(*newFrameRate);
    if (newTimeScale)
        run.engine.time.timeScale = static_cast<float>(*newTimeScale);
    return true;
}

const StepType& TimeStepType() {
    // Built once, at the first call, so the returned reference stays valid. The key bounds repeat
    // the ones Parse tests: change them together.
    static const StepType type{
        .word = "time",
        .family = StepFamily::Time,
        .keysText = "`frameRate` and/or `timeScale`",
        .help =
            "from this step on every frame lasts 1/`frameRate` s, and/or the engine's time scale is "
            "`timeScale` (0 to 100; 0 pauses scaled time); no frame passes",
        .keys = {NumberKey("frameRate", "Frames per simulated second from here on", 1.0, 10000.0),
                 NumberKey("timeScale", "The engine's time scale from here on (0 pauses scaled time)", 0.0,
                           100.0)},
        .parse = &TimeStep::Parse,
    };
    return type;
}

}  // namespace keyhole
