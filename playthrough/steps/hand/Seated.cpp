/*
 * Play is switched between seated and standing through the input system's comfort settings. The
 * choice is a lasting state and not a motion: it is set once, no frame is run, and it stays for
 * the steps that follow until something sets it anew.
 */
#include "engine/Scene.h"
#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/steps/hand/HandSteps.h"
#include "xr/InputSystem.h"
#include "xr/RigOrigin.h"

namespace keyhole {

std::unique_ptr<Step> SeatedStep::Parse(StepParser& in) {
    auto s = std::make_unique<SeatedStep>();
    // Left out, the setting means seated, so going back to standing needs an explicit false.
    s->seated = in.Bool("seated", true);
    return s;
}

std::string SeatedStep::Text() const {
    return seated ? "play seated" : "play standing";
}

bool SeatedStep::Run(RunContext& run) const {
    const RigOrigin* rig = run.engine.GetScene().FindFirstComponent<RigOrigin>();
    // Both the rig and its camera must be there, or the step fails before the comfort setting is
    // touched.
    if (!rig || !rig->camera) {
        run.Fail(this, "the scene has no RigOrigin with a camera to seat or stand");
        return false;
    }
    InputSystem::Of(run.engine).Comfort().SetSeated(seated);
    return true;
}

const StepType& SeatedStepType() {
    static const StepType type{
        .word = "seated",
        .family = StepFamily::Hand,
        .keysText = "`seated` (true)",
        .help =
            "seated play: the seated head is raised to the rig's standing camera height (`cameraYOffset`), "
            "as a headset's seated mode puts the floor that far below it; `seated` false is standing play "
            "again (the tracking space's floor is the room's floor); the start menu's comfort choice does "
            "the "
            "same; no frame passes",
        .keys = {FlagKey("seated", "Seated play (true) or standing play (false)")},
        .parse = &SeatedStep::Parse,
    };
    return type;
}

}  // namespace keyhole
