/*
 * Splits a two-axis input action into one event for x and one for y. The performed and canceled
 * signals both lead to OnValueChange, which reads the action's current value instead of using the
 * callback's context. Connections are made once at creation; enabling and disabling the component
 * switches the action.
 */
#include "game/conditions/OnJoystickMove.h"

#include "engine/Engine.h"
#include "engine/Reflection.h"

namespace keyhole {

void OnJoystickMove::Describe(TypeBuilder<OnJoystickMove>& type) {
    type.Purpose(
        "Fires the x and then the y of a two-axis input action's value whenever it changes or returns to "
        "rest.");
    type.Field("action", &OnJoystickMove::action).Tooltip("Actions to check");
    type.Field("OnXValueChange", &OnJoystickMove::OnXValueChange);
    type.Field("OnYValueChange", &OnJoystickMove::OnYValueChange);
    type.Operation("OnValueChange", &OnJoystickMove::OnValueChange);
}

void OnJoystickMove::OnCreated() {
    if (InputAction* a = action.Action()) {
        performed_ = a->performed.Connect([this](const InputActionContext&) { OnValueChange(); }, this,
                                          "OnValueChange");
        // Cancel marks the return to rest; without this connection listeners would be left with
        // the last deflection they received.
        canceled_ = a->canceled.Connect([this](const InputActionContext&) { OnValueChange(); }, this,
                                        "OnValueChange");
    }
}

void OnJoystickMove::OnEnabled() {
    action.Enable(GetEngine().GetSystem<InputSystem>());
}

void OnJoystickMove::OnDisabled() {
    action.Disable();
}

void OnJoystickMove::OnValueChange() {
    const InputAction* a = action.Action();
    const Vec2 v = a ? a->ReadAxis() : Vec2(0.0f);
    // Both events fire even if one axis stayed the same: a value of (0.5, 0) sends 0.5, then 0.
    // With no action both send 0.
    OnXValueChange.Invoke(v.x);
    OnYValueChange.Invoke(v.y);
}

}  // namespace keyhole
