#pragma once
// Rigid-body physics on Bullet: colliders, trigger volumes, rigid bodies, contacts and
// queries. The PhysicsWorld is an engine system; colliders and bodies register with it
// when enabled. Transforms are pushed to Bullet before each step and pulled back after.
//
// Implementation notes for this header live in Physics.cpp; Bullet types never appear here.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Math.h"
#include "engine/Reflection.h"

namespace keyhole {

/// Largest collider extent (edge length, radius, height, offset) a scene may give, in metres;
/// past it the solver's arithmetic loses every neighbour's precision. The loader refuses more.
inline constexpr double kMaxPhysicsExtent = 10000.0;
/// Largest mass of a body, in kilograms.
inline constexpr double kMaxPhysicsMass = 1000000.0;

class RigidBody;
class PhysicsWorld;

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

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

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

class BoxCollider : public Collider {
    KEYHOLE_COMPONENT(BoxCollider)
public:
    Vec3 size{1.0f};
};

class SphereCollider : public Collider {
    KEYHOLE_COMPONENT(SphereCollider)
public:
    float radius = 0.5f;
};

enum class CapsuleDirection { X, Y, Z };

class CapsuleCollider : public Collider {
    KEYHOLE_COMPONENT(CapsuleCollider)
public:
    float radius = 0.5f;
    float height = 2.0f;
    CapsuleDirection direction = CapsuleDirection::Y;
};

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

/// The physics system. Add one to the engine (`engine.AddSystem<PhysicsWorld>(engine)`);
/// components find it with `GetEngine().GetSystem<PhysicsWorld>()`.
class PhysicsWorld : public EngineSystem {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    void OnStage(FrameStage stage) override;
    void OnSceneUnloading(Scene& scene) override;

    Vec3 gravity{0.0f, -9.81f, 0.0f};
    /// A dynamic body whose object falls below this height (world metres) has left the room
    /// (pushed through a floor, dropped outside it): it is put back where it entered the world,
    /// at rest, and one line says so. Lost keys and fuses would otherwise leave a room unsolvable.
    float lostBelow = -10.0f;

    /// Steps the world by one fixed step now (the frame loop does this at PhysicsStep).
    void StepOnce(float seconds);

    /// Colliders whose shapes overlap the sphere, on layers in `layerMask`, in a stable order.
    /// Triggers are left out unless `includeTriggers`.
    std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, uint32_t layerMask = 0xffffffffu,
                                         bool includeTriggers = false);
    /// Nearest hit along the ray within maxDistance; triggers left out unless asked.
    std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                      uint32_t layerMask = 0xffffffffu, bool includeTriggers = false);
    /// Every hit along the ray, nearest first.
    std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                       uint32_t layerMask = 0xffffffffu, bool includeTriggers = false);

    /// Makes two colliders ignore each other (or not); takes effect at the next step,
    /// ending (or allowing) contacts already in progress.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    bool IsCollisionIgnored(const Collider& a, const Collider& b) const;
    /// Layer pair switch on the engine's project settings; takes effect at the next step.
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool IsLayerCollisionIgnored(int layerA, int layerB) const;

    size_t BodyCount() const;
    /// Steps handed to Bullet so far: a step with nothing to do (nothing changed, every
    /// dynamic body asleep, kinematic ones still) is not, for tests.
    uint64_t BulletSteps() const;

    struct Impl;

private:
    friend class Collider;
    friend class RigidBody;
    Engine& engine_;
    std::unique_ptr<Impl> impl_;
};

/// Registers the physics component types.
void RegisterPhysicsTypes(TypeRegistry& registry);

}  // namespace keyhole
