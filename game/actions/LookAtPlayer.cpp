/*
 * Records a camera and the starting angles at creation, then rebuilds the world rotation on each
 * frame tick, mixing angles from the look direction with the recorded ones.
 */
#include "game/actions/LookAtPlayer.h"

#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "xr/RigOrigin.h"

namespace keyhole {

void LookAtPlayer::Describe(TypeBuilder<LookAtPlayer>& type) {
    type.Purpose(
        "Turns its object every frame so that it faces away from the player's camera on the chosen axes.");
    type.Field("lookX", &LookAtPlayer::lookX).Tooltip("Follow x axis");
    type.Field("lookY", &LookAtPlayer::lookY).Tooltip("Follow y axis");
    type.Field("lookZ", &LookAtPlayer::lookZ).Tooltip("Follow z axis");
    type.Field("cameraObject", &LookAtPlayer::cameraObject).ReadOnly();
    type.Field("originalRotation", &LookAtPlayer::originalRotation)
        .Units("world Euler degrees at the start")
        .ReadOnly();
}

void LookAtPlayer::OnCreated() {
    cameraObject = nullptr;
    if (RigOrigin* rig = GetScene().FindFirstComponent<RigOrigin>())
        cameraObject = rig->camera;
    originalRotation = GetTransform().EulerAngles();
}

void LookAtPlayer::OnFrameTick() {
    Transform& own = GetTransform();
    // Points from the camera to the object, which is why the forward axis ends up facing away from
    // the camera.
    const Vec3 d = own.Position() - cameraObject->GetTransform().Position();
    // Compares the squared length, so this skips distances below one millionth of a unit, where no
    // direction can be derived.
    if (glm::dot(d, d) < 1e-12f)
        return;
    const Vec3 e = QuatToEuler(LookRotation(d, own.Up()));
    // With only lookY set, recorded angles (10, 20, 0) and look angles (30, 90, 5) give (10, 90,
    // 0).
    const Vec3 angles(lookX ? e.x : originalRotation.x, lookY ? e.y : originalRotation.y,
                      lookZ ? e.z : originalRotation.z);
    own.SetRotation(EulerToQuat(angles));
}

}  // namespace keyhole
