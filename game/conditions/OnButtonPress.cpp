/*
 * Forwards an input action's started and canceled signals to OnPress and OnRelease. The signals
 * are connected once at creation, while enabling or disabling the component switches the action
 * itself. Pressed and Released are also offered as operations, so they can fire the events without
 * any input.
 */
#include "game/conditions/OnButtonPress.h"

#include "engine/Engine.h"
#include "engine/Reflection.h"

namespace keyhole {

void OnButtonPress::Describe(TypeBuilder<OnButtonPress>& type) {
    type.Purpose(
        "Fires scene events when an input action starts and when it is canceled (a press and a release).");
    type.Field("action", &OnButtonPress::action).Tooltip("Actions to check");
    type.Field("OnPress", &OnButtonPress::OnPress);
    type.Field("OnRelease", &OnButtonPress::OnRelease);
    type.Operation("Pressed", &OnButtonPress::Pressed);
    type.Operation("Released", &OnButtonPress::Released);
}

void OnButtonPress::OnCreated() {
    // With no action nothing is connected, and the events then fire only through calls to Pressed
    // or Released.
    if (InputAction* a = action.Action()) {
        started_ = a->started.Connect([this](const InputActionContext&) { Pressed(); }, this, "Pressed");
        canceled_ = a->canceled.Connect([this](const InputActionContext&) { Released(); }, this, "Released");
    }
}

void OnButtonPress::OnEnabled() {
    action.Enable(GetEngine().GetSystem<InputSystem>());
}

void OnButtonPress::OnDisabled() {
    action.Disable();
}

void OnButtonPress::Pressed() {
    OnPress.Invoke();
}

void OnButtonPress::Released() {
    OnRelease.Invoke();
}

}  // namespace keyhole
