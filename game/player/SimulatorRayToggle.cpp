/*
 * Polls an input action every frame tick and copies its pressed state into a ray interactor's
 * enabled flag. OnEnabled has to run first, since it enables the action that OnFrameTick reads.
 * While an action is set, a change made to the flag elsewhere lasts only until the next tick.
 */
#include "game/player/SimulatorRayToggle.h"

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/SceneObject.h"

namespace keyhole {

void SimulatorRayToggle::Describe(TypeBuilder<SimulatorRayToggle>& type) {
    type.Purpose("Keeps a ray interactor on exactly while an input action is held.");
    type.Field("ray", &SimulatorRayToggle::ray);
    type.Field("toggleAction", &SimulatorRayToggle::toggleAction);
}

void SimulatorRayToggle::OnEnabled() {
    toggleAction.Enable(GetEngine().GetSystem<InputSystem>());
    ray->SetEnabled(false);
}

void SimulatorRayToggle::OnDisabled() {
    toggleAction.Disable();
}

void SimulatorRayToggle::OnFrameTick() {
    const InputAction* action = toggleAction.Action();
    if (!action) {
        // An empty required action: say so once instead of on every frame tick.
        if (!reportedMissingAction_)
            LogError("SimulatorRayToggle on '" + Owner().Name() +
                     "': required input action 'toggleAction' is empty");
        // Never reset, so the error is logged at most once in the component's life, even across
        // disabling and enabling.
        reportedMissingAction_ = true;
        return;
    }
    ray->SetEnabled(action->IsPressed());
}

}  // namespace keyhole
