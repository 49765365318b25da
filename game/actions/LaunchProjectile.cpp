/*
 * Fire copies the template at the start point's position and rotation, then pushes the copy if it
 * has a rigid body; a copy without one just stays where it was placed.
 */
#include "game/actions/LaunchProjectile.h"

#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/physics/RigidBody.h"

namespace keyhole {

void LaunchProjectile::Describe(TypeBuilder<LaunchProjectile>& type) {
    type.Purpose(
        "Copies a projectile template at a start point and pushes it along the point's forward axis.");
    type.Field("projectileTemplate", &LaunchProjectile::projectileTemplate)
        .Tooltip("The projectile that's created")
        .Required();
    type.Field("startPoint", &LaunchProjectile::startPoint)
        .Tooltip("The point that the project is created")
        .Required();
    type.Field("launchSpeed", &LaunchProjectile::launchSpeed)
        .Tooltip("The speed at which the projectile is launched");
    type.Operation("Fire", &LaunchProjectile::Fire);
}

void LaunchProjectile::Fire() {
    const Transform& point = *startPoint;
    SceneObject& copy = GetScene().CopyTemplate(*projectileTemplate, point.Position(), point.Rotation());
    // The push is a force, so the speed gained depends on mass: launchSpeed 100 on 2 kg over a
    // 0.02 s step adds 1 m/s.
    if (auto* body = copy.GetComponent<RigidBody>())
        body->AddForce(startPoint->Forward() * launchSpeed, ForceMode::Force);
}

}  // namespace keyhole
