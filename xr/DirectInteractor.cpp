/*
 * Lists what a hand touches by passing its attach point and touchRadius to CollectTouching; the
 * base class handles the select input.
 */
#include "xr/DirectInteractor.h"

#include "engine/Reflection.h"
#include "xr/InteractorTouch.h"

namespace keyhole {

void DirectInteractor::Describe(TypeBuilder<DirectInteractor>& type) {
    type.Purpose("A hand that touches interactables whose colliders overlap its trigger.");
    type.Base<ControllerInteractor>();
    type.Field("touchRadius", &DirectInteractor::touchRadius)
        .Group("Touch")
        .Range(0.0, 10.0)
        .Tooltip("Reach around the attach point when the hand has no trigger collider (m)");
}

void DirectInteractor::GetValidTargets(std::vector<Interactable*>& out) {
    // Cleared before the registration test, so an unregistered hand reports no targets instead of
    // the caller's old list.
    out.clear();
    if (!IsRegistered())
        return;
    CollectTouching(*this, Manager(), GetAttachTransform().Position(), touchRadius, false, out);
}

}  // namespace keyhole
