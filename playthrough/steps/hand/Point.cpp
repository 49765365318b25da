/*
 * A hand is aimed at a target and kept aimed for a number of frames. Running resolves the target
 * to a world point and passes it to PointAt, which aims anew before each frame.
 */
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/hand/HandMotion.h"
#include "playthrough/steps/hand/HandSteps.h"

namespace keyhole {

std::unique_ptr<Step> PointStep::Parse(StepParser& in) {
    auto s = std::make_unique<PointStep>();
    s->hand = in.Hand();
    s->target = in.Target("at", false);
    s->frames = in.Int("frames", 1, 1);
    return s;
}

std::string PointStep::Text() const {
    return "point " + std::string(HandName(hand)) + " at " + target.Describe() + " over " +
           FramesText(frames);
}

bool PointStep::Run(RunContext& run) const {
    Vec3 at{0.0f};
    // The point is looked up once, so all the frames aim at where the target was when the step
    // began. If it cannot be resolved, the step fails before the hand turns or a frame passes.
    if (!run.Resolve(target, at))
        return false;
    return PointAt(run, hand, at, frames);
}

void PointStep::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".at", out);
}

const StepType& PointStepType() {
    static const StepType type{
        .word = "point",
        .family = StepFamily::Hand,
        .keysText = "`hand`, `at`, `offset`, `frames` (1)",
        .help = "the hand turns so that its ray points at the target",
        .keys = {HandKey("The hand that points"), TargetKey("at", "What the ray points at"), OffsetKey(),
                 IntegerKey("frames", 1, "Frames the hand keeps pointing (1)")},
        .needs = kDrivesDevices,
        .parse = &PointStep::Parse,
    };
    return type;
}

}  // namespace keyhole
