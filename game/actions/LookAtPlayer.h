#pragma once
#include "engine/Component.h"
#include "engine/Math.h"

namespace keyhole {

/// Every frame tick turns its object so that its forward axis points along the line from
/// the player's camera to the object, on the chosen Euler axes; the other axes keep the
/// angles the object had at creation.
class LookAtPlayer : public Component {
    KEYHOLE_COMPONENT(LookAtPlayer)
public:
    /// Take the X (Y, Z) Euler angle from the look rotation.
    bool lookX = false;
    bool lookY = false;
    bool lookZ = false;

    /// Finds the first rig origin's camera and records the creation rotation.
    void OnCreated() override;
    /// Turns the object; fails (logged) every frame while there is no camera. When the object
    /// stands exactly at the camera there is no direction and the rotation stays as it is.
    void OnFrameTick() override;

private:
    Ref<SceneObject> cameraObject;
    Vec3 originalRotation{0.0f};
};

}  // namespace keyhole
