/*
 * Waits for a collision with a tagged object, then swaps the screens for shards and scatters the
 * rigid bodies. A flag makes the break happen once, and the order inside the collision handler
 * matters: the shards must be active before the bodies are collected, because the collection skips
 * inactive children.
 */
#include "game/props/monitor/ExplodableMonitor.h"

#include <vector>

#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"

namespace keyhole {

namespace {

// Rigid bodies on the object and its active descendants, depth first.
void CollectBodies(const SceneObject& object, std::vector<Ref<RigidBody>>& out) {
    for (RigidBody* body : object.GetComponents<RigidBody>())
        out.emplace_back(body);
    for (Transform* child : object.GetTransform().Children()) {
        if (child->Owner().ActiveInHierarchy())
            CollectBodies(child->Owner(), out);
    }
}

}  // namespace

void ExplodableMonitor::Describe(TypeBuilder<ExplodableMonitor>& type) {
    type.Purpose("A monitor whose screen shatters the first time an object tagged \"bullet\" hits it.");
    type.Field("screenExplosionParticleSystem", &ExplodableMonitor::screenExplosionParticleSystem);
    type.Field("screenOff", &ExplodableMonitor::screenOff);
    type.Field("screenOn", &ExplodableMonitor::screenOn);
    type.Field("shards", &ExplodableMonitor::shards);
    type.Field("broken", &ExplodableMonitor::broken).ReadOnly();
}

void ExplodableMonitor::OnStarted() {
    // Logged at start, since the missing tag would otherwise show only as hits that do nothing.
    if (!GetEngine().settings.HasTag(kBulletTag))
        LogError(Owner().Name() +
                 ": the project defines no tag \"bullet\", so nothing can break this monitor");
}

void ExplodableMonitor::OnCollisionBegan(const Collision& collision) {
    // The other object may be gone by now, so the reference is resolved and checked before its tag
    // is read.
    const SceneObject* other = collision.object.TryGet();
    if (!other || other->Tag() != kBulletTag || broken)
        return;
    broken = true;
    screenOff->SetActive(false);
    screenOn->SetActive(false);
    shards->SetActive(true);
    std::vector<Ref<RigidBody>> bodies;
    CollectBodies(Owner(), bodies);
    // Switched on after the bodies are gathered, so bodies it activates here aren't scattered.
    screenExplosionParticleSystem->SetActive(true);
    Random& random = GetRandom();
    for (const Ref<RigidBody>& body : bodies) {
        // The integer range leaves out its upper bound: the force is 1 to 4 and each angle -20 to
        // 19.
        const int force = random.Range(1, 5);
        const int x = random.Range(-20, 20);
        const int y = random.Range(-20, 20);
        const int z = random.Range(-20, 20);
        // Turning comes before pushing because the force is relative to the body: each one flies
        // along its new forward axis.
        body->GetTransform().Rotate(
            Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
        body->AddRelativeForce(Vec3(0.0f, 0.0f, static_cast<float>(force)), ForceMode::Impulse);
    }
}

}  // namespace keyhole
