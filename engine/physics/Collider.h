#pragma once
// The base of every collision shape: a trigger or a solid shape in its object's frame.
// Colliders register with the PhysicsWorld when enabled; Bullet types never appear here.
#include <cstdint>
#include <memory>

#include "engine/Component.h"
#include "engine/Math.h"

namespace keyhole {

class RigidBody;

/// Colliders: shape in the object's frame (centre and size follow the object's scale).
class Collider : public Component {
    KEYHOLE_COMPONENT(Collider)
public:
    Collider();
    ~Collider() override;
    /// Creation order of colliders (process-wide, increasing); contacts and queries sort by it.
    uint64_t Serial() const;
    /// A trigger reports enter/leave and never pushes.
    bool isTrigger = false;
    Vec3 center{0.0f};
    /// Axis-aligned world bounds of the shape as placed now.
    struct Bounds {
        Vec3 min{0.0f}, max{0.0f};
        Vec3 Center() const { return (min + max) * 0.5f; }
        Vec3 Extents() const { return (max - min) * 0.5f; }
        bool Contains(const Vec3& p) const;
        Vec3 ClosestPoint(const Vec3& p) const;
    };
    Bounds WorldBounds() const;
    /// Closest point on (or in) the shape to a world point.
    Vec3 ClosestPoint(const Vec3& worldPoint) const;
    /// The rigid body that moves this collider (on its object or an ancestor), or nullptr.
    RigidBody* AttachedRigidBody() const;

    /// Called by the registry when a described field may be written (engine/Reflection.h):
    /// the world checks this collider's fields at its next sync. Code that writes the public
    /// fields directly need not call it: before each step and query the world compares them
    /// with the values it last applied.
    void OnFieldWritten();

    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    // Used by the physics world.
    struct Impl;
    Impl* GetImpl() const { return impl_.get(); }

protected:
    friend class PhysicsWorld;
    std::unique_ptr<Impl> impl_;
};

}  // namespace keyhole
