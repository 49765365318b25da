// A sync in which nothing changed pushes nothing to Bullet. These tests write a field after
// such quiet steps in every way code and tools do (a setter, the registry's field address as
// the loader and inspectors use it, a registry copy, a plain member write) and check that the
// value reaches Bullet at the next step; and that queries made twice in one frame see what
// code changed between them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/FieldCodec.h"
#include "engine/Json.h"
#include "engine/ProjectSettings.h"
#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/TextEdits.h"

namespace keyhole {
namespace {

constexpr float kStep = 0.02f;

// A box collider at the origin, a sleeping sphere body at (10, 5, 0) without gravity, and an
// inactive body to copy settings from.
struct QuietWorld {
    QuietWorld() {
        RegisterEngineTypes(registry);
        RegisterPhysicsTypes(registry);
        engine = std::make_unique<Engine>(&registry);
        engine->time.fixedDeltaTime = kStep;
        world = &engine->AddSystem<PhysicsWorld>(*engine);
        box = &engine->GetScene().CreateObject("Box");
        collider = box->AddComponent<BoxCollider>();
        ball = &engine->GetScene().CreateObject("Ball");
        ball->GetTransform().SetPosition({10, 5, 0});
        ball->AddComponent<SphereCollider>();
        body = ball->AddComponent<RigidBody>();
        body->SetUseGravity(false);
        SceneObject& spare = engine->GetScene().CreateObject("Spare");
        spare.SetActive(false);
        source = spare.AddComponent<RigidBody>();
        // A body at rest falls asleep after two seconds; from then on nothing moves.
        Steps(150);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            engine->Step(kStep);
    }
    // Puts the ball back at rest and lets it fall asleep again.
    void Rest() {
        ball->GetTransform().SetPosition({10, 5, 0});
        body->SetVelocity({0, 0, 0});
        body->SetAngularVelocity({0, 0, 0});
        Steps(150);
    }
    bool Finds(const Vec3& at) {
        const std::vector<Collider*> hits = world->OverlapSphere(at, 0.05f);
        return hits.size() == 1 && hits[0] == collider;
    }
    // Writes `text` into the component's field the way the loader, playthrough `set` steps
    // and the simulator's inspector do: through the address the registry hands out.
    void RegistryWrite(Component& c, const std::string& field, const std::string& text) {
        const FieldInfo* f = registry.TypeOf(c)->FindField(field);
        ASSERT_NE(f, nullptr) << field;
        testing::TextEdits edit(engine->settings);
        ASSERT_TRUE(ParseField(*f, f->address(&c), text, edit)) << text;
    }
    TypeRegistry registry;
    std::unique_ptr<Engine> engine;
    PhysicsWorld* world = nullptr;
    SceneObject* box = nullptr;
    BoxCollider* collider = nullptr;
    SceneObject* ball = nullptr;
    RigidBody* body = nullptr;
    RigidBody* source = nullptr;
};

class FieldWriteSyncTest : public ::testing::Test, public QuietWorld {};

TEST_F(FieldWriteSyncTest, TheBodyIsAsleepAndTheWorldQuiet) {
    ASSERT_TRUE(body->IsSleeping());
    Steps(20);
    EXPECT_TRUE(body->IsSleeping());
    EXPECT_FLOAT_EQ(ball->GetTransform().Position().y, 5.0f);
}

// The flags have no public member: only their setters and the registry change them, so only
// their marks tell the world. Without the mark the body sleeps on in the air.
TEST_F(FieldWriteSyncTest, GravityTurnedOnAfterQuietStepsMakesTheSleepingBodyFall) {
    struct Case {
        const char* way;
        std::function<void(QuietWorld&)> write;
    };
    const Case cases[] = {
        {"setter", [](QuietWorld& w) { w.body->SetUseGravity(true); }},
        {"registry", [](QuietWorld& w) { w.RegistryWrite(*w.body, "useGravity", "true"); }},
        {"registry copy",
         [](QuietWorld& w) { w.registry.TypeOf(*w.body)->FindField("useGravity")->copy(w.body, w.source); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        body->SetUseGravity(false);
        Rest();
        ASSERT_TRUE(body->IsSleeping());
        c.write(*this);
        EXPECT_TRUE(body->UseGravity());
        Steps(1);
        EXPECT_FALSE(body->IsSleeping()) << "woken at the next step";
        Steps(10);
        EXPECT_LT(ball->GetTransform().Position().y, 4.95f);
    }
}

// A kinematic body (never asleep, never written back) turned dynamic through the registry
// falls at once.
TEST_F(FieldWriteSyncTest, KinematicClearedThroughTheRegistryLetsTheBodyFall) {
    body->SetKinematic(true);
    body->SetUseGravity(true);
    Steps(20);
    ASSERT_FLOAT_EQ(ball->GetTransform().Position().y, 5.0f);
    RegistryWrite(*body, "isKinematic", "false");
    Steps(10);
    EXPECT_LT(ball->GetTransform().Position().y, 4.95f);
}

// While every body sleeps a quiet step reads nothing back; code that pushes or wakes a body
// brings the read-back back at the next step.
TEST_F(FieldWriteSyncTest, ASleepingBodyPushedByCodeMoves) {
    struct Case {
        const char* push;
        std::function<void(RigidBody&)> apply;
        bool turns;
    };
    const Case cases[] = {
        {"velocity",
         [](RigidBody& b) {
             b.SetVelocity({0, 0, 2});
         },
         false},
        {"velocity change",
         [](RigidBody& b) {
             b.AddForce({0, 0, 2}, ForceMode::VelocityChange);
         },
         false},
        {"impulse at a point",
         [](RigidBody& b) {
             b.AddForceAtPosition({0, 0, 2}, {10, 5, 0}, ForceMode::Impulse);
         },
         false},
        {"angular velocity",
         [](RigidBody& b) {
             b.SetAngularVelocity({0, 3, 0});
         },
         true},
        {"torque",
         [](RigidBody& b) {
             b.AddTorque({0, 3, 0}, ForceMode::VelocityChange);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.push);
        ball->GetTransform().SetRotation(kQuatIdentity);
        Rest();
        Steps(5);
        ASSERT_TRUE(body->IsSleeping());
        c.apply(*body);
        Steps(5);
        const Transform& t = ball->GetTransform();
        if (c.turns) {
            EXPECT_GT(glm::angle(t.Rotation()), 0.1f);
        } else {
            EXPECT_GT(t.Position().z, 0.1f);
        }
    }
}

// Public members may be written directly: the world compares them before each step.
TEST_F(FieldWriteSyncTest, ShapeFieldsWrittenAfterQuietStepsAreSeen) {
    struct Case {
        const char* way;
        std::function<void(QuietWorld&)> write;
    };
    const Case cases[] = {
        {"member",
         [](QuietWorld& t) {
             t.collider->size = {4, 1, 1};
         }},
        {"registry", [](QuietWorld& t) { t.RegistryWrite(*t.collider, "size", "[4, 1, 1]"); }},
        {"registry centre", [](QuietWorld& t) { t.RegistryWrite(*t.collider, "center", "[1.5, 0, 0]"); }},
        {"member centre",
         [](QuietWorld& t) {
             t.collider->center = {1.5f, 0, 0};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        collider->size = Vec3(1.0f);
        collider->center = Vec3(0.0f);
        Steps(3);
        ASSERT_FALSE(Finds({1.5f, 0, 0}));
        c.write(*this);
        Steps(1);
        EXPECT_TRUE(Finds({1.5f, 0, 0}));
    }
}

TEST_F(FieldWriteSyncTest, MassWrittenAfterQuietStepsIsUsed) {
    struct Case {
        const char* way;
        std::function<void(QuietWorld&)> write;
    };
    const Case cases[] = {
        {"member", [](QuietWorld& t) { t.body->mass = 4.0f; }},
        {"registry", [](QuietWorld& t) { t.RegistryWrite(*t.body, "mass", "4"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        body->mass = 1.0f;
        Rest();
        ASSERT_TRUE(body->IsSleeping());
        c.write(*this);
        Steps(1);
        body->AddForce({0, 0, 40.0f}, ForceMode::Impulse);  // 10 m/s with the new mass
        EXPECT_NEAR(body->Velocity().z, 10.0f, 1e-3f);
    }
}

TEST_F(FieldWriteSyncTest, ATriggerFlagWrittenOnASleepingBodysColliderIsSeen) {
    auto* sphere = ball->GetComponent<SphereCollider>();
    auto hits = [&] { return world->OverlapSphere({10, 5, 0}, 0.05f).size(); };
    ASSERT_EQ(hits(), 1u);
    sphere->isTrigger = true;
    Steps(1);
    EXPECT_EQ(hits(), 0u) << "queries leave triggers out";
    RegistryWrite(*sphere, "isTrigger", "false");
    Steps(1);
    EXPECT_EQ(hits(), 1u);
}

// Queries between steps see what code changed since the last query, also within one frame.
TEST_F(FieldWriteSyncTest, TheSecondOfTwoQueriesInAFrameSeesWhatChangedBetweenThem) {
    struct Case {
        const char* what;
        std::function<void(QuietWorld&)> change;
        Vec3 origin;
        bool hitsBefore, hitsAfter;
    };
    const Case cases[] = {
        {"static collider moved",
         [](QuietWorld& t) {
             t.box->GetTransform().SetPosition({0, 0, 3});
         },
         Vec3(-5, 0, 3), false, true},
        {"sleeping body moved",
         [](QuietWorld& t) {
             t.ball->GetTransform().SetPosition({10, 5, 3});
         },
         Vec3(5, 5, 3), false, true},
        {"size written",
         [](QuietWorld& t) {
             t.collider->size = {1, 1, 8};
         },
         Vec3(-5, 0, 3), false, true},
        {"collider disabled", [](QuietWorld& t) { t.collider->SetEnabled(false); }, Vec3(-5, 0, 0), true,
         false},
        {"layer ignored by the mask", [](QuietWorld& t) { t.box->SetLayer(3); }, Vec3(-5, 0, 0), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuietWorld fresh;
        fresh.Steps(2);
        const uint32_t mask = ~(1u << 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(fresh.world->Raycast(c.origin, {1, 0, 0}, 30.0f, mask).has_value(), c.hitsBefore);
        c.change(fresh);
        EXPECT_EQ(fresh.world->Raycast(c.origin, {1, 0, 0}, 30.0f, mask).has_value(), c.hitsAfter);
        EXPECT_EQ(fresh.world->RaycastAll(c.origin, {1, 0, 0}, 30.0f, mask).empty(), !c.hitsAfter);
    }
}

}  // namespace
}  // namespace keyhole
