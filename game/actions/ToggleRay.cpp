/*
 * Keeps one hand's two interactors in opposite enabled states. Both operations end in
 * SwitchInteractors, which records the choice in isSwitched; ActivateRay first asks the direct
 * interactor for targets, while DeactivateRay consults only the flag.
 */
#include "game/actions/ToggleRay.h"

#include <vector>

#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "xr/RayInteractor.h"

namespace keyhole {

void ToggleRay::Describe(TypeBuilder<ToggleRay>& type) {
    type.Purpose(
        "Switches one hand between its pointing ray and its direct grab, unless the hand touches something.");
    type.Field("forceToggle", &ToggleRay::forceToggle).Tooltip("Switch even if an object is selected");
    type.Field("directInteractor", &ToggleRay::directInteractor)
        .Tooltip("The direct interactor that's switched to")
        .Required();
    type.Field("rayInteractor", &ToggleRay::rayInteractor).ReadOnly();
    type.Field("isSwitched", &ToggleRay::isSwitched).ReadOnly();
    type.Operation("ActivateRay", &ToggleRay::ActivateRay);
    type.Operation("DeactivateRay", &ToggleRay::DeactivateRay);
    type.Requires<RayInteractor>();
}

void ToggleRay::OnCreated() {
    rayInteractor = GetComponent<RayInteractor>();
    // Must follow the lookup above, because the switch dereferences rayInteractor.
    SwitchInteractors(false);
}

void ToggleRay::ActivateRay() {
    const bool touching = TouchingObject();
    // With forceToggle false, one valid target is enough to keep the present state.
    if (!touching || forceToggle)
        SwitchInteractors(true);
}

void ToggleRay::DeactivateRay() {
    // When the ray is not active, neither interactor's enabled flag is written.
    if (isSwitched)
        SwitchInteractors(false);
}

void ToggleRay::SwitchInteractors(bool toRay) {
    isSwitched = toRay;
    rayInteractor->SetEnabled(toRay);
    directInteractor->SetEnabled(!toRay);
}

bool ToggleRay::TouchingObject() {
    std::vector<Interactable*> targets;
    directInteractor->GetValidTargets(targets);
    return !targets.empty();
}

}  // namespace keyhole
