/*
 * One controller input is pressed, kept down for the given frames and let go again, all within a
 * single step. The input changes between frames, so the scene gets to run with it down and then
 * with it up.
 */
#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/hand/HandSteps.h"

namespace keyhole {

std::unique_ptr<Step> PressStep::Parse(StepParser& in) {
    auto s = std::make_unique<PressStep>();
    s->hand = in.Hand();
    s->input = in.Input();
    s->frames = in.Int("frames", 1, 1);
    return s;
}

std::string PressStep::Text() const {
    return "press " + std::string(HandName(hand)) + " " + InputName(input) + " for " + FramesText(frames);
}

bool PressStep::Run(RunContext& run) const {
    run.Player().SetInput(hand, input, true);
    // If a frame fails here, the step ends with the input still down.
    if (!run.Frames(frames))
        return false;
    run.Player().SetInput(hand, input, false);
    // The extra frame lets the release take effect before the next step: a press of 3 frames takes
    // 4 in all.
    return run.Frame();
}

const StepType& PressStepType() {
    static const StepType type{
        .word = "press",
        .family = StepFamily::Hand,
        .keysText = "`hand`, `button`, `frames` (1)",
        .help = "the controller button is held for `frames` frames, then let go (one more frame)",
        .keys = {HandKey("The hand whose button is pressed"), ButtonKey(),
                 IntegerKey("frames", 1, "Frames the button stays down (1)")},
        .needs = kDrivesDevices,
        .parse = &PressStep::Parse,
    };
    return type;
}

}  // namespace keyhole
