/*
 * Turns a controller's select and activate inputs into selection decisions and activation calls.
 * In the Dynamic phase ProcessInteractor runs UpdateInput, which samples the inputs, compares them
 * with the previous sample to find edges and stores a decision; IsSelectActive answers from that
 * decision. OnSelectExited closes the loop by blocking selection when one ends during a held
 * press, and UpdateInput lifts the block once the input is released.
 */
#include "xr/ControllerInteractor.h"

#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"

namespace keyhole {

void ControllerInteractor::Describe(TypeBuilder<ControllerInteractor>& type) {
    type.Purpose(
        "The base of interactors driven by a controller's select and activate input (hands and rays).");
    type.Base<Interactor>();
    type.Field("selectActionTrigger", &ControllerInteractor::selectActionTrigger)
        .Group("Selection")
        .Enum({"State", "StateChange", "Toggle", "Sticky"})
        .Tooltip("How the select input turns into selections");
    type.Field("controller", &ControllerInteractor::controller)
        .Group("Selection")
        .Tooltip("The hand controller; empty means the first one on this object or a parent");
}

void ControllerInteractor::OnCreated() {
    Interactor::OnCreated();
    if (!controller)
        controller = Owner().GetComponentInParent<XRController>();
}

void ControllerInteractor::OnDisabled() {
    Interactor::OnDisabled();
    decision_ = Decision::Off;
    stickyArmed_ = false;
}

bool ControllerInteractor::IsSelectActive() const {
    // Read live, not from the frame's decision: a selection taken away earlier in this
    // resolution must not be taken straight back while the grip is still closed.
    if (blockedUntilRelease_)
        return false;
    switch (decision_) {
        case Decision::On:
            return true;
        case Decision::Off:
            return false;
        case Decision::KeepCurrent:
            return HasSelection();
    }
    return false;
}

void ControllerInteractor::UpdateInput() {
    XRController* c = controller.TryGet();
    const bool was = pressed_;
    // With no controller this reads as released, so losing it mid-press yields a normal release
    // edge.
    pressed_ = c && c->SelectPressed();
    const bool down = pressed_ && !was;
    const bool up = !pressed_ && was;
    if (!pressed_)
        blockedUntilRelease_ = false;
    // An armed release belongs to the current selection; with that gone it has nothing left to
    // drop.
    if (!HasSelection())
        stickyArmed_ = false;
    switch (selectActionTrigger) {
        case SelectActionTrigger::State:
            // State asks for a selection on every update while held; the other modes say On only
            // in the update of the press.
            decision_ = pressed_ && !blockedUntilRelease_ ? Decision::On : Decision::Off;
            break;
        case SelectActionTrigger::StateChange:
            decision_ = down ? Decision::On : up ? Decision::Off : Decision::KeepCurrent;
            break;
        case SelectActionTrigger::Toggle:
            decision_ = down ? (HasSelection() ? Decision::Off : Decision::On) : Decision::KeepCurrent;
            break;
        case SelectActionTrigger::Sticky:
            // Sticky spans two presses: the first selects, its release keeps, the second only
            // arms, and the second release drops.
            if (down && !HasSelection()) {
                decision_ = Decision::On;
            } else if (down) {
                stickyArmed_ = true;
                decision_ = Decision::KeepCurrent;
            } else if (up && stickyArmed_) {
                stickyArmed_ = false;
                decision_ = Decision::Off;
            } else {
                decision_ = Decision::KeepCurrent;
            }
            break;
    }

    const bool activeWas = activatePressed_;
    activatePressed_ = c && c->ActivatePressed();
    if (activatePressed_ != activeWas && HasSelection()) {
        InteractionManager& m = Manager();
        // A local list, so handlers that change the selection cannot disturb this loop.
        const std::vector<Interactable*> selected = InteractablesSelected();
        for (Interactable* i : selected) {
            if (activatePressed_) {
                m.Activate(*this, *i);
            } else {
                m.Deactivate(*this, *i);
            }
        }
    }
}

void ControllerInteractor::ProcessInteractor(UpdatePhase phase) {
    Interactor::ProcessInteractor(phase);
    if (phase == UpdatePhase::Dynamic)
        UpdateInput();
}

// A release seen by UpdateInput has already cleared pressed_, so ending a selection that way sets
// no block; a toggle's second press does, until it is let go.
void ControllerInteractor::OnSelectExited(const SelectExitEventArgs& args) {
    Interactor::OnSelectExited(args);
    // Taken away (or ended by code) while the hand still grips: wait for a fresh press, in
    // every trigger mode, from this moment on.
    if (pressed_)
        blockedUntilRelease_ = true;
}

}  // namespace keyhole
