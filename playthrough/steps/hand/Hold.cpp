/*
 * Two step words share one HoldStep here: parsing fills in the same hand and input for both, and
 * the pressed flag alone decides whether the input goes down or comes up. Running hands that state
 * to the player driver and returns at once. A hold therefore needs later steps to let time pass,
 * and a lift or another step that sets the same input to end it.
 */
#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/hand/HandSteps.h"

namespace keyhole {

namespace {
std::unique_ptr<Step> ParseHoldOrLift(StepParser& in, bool pressed) {
    auto s = std::make_unique<HoldStep>();
    s->hand = in.Hand();
    s->input = in.Input();
    s->pressed = pressed;
    return s;
}
}  // namespace

std::unique_ptr<Step> HoldStep::ParseHold(StepParser& in) {
    return ParseHoldOrLift(in, true);
}

std::unique_ptr<Step> HoldStep::ParseLift(StepParser& in) {
    return ParseHoldOrLift(in, false);
}

std::string HoldStep::Text() const {
    return std::string(pressed ? "hold " : "lift ") + HandName(hand) + " " + InputName(input);
}

// No frame passes: the input stays as it is until another step changes it.
bool HoldStep::Run(RunContext& run) const {
    // Nothing checks the input's present state, so a lift without an earlier hold is accepted and
    // simply sets the input to up.
    run.Player().SetInput(hand, input, pressed);
    return true;
}

const StepType& HoldStepType() {
    static const StepType type{
        .word = "hold",
        .family = StepFamily::Hand,
        .keysText = "`hand`, `button`",
        .help = "the controller button goes down and stays down; no frame passes",
        .keys = {HandKey("The hand whose button goes down"), ButtonKey()},
        .needs = kDrivesDevices,
        .parse = &HoldStep::ParseHold,
    };
    return type;
}

const StepType& LiftStepType() {
    static const StepType type{
        .word = "lift",
        .family = StepFamily::Hand,
        .keysText = "`hand`, `button`",
        .help = "the controller button comes up; no frame passes",
        .keys = {HandKey("The hand whose button comes up"), ButtonKey()},
        .needs = kDrivesDevices,
        .parse = &HoldStep::ParseLift,
    };
    return type;
}

}  // namespace keyhole
