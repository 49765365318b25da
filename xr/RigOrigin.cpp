/*
 * Places the player by moving the rig's own transform; the camera follows as its descendant. Turns
 * swing the rig about the camera's position, so the view rotates while the head stays where it is.
 * MatchOriginUpCameraForward chains two such turns, up first and then heading. The operations need
 * `camera` to be set; RigCameraListener returns nothing without it.
 */
#include "xr/RigOrigin.h"

#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"

namespace keyhole {

void RigOrigin::Describe(TypeBuilder<RigOrigin>& type) {
    type.Purpose(
        "The player's rig: the tracking space's origin on the floor, with the camera (the head) below it.");
    type.Field("camera", &RigOrigin::camera).Group("Rig").Tooltip("The head; a descendant of the rig");
    type.Field("cameraYOffset", &RigOrigin::cameraYOffset)
        .Group("Rig")
        .Range(0.0, 3.0)
        .Tooltip("Eye height above the floor without tracking (m)");
    type.Operation("MoveCameraToWorldLocation", &RigOrigin::MoveCameraToWorldLocation);
}

void RigOrigin::MoveCameraToWorldLocation(const Vec3& worldPosition) {
    Transform& rig = GetTransform();
    const Vec3 cam = camera->GetTransform().Position();
    rig.SetPosition(rig.Position() + (worldPosition - cam));
}

void RigOrigin::RotateAroundCameraPosition(const Vec3& axis, float degrees) {
    if (glm::length(axis) < 1e-6f)
        return;
    Transform& rig = GetTransform();
    const Vec3 pivot = camera->GetTransform().Position();
    const Quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    // With the rig at (0, 0, 0) and the camera at (1, 1.6, 0), half a turn about Y puts the rig at
    // (2, 0, 0) and leaves the camera in place.
    const Vec3 pos = pivot + q * (rig.Position() - pivot);
    rig.SetPositionAndRotation(pos, glm::normalize(q * rig.Rotation()));
}

void RigOrigin::MatchOriginUp(const Vec3& up) {
    if (glm::length(up) < 1e-6f)
        return;
    Transform& rig = GetTransform();
    const Vec3 from = rig.Up();
    const Vec3 to = glm::normalize(up);
    // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos returns
    // NaN.
    const float cosAngle = glm::clamp(glm::dot(from, to), -1.0f, 1.0f);
    if (cosAngle > 1.0f - 1e-6f)
        return;
    Vec3 axis = glm::cross(from, to);
    if (glm::length(axis) < 1e-6f)
        axis = rig.Right();  // upside down: turn about any horizontal axis
    const Vec3 pivot = camera->GetTransform().Position();
    const Quat q = glm::angleAxis(std::acos(cosAngle), glm::normalize(axis));
    const Vec3 pos = pivot + q * (rig.Position() - pivot);
    rig.SetPositionAndRotation(pos, glm::normalize(q * rig.Rotation()));
}

void RigOrigin::MatchOriginUpCameraForward(const Vec3& up, const Vec3& forward) {
    const Transform& cam = camera->GetTransform();
    MatchOriginUp(up);
    const Vec3 n = glm::normalize(up);
    // Read after MatchOriginUp has turned the rig, so this is the view as it now stands. Both
    // directions are flattened onto the plane across `n`, so the last turn is purely about the new
    // up and cannot tilt it again.
    const Vec3 camFlat = cam.Forward() - n * glm::dot(cam.Forward(), n);
    const Vec3 wantFlat = forward - n * glm::dot(forward, n);
    if (glm::length(camFlat) < 1e-6f || glm::length(wantFlat) < 1e-6f)
        return;
    RotateAroundCameraPosition(n, SignedAngle(camFlat, wantFlat, n));
}

float RigOrigin::CameraHeight() const {
    const Transform& rig = GetTransform();
    // Measured along the rig's up, so it holds for a tilted rig too, and is negative when the
    // camera is below the floor plane.
    return glm::dot(camera->GetTransform().Position() - rig.Position(), rig.Up());
}

Vec3 RigOrigin::CameraFloorPosition() const {
    return camera->GetTransform().Position() - GetTransform().Up() * CameraHeight();
}

std::optional<ListenerPose> RigCameraListener(Scene& scene) {
    if (RigOrigin* rig = scene.FindFirstComponent<RigOrigin>()) {
        if (SceneObject* camera = rig->camera.TryGet())
            return ListenerPose{camera->GetTransform().Position(), camera->GetTransform().Right()};
    }
    return std::nullopt;
}

}  // namespace keyhole
