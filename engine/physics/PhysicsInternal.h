#pragma once
// Private state of the physics layer, shared by its sources. Only engine/physics and its
// tests include this header; it is the one place where Bullet types meet keyhole types.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

namespace keyhole {

namespace physics {

/// Contacts count while the closest points are at most this far apart (metres).
inline constexpr float kContactOffset = 0.01f;

/// One key for an unordered pair of serials (each below 2^32).
inline uint64_t PairKey(uint64_t a, uint64_t b) {
    if (a > b)
        std::swap(a, b);
    return (a << 32) | (b & 0xffffffffull);
}

/// Identifies a transform's chain of ancestors; a change means a collider may have moved to
/// another body.
inline uintptr_t ChainSignature(const Transform& t) {
    uintptr_t sig = 0;
    for (const Transform* p = t.Parent(); p; p = p->Parent())
        sig = sig * 31u + reinterpret_cast<uintptr_t>(p);
    return sig;
}

/// Next creation serial (shared by colliders and bodies; single-threaded engine).
uint64_t NextSerial();
/// The physics world of the component's engine, or nullptr.
PhysicsWorld* WorldOf(const Component& c);

inline btVector3 ToBt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vec3 FromBt(const btVector3& v) {
    return Vec3(static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z()));
}
inline btQuaternion ToBt(const Quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quat FromBt(const btQuaternion& q) {
    return Quat(static_cast<float>(q.w()), static_cast<float>(q.x()), static_cast<float>(q.y()),
                static_cast<float>(q.z()));
}
inline btTransform ToBt(const Vec3& p, const Quat& q) {
    return btTransform(ToBt(q), ToBt(p));
}

/// What a Bullet collision object stands for (its user index).
enum ObjectKind : int { kForeignObject = 0, kColliderObject = 1, kBodyObject = 2 };

enum class ShapeType : uint8_t { None, Box, Sphere, Capsule };

/// Everything a collider's Bullet shape is built from; a change means a rebuild.
struct ShapeKey {
    ShapeType type = ShapeType::None;
    Vec3 size{0.0f};
    float radius = 0.0f;
    float height = 0.0f;
    int direction = 1;
    Vec3 center{0.0f};
    bool isTrigger = false;
    friend bool operator==(const ShapeKey&, const ShapeKey&) = default;
};

/// The shape fields of a collider of a known type, as they are now.
inline ShapeKey KeyOf(const Collider& c, ShapeType type) {
    ShapeKey k;
    k.type = type;
    k.center = c.center;
    k.isTrigger = c.isTrigger;
    switch (type) {
        case ShapeType::Box:
            k.size = static_cast<const BoxCollider&>(c).size;
            break;
        case ShapeType::Sphere:
            k.radius = static_cast<const SphereCollider&>(c).radius;
            break;
        case ShapeType::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            k.radius = cap.radius;
            k.height = cap.height;
            k.direction = static_cast<int>(cap.direction);
            break;
        }
        case ShapeType::None:
            break;
    }
    return k;
}

/// True when the collider's shape fields still hold `k` (of the collider's own type).
inline bool KeyHolds(const Collider& c, const ShapeKey& k) {
    if (c.isTrigger != k.isTrigger || !(c.center == k.center))
        return false;
    switch (k.type) {
        case ShapeType::Box:
            return static_cast<const BoxCollider&>(c).size == k.size;
        case ShapeType::Sphere:
            return static_cast<const SphereCollider&>(c).radius == k.radius;
        case ShapeType::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            return cap.radius == k.radius && cap.height == k.height &&
                   static_cast<int>(cap.direction) == k.direction;
        }
        case ShapeType::None:
            break;
    }
    return true;
}

/// Pose of a shape frame: the object's world pose moved by the scaled centre.
struct ShapeFrame {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace physics

struct Collider::Impl {
    explicit Impl(Collider& c);
    ~Impl();
    Collider& self;
    /// Creation order; orders contacts, compound children and query results.
    uint64_t serial;
    PhysicsWorld::Impl* world = nullptr;
    bool registered = false;
    mutable physics::ShapeType type = physics::ShapeType::None;  ///< found on first use
    physics::ShapeKey key;                                       ///< what `shape` was built from
    Vec3 scale{1.0f};                                            ///< lossy scale `shape` was built for
    std::unique_ptr<btCollisionShape> shape;
    /// Own collision object: static colliders and triggers (also triggers that follow a body).
    std::unique_ptr<btCollisionObject> object;
    bool objectInWorld = false;
    /// The body that moves this collider, or nullptr when static.
    RigidBody::Impl* body = nullptr;
    /// Pose of the shape frame in the body's frame (attached colliders).
    btTransform local = btTransform::getIdentity();
    uint64_t seenVersion = ~0ull;
    uintptr_t chainSignature = 0;
    int layer = 0;
    bool shapeDirty = true;  ///< shape must be rebuilt
    bool refresh = false;    ///< own object must re-enter the broadphase (filters changed)

    physics::ShapeKey CurrentKey() const;
    /// Builds `shape` from the component's fields and the object's lossy scale.
    void BuildShape();
    physics::ShapeFrame Frame() const;
};

struct RigidBody::Impl {
    explicit Impl(RigidBody& b);
    ~Impl();
    RigidBody& self;
    uint64_t serial;
    PhysicsWorld::Impl* world = nullptr;
    bool registered = false;
    bool inWorld = false;
    /// Its pose or velocity stopped being finite: reported once and kept out of the world.
    bool lost = false;
    std::unique_ptr<btCompoundShape> compound;  ///< used unless one plain solid collider serves
    std::unique_ptr<btRigidBody> body;
    bool usesCompound = true;
    /// Solid colliders forming the shape (compound child index = position) and trigger followers.
    std::vector<Collider::Impl*> solids;
    std::vector<Collider::Impl*> triggers;
    bool structureDirty = true;
    bool refresh = false;
    bool settingsDirty = true;
    uint64_t seenVersion = ~0ull;
    // Settings as last applied.
    float mass = -1.0f, drag = -1.0f, angularDrag = -1.0f;
    bool kinematic = false, useGravity = true, detect = true;
    CollisionDetectionMode mode = CollisionDetectionMode::Discrete;
    // Kinematic move targets.
    bool hasMovePosition = false, hasMoveRotation = false;
    Vec3 movePosition{0.0f};
    Quat moveRotation{1.0f, 0.0f, 0.0f, 0.0f};
    /// Linear velocity at the start of the last step (reported as contact velocity).
    Vec3 preVelocity{0.0f};
    /// Where the body's object stood when the body entered the world (it is put back there
    /// when it falls below the world's `lostBelow`).
    Vec3 homePosition{0.0f};
    Quat homeRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool hasHome = false;

    /// Creates the Bullet body on first use.
    btRigidBody& Body();
    bool WantsKinematic() const { return self.isKinematic_; }
    bool WantsGravity() const { return self.useGravity_; }
    bool WantsDetect() const { return self.detectCollisions_; }
    CollisionDetectionMode WantsMode() const { return self.mode_; }
};

struct PhysicsWorld::Impl {
    Impl(PhysicsWorld& owner, Engine& engine);
    ~Impl();

    PhysicsWorld& owner;
    Engine& engine;
    /// Bullet's pools of contact manifolds and collision algorithms are written through when
    /// made (4,096 of each by default, 4.4 MB, most of a small world's start-up); smaller
    /// pools start faster, and past them Bullet allocates from the heap.
    static btDefaultCollisionConstructionInfo ConfigInfo() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 256;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
        return info;
    }
    btDefaultCollisionConfiguration config{ConfigInfo()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    struct Filter : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    } filter;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<Collider::Impl*> colliders;  ///< registered, in registration order
    std::vector<RigidBody::Impl*> bodies;    ///< registered, in registration order
    std::unordered_set<uint64_t> ignoredPairs;
    uint32_t appliedLayers[32] = {};
    Vec3 appliedGravity{0.0f, -9.81f, 0.0f};
    bool attachmentsDirty = false;
    bool structureChanged = true;  ///< something was rebuilt or re-filtered since the last contact pass
    bool staticMoved = false;
    bool anyAwake = false;  ///< a dynamic body was awake before or after the last step
    /// The last step began and ended with every dynamic body asleep and no kinematic body:
    /// every velocity is zero (Bullet zeroes a body's velocity when it falls asleep), so a
    /// quiet step has nothing to read back or to record. Code that pushes or wakes a body
    /// clears it.
    bool allAsleep = false;
    /// The last step's sync found nothing changed and the step began and ended with every
    /// dynamic body asleep: kinematic bodies stood still through it (their velocities are
    /// zero now), so another step with nothing changed would do exactly what it did, nothing,
    /// and is skipped, unless code woke a body since (the sync then finds it awake).
    bool settled = false;
    uint64_t bulletSteps = 0;
    /// True when the last sync left every collider's and body's seen version equal to its
    /// transform's, and nothing was registered, unregistered or marked (`Invalidate`) since:
    /// while ChangeCount still reads `posesSyncedAt`, no pose or layer can have changed and
    /// the sync skips those checks.
    bool posesSynced = false;
    uint64_t posesSyncedAt = 0;
    /// The public fields (which code may write without a setter) as the last full sync saw
    /// them, one entry per registered collider and body in registration order. A quiet sync
    /// compares only these; the private settings change through setters and registry writes,
    /// which call `Invalidate`.
    struct ShapeWatch {
        const Collider* self = nullptr;
        physics::ShapeKey key;
    };
    struct BodyWatch {
        const RigidBody* self = nullptr;
        float mass = 0.0f, drag = 0.0f, angularDrag = 0.0f;
    };
    std::vector<ShapeWatch> shapeWatch;
    std::vector<BodyWatch> bodyWatch;
    /// Something changed that the quiet sync does not look for (a setter, a registry write,
    /// a refresh, a move target): the next sync checks every setting, field and refresh.
    bool marked = true;
    void Invalidate() { marked = true; }
    /// True when no pose, layer, registration, mark or public field changed since the last
    /// full sync, so that the sync has nothing to push to Bullet.
    /// `bodies` false leaves out the body fields (what queries do not depend on).
    bool Quiet(uint64_t changes, bool bodies = true) const;
    /// Brings Bullet up to date for a query: skipped when nothing a query sees changed.
    void SyncForQuery();
    /// What a quiet sync still does before a step: velocities and the awake flag.
    void QuietStepPass();
    size_t kinematicCount = 0, followerCount = 0;
    std::vector<btCollisionObject*> wakeAround;

    // Contacts: sorted by key (lower serial << 32 | higher serial).
    struct Record {
        uint64_t key = 0;
        Collider::Impl* a = nullptr;
        Collider::Impl* b = nullptr;
        uint32_t first = 0, count = 0;
        bool trigger = false;
    };
    std::vector<Record> current, next;
    std::vector<ContactPoint> currentPoints, nextPoints;  ///< normals point towards `a`
    struct Event {
        bool began = false;
        bool trigger = false;
        bool cancelled = false;
        uint64_t key = 0;
        Ref<Collider> a, b;
        std::vector<ContactPoint> points;
        Vec3 velocityA{0.0f}, velocityB{0.0f};
    };
    std::vector<Event> events;
    size_t deliverCursor = 0;
    bool delivering = false;
    uint64_t generation = 0;  ///< bumped when the world is cleared
    std::vector<Component*> receivers;

    // Registration.
    void Register(Collider::Impl& c);
    void Unregister(Collider::Impl& c);
    void Register(RigidBody::Impl& b);
    void Unregister(RigidBody::Impl& b);
    void Clear();

    // Filters.
    bool LayersIgnored(int a, int b) const { return (appliedLayers[a] >> b) & 1u; }
    bool PairIgnored(const Collider::Impl& a, const Collider::Impl& b) const;
    bool CollidersMayTouch(const Collider::Impl& a, const Collider::Impl& b) const;
    bool ShouldPair(const btCollisionObject* a, const btCollisionObject* b) const;
    /// Collider of a Bullet object's point side (compound child index for bodies).
    Collider::Impl* ColliderAt(const btCollisionObject* o, int index) const;

    // Step.
    /// Returns true when nothing had changed (the quiet case).
    bool Sync(bool forStep);
    void Step(float seconds);
    void RecomputeAttachments();
    RigidBody::Impl* FindBody(const Collider::Impl& c) const;
    void Detach(Collider::Impl& c);
    void RebuildBody(RigidBody::Impl& b);
    bool BodySettingsChanged(const RigidBody::Impl& b) const;
    void ApplyBodySettings(RigidBody::Impl& b);
    void RebuildStatic(Collider::Impl& c);
    void RemoveObject(Collider::Impl& c);
    void AddObject(Collider::Impl& c);
    void RemoveBody(RigidBody::Impl& b);
    void AddBody(RigidBody::Impl& b);
    void WakeTouching(const btCollisionObject* o);
    void MarkRefresh(Collider::Impl& c);
    btTransform BodyPose(const RigidBody::Impl& b) const;
    void UpdateChildLocal(Collider::Impl& c);
    void Pull();
    /// True when the body's pose and velocities are all finite.
    static bool IsSound(const btRigidBody& rb);
    /// Takes the bodies Pull found unsound out of the world, one error line each.
    void ReportLost();
    void ReturnFallen();
    std::vector<RigidBody::Impl*> lostBodies;
    /// Bodies that fell below `lostBelow` in the last step, put back after it.
    std::vector<RigidBody::Impl*> fallenBodies;
    float lostBelow = -10.0f;
    bool ContactsMayChange() const;
    void GatherContacts();
    void DiffContacts();
    void DeliverEvents();
    void Deliver(Event& e);
    void DeliverSide(Collider::Impl& self, Collider::Impl& other, const Event& e, bool selfIsA);
    void EndContactsOf(Collider::Impl& c);

    // Queries.
    bool QueryAccepts(const Collider::Impl& c, uint32_t mask, bool includeTriggers) const;
};

}  // namespace keyhole
