#pragma once
#include "engine/Component.h"

namespace keyhole {

/// Copies a projectile template at a start point and pushes it along the point's forward axis.
class LaunchProjectile : public Component {
    KEYHOLE_COMPONENT(LaunchProjectile)
public:
    /// The template copied; required.
    Ref<SceneObject> projectileTemplate;
    /// Where the projectile is placed and which way it flies (its forward axis); required.
    Ref<Transform> startPoint;
    /// Size of the push: a continuous force of this many newtons over the next physics step.
    float launchSpeed = 1.0f;

    /// Copies the projectile and, when the copy has a rigid body, adds the push once.
    void Fire();
};

}  // namespace keyhole
