/*
 * A hand or the head is carried in a straight line to a target, with an optional even turn on the
 * way. Parsing picks the moving part and its goal; running resolves the target once, records
 * whether the hand now counts as turned, and leaves the frame-by-frame motion to MoveBy. Since the
 * target is read only at the start, an object that moves meanwhile is not followed.
 */
#include <algorithm>
#include <cmath>

#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/hand/HandMotion.h"
#include "playthrough/steps/hand/HandSteps.h"

namespace keyhole {

std::unique_ptr<Step> MoveStep::Parse(StepParser& in) {
    auto s = std::make_unique<MoveStep>();
    // An explicit "head": false still needs a hand, so the hand is read on that path too. With the
    // head chosen, the hand field keeps its default and goes unused.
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
    if (in.Has("rotation"))
        s->rotation = in.Rotation("rotation");
    s->frames = in.Int("frames", 10, 1);
    return s;
}

std::string MoveStep::Text() const {
    std::string turning;
    if (rotation) {
        const Vec3 e = QuatToEuler(*rotation) + Vec3(0.0f);  // no "-0"
        turning = " turning to " + Vec3Text(e);
    }
    return "move " + (head ? std::string("head") : HandName(hand)) + " to " + target.Describe() + turning +
           " over " + FramesText(frames);
}

// A hand given a rotation other than the one it started with counts as turned (later aims
// keep the turn); given that one back, it is level again.
bool MoveStep::Run(RunContext& run) const {
    Vec3 to{0.0f};
    if (!run.Resolve(target, to))
        return false;
    PlayerDriver& player = run.Player();
    const Vec3 from = head ? player.HeadPosition() : player.HandPosition(hand);
    if (rotation && !head) {
        // The dot product of two unit quaternions is the cosine of half the angle between them.
        // Its absolute value is taken because q and -q are the same rotation, and the cap at 1
        // keeps rounding from giving acos a value it answers with NaN. A dot of 0.7071 gives 2 *
        // 45 = 90 degrees, which counts as turned; under 0.5 degrees counts as level.
        const float cosHalf = std::min(1.0f, std::abs(glm::dot(*rotation, player.StartRotation(hand))));
        const bool asStarted = glm::degrees(2.0f * std::acos(cosHalf)) < 0.5f;
        player.SetTurnedBy(hand, asStarted ? std::string() : where + " (" + Text() + ")");
    }
    // MoveBy wants a distance and not a destination: from x 0.2 to x 1.2 over 10 frames it gets
    // 1.0 and moves 0.1 a frame.
    return MoveBy(run, head, hand, to - from, frames, rotation ? &*rotation : nullptr);
}

void MoveStep::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".to", out);
}

const StepType& MoveStepType() {
    static const StepType type{
        .word = "move",
        .family = StepFamily::Hand,
        .keysText = "`hand` (or `\"head\": true`), `to`, `offset`, `rotation`, `frames` (10)",
        .help =
            "the hand (or head) moves in a straight line to the target, reaching it at the last frame; "
            "with `rotation` (world: Euler degrees `[x, y, z]` or a quaternion `[x, y, z, w]`) it turns "
            "evenly to that rotation on the way, else it keeps the rotation it has",
        .keys = {HandKey("The hand that moves (or \"head\": true)"),
                 FlagKey("head", "Move the head instead of a hand"),
                 TargetKey("to", "Where it moves: a scene object by path, or a world point [x, y, z]"),
                 OffsetKey(),
                 AnyKey(
                     "rotation",
                     "The world rotation it turns to on the way: Euler degrees [x, y, z] or a quaternion "
                     "[x, y, z, w]",
                     {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 4}}),
                 IntegerKey("frames", 1, "Frames the motion takes (10)")},
        .needs = kDrivesDevices,
        .parse = &MoveStep::Parse,
    };
    return type;
}

}  // namespace keyhole
