/*
 * Splits a two-axis action's value into an x event and a y event. The performed and canceled
 * callbacks, connected once at creation, both pass the delivering_ gate into OnValueChange, which
 * reads the action itself instead of the callback's context.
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
        performed_ = a->performed.Connect(
            [this](const InputActionContext&) {
                if (delivering_)
                    OnValueChange();
            },
            this, "OnValueChange");
        // Lets listeners hear of the return to rest; without it they would keep the last
        // deflection.
        canceled_ = a->canceled.Connect(
            [this](const InputActionContext&) {
                if (delivering_)
                    OnValueChange();
            },
            this, "OnValueChange");
    }
}

void OnJoystickMove::OnEnabled() {
    // Opens the gate before Enable can raise a callback.
    delivering_ = true;
    action.Enable(GetEngine().GetSystem<InputSystem>());
}

void OnJoystickMove::OnDisabled() {
    // The cancel that disabling a held action of its own raises still arrives; after that
    // nothing does, even while another owner keeps a shared action enabled.
    action.Disable();
    delivering_ = false;
}

void OnJoystickMove::OnValueChange() {
    const InputAction* a = action.Action();
    // A missing action reads as (0, 0), and both events still fire. The single read serves both:
    // (0.5, -1) sends 0.5, then -1.
    const Vec2 v = a ? a->ReadAxis() : Vec2(0.0f);
    OnXValueChange.Invoke(v.x);
    OnYValueChange.Invoke(v.y);
}

}  // namespace keyhole
