/*
 * Steps small physics scenes through an Engine in fixed 0.02 s ticks and checks the resulting
 * poses, velocities, contact callbacks, scene queries and log messages. A shared fixture owns the
 * type registry, log sink and engine, and its helpers build box objects, attach a recording
 * component and run simulated time. The usual order is to create objects, attach the recorders,
 * run, and only then read the transforms and recorded lines, because a recorder knows nothing of
 * contacts that came before it. Expected numbers are worked out by hand from sizes, gravity and
 * the step length, so changing a helper's dimensions shifts many of them. A few cases at the end
 * build their own engine or registry, to compare separate runs or to test geometry without a
 * physics world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Reflection.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

namespace keyhole {
namespace {

// Records contact callbacks as "began Floor", "left Zone", ...
struct ContactLog : Component {
    KEYHOLE_COMPONENT(ContactLog)
public:
    std::vector<std::string> lines;
    // Whole collisions are kept beside the text lines so that a test can inspect contact points,
    // normals and relative velocity after the run, when the callback has long returned.
    std::vector<Collision> began;
    void OnCollisionBegan(const Collision& c) override {
        lines.push_back("began " + c.object->Name());
        began.push_back(c);
    }
    void OnCollisionEnded(const Collision& c) override { lines.push_back("ended " + c.object->Name()); }
    void OnTriggerEntered(Collider& o) override { lines.push_back("entered " + o.Owner().Name()); }
    void OnTriggerLeft(Collider& o) override { lines.push_back("left " + o.Owner().Name()); }
};
// Registers the type without describing its fields, so the recorded lines and collisions stay out
// of reflection.
void ContactLog::Describe(TypeBuilder<ContactLog>&) {}

// Stands in for a component whose handler fails, to show that the exception is logged and does not
// stop the other handlers.
struct Throwing : Component {
    KEYHOLE_COMPONENT(Throwing)
public:
    void OnCollisionBegan(const Collision&) override { throw std::runtime_error("boom"); }
};
void Throwing::Describe(TypeBuilder<Throwing>&) {}

// Many expected values derive from this step: a 0.1 m move within one step reads as 0.1 / 0.02 = 5
// m/s, and 0.5 s is 25 steps. Change it and those numbers change too.
constexpr float kStep = 0.02f;

class PhysicsTest : public ::testing::Test {
protected:
    // The component types are registered before the engine receives the registry, and the world is
    // added before any object exists. The sink is attached to this particular engine's log, so a
    // test that replaces the engine no longer collects messages in it.
    PhysicsTest() {
        RegisterEngineTypes(registry);
        RegisterPhysicsTypes(registry);
        registry.Register<ContactLog>();
        registry.Register<Throwing>();
        engine = std::make_unique<Engine>(&registry);
        engine->time.fixedDeltaTime = kStep;
        world = &engine->AddSystem<PhysicsWorld>(*engine);
        engine->log.AddSink(&sink);
    }
    Scene& GetScene() { return engine->GetScene(); }

    // Sizes are full edge lengths and pos is the centre, so a 1 m box resting on a surface at y =
    // 0 has its centre at 0.5. Without a body the object is a static collider; with one it is
    // dynamic until the test makes it kinematic.
    SceneObject& Box(const std::string& name, const Vec3& pos, const Vec3& size, bool body,
                     bool trigger = false) {
        SceneObject& o = GetScene().CreateObject(name);
        o.GetTransform().SetPosition(pos);
        auto* c = o.AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        if (body)
            o.AddComponent<RigidBody>();
        return o;
    }
    // The centre at -0.5 with a height of 1 puts the top face at y = 0 and the bottom at y = -1.
    // Resting heights elsewhere are therefore simply half the height of the object.
    SceneObject& Floor() { return Box("Floor", {0, -0.5f, 0}, {20, 1, 20}, false); }
    void Run(float seconds) {
        // Rounds instead of truncating: 0.3f / 0.02f may come out just under 15, and a plain cast
        // would then drop a step.
        const int n = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < n; ++i)
            engine->Step(kStep);
    }
    // Gets the recorder or adds one on first use, so repeated calls return the same log. Call it
    // before running, since contacts that began earlier are not in its lines.
    static ContactLog& Log(SceneObject& o) {
        if (auto* l = o.GetComponent<ContactLog>())
            return *l;
        return *o.AddComponent<ContactLog>();
    }

    // Members are destroyed in reverse order, so the engine goes before the sink and the registry
    // whose addresses it was given. Keep the engine declared after both.
    TypeRegistry registry;
    MemoryLogSink sink;
    std::unique_ptr<Engine> engine;
    // Points at a system held by the engine, so it has to be assigned again whenever the engine is
    // replaced.
    PhysicsWorld* world = nullptr;
};

TEST_F(PhysicsTest, FallingBoxLandsRestsAndSleeps) {
    SceneObject& floor = Floor();
    SceneObject& box = Box("Box", {0, 3, 0}, {1, 1, 1}, true);
    ContactLog& boxLog = Log(box);
    ContactLog& floorLog = Log(floor);
    // The 2.5 m fall takes about sqrt(2 * 2.5 / 9.81) = 0.71 s; the remaining three seconds let
    // the box settle and go to sleep.
    Run(4.0f);
    EXPECT_NEAR(box.GetTransform().Position().y, 0.5f, 0.03f);
    EXPECT_NEAR(box.GetTransform().Position().x, 0.0f, 1e-3f);
    auto* rb = box.GetComponent<RigidBody>();
    EXPECT_LT(glm::length(rb->Velocity()), 0.05f);
    EXPECT_TRUE(rb->IsSleeping());
    // Waking takes effect at once, with no step in between.
    rb->WakeUp();
    EXPECT_FALSE(rb->IsSleeping());

    // One line per side also shows that the contact did not flicker while the box settled or when
    // it fell asleep. These are ASSERTs because began[0] is read below.
    ASSERT_EQ(boxLog.lines, std::vector<std::string>{"began Floor"});
    ASSERT_EQ(floorLog.lines, std::vector<std::string>{"began Box"});
    const Collision& onBox = boxLog.began[0];
    EXPECT_EQ(onBox.collider.TryGet(), floor.GetComponent<BoxCollider>());
    // The collision describes the other party, and the floor has a collider but no body, so this
    // reference is empty.
    EXPECT_FALSE(onBox.rigidBody);
    ASSERT_FALSE(onBox.contacts.empty());
    EXPECT_NEAR(onBox.contacts[0].normal.y, 1.0f, 1e-3f);  // towards the box
    EXPECT_NEAR(onBox.contacts[0].point.y, 0.0f, 0.1f);    // penetrates a little at 7 m/s
    // Fell 2.5 m: about 7 m/s at impact, the floor moving up relative to the box.
    EXPECT_NEAR(onBox.relativeVelocity.y, 7.0f, 0.3f);
    // The same contact seen from the floor: the other side now has a body, and both the normal and
    // the relative velocity change sign.
    const Collision& onFloor = floorLog.began[0];
    EXPECT_EQ(onFloor.rigidBody.TryGet(), rb);
    EXPECT_NEAR(onFloor.contacts[0].normal.y, -1.0f, 1e-3f);
    EXPECT_NEAR(onFloor.relativeVelocity.y, -7.0f, 0.3f);
}

// Three routes to the same result: a pair of colliders, a pair of layers set on the world, or an
// object moved to a layer that the engine settings already ignore.
enum class IgnoreKind { Pair, LayerMatrix, ObjectLayer };

class IgnoreTest : public PhysicsTest, public ::testing::WithParamInterface<IgnoreKind> {
protected:
    // Switches the floor/box ignore on or off in the way the case says.
    void SetIgnored(SceneObject& floor, SceneObject& box, bool on) {
        switch (GetParam()) {
            case IgnoreKind::Pair:
                world->IgnoreCollision(*floor.GetComponent<Collider>(), *box.GetComponent<Collider>(), on);
                // Asks with the colliders swapped, because ignoring a pair has to hold in both
                // directions. The layer case below does the same with 9 and 0.
                EXPECT_EQ(
                    world->IsCollisionIgnored(*box.GetComponent<Collider>(), *floor.GetComponent<Collider>()),
                    on);
                break;
            case IgnoreKind::LayerMatrix:
                world->IgnoreLayerCollision(9, 0, on);
                EXPECT_EQ(world->IsLayerCollisionIgnored(0, 9), on);
                break;
            case IgnoreKind::ObjectLayer:
                // The rule between layers 8 and 9 stays on for good; what switches is the box's
                // own layer. This relies on the test having put the floor on layer 9.
                engine->settings.SetLayersIgnored(8, 9, true);
                box.SetLayer(on ? 8 : 0);
                break;
        }
    }
};

TEST_P(IgnoreTest, IgnoredBoxPassesThroughAndClearingRestoresContact) {
    SceneObject& floor = Floor();
    floor.SetLayer(9);
    SceneObject& box = Box("Box", {0, 3, 0}, {1, 1, 1}, true);
    ContactLog& log = Log(box);
    SetIgnored(floor, box, true);
    Run(1.2f);
    // The floor's bottom is at -1 and the box's half height is 0.5, so below -1.5 the box has
    // passed right through. Free fall for 1.2 s covers about 7 m, which leaves plenty of margin.
    EXPECT_LT(box.GetTransform().Position().y, -1.5f);
    EXPECT_TRUE(log.lines.empty());

    // A second box rests on the floor; ignoring ends its contact at the next step and
    // clearing it while the two still overlap begins a new one.
    SceneObject& resting = Box("Resting", {3, 0.6f, 0}, {1, 1, 1}, true);
    ContactLog& restLog = Log(resting);
    // Has to be cleared before the second box lands: in the layer matrix case the rule covers
    // layer 0 as a whole, so the new box would fall through as well. The first box is already well
    // below the floor and does not come back.
    SetIgnored(floor, box, false);
    Run(1.0f);
    ASSERT_EQ(restLog.lines, std::vector<std::string>{"began Floor"});
    // A single ignored step adds about 0.2 m/s and sinks the box some 4 mm, so it still overlaps
    // the floor when the ignore is cleared and can settle back to 0.5.
    SetIgnored(floor, resting, true);
    engine->Step(kStep);
    EXPECT_EQ(restLog.lines.back(), "ended Floor");
    SetIgnored(floor, resting, false);
    engine->Step(kStep);
    EXPECT_EQ(restLog.lines.back(), "began Floor");
    Run(1.0f);
    EXPECT_NEAR(resting.GetTransform().Position().y, 0.5f, 0.05f);
    // Began, ended, began: the last second of rest must add nothing.
    EXPECT_EQ(restLog.lines.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, IgnoreTest,
                         ::testing::Values(IgnoreKind::Pair, IgnoreKind::LayerMatrix,
                                           IgnoreKind::ObjectLayer));

// Each step recomputes the bounds of awake objects only: a sleeping body or a static collider
// that code moves is found at its new place after the next step, and what falls on a moved
// shelf lands on it.
TEST_F(PhysicsTest, WhatCodeMovesWhileAsleepIsFoundAtItsNewPlace) {
    Floor();
    SceneObject& box = Box("Box", {0, 0.5f, 0}, {1, 1, 1}, true);
    SceneObject& shelf = Box("Shelf", {5, 1, 0}, {1, 0.2f, 1}, false);
    Run(3.0f);
    ASSERT_TRUE(box.GetComponent<RigidBody>()->IsSleeping());
    // Both moves go through the transform and not the body, and the box is asleep, so nothing in
    // the simulation itself would refresh their bounds.
    box.GetTransform().SetPosition({-4, 0.5f, 0});
    shelf.GetTransform().SetPosition({8, 1, 0});
    engine->Step(kStep);
    // Returns the owner when exactly one collider touches the small probe sphere. None and several
    // both give nullptr, so a leftover at an old place shows up as a non-null result there.
    auto only = [&](const Vec3& at) {
        const std::vector<Collider*> hits = world->OverlapSphere(at, 0.05f);
        return hits.size() == 1 ? &hits[0]->Owner() : nullptr;
    };
    EXPECT_EQ(only({-4, 0.5f, 0}), &box);
    EXPECT_EQ(only({0, 0.5f, 0}), nullptr);
    EXPECT_EQ(only({8, 1, 0}), &shelf);
    EXPECT_EQ(only({5, 1, 0}), nullptr);
    SceneObject& ball = Box("Ball", {8, 2, 0}, {0.2f, 0.2f, 0.2f}, true);
    Run(1.5f);
    // The shelf's top is at 1 + 0.1 = 1.1 and the cube's half height is 0.1, so it rests at 1.2.
    // Landing there shows that the moved shelf collides at its new place and is not merely found
    // by queries.
    EXPECT_NEAR(ball.GetTransform().Position().y, 1.2f, 0.02f);
}

// Once everything sleeps and nothing changes, steps are not handed to Bullet (they would do
// nothing); each way of changing the world is still seen at the next step.
struct SettledCase {
    const char* name;
    // Called once on the settled scene; it must disturb the box enough to show within 0.3 s.
    std::function<void(SceneObject& box, SceneObject& floor, SceneObject& pusher, PhysicsWorld& world)>
        change;
    bool rises;  // the box goes up (else it leaves its place some other way)
};

class SettledTest : public PhysicsTest, public ::testing::WithParamInterface<SettledCase> {};

TEST_P(SettledTest, ASettledWorldSkipsStepsAndSeesEveryChange) {
    SceneObject& floor = Floor();
    SceneObject& box = Box("Box", {0, 0.5f, 0}, {1, 1, 1}, true);
    SceneObject& pusher = Box("Pusher", {3, 0.5f, 0}, {1, 1, 1}, true);
    pusher.GetComponent<RigidBody>()->SetKinematic(true);
    Run(3.0f);
    auto* rb = box.GetComponent<RigidBody>();
    ASSERT_TRUE(rb->IsSleeping());
    // The counter tells steps handed to Bullet apart from engine steps: the 25 engine steps that
    // follow must leave it unchanged.
    const uint64_t before = world->BulletSteps();
    Run(0.5f);
    EXPECT_EQ(world->BulletSteps(), before) << "settled: nothing to step";

    GetParam().change(box, floor, pusher, *world);
    Run(0.3f);
    EXPECT_GT(world->BulletSteps(), before);
    // The box starts at (0, 0.5, 0). At 0.3 s, gravity alone moves a free body about 0.44 m, which
    // clears both thresholds: upwards when gravity is reversed, downwards when the floor is gone.
    const Vec3 p = box.GetTransform().Position();
    if (GetParam().rises)
        EXPECT_GT(p.y, 0.6f);
    else
        EXPECT_GT(glm::length(p - Vec3(0, 0.5f, 0)), 0.1f);
}

// The lambda at the end turns each case's name into part of the test's name, so names must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Changes, SettledTest,
    ::testing::Values(SettledCase{"Velocity",
                                  [](SceneObject& b, SceneObject&, SceneObject&, PhysicsWorld&) {
                                      b.GetComponent<RigidBody>()->SetVelocity({0, 5, 0});
                                  },
                                  true},
                      SettledCase{"Impulse",
                                  [](SceneObject& b, SceneObject&, SceneObject&, PhysicsWorld&) {
                                      b.GetComponent<RigidBody>()->AddForce({0, 5, 0}, ForceMode::Impulse);
                                  },
                                  true},
                      SettledCase{"Gravity",
                                  [](SceneObject&, SceneObject&, SceneObject&, PhysicsWorld& w) {
                                      w.gravity = {0, 9.81f, 0};
                                  },
                                  true},
                      SettledCase{"FloorFieldWritten",
                                  [](SceneObject&, SceneObject& f, SceneObject&, PhysicsWorld&) {
                                      // The 20 m wide floor now spans x = 5 to 25, so the box at x
                                      // = 0 has lost its support. It is a plain field write with
                                      // no setter call, so the world has to notice the change by
                                      // itself.
                                      f.GetComponent<BoxCollider>()->center = {15, 0, 0};
                                  },
                                  false},
                      SettledCase{"FloorOff",
                                  [](SceneObject&, SceneObject& f, SceneObject&, PhysicsWorld&) {
                                      f.GetComponent<BoxCollider>()->SetEnabled(false);
                                  },
                                  false},
                      SettledCase{"KinematicPushes",
                                  [](SceneObject&, SceneObject&, SceneObject& k, PhysicsWorld&) {
                                      // The pusher's left face ends up at 0.6 - 0.5 = 0.1 while
                                      // the box reaches to 0.5. The 0.4 m overlap forces the box
                                      // aside.
                                      k.GetComponent<RigidBody>()->MovePosition({0.6f, 0.5f, 0});
                                  },
                                  false}),
    [](const ::testing::TestParamInfo<SettledCase>& i) { return std::string(i.param.name); });

// A kinematic body that stopped reads as still: the step after its last move runs (it
// computes the body's velocity from the move), only the ones after it are skipped.
TEST_F(PhysicsTest, AKinematicBodyThatStoppedReadsStill) {
    Floor();
    SceneObject& k = Box("Kinematic", {0, 2, 0}, {0.2f, 0.2f, 0.2f}, true);
    auto* rb = k.GetComponent<RigidBody>();
    rb->SetKinematic(true);
    Run(0.5f);
    // One metre in one step reads as 50 m/s. If stepping stopped right after this move, that
    // velocity would linger, which is what the check below would catch.
    rb->MovePosition({1, 2, 0});
    engine->Step(kStep);
    Run(0.5f);
    EXPECT_LT(glm::length(rb->Velocity()), 1e-4f);
    EXPECT_EQ(k.GetTransform().Position(), Vec3(1, 2, 0));
    k.GetTransform().SetPosition({2, 2, 0});  // moved by code, not by the body
    engine->Step(kStep);
    Run(0.5f);
    EXPECT_LT(glm::length(rb->Velocity()), 1e-4f);
}

// A kinematic body moved to where it already is is not marked moved; moved elsewhere, it is.
TEST_F(PhysicsTest, MovingABodyToWhereItIsLeavesItsTransformUnchanged) {
    SceneObject& held = Box("Held", {1, 2, 0}, {0.2f, 0.2f, 0.2f}, true);
    auto* rb = held.GetComponent<RigidBody>();
    rb->SetKinematic(true);
    Run(0.1f);
    // Comparing versions detects a write even when the value written equals the old one, which
    // comparing positions could not.
    const uint64_t before = held.GetTransform().Version();
    rb->MovePosition({1, 2, 0});
    // Identity is the current rotation, since Box sets a position only. Both halves of the pose
    // are requested so that neither causes a write.
    rb->MoveRotation(kQuatIdentity);
    engine->Step(kStep);
    EXPECT_EQ(held.GetTransform().Version(), before);
    rb->MovePosition({1, 3, 0});
    engine->Step(kStep);
    EXPECT_NE(held.GetTransform().Version(), before);
    EXPECT_EQ(held.GetTransform().Position(), Vec3(1, 3, 0));
}

// Ignoring a pair changes that pair only: what sleeps on the floor keeps sleeping while a held
// object and the floor ignore each other, and a sleeping box whose own pair with the floor
// is ignored wakes and falls through it.
TEST_F(PhysicsTest, IgnoringAPairWakesOnlyThatPair) {
    SceneObject& floor = Floor();
    SceneObject& resting = Box("Resting", {0, 0.5f, 0}, {1, 1, 1}, true);
    SceneObject& other = Box("Other", {3, 0.5f, 0}, {1, 1, 1}, true);
    // Its underside is at 1.4, well clear of the floor, so ignoring that pair has no physical
    // effect and no reason to wake anything.
    SceneObject& held = Box("Held", {-3, 1.5f, 0}, {0.2f, 0.2f, 0.2f}, true);
    held.GetComponent<RigidBody>()->SetKinematic(true);
    Run(3.0f);
    auto* restingBody = resting.GetComponent<RigidBody>();
    auto* otherBody = other.GetComponent<RigidBody>();
    ASSERT_TRUE(restingBody->IsSleeping());
    ASSERT_TRUE(otherBody->IsSleeping());

    Collider& floorCollider = *floor.GetComponent<Collider>();
    // Covers setting, clearing and setting again, since a change in either direction could wake
    // whatever else touches the floor.
    for (bool on : {true, false, true}) {
        world->IgnoreCollision(*held.GetComponent<Collider>(), floorCollider, on);
        Run(0.1f);
        EXPECT_TRUE(restingBody->IsSleeping()) << "after ignore " << on;
        EXPECT_TRUE(otherBody->IsSleeping()) << "after ignore " << on;
    }

    world->IgnoreCollision(floorCollider, *resting.GetComponent<Collider>(), true);
    Run(1.0f);
    // Free fall for 1 s takes the box from 0.5 to roughly -4.4, so passing -1 shows that it woke
    // up and was not held by the floor.
    EXPECT_LT(resting.GetTransform().Position().y, -1.0f);
    EXPECT_TRUE(otherBody->IsSleeping());
    EXPECT_NEAR(other.GetTransform().Position().y, 0.5f, 0.01f);
}

// A body that leaves the room downwards (nothing under it) is put back where it entered the
// world, at rest, once it is below the world's floor; it then lands on what is there now.
TEST_F(PhysicsTest, ABodyFallingOutOfTheWorldIsPutBackWhereItStarted) {
    world->lostBelow = -5.0f;
    SceneObject& key = Box("Key", {4, 2, 0}, {0.1f, 0.1f, 0.1f}, true);
    SceneObject& held = Box("Held", {-4, 2, 0}, {0.1f, 0.1f, 0.1f}, true);
    held.GetComponent<RigidBody>()->SetKinematic(true);  // only dynamic bodies fall
    Run(0.5f);
    // Already below the limit of -5, so only its being kinematic keeps it from being put back.
    held.GetTransform().SetPosition({-4, -8, 0});
    float lowest = 10.0f;
    bool returned = false;
    // Falling from 2 to -5 takes about 1.2 s, or 60 steps, so 200 is a generous cap. A return
    // counts only after a low point under -4 has been seen, and the loop stops on that very step
    // so the velocity can be read before gravity acts again.
    for (int i = 0; i < 200 && !returned; ++i) {
        engine->Step(kStep);
        const float y = key.GetTransform().Position().y;
        lowest = std::min(lowest, y);
        returned = y > 1.9f && lowest < -4.0f;
    }
    ASSERT_TRUE(returned) << "lowest " << lowest;
    // After 7 m the key moves about 11.7 m/s, or 0.23 m per step, so it can overshoot -5 to about
    // -5.23 before it is noticed.
    EXPECT_GE(lowest, -5.5f) << "put back the step it passed below the floor";
    EXPECT_NEAR(key.GetTransform().Position().x, 4.0f, 1e-4f);
    // Another step of gravity would already give 0.2 m/s, so this holds only if the old falling
    // speed was dropped on the return.
    EXPECT_LT(glm::length(key.GetComponent<RigidBody>()->Velocity()), 1e-4f);
    EXPECT_EQ(
        sink.Count("RigidBody on 'Key': fell below the world (y < -5 m) and is put back where it started"),
        1);
    EXPECT_EQ(held.GetTransform().Position().y, -8.0f) << "a kinematic body stays where code put it";

    // Back on a floor now, it lands and stays.
    Floor();
    Run(2.0f);
    EXPECT_NEAR(key.GetTransform().Position().y, 0.05f, 0.02f);
    EXPECT_EQ(
        sink.Count("RigidBody on 'Key': fell below the world (y < -5 m) and is put back where it started"),
        1);
}

TEST_F(PhysicsTest, TriggerEnterAndLeaveComeInPairsOnBothSides) {
    // Case 1: a moving body crosses a static trigger. Case 2: a kinematic body's trigger
    // sweeps over a static solid box.
    for (int kase = 0; kase < 2; ++kase) {
        // A new scene per case keeps the first case's objects out of the second one's contacts;
        // references from the previous round must not be used after it.
        engine->NewScene("case");
        SceneObject& zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, false, kase == 0);
        SceneObject& mover = GetScene().CreateObject("Mover");
        mover.GetTransform().SetPosition({-3, 0, 0});
        auto* s = mover.AddComponent<SphereCollider>();
        s->radius = 0.25f;
        s->isTrigger = kase == 1;
        auto* rb = mover.AddComponent<RigidBody>();
        // Keeps the path level: in the 1.2 s of the run gravity would pull the mover about 7 m
        // down, past the zone.
        rb->SetUseGravity(false);
        if (kase == 1)
            rb->SetKinematic(true);
        ContactLog& zoneLog = Log(zone);
        ContactLog& moverLog = Log(mover);
        if (kase == 0)
            rb->SetVelocity({5, 0, 0});
        // Sixty steps take the mover from x = -3 to about 3 in both cases: 5 m/s for 1.2 s, or 0.1
        // m per step. The zone spans -1 to 1 and the radius is 0.25, so it enters near -1.25 and
        // has left by 1.25.
        for (int i = 0; i < 60; ++i) {
            if (kase == 1)
                rb->MovePosition({-3.0f + 0.1f * static_cast<float>(i + 1), 0, 0});
            engine->Step(kStep);
        }
        EXPECT_GT(mover.GetTransform().Position().x, 2.0f) << kase;
        EXPECT_EQ(zoneLog.lines, (std::vector<std::string>{"entered Mover", "left Mover"})) << kase;
        EXPECT_EQ(moverLog.lines, (std::vector<std::string>{"entered Zone", "left Zone"})) << kase;
    }
}

// B is created before A although A sits at the centre of the query, so a result sorted by distance
// would fail. C is a trigger and appears only when the last argument asks for triggers.
TEST_F(PhysicsTest, OverlapSphereHonoursMaskAndTriggersInCreationOrder) {
    SceneObject& b = Box("B", {1, 0, 0}, {1, 1, 1}, false);
    b.SetLayer(3);
    Box("A", {0, 0, 0}, {1, 1, 1}, true);
    Box("C", {-1, 0, 0}, {1, 1, 1}, false, true);
    Box("Far", {10, 0, 0}, {1, 1, 1}, false);
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (Collider* c : cs)
            out.push_back(c->Owner().Name());
        return out;
    };
    EXPECT_EQ(names(world->OverlapSphere({0, 0, 0}, 1.0f)), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(names(world->OverlapSphere({0, 0, 0}, 1.0f, 1u << 3)), std::vector<std::string>{"B"});
    EXPECT_EQ(names(world->OverlapSphere({0, 0, 0}, 1.0f, ~0u, true)),
              (std::vector<std::string>{"B", "A", "C"}));
    // Nothing is here yet; the same query is repeated below once B has been moved to this spot.
    EXPECT_TRUE(world->OverlapSphere({0, 5, 0}, 1.0f).empty());
    // A move by code is seen by the next query without a step.
    b.GetTransform().SetPosition({0, 5, 0});
    EXPECT_EQ(names(world->OverlapSphere({0, 5, 0}, 1.0f)), std::vector<std::string>{"B"});
}

TEST_F(PhysicsTest, RaycastReportsNearestHitAndSkipsTriggersUnlessAsked) {
    Box("Near", {0, 0, 0}, {1, 1, 1}, false);
    Box("Zone", {-2, 0, 0}, {1, 1, 1}, false, true);
    Box("Back", {3, 0, 0}, {1, 1, 1}, false).SetLayer(4);
    // The direction has length 2 on purpose: the distance must still be 4.5, from -5 to the near
    // face at -0.5, and not half of that. The ray also crosses the trigger at x = -2, which is
    // skipped by default.
    auto hit = world->Raycast({-5, 0.1f, 0}, {2, 0, 0}, 20.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->Owner().Name(), "Near");
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->point.x, -0.5f, 1e-3f);
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
    std::vector<std::string> all;
    // Hits are expected nearest first: the faces are at -2.5, -0.5 and 2.5, whereas the creation
    // order was Near, Zone, Back.
    for (const RaycastHit& h : world->RaycastAll({-5, 0.1f, 0}, {1, 0, 0}, 20.0f, ~0u, true)) {
        all.push_back(h.collider->Owner().Name());
    }
    EXPECT_EQ(all, (std::vector<std::string>{"Zone", "Near", "Back"}));
    // The layer mask lets the ray pass through Near, which would otherwise be the first hit.
    EXPECT_EQ(world->Raycast({-5, 0.1f, 0}, {1, 0, 0}, 20.0f, 1u << 4)->collider->Owner().Name(), "Back");
    // With a reach of 4 the ray ends at x = -1, short of Near's face at -0.5. It does cross the
    // trigger, which must not count.
    EXPECT_FALSE(world->Raycast({-5, 0.1f, 0}, {1, 0, 0}, 4.0f));
}

// Force and Acceleration act during the next step, so before is zero for them; Impulse and
// VelocityChange show at once. With 10 units, 2 kg and 0.02 s: 10 / 2 * 0.02 = 0.1, 10 * 0.02 =
// 0.2, 10 / 2 = 5, and 10 with mass left out.
struct ForceCase {
    ForceMode mode;
    Vec3 before;  // velocity right after the call
    Vec3 after;   // velocity after one step
};

TEST_F(PhysicsTest, ForceModesInTheBodysLocalFrame) {
    // A 2 kg body turned 90 degrees about Y: its forward is world +X. 10 units along forward.
    const ForceCase cases[] = {
        {ForceMode::Force, {0, 0, 0}, {0.1f, 0, 0}},
        {ForceMode::Acceleration, {0, 0, 0}, {0.2f, 0, 0}},
        {ForceMode::Impulse, {5, 0, 0}, {5, 0, 0}},
        {ForceMode::VelocityChange, {10, 0, 0}, {10, 0, 0}},
    };
    for (const ForceCase& c : cases) {
        engine->NewScene("forces");
        SceneObject& o = Box("Body", {0, 0, 0}, {1, 1, 1}, true);
        auto* rb = o.GetComponent<RigidBody>();
        rb->mass = 2.0f;
        rb->SetUseGravity(false);
        engine->Step(kStep);
        // No step has run since the turn, so the relative force must use the transform's current
        // rotation. With a stale one the velocity would appear along Z instead of X.
        o.GetTransform().SetRotation(EulerToQuat({0, 90, 0}));  // turned by code just before
        rb->AddRelativeForce({0, 0, 10}, c.mode);
        const Vec3 v0 = rb->Velocity();
        engine->Step(kStep);
        const Vec3 v1 = rb->Velocity();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(v0[i], c.before[i], 1e-4f) << static_cast<int>(c.mode) << " axis " << i;
            EXPECT_NEAR(v1[i], c.after[i], 1e-4f) << static_cast<int>(c.mode) << " axis " << i;
        }
        // The new velocity already counts within the same step: for the impulse, 5 * 0.02 = 0.1 m.
        EXPECT_NEAR(o.GetTransform().Position().x, c.after.x * kStep, 1e-4f);
    }
}

TEST_F(PhysicsTest, KinematicBodyIsNotMovedByContactsAndFollowsMovePosition) {
    Floor();
    SceneObject& platform = Box("Platform", {0, 1, 0}, {2, 0.2f, 2}, true);
    auto* prb = platform.GetComponent<RigidBody>();
    prb->SetKinematic(true);
    SceneObject& box = Box("Box", {0, 3, 0}, {0.5f, 0.5f, 0.5f}, true);
    box.GetComponent<RigidBody>()->mass = 50.0f;
    Run(2.0f);
    // Compared exactly: with a 50 kg box resting on it, the platform's pose must not drift even
    // slightly.
    EXPECT_EQ(platform.GetTransform().Position(), Vec3(0, 1, 0));
    // The platform's top is at 1.1 and the box's half height is 0.25, so it rests at 1.35.
    EXPECT_NEAR(box.GetTransform().Position().y, 1.35f, 0.03f);
    prb->MovePosition({0.1f, 1, 0});
    engine->Step(kStep);
    EXPECT_EQ(platform.GetTransform().Position(), Vec3(0.1f, 1, 0));
    EXPECT_NEAR(prb->Velocity().x, 5.0f, 1e-3f);
}

TEST_F(PhysicsTest, BodyWithoutCollisionDetectionFallsThroughAndTriggersNothing) {
    SceneObject& floor = Floor();
    // Spans y = 1 to 2, right in the box's path, so the fall passes through both a trigger and a
    // solid floor.
    SceneObject& zone = Box("Zone", {0, 1.5f, 0}, {2, 1, 2}, false, true);
    SceneObject& box = Box("Box", {0, 3, 0}, {1, 1, 1}, true);
    box.GetComponent<RigidBody>()->SetDetectCollisions(false);
    ContactLog& log = Log(box);
    ContactLog& zoneLog = Log(zone);
    ContactLog& floorLog = Log(floor);
    Run(1.2f);
    EXPECT_LT(box.GetTransform().Position().y, -1.5f);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(zoneLog.lines.empty());
    EXPECT_TRUE(floorLog.lines.empty());
}

TEST_F(PhysicsTest, LeavingColliderEndsItsContactAtOnce) {
    // 0: collider disabled, 1: object deactivated, 2: object destroyed (at the end of the frame).
    for (int kase = 0; kase < 3; ++kase) {
        engine->NewScene("leave");
        SceneObject& floor = Floor();
        // Starts 5 cm above its resting height, so the contact begins during the run and is
        // recorded.
        SceneObject& box = Box("Box", {0, 0.55f, 0}, {1, 1, 1}, true);
        ContactLog& log = Log(box);
        Run(0.5f);
        ASSERT_EQ(log.lines, std::vector<std::string>{"began Floor"}) << kase;
        if (kase == 0) {
            floor.GetComponent<Collider>()->SetEnabled(false);
            // Checked with no step in between: the ended callback has to run inside the call that
            // disables the collider. Deactivating the object below works the same way.
            EXPECT_EQ(log.lines.back(), "ended Floor");
        } else if (kase == 1) {
            floor.SetActive(false);
            EXPECT_EQ(log.lines.back(), "ended Floor");
        } else {
            GetScene().Destroy(floor);
            // Destruction waits until the end of the frame, so one step is needed before the
            // contact can have ended.
            engine->Step(kStep);
        }
        EXPECT_EQ(log.lines, (std::vector<std::string>{"began Floor", "ended Floor"})) << kase;
        // A box that stayed asleep would hang at 0.5. It must wake and drop, and losing the floor
        // must not be reported a second time.
        Run(0.5f);
        EXPECT_LT(box.GetTransform().Position().y, 0.0f) << kase;
        EXPECT_EQ(log.lines.size(), 2u) << kase;
    }
}

TEST_F(PhysicsTest, ChildCollidersFormOneBodyAndReportPerCollider) {
    Floor();
    SceneObject& body = GetScene().CreateObject("Body");
    body.GetTransform().SetPosition({0, 2, 0});
    body.AddComponent<RigidBody>();
    std::vector<SceneObject*> feet;
    for (float x : {-1.0f, 1.0f}) {
        // The feet carry colliders but no bodies of their own, so they attach to the body on their
        // parent.
        SceneObject& foot = GetScene().CreateObject(x < 0 ? "Left" : "Right", &body.GetTransform());
        foot.GetTransform().SetLocalPosition({x, -0.5f, 0});
        foot.AddComponent<BoxCollider>()->size = Vec3(0.5f);
        feet.push_back(&foot);
    }
    ContactLog& bodyLog = Log(body);
    ContactLog& leftLog = Log(*feet[0]);
    Run(2.5f);
    // Each foot's centre hangs 0.5 below the body and its half height is 0.25, so the body rests
    // at 0.75 and the feet at 0.25.
    EXPECT_NEAR(body.GetTransform().Position().y, 0.75f, 0.03f);
    EXPECT_NEAR(feet[0]->GetTransform().Position().y, 0.25f, 0.03f);
    // The body hears of one contact per child collider, hence two equal lines, while the left foot
    // hears only of its own.
    EXPECT_EQ(bodyLog.lines, (std::vector<std::string>{"began Floor", "began Floor"}));
    EXPECT_EQ(leftLog.lines, std::vector<std::string>{"began Floor"});
    EXPECT_EQ(feet[0]->GetComponent<Collider>()->AttachedRigidBody(), body.GetComponent<RigidBody>());
    // The static floor does not count as a body, and neither do the feet.
    EXPECT_EQ(world->BodyCount(), 1u);
}

TEST_F(PhysicsTest, FailingContactHandlerIsReportedAndOthersStillRun) {
    Floor();
    SceneObject& box = Box("Box", {0, 0.6f, 0}, {1, 1, 1}, true);
    // Added ahead of the recorder, so the failing handler is already on the object when the
    // recorder joins it.
    box.AddComponent<Throwing>();
    ContactLog& log = Log(box);
    Run(0.3f);
    EXPECT_EQ(log.lines, std::vector<std::string>{"began Floor"});
    EXPECT_TRUE(sink.Contains("Throwing on 'Box': OnCollisionBegan failed: boom"));
}

// Poses and contact order of a pile of turned boxes, as one hash.
uint64_t RunPile() {
    // Registry and engine are local, so two calls share no state and any difference between them
    // comes from the simulation itself.
    TypeRegistry registry;
    RegisterEngineTypes(registry);
    RegisterPhysicsTypes(registry);
    registry.Register<ContactLog>();
    Engine engine(&registry);
    engine.AddSystem<PhysicsWorld>(engine);
    Scene& scene = engine.GetScene();
    SceneObject& floor = scene.CreateObject("Floor");
    floor.GetTransform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>()->size = {20, 1, 20};
    std::vector<SceneObject*> boxes;
    for (int i = 0; i < 24; ++i) {
        SceneObject& o = scene.CreateObject("Box" + std::to_string(i));
        // Small sideways offsets and differing angles make the boxes tumble and hit one another
        // instead of stacking neatly, which gives many contacts whose order could vary.
        o.GetTransform().SetPosition({0.3f * static_cast<float>(i % 3), 1.0f + 1.1f * static_cast<float>(i),
                                      0.2f * static_cast<float>(i % 2)});
        o.GetTransform().SetEulerAngles({7.0f * static_cast<float>(i), 13.0f * static_cast<float>(i), 0});
        o.AddComponent<BoxCollider>();
        o.AddComponent<RigidBody>();
        o.AddComponent<ContactLog>();
        boxes.push_back(&o);
    }
    // Six seconds in total; the topmost box starts at about 26 m and needs some 2.3 s of free fall
    // to come down.
    for (int i = 0; i < 300; ++i)
        engine.Step(0.02f);
    uint64_t h = 1469598103934665603ull;
    // Folds bytes one at a time into h, xor first and multiply after, so the result depends on
    // their order as well as their values.
    auto mix = [&h](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    };
    for (SceneObject* o : boxes) {
        const Vec3 p = o->GetTransform().Position();
        const Quat q = o->GetTransform().Rotation();
        // Raw float bytes are hashed, so poses must match bit for bit; a difference in the last
        // digit is enough to change the result.
        mix(&p, sizeof p);
        mix(&q, sizeof q);
        for (const std::string& l : o->GetComponent<ContactLog>()->lines)
            mix(l.data(), l.size());
    }
    return h;
}

TEST(PhysicsDeterminism, SameSceneGivesSamePosesAndContacts) {
    // Compares two runs in one process instead of a stored number, so changes to the engine that
    // alter the outcome equally in both do not break the test.
    EXPECT_EQ(RunPile(), RunPile());
}

TEST(PhysicsTypes, DescribedFields) {
    TypeRegistry registry;
    RegisterEngineTypes(registry);
    RegisterPhysicsTypes(registry);
    const TypeInfo* box = registry.Find("BoxCollider");
    ASSERT_TRUE(box);
    // Fields are looked up by their described names, so renaming one in a type's description
    // breaks this test.
    for (const char* f : {"enabled", "isTrigger", "center", "size"})
        EXPECT_TRUE(box->FindField(f)) << f;
    EXPECT_TRUE(registry.IsA("CapsuleCollider", "Collider"));
    const TypeInfo* rb = registry.Find("RigidBody");
    ASSERT_TRUE(rb);
    for (const char* f : {"mass", "drag", "angularDrag", "isKinematic", "useGravity", "detectCollisions"}) {
        EXPECT_TRUE(rb->FindField(f)) << f;
    }
    const FieldInfo* mode = rb->FindField("collisionDetectionMode");
    ASSERT_TRUE(mode);
    // The vector is compared in order, so reordering the enum names fails as well as renaming
    // them.
    EXPECT_EQ(mode->enumNames, (std::vector<std::string>{"Discrete", "Continuous", "ContinuousDynamic",
                                                         "ContinuousSpeculative"}));
}

TEST(ColliderGeometry, BoundsAndClosestPointFollowPoseAndScale) {
    TypeRegistry registry;
    // No physics world is added and no types are registered: bounds and closest points have to
    // come from the transform and the collider's fields alone.
    Engine engine(&registry);
    SceneObject& o = engine.GetScene().CreateObject("O");
    o.GetTransform().SetPosition({1, 2, 3});
    o.GetTransform().SetLocalScale({2, 1, 1});
    o.GetTransform().SetEulerAngles({0, 90, 0});  // local x now along world -z
    auto* box = o.AddComponent<BoxCollider>();
    // The local offset of 0.5 is scaled by 2 and turned onto world -z, so the centre lies at z = 3
    // - 1 = 2. The doubled side gives a half extent of 1 along z, and x gets the unscaled 0.5.
    box->center = {0.5f, 0, 0};
    const Collider::Bounds b = box->WorldBounds();
    EXPECT_NEAR(b.Center().z, 3.0f - 1.0f, 1e-4f);
    EXPECT_NEAR(b.Extents().z, 1.0f, 1e-4f);
    EXPECT_NEAR(b.Extents().x, 0.5f, 1e-4f);
    // A point inside the box is returned unchanged and not pushed to the surface.
    EXPECT_EQ(box->ClosestPoint(b.Center()), b.Center());
    // Far outside on the -z side, so the answer lies on the face at z = 2 - 1 = 1.
    const Vec3 onFace = box->ClosestPoint({1, 2, -10});
    EXPECT_NEAR(onFace.z, 1.0f, 1e-4f);
    auto* capsule = o.AddComponent<CapsuleCollider>();
    // Undoes the stretch and the turn so the capsule is measured upright: its top is 1 above the
    // centre at y = 2, and its radius of 0.5 reaches x = 1.5.
    o.GetTransform().SetLocalScale({1, 1, 1});
    o.GetTransform().SetEulerAngles({0, 0, 0});
    const Vec3 top = capsule->ClosestPoint({1, 10, 3});
    EXPECT_NEAR(top.y, 3.0f, 1e-4f);
    EXPECT_NEAR(capsule->WorldBounds().max.y, 3.0f, 1e-4f);
    EXPECT_NEAR(capsule->WorldBounds().max.x, 1.5f, 1e-4f);
}

}  // namespace
}  // namespace keyhole

namespace keyhole {
namespace {

TEST_F(PhysicsTest, ABodyThatStopsBeingFiniteIsReportedOnceAndTakenOut) {
    Floor();
    SceneObject& bad = Box("Bad", {0, 0.5f, 0}, {1, 1, 1}, true);
    // A 0.2 m gap separates the two boxes, so this one is a bystander that must stay put while its
    // neighbour's state is broken.
    SceneObject& near = Box("Near", {1.2f, 0.5f, 0}, {1, 1, 1}, true);
    Run(0.5f);
    const Vec3 before = bad.GetTransform().Position();
    bad.GetComponent<RigidBody>()->SetVelocity({std::numeric_limits<float>::quiet_NaN(), 0, 0});
    // A hundred steps give the message plenty of chances to repeat; it must still be counted once.
    Run(2.0f);
    EXPECT_EQ(
        sink.Count("RigidBody on 'Bad': its pose or velocity is no longer finite; it is taken out of the "
                   "simulation"),
        1)
        << ::testing::PrintToString(sink.Texts());
    // The transform must keep a finite pose near the last good one, with no NaN written into it.
    const Vec3 kept = bad.GetTransform().Position();
    EXPECT_TRUE(std::isfinite(kept.x) && std::isfinite(kept.y) && std::isfinite(kept.z));
    EXPECT_NEAR(kept.y, before.y, 0.05f);
    const Vec3 n = near.GetTransform().Position();
    EXPECT_NEAR(n.x, 1.2f, 0.05f);
    EXPECT_NEAR(n.y, 0.5f, 0.05f);
}

// A small prop (an 8 cm key, 1 cm thick; a 6 cm fuse) dropped or thrown onto a 2 cm floor:
// in continuous mode it lands from every height, sweeping its motion once it moves more than
// its own half thickness in a step; in discrete mode a dropped key passes through from most.
TEST_F(PhysicsTest, ASmallFastPropInContinuousModeDoesNotPassThroughAThinFloor) {
    struct Case {
        const char* name;
        Vec3 size;
        float height;
        Vec3 velocity;
    };
    const Case cases[] = {
        {"a key dropped from head height", {0.08f, 0.01f, 0.03f}, 1.5f, {0, 0, 0}},
        {"a key thrown down", {0.08f, 0.01f, 0.03f}, 1.0f, {0, -12, 0}},
        {"a fuse thrown down and along", {0.03f, 0.06f, 0.03f}, 1.0f, {3, -15, 0}},
    };
    // How many of 30 heights, spread over more than one step's fall, end below the floor.
    auto through = [&](const Case& c, CollisionDetectionMode mode) {
        int count = 0;
        // After 1.5 m the key falls at about 5.4 m/s, or 0.11 m per step, while floor and key
        // together are only 0.03 m thick. Heights 1 cm apart shift where the steps land, so some
        // of them jump over the floor completely.
        for (int h = 0; h < 30; ++h) {
            // Replacing the engine discards the previous one with its scene, so the step length
            // and the world pointer must be set again before Box is used.
            engine = std::make_unique<Engine>(&registry);
            engine->time.fixedDeltaTime = kStep;
            world = &engine->AddSystem<PhysicsWorld>(*engine);
            Box("Thin Floor", {0, -0.01f, 0}, {4, 0.02f, 4}, false);
            SceneObject& prop = Box("Prop", {0, c.height + 0.01f * static_cast<float>(h), 0}, c.size, true);
            auto* body = prop.GetComponent<RigidBody>();
            body->SetCollisionDetectionMode(mode);
            body->SetVelocity(c.velocity);
            Run(1.0f);
            // Counts by the centre: a prop lying on the floor has it half a thickness above 0, for
            // example 0.005 for the flat key.
            count += prop.GetTransform().Position().y < 0.0f ? 1 : 0;
        }
        return count;
    };
    for (const Case& c : cases)
        EXPECT_EQ(through(c, CollisionDetectionMode::Continuous), 0) << c.name;
    // The control: if discrete mode also stopped the key at all heights, the zeros above would say
    // nothing about continuous mode.
    EXPECT_GT(through(cases[0], CollisionDetectionMode::Discrete), 0) << "the floor is thin enough to pass";
}

}  // namespace
}  // namespace keyhole
