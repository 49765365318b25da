#include "game/player/SimulatorRayToggle.h"

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/SceneObject.h"

namespace keyhole {

void SimulatorRayToggle::Describe(TypeBuilder<SimulatorRayToggle>& type) {
    type.Purpose("Keeps a ray interactor on exactly while an input action is held.");
    type.Field("ray", &SimulatorRayToggle::ray).Required();
    type.Field("toggleAction", &SimulatorRayToggle::toggleAction).Required();
}

void SimulatorRayToggle::OnEnabled() {
    // Without its action the step that enables it fails, so the ray stays as the scene set it.
    if (!toggleAction.Action())
        return ReportMissingAction();
    toggleAction.Enable(GetEngine().GetSystem<InputSystem>());
    ray->SetEnabled(false);
}

void SimulatorRayToggle::ReportMissingAction() {
    // An empty required action: said once instead of on every frame tick.
    if (!reportedMissingAction_)
        LogError("SimulatorRayToggle on '" + Owner().Name() +
                 "': required input action 'toggleAction' is empty");
    reportedMissingAction_ = true;
}

void SimulatorRayToggle::OnDisabled() {
    toggleAction.Disable();
}

void SimulatorRayToggle::OnFrameTick() {
    const InputAction* action = toggleAction.Action();
    if (!action)
        return ReportMissingAction();
    ray->SetEnabled(action->IsPressed());
}

}  // namespace keyhole
