/*
 * Reaches for an object, closes the grip and checks whether the hand took it. Run measures the way
 * from the hand's grab point to the object's, moves by that difference, and then watches Holds
 * frame by frame. The "fails" key turns round just this last verdict: a missing object or a reach
 * that breaks off still makes Run return false.
 */
#include "playthrough/SceneQuery.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/hand/HandMotion.h"
#include "playthrough/steps/hand/HandSteps.h"

namespace keyhole {

std::unique_ptr<Step> GrabStep::Parse(StepParser& in) {
    auto s = std::make_unique<GrabStep>();
    s->hand = in.Hand();
    s->target = in.Target("object", true);
    s->frames = in.Int("frames", 10, 1);
    s->expectFailure = in.Bool("fails", false);
    return s;
}

std::string GrabStep::Text() const {
    return "grab " + std::string(HandName(hand)) + " " + target.Describe() + " over " + FramesText(frames) +
           (expectFailure ? ", expected to fail" : "");
}

// The hand brings its grab point to the object's, closes the grip and has ten frames to
// take it (or, with "fails", to be refused).
bool GrabStep::Run(RunContext& run) const {
    SceneObject* o = run.Object(target.object);
    if (!o)
        return false;
    PlayerDriver& player = run.Player();
    // Worked out once before the reach, so an object that moves meanwhile is not followed. With
    // the object's grab target at (1, 1, 0), an offset of (0, 0.1, 0) and the hand's grab point at
    // (0, 1, 0), the hand moves by (1, 0.1, 0).
    const Vec3 to = player.GrabTarget(*o) + target.offset;
    if (!MoveBy(run, false, hand, to - player.GrabPoint(hand), frames))
        return false;
    // Nothing in this step opens the grip again, so the hand goes into the next step with it
    // closed.
    player.SetInput(hand, ControllerInput::Grip, true);
    for (int f = 0; f < 10; ++f) {
        if (!run.Frame())
            return false;
        // Asked after a frame has played the closed grip, and about this object alone: holding
        // something else does not count.
        if (player.Holds(hand, *o)) {
            if (!expectFailure)
                return true;
            run.Fail(this, "the " + std::string(HandName(hand)) + " hand picked up '" + PathOf(*o) +
                               "', which was expected to refuse it");
            return false;
        }
    }
    // A refusal is proved by playing all ten frames without a hold, while an ordinary grab ends at
    // the first frame that shows one.
    if (expectFailure)
        return true;
    run.Fail(this, "the " + std::string(HandName(hand)) + " hand did not pick up '" + PathOf(*o) +
                       "' within 10 frames of closing its grip (" + player.Describe(hand) + ")");
    return false;
}

void GrabStep::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".object", out);
}

// The 10 for `frames` is the length of the reach, read in Parse; the "10 more frames" in the help
// is the separate loop limit in Run, which the script cannot change.
const StepType& GrabStepType() {
    static const StepType type{
        .word = "grab",
        .family = StepFamily::Hand,
        .keysText = "`hand`, `object`, `offset`, `frames` (10), `fails` (false)",
        .help =
            "the hand moves to the object and closes its grip; the step fails unless the hand holds the "
            "object within 10 more frames. With `\"fails\": true` it is the other way round: the step fails "
            "if the hand picks the object up (a locked handle, say); the grip stays closed either way",
        .keys = {HandKey("The hand that grabs"), ObjectKey("The scene object to grab, by path"),
                 OffsetKey("Shifts where the hand grabs by [x, y, z] world metres"),
                 IntegerKey("frames", 1, "Frames the reach takes (10)"),
                 FlagKey("fails", "The grab must not take the object (false)")},
        .needs = kDrivesDevices,
        .parse = &GrabStep::Parse,
    };
    return type;
}

}  // namespace keyhole
