/*
 * A hand is swung about an axis through a pivot, which is either a resolved target or the hand's
 * own position. Running first gives the whole swing to the player driver, then lets the same
 * number of frames pass for it to play out. A swing that leaves the hand at a new orientation is
 * also recorded, which later aiming steps depend on.
 */
#include <cmath>
#include <cstdio>

#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/hand/HandSteps.h"

namespace keyhole {

// A hand swings by "angle" degrees about "axis" (world, [0, 1, 0] by default) through
// "around" (a target; the hand itself when left out) over "frames" (30); with "turn"
// (true) the hand's rotation turns with it.
std::unique_ptr<Step> OrbitStep::Parse(StepParser& in) {
    auto s = std::make_unique<OrbitStep>();
    s->hand = in.Hand();
    // An offset only has meaning as a shift of the pivot target, so giving one without "around" is
    // reported instead of being silently dropped.
    if (in.Has("around"))
        s->target = in.Target("around", false);
    else if (in.Has("offset"))
        in.ErrorAt("offset", "shifts \"around\", which is not given");
    if (in.Has("axis")) {
        if (auto a = in.Vector("axis")) {
            // A zero vector has no direction to swing about. The error leaves the default axis in
            // place, so the step never holds a zero axis.
            if (glm::length(*a) < 1e-6f)
                in.ErrorAt("axis", "must not be the zero vector");
            else
                s->axis = *a;
        }
    }
    if (!in.Has("angle"))
        in.Error("\"angle\" (degrees) is required");
    s->angle = in.Number("angle", 0.0);
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with angles that are too large.
    if (!(std::abs(s->angle) <= 36000.0))
        in.ErrorAt("angle", "must be between -36000 and 36000 degrees");
    s->frames = in.Int("frames", 30, 1);
    s->turn = in.Bool("turn", true);
    return s;
}

std::string OrbitStep::Text() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, " by %g degrees about ", angle);
    return "orbit " + std::string(HandName(hand)) + " around " +
           (target.IsSet() ? target.Describe() : std::string("itself")) + buf + Vec3Text(axis) +
           (turn ? "" : " keeping its rotation") + " over " + FramesText(frames);
}

bool OrbitStep::Run(RunContext& run) const {
    // The hand's present position stands in as the pivot when no target is set; Resolve replaces
    // it otherwise. A failed lookup returns before any swing is started.
    Vec3 pivot = run.Player().HandPosition(hand);
    if (target.IsSet() && !run.Resolve(target, pivot))
        return false;
    run.Player().OrbitHand(hand, pivot, axis, static_cast<float>(angle), frames, turn);
    // The hand stays turned: later aims keep the turn (a move with a rotation sets it back).
    if (turn && std::fmod(angle, 360.0) != 0.0)
        run.Player().SetTurnedBy(hand, where + " (" + Text() + ")");
    return run.Frames(frames);
}

void OrbitStep::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".object", out);
}

const StepType& OrbitStepType() {
    static const StepType type{
        .word = "orbit",
        .family = StepFamily::Hand,
        .keysText = "`hand`, `angle`, `around`, `offset`, `axis` ([0, 1, 0]), `frames` (30), `turn` (true)",
        .help =
            "the hand swings by `angle` degrees about the world `axis` through `around` (a target; the hand "
            "itself when left out, which turns it in place), evenly over `frames`; with `turn` false it "
            "keeps its orientation",
        .keys = {HandKey("The hand that swings"),
                 NumberKey("angle", "Degrees to swing, right-handed about the axis", -36000.0, 36000.0),
                 TargetKey("around", "The pivot (the hand itself when left out)"),
                 OffsetKey("Shifts the pivot by [x, y, z] world metres"),
                 VectorKey("axis", "The world axis to swing about ([0, 1, 0])"),
                 IntegerKey("frames", 1, "Frames the swing takes (30)"),
                 FlagKey("turn", "The hand's rotation turns with it (true)")},
        .needs = kDrivesDevices,
        .parse = &OrbitStep::Parse,
    };
    return type;
}

}  // namespace keyhole
