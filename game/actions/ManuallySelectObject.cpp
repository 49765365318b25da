/*
 * Selects and releases an interactable from code through the interaction manager that the object's
 * own interactor uses. Selecting activates the target and changes the interactor's trigger mode;
 * deselecting undoes both after ending the selection, so the two operations are meant to be called
 * as a pair.
 */
#include "game/actions/ManuallySelectObject.h"

#include <stdexcept>

#include "engine/Reflection.h"
#include "engine/SceneObject.h"

namespace keyhole {

void ManuallySelectObject::Describe(TypeBuilder<ManuallySelectObject>& type) {
    type.Purpose(
        "Makes the hand or ray on its object select a given interactable by code, and release it again.");
    type.Field("interactable", &ManuallySelectObject::interactable)
        .Tooltip("What object are we selecting?")
        .Required();
    type.Field("interactor", &ManuallySelectObject::interactor).ReadOnly();
    type.Field("originalTriggerType", &ManuallySelectObject::originalTriggerType)
        .Enum({"State", "StateChange", "Toggle", "Sticky"})
        .ReadOnly();
    type.Operation("ManuallySelect", &ManuallySelectObject::ManuallySelect);
    type.Operation("ManuallyDeselect", &ManuallySelectObject::ManuallyDeselect);
}

void ManuallySelectObject::OnCreated() {
    interactor = GetComponent<ControllerInteractor>();
    if (interactor) {
        interactionManager = &interactor->Manager();
        // Recorded here rather than in ManuallySelect, so selecting twice in a row cannot store
        // StateChange as the mode to restore.
        originalTriggerType = interactor->selectActionTrigger;
    }
}

void ManuallySelectObject::ManuallySelect() {
    Interactable& target = *interactable;
    // Must come before SelectEnter, which refuses an inactive target.
    target.Owner().SetActive(true);
    ControllerInteractor& hand = *interactor;
    hand.selectActionTrigger = SelectActionTrigger::StateChange;
    // Called from an interaction listener, the target's registration waits for the
    // resolution to end; the manager makes the selection then, still in this frame.
    if (!interactionManager->SelectEnter(hand, target))
        throw std::runtime_error("'" + target.Owner().Name() + "' could not be selected by " +
                                 hand.TypeName() + " on '" + hand.Owner().Name() +
                                 "' (one of them is disabled, inactive or not registered)");
}

void ManuallySelectObject::ManuallyDeselect() {
    Interactable& target = *interactable;
    ControllerInteractor& hand = *interactor;
    // The selection ends while the target is still active; its object is switched off only as the
    // last step.
    interactionManager->SelectExit(hand, target);
    // Restores the mode seen at creation, so a mode set on the interactor since then is
    // overwritten.
    hand.selectActionTrigger = originalTriggerType;
    target.Owner().SetActive(false);
}

}  // namespace keyhole
