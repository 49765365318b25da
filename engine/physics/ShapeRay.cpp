/*
 * Solves ray entry points for boxes, spheres and capsules in closed form and reports them to a
 * Bullet ray callback. ExactRayTest first decides whether the object's shape, or each child of a
 * compound, can be handled, then RayAgainstShape moves the ray into the shape's frame and picks
 * Box, Sphere or Capsule. Those helpers work on the segment o + t * d, so t in [0, 1] is already
 * the ray fraction. They fill in the entry and an outward local normal only when they return true,
 * and the normal is rotated back to world space at the end.
 */
#include "engine/physics/ShapeRay.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace keyhole::physics {

namespace {

// The tests solve in double precision in the shape's own frame.
struct Ray {
    // Start of the ray, in the shape's frame.
    double o[3];
    // Whole displacement from start to end, not a unit vector. This is what makes t = 1 the end of
    // the ray.
    double d[3];
};

double Dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Gatekeeper for the exact tests: only these three kinds, and only at a scale of exactly 1. Even a
// uniform scale is declined. RayAgainstShape relies on this check before it casts the shape to its
// concrete type.
bool Covered(const btCollisionShape& shape) {
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
        case SPHERE_SHAPE_PROXYTYPE:
        case CAPSULE_SHAPE_PROXYTYPE:
            return shape.getLocalScaling() == btVector3(1, 1, 1);
        default:
            return false;
    }
}

// Entry of a box of half extents `h` centred on the origin.
bool Box(const Ray& r, const btVector3& half, double& t, double n[3]) {
    const double h[3] = {half.x(), half.y(), half.z()};
    // Clips the ray against three slabs, one per axis. Starting at 0 and 1 limits the result to
    // the segment: a box behind the start gives a negative exit, and one past the end gives an
    // entry above 1, and both fail enter > exit.
    double enter = 0, exit = 1;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this slab never crosses its planes, and dividing by zero would give
        // infinities or NaN. It misses if it starts outside the slab; otherwise this axis sets no
        // limit.
        if (r.d[i] == 0) {
            if (std::abs(r.o[i]) > h[i])
                return false;
            continue;
        }
        // With h = 1, start -3 and displacement 4, t0 = (-1 + 3) / 4 = 0.5 and t1 = (1 + 3) / 4 =
        // 1. A negative displacement yields them in reverse, hence the swap.
        double t0 = (-h[i] - r.o[i]) / r.d[i], t1 = (h[i] - r.o[i]) / r.d[i];
        if (t0 > t1)
            std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            // The slab entered last is the face that is hit, so its axis gives the normal.
            axis = i;
        }
        exit = std::min(exit, t1);
        if (enter > exit)
            return false;
    }
    // No axis moved the entry past the start: the ray starts inside or on the box.
    if (axis < 0)
        return false;
    t = enter;
    n[0] = n[1] = n[2] = 0;
    // A ray travelling towards positive coordinates enters through the negative face, and the
    // other way round.
    n[axis] = r.d[axis] > 0 ? -1 : 1;
    return true;
}

// Entry of a sphere of radius `radius` centred at `c`.
bool Sphere(const Ray& r, const double c[3], double radius, double& t, double n[3]) {
    const double o[3] = {r.o[0] - c[0], r.o[1] - c[1], r.o[2] - c[2]};
    const double a = Dot(r.d, r.d), b = Dot(o, r.d), k = Dot(o, o) - radius * radius;
    // k <= 0 means the start is in or on the sphere, b >= 0 that the ray does not approach the
    // centre, and a == 0 that it has no length. Past this check k > 0 and b < 0, so a root, if
    // there is one, is positive and needs no test against 0.
    if (k <= 0 || b >= 0 || a == 0)
        return false;
    // Uses the half-b form of the quadratic, so the usual factors 2 and 4 drop out. For radius 1,
    // start (-3, 0, 0) and displacement (4, 0, 0): a = 16, b = -12, k = 8, disc = 16 and t = (12 -
    // 4) / 16 = 0.5, which is the point x = -1.
    const double disc = b * b - a * k;
    if (disc < 0)
        return false;
    t = (-b - std::sqrt(disc)) / a;
    if (t > 1)
        return false;
    for (int i = 0; i < 3; ++i)
        n[i] = (o[i] + t * r.d[i]) / radius;
    return true;
}

// Entry of a capsule along `axis` (segment from -halfHeight to +halfHeight), radius `radius`:
// the nearest of the side's entry within the segment and the two end spheres' entries.
bool Capsule(const Ray& r, int axis, double halfHeight, double radius, double& t, double n[3]) {
    // Starting inside (or on) the capsule: no hit.
    double closest[3] = {0, 0, 0};
    // Nearest point to the start on the capsule's core segment; the start is inside when it lies
    // within the radius of it. The clamp needs halfHeight to be 0 or more.
    closest[axis] = std::clamp(r.o[axis], -halfHeight, halfHeight);
    const double away[3] = {r.o[0] - closest[0], r.o[1] - closest[1], r.o[2] - closest[2]};
    if (Dot(away, away) <= radius * radius)
        return false;
    bool hit = false;
    // The side: the infinite cylinder, in the two cross axes.
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    const double a = r.d[u] * r.d[u] + r.d[v] * r.d[v];
    const double b = r.o[u] * r.d[u] + r.o[v] * r.d[v];
    const double k = r.o[u] * r.o[u] + r.o[v] * r.o[v] - radius * radius;
    // Skips rays parallel to the axis (a is 0), which can only enter through an end, starts within
    // the infinite cylinder, and rays moving away from it.
    if (a > 0 && k > 0 && b < 0) {
        const double disc = b * b - a * k;
        if (disc >= 0) {
            const double ts = (-b - std::sqrt(disc)) / a;
            const double along = r.o[axis] + ts * r.d[axis];
            // An entry beyond the segment is on the infinite cylinder but not on the capsule, so
            // it is dropped and the end spheres decide. No lower bound on ts is needed, since k >
            // 0 and b < 0 make it positive.
            if (ts <= 1 && along >= -halfHeight && along <= halfHeight) {
                t = ts;
                n[axis] = 0;
                n[u] = (r.o[u] + ts * r.d[u]) / radius;
                n[v] = (r.o[v] + ts * r.d[v]) / radius;
                hit = true;
            }
        }
    }
    for (const double end : {-halfHeight, halfHeight}) {
        double c[3] = {0, 0, 0};
        c[axis] = end;
        double te = 0, ne[3];
        // An end sphere also has a half buried in the capsule, and the smaller t rules that half
        // out. With halfHeight 1 and radius 1, a ray crossing from -3 by 4 at height 0.5 meets the
        // side at 0.5 and the upper sphere only at about 0.533, so the side stays.
        if (Sphere(r, c, radius, te, ne) && (!hit || te < t)) {
            t = te;
            n[0] = ne[0];
            n[1] = ne[1];
            n[2] = ne[2];
            hit = true;
        }
    }
    return hit;
}

}  // namespace

bool RayAgainstShape(const btCollisionShape& shape, const btTransform& pose, const btVector3& from,
                     const btVector3& to, ShapeRayHit& hit) {
    if (!Covered(shape))
        return false;
    // A rigid pose keeps lengths, so the fraction found in the local frame is also the world
    // fraction. invXform inverts the rotation by transposing it, so the pose must hold no scale.
    const btVector3 lo = pose.invXform(from), le = pose.invXform(to);
    Ray r;
    for (int i = 0; i < 3; ++i) {
        r.o[i] = lo[i];
        // Both ends are widened before subtracting, so the difference is not rounded to btScalar.
        r.d[i] = static_cast<double>(le[i]) - static_cast<double>(lo[i]);
    }
    double t = 0, n[3] = {0, 0, 0};
    bool found = false;
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            // Bullet stores box extents reduced by the collision margin; this getter returns the
            // full size.
            found = Box(r, static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(), t, n);
            break;
        case SPHERE_SHAPE_PROXYTYPE: {
            const double c[3] = {0, 0, 0};
            found = Sphere(r, c, static_cast<const btSphereShape&>(shape).getRadius(), t, n);
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            found = Capsule(r, capsule.getUpAxis(), capsule.getHalfHeight(), capsule.getRadius(), t, n);
            break;
        }
        default:
            break;
    }
    if (!found)
        return false;
    const btVector3 local(static_cast<btScalar>(n[0]), static_cast<btScalar>(n[1]),
                          static_cast<btScalar>(n[2]));
    hit.fraction = static_cast<btScalar>(t);
    // Only the rotation applies, because a direction must not be translated. Normalizing removes
    // the rounding left by the narrower type. On a miss `hit` is left as it was.
    hit.normal = (pose.getBasis() * local).normalized();
    return true;
}

// The result tells whether the object was handled, not whether it was hit: a clean miss returns
// true, and so does a compound without children.
bool ExactRayTest(const btCollisionObject& o, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& cb) {
    const btCollisionShape& shape = *o.getCollisionShape();
    ShapeRayHit hit;
    if (shape.getShapeType() != COMPOUND_SHAPE_PROXYTYPE) {
        if (!Covered(shape))
            return false;
        // The comparison is strict, so a hit at exactly the callback's closest fraction is not
        // reported.
        if (RayAgainstShape(shape, o.getWorldTransform(), from, to, hit) &&
            hit.fraction < cb.m_closestHitFraction) {
            btCollisionWorld::LocalRayResult result(&o, nullptr, hit.normal, hit.fraction);
            cb.addSingleResult(result, true);
        }
        return true;
    }
    const auto& compound = static_cast<const btCompoundShape&>(shape);
    if (compound.getLocalScaling() != btVector3(1, 1, 1))
        return false;
    const int n = compound.getNumChildShapes();
    // All children are checked before any is tested. If a later child were declined after an
    // earlier hit was reported, the caller's fallback would report that hit again. A compound
    // nested in this one is declined here too.
    for (int i = 0; i < n; ++i) {
        if (!Covered(*compound.getChildShape(i)))
            return false;
    }
    for (int i = 0; i < n; ++i) {
        // Child to compound first, then compound to world; the order of the product matters.
        const btTransform pose = o.getWorldTransform() * compound.getChildTransform(i);
        // The closest fraction is read anew for each child, since the callback may lower it when
        // it takes a hit. `hit` is shared by all children, but is read only after a successful
        // test has filled it.
        if (!RayAgainstShape(*compound.getChildShape(i), pose, from, to, hit) ||
            !(hit.fraction < cb.m_closestHitFraction))
            continue;
        // Shape part -1 and the child index as triangle index. This lives on the stack for one
        // iteration, so a callback that needs it later must copy it rather than keep the pointer.
        btCollisionWorld::LocalShapeInfo part{-1, i};
        btCollisionWorld::LocalRayResult result(&o, &part, hit.normal, hit.fraction);
        cb.addSingleResult(result, true);
    }
    return true;
}

}  // namespace keyhole::physics
