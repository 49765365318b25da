/*
 * The grip input of one hand is set to up, and a single frame then passes so that the scene can
 * react before the next step.
 */
#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/hand/HandSteps.h"

namespace keyhole {

std::unique_ptr<Step> ReleaseStep::Parse(StepParser& in) {
    auto s = std::make_unique<ReleaseStep>();
    s->hand = in.Hand();
    return s;
}

std::string ReleaseStep::Text() const {
    return "release " + std::string(HandName(hand));
}

bool ReleaseStep::Run(RunContext& run) const {
    // Nothing asks whether the hand holds something or the grip was closed, so releasing an empty
    // hand also succeeds and still takes its frame.
    run.Player().SetInput(hand, ControllerInput::Grip, false);
    return run.Frame();
}

const StepType& ReleaseStepType() {
    static const StepType type{
        .word = "release",
        .family = StepFamily::Hand,
        .keysText = "`hand`",
        .help = "the grip opens; one frame passes",
        .keys = {HandKey("The hand that opens its grip")},
        .needs = kDrivesDevices,
        .parse = &ReleaseStep::Parse,
    };
    return type;
}

}  // namespace keyhole
