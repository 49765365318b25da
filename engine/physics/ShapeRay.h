#pragma once
// Exact ray tests against the shapes colliders are built from (boxes, spheres, capsules and
// compounds of them), in place of Bullet's iterative convex cast: the entry point is solved
// for directly, so a hit lies on the shape's surface rather than within the cast's tolerance
// of it. Only engine/physics includes this header.
#include <btBulletDynamicsCommon.h>

namespace keyhole::physics {

/// Where a ray enters a shape: the fraction of the ray's length and the outward normal
/// there (world space, unit length).
struct ShapeRayHit {
    btScalar fraction = 0;
    btVector3 normal{0, 0, 0};
};

/// The ray from `from` to `to` against a box, sphere or capsule at `pose`. True with the
/// entry when the ray enters the shape at a fraction in [0, 1]; a ray that starts inside
/// the shape (or on its surface) does not hit it. False also for any other kind of shape.
bool RayAgainstShape(const btCollisionShape& shape, const btTransform& pose, const btVector3& from,
                     const btVector3& to, ShapeRayHit& hit);

/// Tests the ray against the object's shape, or each child of its compound, and reports to
/// `cb` every hit nearer than the callback's closest fraction at that moment, as
/// btCollisionWorld::rayTestSingle does (a compound child's index as the triangle index,
/// normals in world space). Returns false, reporting nothing, when a shape is not one the
/// exact tests cover; the caller then asks Bullet.
bool ExactRayTest(const btCollisionObject& o, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& cb);

}  // namespace keyhole::physics
