#pragma once
// The rigid-body physics system on Bullet: stepping, contacts, queries and collision
// filters. Implementation notes live in its sources; Bullet types never appear here.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Engine.h"
#include "engine/Math.h"
#include "engine/physics/RaycastHit.h"

namespace keyhole {

class Collider;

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

}  // namespace keyhole
