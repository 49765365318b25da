/*
 * What a hand holds is carried to a target and let go there. Running measures the way from the
 * held thing, moves the hand by that much with MoveBy, waits, and then opens the grip. With the
 * default 10 frames, the step takes 12: the move, the still frame and the one after the grip
 * opens.
 */
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/hand/HandMotion.h"
#include "playthrough/steps/hand/HandSteps.h"

namespace keyhole {

std::unique_ptr<Step> PutStep::Parse(StepParser& in) {
    auto s = std::make_unique<PutStep>();
    s->hand = in.Hand();
    s->target = in.Target("into", false);
    s->frames = in.Int("frames", 10, 1);
    return s;
}

std::string PutStep::Text() const {
    return "put " + std::string(HandName(hand)) + " into " + target.Describe() + " over " +
           FramesText(frames);
}

bool PutStep::Run(RunContext& run) const {
    Vec3 to{0.0f};
    if (!run.Resolve(target, to))
        return false;
    // The held position is the start, not the hand's, so that the held thing and not the hand
    // lands on the target. With the hand at x 0.9, the thing at 1.0 and the target at 1.5, the
    // hand moves 0.5 and ends at 1.4.
    const Vec3 from = run.Player().HeldPosition(hand);
    if (!MoveBy(run, false, hand, to - from, frames))
        return false;
    // One still frame first, so that the hand lets go without throwing.
    if (!run.Frame())
        return false;
    run.Player().SetInput(hand, ControllerInput::Grip, false);
    return run.Frame();
}

void PutStep::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".into", out);
}

const StepType& PutStepType() {
    static const StepType type{
        .word = "put",
        .family = StepFamily::Hand,
        .keysText = "`hand`, `into`, `offset`, `frames` (10)",
        .help =
            "the hand moves what it holds to the target (a socket, say), stays still for one frame, then the "
            "grip opens; one frame passes",
        .keys = {HandKey("The hand that holds what is put"),
                 TargetKey("into", "Where it goes (a socket, say)"), OffsetKey(),
                 IntegerKey("frames", 1, "Frames the move takes (10)")},
        .needs = kDrivesDevices,
        .parse = &PutStep::Parse,
    };
    return type;
}

}  // namespace keyhole
