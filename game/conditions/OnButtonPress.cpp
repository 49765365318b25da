/*
 * Relays an input action's started and canceled signals to two scene events. The connections are
 * made once at creation and gated by delivering_, which is set on enabling and cleared on
 * disabling. Pressed and Released are also registered as operations, and a direct call to them
 * bypasses that gate.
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
    // Without an action nothing is connected, and only direct calls fire the events.
    if (InputAction* a = action.Action()) {
        started_ = a->started.Connect(
            [this](const InputActionContext&) {
                if (delivering_)
                    Pressed();
            },
            this, "Pressed");
        canceled_ = a->canceled.Connect(
            [this](const InputActionContext&) {
                if (delivering_)
                    Released();
            },
            this, "Released");
    }
}

void OnButtonPress::OnEnabled() {
    // Set before Enable, so a callback raised while the action is being enabled passes the gate.
    delivering_ = true;
    action.Enable(GetEngine().GetSystem<InputSystem>());
}

void OnButtonPress::OnDisabled() {
    // The cancel that disabling a held action of its own raises still arrives; after that
    // nothing does, even while another owner keeps a shared action enabled.
    action.Disable();
    delivering_ = false;
}

void OnButtonPress::Pressed() {
    OnPress.Invoke();
}

void OnButtonPress::Released() {
    OnRelease.Invoke();
}

}  // namespace keyhole
