/*
 * Moves the player to a target in the scene without letting a frame pass. One parsed target serves
 * the description, the list of object paths and the position that is worked out when the step
 * runs.
 */
#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/hand/HandSteps.h"

namespace keyhole {

std::unique_ptr<Step> TeleportStep::Parse(StepParser& in) {
    auto s = std::make_unique<TeleportStep>();
    s->target = in.Target("to", false);
    return s;
}

std::string TeleportStep::Text() const {
    return "teleport to " + target.Describe();
}

bool TeleportStep::Run(RunContext& run) const {
    Vec3 to{0.0f};
    // The target is resolved at run time, so it reflects what earlier steps did to the scene. If
    // that fails, the step ends before the player is touched.
    if (!run.Resolve(target, to))
        return false;
    run.Player().Teleport(to);
    return true;
}

void TeleportStep::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".to", out);
}

const StepType& TeleportStepType() {
    static const StepType type{
        .word = "teleport",
        .family = StepFamily::Hand,
        .keysText = "`to`, `offset`",
        .help =
            "the rig moves so that the player stands at the target (feet on it, head at the tracked height); "
            "no frame passes",
        .keys = {TargetKey("to", "Where the player stands after it"), OffsetKey()},
        .needs = kDrivesDevices,
        .parse = &TeleportStep::Parse,
    };
    return type;
}

}  // namespace keyhole
