#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/hand/HandMotion.h"
#include "playthrough/steps/hand/HandSteps.h"

namespace keyhole {

std::unique_ptr<Step> MoveStep::Parse(StepParser& in) {
    auto s = std::make_unique<MoveStep>();
    if (in.Has("head")) {
        s->head = in.Bool("head", false);
        if (in.Has("hand"))
            in.Error("a move names either \"hand\" or \"head\": true");
        if (!s->head)
            s->hand = in.Hand();
    } else {
        s->hand = in.Hand();
    }
    s->target = in.Target("to", false);
    s->frames = in.Int("frames", 10, 1);
    return s;
}

std::string MoveStep::Text() const {
    return "move " + (head ? std::string("head") : HandName(hand)) + " to " + target.Describe() + " over " +
           FramesText(frames);
}

bool MoveStep::Run(RunContext& run) const {
    Vec3 to{0.0f};
    if (!run.Resolve(target, to))
        return false;
    const Vec3 from = head ? run.Player().HeadPosition() : run.Player().HandPosition(hand);
    return MoveBy(run, head, hand, to - from, frames);
}

void MoveStep::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".to", out);
}

const StepType& MoveStepType() {
    static const StepType type{
        .word = "move",
        .family = StepFamily::Hand,
        .keysText = "`hand` (or `\"head\": true`), `to`, `offset`, `frames` (10)",
        .help = "the hand (or head) moves in a straight line to the target, reaching it at the last frame",
        .keys = {HandKey("The hand that moves (or \"head\": true)"),
                 FlagKey("head", "Move the head instead of a hand"),
                 TargetKey("to", "Where it moves: a scene object by path, or a world point [x, y, z]"),
                 OffsetKey(), IntegerKey("frames", 1, "Frames the motion takes (10)")},
        .needs = kDrivesDevices,
        .parse = &MoveStep::Parse,
    };
    return type;
}

}  // namespace keyhole
