/*
 * Turns collider fields and the object's scale into Bullet shapes, world bounds and closest
 * points, and keeps colliders registered with the physics world while enabled. DimsOf is the one
 * place where sizes are scaled, so the simulated shape and the geometric queries agree; Frame
 * supplies the matching position and rotation. WorldBounds and ClosestPoint work from the current
 * fields and transform rather than the built shape, so they also answer for an unregistered
 * collider. Disabling, OnDestroyed and the destructor each unregister, but only if the collider is
 * still registered.
 */
#include <algorithm>
#include <cmath>

#include "engine/SceneObject.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsLimits.h"

namespace keyhole {

namespace physics {

// Starts at 1, so 0 is never handed out. The counter is a plain static without locking, so calls
// must not overlap.
uint64_t NextSerial() {
    static uint64_t next = 1;
    return next++;
}

PhysicsWorld* WorldOf(const Component& c) {
    return c.GetEngine().GetSystem<PhysicsWorld>();
}

namespace {

// Floor for half extents and radii. It keeps a zero size or zero scale from giving a degenerate
// shape, and keeps radii above zero for ClosestPoint's divisions.
constexpr float kMinExtent = 1e-4f;

float MaxAbs(float a, float b) {
    return std::max(std::fabs(a), std::fabs(b));
}

// Half extents, radius and half segment of a shape at a given lossy scale.
struct Dims {
    Vec3 half{0.0f};           // box
    float radius = 0.0f;       // sphere, capsule
    float halfSegment = 0.0f;  // capsule: half the length of the axis between the caps' centres
    int axis = 1;
};

// Absolute values make a mirrored (negative) scale act like a positive one. A box of size (2, 1,
// 1) at scale (1, -3, 0) gets half extents (1, 1.5, 0.0001).
Dims DimsOf(const ShapeKey& k, const Vec3& s) {
    Dims d;
    switch (k.type) {
        case ShapeType::Box:
            d.half = glm::max(glm::abs(k.size * s) * 0.5f, Vec3(kMinExtent));
            break;
        case ShapeType::Sphere:
            // A sphere cannot become an ellipsoid, so the largest axis scale sets the radius.
            d.radius = std::max(std::fabs(k.radius) * MaxAbs(MaxAbs(s.x, s.y), s.z), kMinExtent);
            break;
        case ShapeType::Capsule: {
            d.axis = std::clamp(k.direction, 0, 2);
            // The two axes across the capsule; for direction 1 (Y) they are 2 and 0. The larger of
            // their scales sets the radius.
            const int o1 = (d.axis + 1) % 3, o2 = (d.axis + 2) % 3;
            d.radius = std::max(std::fabs(k.radius) * MaxAbs(s[o1], s[o2]), kMinExtent);
            const float h = std::fabs(k.height * s[d.axis]);
            // Height includes both caps, so the radius is taken off each half: radius 0.5 and
            // height 2 leave 0.5. A height below twice the radius gives 0, which is a sphere.
            d.halfSegment = std::max(0.0f, h * 0.5f - d.radius);
            break;
        }
        case ShapeType::None:
            break;
    }
    return d;
}

}  // namespace

}  // namespace physics

using namespace physics;

// ---------------------------------------------------------------------------------------
// Collider::Impl

Collider::Impl::Impl(Collider& c) : self(c), serial(NextSerial()) {}

Collider::Impl::~Impl() = default;

// Works out the shape type on first use and caches it. This cannot happen in Impl's constructor,
// which runs inside Collider's, before the derived part that dynamic_cast looks for exists.
ShapeKey Collider::Impl::CurrentKey() const {
    if (type == ShapeType::None) {
        if (dynamic_cast<const BoxCollider*>(&self))
            type = ShapeType::Box;
        else if (dynamic_cast<const SphereCollider*>(&self))
            type = ShapeType::Sphere;
        else if (dynamic_cast<const CapsuleCollider*>(&self))
            type = ShapeType::Capsule;
    }
    return KeyOf(self, type);
}

void Collider::Impl::BuildShape() {
    // The key and scale are stored as a record of what this shape was built from.
    key = CurrentKey();
    scale = self.GetTransform().LossyScale();
    const Dims d = DimsOf(key, scale);
    switch (key.type) {
        case ShapeType::Box: {
            auto box = std::make_unique<btBoxShape>(ToBt(d.half));
            const float minHalf = std::min({d.half.x, d.half.y, d.half.z});
            // Limits the collision margin to a fifth of the thinnest half extent, so that it
            // cannot swallow a thin box: a half extent of 0.05 gives 0.01, and from 0.2 upwards
            // the full 0.04 applies.
            box->setMargin(std::min(0.04f, minHalf * 0.2f));
            shape = std::move(box);
            break;
        }
        case ShapeType::Sphere:
            shape = std::make_unique<btSphereShape>(d.radius);
            break;
        case ShapeType::Capsule:
            if (d.axis == 0) {
                // Bullet's capsule height runs between the cap centres, without the caps, hence
                // twice the half segment rather than the field's total height.
                shape = std::make_unique<btCapsuleShapeX>(d.radius, d.halfSegment * 2.0f);
            } else if (d.axis == 2) {
                shape = std::make_unique<btCapsuleShapeZ>(d.radius, d.halfSegment * 2.0f);
            } else {
                shape = std::make_unique<btCapsuleShape>(d.radius, d.halfSegment * 2.0f);
            }
            break;
        case ShapeType::None:
            // An empty shape instead of null, so the user pointer below can be set in every case.
            shape = std::make_unique<btEmptyShape>();
            break;
    }
    // Leads from a Bullet shape back to its collider's Impl.
    shape->setUserPointer(this);
    shapeDirty = false;
}

ShapeFrame Collider::Impl::Frame() const {
    const Transform& t = self.GetTransform();
    ShapeFrame f;
    f.rotation = t.Rotation();
    // The centre offset is scaled per axis, then rotated. The scale keeps its sign here, so
    // mirroring an object moves the centre to the other side. The frame itself carries no scale;
    // DimsOf has already put it into the sizes.
    f.position = t.Position() + f.rotation * (self.center * t.LossyScale());
    return f;
}

// ---------------------------------------------------------------------------------------
// Collider

Collider::Collider() : impl_(std::make_unique<Impl>(*this)) {}

Collider::~Collider() {
    // Must run in the destructor body, while `impl_` still exists; the member is freed right
    // afterwards.
    if (impl_ && impl_->world && impl_->registered)
        impl_->world->Unregister(*impl_);
}

uint64_t Collider::Serial() const {
    return impl_->serial;
}

bool Collider::Bounds::Contains(const Vec3& p) const {
    return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
}

Vec3 Collider::Bounds::ClosestPoint(const Vec3& p) const {
    return glm::clamp(p, min, max);
}

Collider::Bounds Collider::WorldBounds() const {
    const ShapeKey k = impl_->CurrentKey();
    const ShapeFrame f = impl_->Frame();
    const Dims d = DimsOf(k, GetTransform().LossyScale());
    const glm::mat3 r = glm::mat3_cast(f.rotation);
    Vec3 ext{0.0f};
    switch (k.type) {
        case ShapeType::Box:
            // Column i of the matrix is the box's local axis i in world space; summing the
            // absolute contributions gives the tightest enclosing extents. Half extents (1, 1, 1)
            // turned 45 degrees about Y give about (1.41, 1, 1.41).
            for (int i = 0; i < 3; ++i)
                ext += glm::abs(r[i]) * d.half[i];
            break;
        case ShapeType::Sphere:
            ext = Vec3(d.radius);
            break;
        case ShapeType::Capsule:
            // Reach of the inner segment along each world axis, plus the radius of the caps on
            // every side.
            ext = glm::abs(r[d.axis]) * d.halfSegment + Vec3(d.radius);
            break;
        case ShapeType::None:
            break;
    }
    return Bounds{f.position - ext, f.position + ext};
}

Vec3 Collider::ClosestPoint(const Vec3& worldPoint) const {
    const ShapeKey k = impl_->CurrentKey();
    const ShapeFrame f = impl_->Frame();
    const Dims d = DimsOf(k, GetTransform().LossyScale());
    // Into the shape's rotated frame, still in world-sized units because the dimensions are
    // already scaled. A point inside the shape stays as it is and comes back unchanged.
    const Vec3 p = glm::inverse(f.rotation) * (worldPoint - f.position);
    Vec3 q = p;
    switch (k.type) {
        case ShapeType::Box:
            q = glm::clamp(p, -d.half, d.half);
            break;
        case ShapeType::Sphere: {
            const float len = glm::length(p);
            if (len > d.radius)
                q = p * (d.radius / len);
            break;
        }
        case ShapeType::Capsule: {
            Vec3 axis{0.0f};
            axis[d.axis] = 1.0f;
            // Nearest point on the segment between the cap centres; the rest is the sphere case
            // around that point.
            const Vec3 onSegment = axis * std::clamp(p[d.axis], -d.halfSegment, d.halfSegment);
            const Vec3 off = p - onSegment;
            const float len = glm::length(off);
            if (len > d.radius)
                q = onSegment + off * (d.radius / len);
            break;
        }
        case ShapeType::None:
            // Without a shape, the answer is the frame's origin, the collider's scaled centre.
            q = Vec3(0.0f);
            break;
    }
    return f.position + f.rotation * q;
}

void Collider::OnFieldWritten() {
    if (impl_ && impl_->world)
        impl_->world->Invalidate();
}

RigidBody* Collider::AttachedRigidBody() const {
    // Once registered, the body recorded in Impl is the answer, even when it is null. Before that,
    // the walk below takes the nearest body from this object upwards.
    if (impl_->registered)
        return impl_->body ? &impl_->body->self : nullptr;
    for (const Transform* t = &GetTransform(); t; t = t->Parent()) {
        if (RigidBody* b = t->Owner().GetComponent<RigidBody>())
            return b;
    }
    return nullptr;
}

void Collider::OnEnabled() {
    // Called only to cache the shape type before registration; the object is fully constructed by
    // now. If no physics world is found, the collider stays unregistered.
    impl_->CurrentKey();
    if (PhysicsWorld* w = GetEngine().FindSystemFor<PhysicsWorld>(*this, "PhysicsWorld"))
        w->impl_->Register(*impl_);
}

void Collider::OnDisabled() {
    if (impl_->world && impl_->registered)
        impl_->world->Unregister(*impl_);
}

void Collider::OnDestroyed() {
    if (impl_->world && impl_->registered)
        impl_->world->Unregister(*impl_);
    if (PhysicsWorld* w = WorldOf(*this)) {
        auto& pairs = w->impl_->ignoredPairs;
        const uint64_t s = impl_->serial;
        // Each key packs two collider serials, one per 32-bit half: serials 3 and 7 could be
        // stored as 0x0000000300000007. Pairs naming this collider in either half go, since its
        // serial is not issued again and they would only pile up.
        std::erase_if(pairs, [s](uint64_t k) { return (k >> 32) == s || (k & 0xffffffffull) == s; });
    }
}

void Collider::Describe(TypeBuilder<Collider>& type) {
    type.Purpose("The base of colliders: a shape in the object's frame, solid or a trigger.");
    type.Field("isTrigger", &Collider::isTrigger)
        .Tooltip("A trigger reports enter and leave and never pushes");
    type.Field("center", &Collider::center)
        .Units("metres, before the object's scale")
        .Tooltip("Centre of the shape in the object's frame")
        .Range(-kMaxPhysicsExtent, kMaxPhysicsExtent);
}

void BoxCollider::Describe(TypeBuilder<BoxCollider>& type) {
    type.Purpose("A box-shaped collider or trigger volume.");
    type.Base<Collider>();
    type.Field("size", &BoxCollider::size)
        .Units("metres, before the object's scale")
        .Tooltip("Edge lengths in the object's frame")
        .Range(0.0, kMaxPhysicsExtent);
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& type) {
    type.Purpose("A sphere-shaped collider or trigger volume.");
    type.Base<Collider>();
    type.Field("radius", &SphereCollider::radius).Range(0.0, kMaxPhysicsExtent);
}

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& type) {
    type.Purpose("A capsule-shaped collider or trigger volume.");
    type.Base<Collider>();
    type.Field("radius", &CapsuleCollider::radius).Range(0.0, kMaxPhysicsExtent);
    type.Field("height", &CapsuleCollider::height)
        .Tooltip("Total length including both caps")
        .Range(0.0, kMaxPhysicsExtent);
    // The labels follow the order of CapsuleDirection, whose values DimsOf also uses as axis
    // indices 0 to 2.
    type.Field("direction", &CapsuleCollider::direction).Enum({"X", "Y", "Z"});
}

}  // namespace keyhole
