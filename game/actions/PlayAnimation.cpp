/*
 * Passes parameter names from its callers straight to the animator found on the same object at
 * creation.
 */
#include "game/actions/PlayAnimation.h"

#include "engine/Animator.h"
#include "engine/Reflection.h"
#include "engine/SceneObject.h"

namespace keyhole {

void PlayAnimation::Describe(TypeBuilder<PlayAnimation>& type) {
    type.Purpose("Sets named parameters of the animation controller on its object.");
    type.Field("animator", &PlayAnimation::animator).ReadOnly();
    type.Operation("SetBoolTrue", &PlayAnimation::SetBoolTrue);
    type.Operation("SetBoolFalse", &PlayAnimation::SetBoolFalse);
    type.Operation("SetTrigger", &PlayAnimation::SetTrigger);
    // The setters dereference the animator without testing it, so they depend on this requirement.
    type.Requires<Animator>();
}

void PlayAnimation::OnCreated() {
    // Looked up once, so OnCreated must have run before a setter is called.
    animator = GetComponent<Animator>();
}

void PlayAnimation::SetBoolTrue(const std::string& parameter) {
    animator->SetBool(parameter, true);
}

void PlayAnimation::SetBoolFalse(const std::string& parameter) {
    animator->SetBool(parameter, false);
}

void PlayAnimation::SetTrigger(const std::string& parameter) {
    animator->SetTrigger(parameter);
}

}  // namespace keyhole
