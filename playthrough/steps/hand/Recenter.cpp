/*
 * The tracking space is recentred through the input system's comfort settings and not through the
 * player driver that the other hand motions use. The step has no settings, so parsing reads
 * nothing and just makes the step.
 */
#include "engine/Scene.h"
#include "playthrough/RunContext.h"
#include "playthrough/StepParser.h"
#include "playthrough/steps/hand/HandSteps.h"
#include "xr/InputSystem.h"
#include "xr/RigOrigin.h"

namespace keyhole {

std::unique_ptr<Step> RecenterStep::Parse(StepParser&) {
    return std::make_unique<RecenterStep>();
}

std::string RecenterStep::Text() const {
    return "recentre the view on the head";
}

bool RecenterStep::Run(RunContext& run) const {
    const RigOrigin* rig = run.engine.GetScene().FindFirstComponent<RigOrigin>();
    // The rig is looked up only for this check and is not passed on. Without a rig, or with one
    // that has no camera, there is no head to recentre on, so the step fails with a message and
    // changes nothing.
    if (!rig || !rig->camera) {
        run.Fail(this, "the scene has no RigOrigin with a camera to recentre on");
        return false;
    }
    InputSystem::Of(run.engine).Comfort().Recentre();
    return true;
}

const StepType& RecenterStepType() {
    static const StepType type{
        .word = "recenter",
        .family = StepFamily::Hand,
        .keysText = "—",
        .help =
            "the view is recentred as a headset's recentring does: where the head stands and where it faces "
            "(its heading) become the tracking space's origin and forward, so the head stands above the "
            "rig's "
            "origin facing the rig's forward, hands moved with it; no frame passes (in a headset it takes "
            "effect with the next frame's poses)",
        .keys = {},
        .parse = &RecenterStep::Parse,
    };
    return type;
}

}  // namespace keyhole
