// A playthrough `set` step that writes a physics field of a sleeping scene reaches Bullet at
// the next step: the runner writes through the registry, which marks the component.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Reflection.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "playthrough/Runner.h"
#include "runtime/Runtime.h"
#include "tests/support/AllTypes.h"
#include "tests/support/RunSteps.h"

namespace keyhole {
namespace {

const TypeRegistry& Registry() {
    return test::AllTypesRegistry();
}

class PhysicsSetStep : public ::testing::Test {
protected:
    // The engine member is a reference into the object that runtime owns, and members are
    // initialised in declaration order, so runtime must stay declared before engine.
    PhysicsSetStep() : runtime(MakeRuntime({.registry = &Registry()})), engine(*runtime) {
        Scene& s = engine.GetScene();
        box = s.CreateObject("Box").AddComponent<BoxCollider>();
        ball = &s.CreateObject("Ball");
        // The ball hangs at height 5, ten units to the side of the box, so it has room to fall and
        // stays clear of the overlap queries near the origin.
        ball->GetTransform().SetPosition({10, 5, 0});
        ball->AddComponent<SphereCollider>();
        body = ball->AddComponent<RigidBody>();
        body->SetUseGravity(false);
    }
    // Each call goes on in the same engine, so a later Run starts from the state that the earlier
    // one left behind.
    RunResult Run(const std::string& steps) { return test::RunSteps(engine, steps, script); }
    std::unique_ptr<Engine> runtime;
    Engine& engine;
    Playthrough script;
    BoxCollider* box = nullptr;
    SceneObject* ball = nullptr;
    RigidBody* body = nullptr;
};

TEST_F(PhysicsSetStep, GravitySetOnASleepingBodyMakesItFall) {
    // With gravity off nothing moves the ball, and 300 frames give it time to fall asleep, which
    // the assertion below confirms before the field is written.
    RunResult r = Run(R"({"do": "wait", "frames": 300})");
    ASSERT_TRUE(r.passed) << r.failure;
    ASSERT_TRUE(body->IsSleeping());
    r = Run(
        R"({"do": "set", "object": "Ball", "component": "RigidBody", "field": "useGravity", "value": true},
               {"do": "wait", "frames": 3})");
    ASSERT_TRUE(r.passed) << r.failure;
    EXPECT_FALSE(body->IsSleeping()) << "woken at the next fixed step (a frame may have none)";
    r = Run(R"({"do": "wait", "frames": 20})");
    EXPECT_LT(ball->GetTransform().Position().y, 4.9f);
}

TEST_F(PhysicsSetStep, ASizeSetInAQuietSceneIsSeenByQueries) {
    PhysicsWorld& world = *engine.GetSystem<PhysicsWorld>();
    RunResult r = Run(R"({"do": "wait", "frames": 300})");
    ASSERT_TRUE(r.passed) << r.failure;
    // The probe spans x from 1.45 to 1.55. It must be empty first, or the later hit would prove
    // nothing.
    ASSERT_TRUE(world.OverlapSphere({1.5f, 0, 0}, 0.05f).empty());
    r = Run(
        R"({"do": "set", "object": "Box", "component": "BoxCollider", "field": "size", "value": [4, 1, 1]},
               {"do": "wait", "frames": 3})");
    ASSERT_TRUE(r.passed) << r.failure;
    // A width of 4 reaches 2 units to each side of the centre, so the box now covers the probe at
    // 1.5.
    const auto hits = world.OverlapSphere({1.5f, 0, 0}, 0.05f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], box);
}

}  // namespace
}  // namespace keyhole
