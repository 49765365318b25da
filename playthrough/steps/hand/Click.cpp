/*
 * Clicks with a hand's ray: it resolves the target to a world position, points the hand there and
 * then pulses the trigger. Input set on the player driver is played by the next run.Frame(), so
 * the order of SetInput and Frame calls forms the click.
 */
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/hand/HandMotion.h"
#include "playthrough/steps/hand/HandSteps.h"

namespace keyhole {

std::unique_ptr<Step> ClickStep::Parse(StepParser& in) {
    auto s = std::make_unique<ClickStep>();
    s->hand = in.Hand();
    s->target = in.Target("at", false);
    s->frames = in.Int("frames", 1, 1);
    return s;
}

std::string ClickStep::Text() const {
    return "click " + std::string(HandName(hand)) + " at " + target.Describe();
}

// Points for `frames`, then the trigger is down for one frame and up for one.
bool ClickStep::Run(RunContext& run) const {
    Vec3 at{0.0f};
    // Resolved once, before the pointing starts, so a target that moves during `frames` is not
    // followed.
    if (!run.Resolve(target, at))
        return false;
    if (!PointAt(run, hand, at, frames))
        return false;
    // The frame between press and release is what makes the press visible; setting true and then
    // false with no frame between would leave just the released state to be played.
    run.Player().SetInput(hand, ControllerInput::Trigger, true);
    if (!run.Frame())
        return false;
    run.Player().SetInput(hand, ControllerInput::Trigger, false);
    // Plays the release before the step ends. With the default `frames` of 1 the click takes three
    // frames: one pointing, one pressed, one released.
    return run.Frame();
}

void ClickStep::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".at", out);
}

const StepType& ClickStepType() {
    static const StepType type{
        .word = "click",
        .family = StepFamily::Hand,
        .keysText = "`hand`, `at`, `offset`, `frames` (1)",
        .help =
            "point, then the trigger is pressed for one frame and let go: a ray click on an interface button",
        .keys = {HandKey("The hand that clicks"), TargetKey("at", "What the ray clicks"), OffsetKey(),
                 IntegerKey("frames", 1, "Frames the hand points before the click (1)")},
        .needs = kDrivesDevices,
        .parse = &ClickStep::Parse,
    };
    return type;
}

}  // namespace keyhole
