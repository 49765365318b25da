#pragma once
#include "engine/Component.h"
#include "engine/physics/RigidBody.h"

namespace keyhole {

/// Hands its scene object's rigid body over to physics and takes it back. Needs a RigidBody
/// on its scene object, found at creation together with its collision-detection setting.
class ApplyPhysics : public Component {
    KEYHOLE_COMPONENT(ApplyPhysics)
public:
    /// In this order: detection setting back to the one at creation, gravity on, kinematic off.
    void EnablePhysics();
    /// In this order: discrete detection, gravity off, kinematic on (only code moves the body).
    void DisablePhysics();

    void OnCreated() override;

private:
    Ref<RigidBody> rigidBody;
    CollisionDetectionMode originalMode = CollisionDetectionMode::Discrete;
};

}  // namespace keyhole
