/*
 * Switches a rigid body between physics control and code control. OnCreated finds the body and
 * remembers its detection mode, and the two operations then set mode, gravity and kinematic state
 * together.
 */
#include "game/actions/ApplyPhysics.h"

#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "engine/physics/RigidBody.h"

namespace keyhole {

void ApplyPhysics::Describe(TypeBuilder<ApplyPhysics>& type) {
    type.Purpose("Hands its object's rigid body over to physics and takes it back.");
    type.Field("rigidBody", &ApplyPhysics::rigidBody).ReadOnly();
    type.Field("originalMode", &ApplyPhysics::originalMode)
        .Enum({"Discrete", "Continuous", "ContinuousDynamic", "ContinuousSpeculative"})
        .ReadOnly();
    type.Operation("EnablePhysics", &ApplyPhysics::EnablePhysics);
    type.Operation("DisablePhysics", &ApplyPhysics::DisablePhysics);
    // Both operations use the body without checking for it, so they depend on this requirement.
    type.Requires<RigidBody>();
}

void ApplyPhysics::OnCreated() {
    rigidBody = GetComponent<RigidBody>();
    if (rigidBody)
        originalMode = rigidBody->GetCollisionDetectionMode();
}

void ApplyPhysics::EnablePhysics() {
    rigidBody->SetCollisionDetectionMode(originalMode);
    rigidBody->SetUseGravity(true);
    rigidBody->SetKinematic(false);
}

void ApplyPhysics::DisablePhysics() {
    rigidBody->SetCollisionDetectionMode(CollisionDetectionMode::Discrete);
    rigidBody->SetUseGravity(false);
    rigidBody->SetKinematic(true);
}

}  // namespace keyhole
