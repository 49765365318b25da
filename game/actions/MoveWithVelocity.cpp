/*
 * Stores three input factors and, on each physics tick, corrects the rigid body's velocity to
 * match them. The setters only write the inputs, so changes take effect at the next physics tick,
 * and inputs left at zero hold the body still rather than letting it coast.
 */
#include "game/actions/MoveWithVelocity.h"

#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/physics/RigidBody.h"

namespace keyhole {

void MoveWithVelocity::Describe(TypeBuilder<MoveWithVelocity>& type) {
    type.Purpose(
        "Drives its object's rigid body at a velocity given by three inputs in the frame of origin.");
    type.Field("speed", &MoveWithVelocity::speed).Tooltip("The speed at which the object is moved");
    type.Field("origin", &MoveWithVelocity::origin).Tooltip("Controls the direction of movement");
    type.Field("inputVelocity", &MoveWithVelocity::inputVelocity)
        .Units(
            "factors of `speed` (metres per second) along the axes of `origin`'s frame: x right, y up, z "
            "forward")
        .ReadOnly();
    type.Field("rigidBody", &MoveWithVelocity::rigidBody).ReadOnly();
    type.Operation("SetRightVelocity", &MoveWithVelocity::SetRightVelocity);
    type.Operation("SetUpVelocity", &MoveWithVelocity::SetUpVelocity);
    type.Operation("SetForwardVelocity", &MoveWithVelocity::SetForwardVelocity);
    type.RequiresQuietly<RigidBody>("adds a rigid body of its own when it is created");
    type.OnEdited(&MoveWithVelocity::OnSettingsEdited);
}

void MoveWithVelocity::OnSettingsEdited() {
    // Fills only an empty reference, so an origin that was already chosen is kept.
    if (!origin)
        origin = Ref<Transform>(&GetTransform());
}

void MoveWithVelocity::OnCreated() {
    RigidBody* body = GetComponent<RigidBody>();
    if (!body)
        body = Owner().AddComponent<RigidBody>();
    rigidBody = body;
}

void MoveWithVelocity::SetRightVelocity(float value) {
    inputVelocity.x = value;
}

void MoveWithVelocity::SetUpVelocity(float value) {
    inputVelocity.y = value;
}

void MoveWithVelocity::SetForwardVelocity(float value) {
    inputVelocity.z = value;
}

void MoveWithVelocity::OnPhysicsTick() {
    // Scaled first, then rotated: forward input 1 at speed 2, with origin turned 90 degrees about
    // Y, gives 2 m/s along world X.
    const Vec3 desired = origin->Rotation() * (inputVelocity * speed);
    RigidBody& body = *rigidBody;
    // Adds only the difference, independent of mass: a body moving at (2, 0, 1) with (2, 0, 0)
    // desired receives (0, 0, -1). Adding `desired` itself would speed the body up every tick.
    body.AddForce(desired - body.Velocity(), ForceMode::VelocityChange);
}

}  // namespace keyhole
