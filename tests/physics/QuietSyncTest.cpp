// After steps in which nothing moved (the sync then polls only the fields without setters),
// every kind of change still reaches the physics world: a move, a re-parent, a layer, a
// collider's size, a body's mass.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Reflection.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

namespace keyhole {
namespace {

// Serves both as the engine's fixed step and as the length passed to Step, so one call covers the
// time of one fixed step.
constexpr float kStep = 0.02f;

class QuietSyncTest : public ::testing::Test {
protected:
    // The types are registered before the engine is built on the registry. The closing Quiet()
    // lets the world take in the box, so each test starts from a scene already at rest.
    QuietSyncTest() {
        RegisterEngineTypes(registry);
        RegisterPhysicsTypes(registry);
        engine = std::make_unique<Engine>(&registry);
        engine->time.fixedDeltaTime = kStep;
        world = &engine->AddSystem<PhysicsWorld>(*engine);
        box = &engine->GetScene().CreateObject("Box");
        box->GetTransform().SetPosition({0, 0, 0});
        collider = box->AddComponent<BoxCollider>();
        Quiet();
    }
    void Quiet() {
        for (int i = 0; i < 5; ++i)
            engine->Step(kStep);
    }
    // Demands exactly one hit that is the box's collider; a second collider in reach gives false
    // as well.
    bool Finds(const Vec3& at, float radius = 0.05f, uint32_t mask = 0xffffffffu) {
        const std::vector<Collider*> hits = world->OverlapSphere(at, radius, mask);
        return hits.size() == 1 && hits[0] == collider;
    }
    // Declared before the engine, which holds its address, and so destroyed after it.
    TypeRegistry registry;
    std::unique_ptr<Engine> engine;
    PhysicsWorld* world = nullptr;
    SceneObject* box = nullptr;
    BoxCollider* collider = nullptr;
};

TEST_F(QuietSyncTest, AMoveAfterQuietStepsIsSeen) {
    ASSERT_TRUE(Finds({0, 0, 0}));
    box->GetTransform().SetPosition({3, 0, 0});
    Quiet();
    EXPECT_FALSE(Finds({0, 0, 0}));
    EXPECT_TRUE(Finds({3, 0, 0}));
}

TEST_F(QuietSyncTest, AParentsMoveAfterQuietStepsIsSeen) {
    SceneObject& parent = engine->GetScene().CreateObject("Parent");
    box->GetTransform().SetParent(&parent.GetTransform());
    Quiet();
    // Only the parent is written here. The box's own local position is untouched, so the change
    // has to come through the hierarchy.
    parent.GetTransform().SetPosition({0, 4, 0});
    Quiet();
    EXPECT_TRUE(Finds({0, 4, 0}));
}

TEST_F(QuietSyncTest, ALayerAfterQuietStepsIsSeen) {
    box->SetLayer(5);
    Quiet();
    EXPECT_FALSE(Finds({0, 0, 0}, 0.05f, ~(1u << 5)));
    EXPECT_TRUE(Finds({0, 0, 0}, 0.05f, 1u << 5));
}

TEST_F(QuietSyncTest, ASizeWrittenAfterQuietStepsIsSeen) {
    ASSERT_FALSE(Finds({1.5f, 0, 0}));
    // Size 4 reaches 2 from the centre along x, so 1.5 now lies inside.
    collider->size = {4, 1, 1};
    Quiet();
    EXPECT_TRUE(Finds({1.5f, 0, 0}));
}

TEST_F(QuietSyncTest, ABodyAddedAfterQuietStepsFallsAndItsMassIsUsed) {
    SceneObject& ball = engine->GetScene().CreateObject("Ball");
    ball.GetTransform().SetPosition({10, 5, 0});
    ball.AddComponent<SphereCollider>();
    auto* rb = ball.AddComponent<RigidBody>();
    rb->SetUseGravity(false);
    Quiet();
    EXPECT_NEAR(ball.GetTransform().Position().y, 5.0f, 1e-4f);
    // A plain field write: no call tells the world, so the steps must pick it up before AddForce,
    // where 40 / 4 gives 10.
    rb->mass = 4.0f;
    Quiet();
    rb->AddForce({0, 0, 40.0f}, ForceMode::Impulse);  // 10 m/s with the new mass
    EXPECT_NEAR(rb->Velocity().z, 10.0f, 1e-3f);
}

}  // namespace
}  // namespace keyhole
