/*
 * Turns the rig about the player's head by a signed angle. Parsing checks the range, and running
 * rotates the first RigOrigin found in the scene at once, with no frame passing.
 */
#include <cstdio>

#include "engine/Scene.h"
#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/hand/HandSteps.h"
#include "xr/RigOrigin.h"

namespace keyhole {

std::unique_ptr<Step> TurnStep::Parse(StepParser& in) {
    auto s = std::make_unique<TurnStep>();
    s->degrees = in.Number("degrees", 0.0);
    // Both ends are allowed: 360 passes and 360.5 is an error. An angle left out counts as 0 and
    // turns nothing.
    if (s->degrees < -360.0 || s->degrees > 360.0)
        in.ErrorAt("degrees", "must be between -360 and 360");
    return s;
}

std::string TurnStep::Text() const {
    char text[64];
    std::snprintf(text, sizeof text, "turn the rig %g degrees about the head", degrees);
    return text;
}

bool TurnStep::Run(RunContext& run) const {
    RigOrigin* rig = run.engine.GetScene().FindFirstComponent<RigOrigin>();
    // The camera is the pivot, so a rig without one fails here rather than at the rotation below.
    if (!rig || !rig->camera) {
        run.Fail(this, "the scene has no RigOrigin with a camera to turn about");
        return false;
    }
    // The axis is the rig's own up, not the world's, so a tilted rig turns in its own plane.
    rig->RotateAroundCameraPosition(rig->GetTransform().Up(), static_cast<float>(degrees));
    return true;
}

const StepType& TurnStepType() {
    static const StepType type{
        .word = "turn",
        .family = StepFamily::Hand,
        .keysText = "`degrees` (positive to the right)",
        .help =
            "the rig turns about the head, as a headset's snap turn on the right thumbstick does (the head "
            "stays where it is, the hands turn with the rig); no frame passes",
        .keys = {NumberKey("degrees", "Degrees about the rig's up, positive to the right", -360.0, 360.0)},
        .parse = &TurnStep::Parse,
    };
    return type;
}

}  // namespace keyhole
