/*
 * Filters the engine's trigger callbacks by tag and passes on those that count as scene events,
 * keeping no record of which colliders are inside.
 */
#include "game/conditions/OnTrigger.h"

#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "engine/physics/Collider.h"

namespace keyhole {

void OnTrigger::Describe(TypeBuilder<OnTrigger>& type) {
    type.Purpose(
        "Reports colliders entering and leaving its object's trigger volume, optionally only those with "
        "requiredTag.");
    type.Field("requiredTag", &OnTrigger::requiredTag).HoldsTag();
    type.Field("OnEnter", &OnTrigger::OnEnter);
    type.Field("OnExit", &OnTrigger::OnExit);
    type.OnEdited(&OnTrigger::OnSettingsEdited);
}

void OnTrigger::OnSettingsEdited() {
    if (Collider* collider = GetComponent<Collider>())
        collider->isTrigger = true;
}

bool OnTrigger::CanTrigger(SceneObject* object) const {
    // Tested before the pointer, so without a required tag even a null object counts.
    if (requiredTag.empty())
        return true;
    return object != nullptr && object->CompareTag(requiredTag);
}

void OnTrigger::OnTriggerEntered(Collider& other) {
    if (CanTrigger(&other.Owner()))
        OnEnter.Invoke(&other);
}

void OnTrigger::OnTriggerLeft(Collider& other) {
    // The tag is compared anew here, so the outcome depends on the tag at the time of leaving, not
    // on whether OnEnter fired.
    if (CanTrigger(&other.Owner()))
        OnExit.Invoke(&other);
}

}  // namespace keyhole
