#pragma once
// A body the physics world moves: mass, velocities, forces, kinematic moves and sleep.
// Its object's transform is pushed to Bullet before each step and pulled back after.
#include <cstdint>
#include <memory>

#include "engine/Component.h"
#include "engine/Math.h"

namespace keyhole {

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };
enum class CollisionDetectionMode { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };

class RigidBody : public Component {
    KEYHOLE_COMPONENT(RigidBody)
public:
    RigidBody();
    ~RigidBody() override;
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;

    bool IsKinematic() const { return isKinematic_; }
    void SetKinematic(bool k);
    bool UseGravity() const { return useGravity_; }
    void SetUseGravity(bool g);
    /// With detection off the body collides with nothing and triggers nothing.
    bool DetectCollisions() const { return detectCollisions_; }
    void SetDetectCollisions(bool d);
    CollisionDetectionMode GetCollisionDetectionMode() const { return mode_; }
    void SetCollisionDetectionMode(CollisionDetectionMode m);

    Vec3 Velocity() const;
    void SetVelocity(const Vec3& v);
    Vec3 AngularVelocity() const;  ///< radians per second, world frame
    void SetAngularVelocity(const Vec3& w);
    /// World-space force; applied at the next step (Force, Acceleration) or now (Impulse, VelocityChange).
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    /// Force given in the body's own frame.
    void AddRelativeForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
    /// Moves a kinematic body to a pose at the next step (sweeping, so it pushes what it meets).
    void MovePosition(const Vec3& p);
    void MoveRotation(const Quat& q);
    bool IsSleeping() const;
    void WakeUp();

    /// Called by the setters and by the registry when a described field may be written
    /// (engine/Reflection.h): the world applies the settings at its next sync. The public
    /// `mass`, `drag` and `angularDrag` may be written directly (the world compares them
    /// before each step and query); the other settings change only through their setters
    /// or the registry.
    void OnFieldWritten();

    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    struct Impl;
    Impl* GetImpl() const { return impl_.get(); }

private:
    friend class PhysicsWorld;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    bool detectCollisions_ = true;
    CollisionDetectionMode mode_ = CollisionDetectionMode::Discrete;
    std::unique_ptr<Impl> impl_;
};

}  // namespace keyhole
