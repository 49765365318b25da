#pragma once
#include <optional>

#include "engine/Component.h"
#include "engine/ListenerPose.h"
#include "engine/Math.h"

namespace keyhole {

/// The player's rig: its own transform is the tracking space's origin on the floor; the
/// camera (the head) is a descendant moved by tracking. Every operation moves or turns only
/// the rig's own transform.
class RigOrigin : public Component {
    KEYHOLE_COMPONENT(RigOrigin)
public:
    /// The head; required for the operations below.
    Ref<SceneObject> camera;
    /// Eye height above the origin that a headless set-up gives the camera (metres).
    float cameraYOffset = 1.6f;

    /// Shifts the rig so that the camera stands exactly at `worldPosition`, height included.
    void MoveCameraToWorldLocation(const Vec3& worldPosition);
    /// Turns the rig so that its up is `up` and, about the camera's position, so that the
    /// camera's horizontal viewing direction points along `forward`. The camera stays put.
    /// A forward parallel to `up` only matches the up.
    void MatchOriginUpCameraForward(const Vec3& up, const Vec3& forward);
    /// Turns the rig about the camera's position so that its up is `up`.
    void MatchOriginUp(const Vec3& up);
    /// Rotates the rig about the camera's position around `axis` by `degrees`.
    void RotateAroundCameraPosition(const Vec3& axis, float degrees);
    /// The camera's height above the rig's floor plane (metres, along the rig's up).
    float CameraHeight() const;
    /// The camera's position projected onto the rig's floor plane.
    Vec3 CameraFloorPosition() const;
};

/// The pose of the scene's rig camera (the first rig's `camera`), to hear a mix from; nothing
/// when the scene has no rig or its camera is gone.
std::optional<ListenerPose> RigCameraListener(Scene& scene);

}  // namespace keyhole
