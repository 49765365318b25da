#pragma once
// What a component learns about a contact with another collider.
#include <vector>

#include "engine/Math.h"
#include "engine/Ref.h"

namespace keyhole {

class Collider;
class RigidBody;
class SceneObject;

struct ContactPoint {
    Vec3 point{0.0f};
    /// Unit normal pointing from the other collider towards this one.
    Vec3 normal{0.0f, 1.0f, 0.0f};
    float separation = 0.0f;
};

/// What a component learns about a collision with another collider.
struct Collision {
    Ref<Collider> collider;    ///< the other collider
    Ref<SceneObject> object;   ///< the other collider's scene object
    Ref<RigidBody> rigidBody;  ///< the other collider's rigid body, empty when static
    std::vector<ContactPoint> contacts;
    /// Velocity of the other body relative to this one (m/s).
    Vec3 relativeVelocity{0.0f};
};

}  // namespace keyhole
