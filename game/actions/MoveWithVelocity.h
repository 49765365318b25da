#pragma once
#include "engine/Component.h"
#include "engine/Math.h"

namespace keyhole {

class RigidBody;

/// Drives the rigid body of its object at a velocity given by three inputs (right, up,
/// forward), turned into world directions by the rotation of `origin`. Every physics tick
/// the body's linear velocity is set to that velocity; gravity and contacts act in between.
class MoveWithVelocity : public Component {
    KEYHOLE_COMPONENT(MoveWithVelocity)
public:
    /// Scale of the inputs (metres per second per unit of input).
    float speed = 1.0f;
    /// Whose world rotation turns the inputs into world directions; required.
    Ref<Transform> origin;

    /// Right (x), up (y) and forward (z) inputs; they keep their values until set again.
    void SetRightVelocity(float value);
    void SetUpVelocity(float value);
    void SetForwardVelocity(float value);
    const Vec3& InputVelocity() const { return inputVelocity; }

    /// Authoring-tool step when a setting is edited (never run in the game): an empty
    /// `origin` becomes the component's own transform.
    void OnSettingsEdited();

    /// Finds the object's rigid body; an object without one gets one, as it always needs it.
    void OnCreated() override;
    void OnPhysicsTick() override;

private:
    Vec3 inputVelocity{0.0f};
    Ref<RigidBody> rigidBody;
};

}  // namespace keyhole
