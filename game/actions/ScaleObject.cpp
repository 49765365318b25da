/*
 * Swaps an interactable's local scale for a target and puts it back from a single stored record.
 * Because there is only one record, each ApplyTargetScale should be followed by its ResetScale
 * before the next apply, with the same interactable.
 */
#include "game/actions/ScaleObject.h"

#include "engine/FieldHints.h"
#include "engine/Ref.h"
#include "engine/Reflection.h"
#include "engine/Transform.h"
#include "xr/Interactable.h"

namespace keyhole {

void ScaleObject::Describe(TypeBuilder<ScaleObject>& type) {
    type.Purpose("Sets the local scale of an interactable's object to a target and back.");
    type.Field("targetScale", &ScaleObject::targetScale)
        .Units("local scale: a factor per axis of the object's frame");
    type.Field("originalScale", &ScaleObject::originalScale)
        .Units("local scale before: a factor per axis of the object's frame")
        .ReadOnly();
    type.Operation("ApplyTargetScale", &ScaleObject::ApplyTargetScale);
    type.Operation("ResetScale", &ScaleObject::ResetScale);
}

void ScaleObject::ApplyTargetScale(Interactable* interactable) {
    Transform& t = Ref<Interactable>(interactable)->GetTransform();
    // Must be read before the new scale is written, or the record would hold the target instead.
    originalScale = t.LocalScale();
    t.SetLocalScale(targetScale);
}

void ScaleObject::ResetScale(Interactable* interactable) {
    Transform& t = Ref<Interactable>(interactable)->GetTransform();
    t.SetLocalScale(originalScale);
    // A further reset without an apply in between therefore sets the scale to (1, 1, 1).
    originalScale = kVecOne;
}

}  // namespace keyhole
