// The breakable monitor, the test bullet and the turntable, on small scenes with real bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "game/props/monitor/ExampleBullet.h"
#include "game/props/monitor/ExplodableMonitor.h"
#include "game/props/turntable/RotatingObject.h"
#include "tests/game/GameWorld.h"
#include "xr/InputSystem.h"
#include "xr/KeyCode.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"

namespace keyhole::testing {
namespace {

// Each test builds a monitor with its screens, explosion and shards, sends a tagged ball against
// it and reads which objects are active and how the shards move. Contacts come from real physics
// frames, so nothing breaks until the engine has stepped. The break works through private
// references and a private flag, which Wire and Broken reach by way of the registry.
class MonitorTest : public GameWorld {
protected:
    MonitorTest() {
        // Both spellings are defined, so a "Bullet" ball that fails to break the monitor fails on
        // the comparison and not because its tag is unknown.
        engine.settings.tags.push_back("bullet");
        engine.settings.tags.push_back("Bullet");
    }

    // The starting state is an intact monitor: only Screen On is active. Passing false leaves the
    // references empty, for the test of a break that cannot finish.
    void Build(bool wire = true) {
        Batch([&] {
            monitor = &Make("Monitor");
            monitor->AddComponent<BoxCollider>()->size = Vec3(0.6f, 0.4f, 0.2f);
            explodable = monitor->AddComponent<ExplodableMonitor>();
            Transform* m = &monitor->GetTransform();
            off = &Make("Screen Off", m);
            off->SetActive(false);
            on = &Make("Screen On", m);
            explosion = &Make("Explosion", m);
            explosion->SetActive(false);
            shards = &Make("Shards", m);
            shards->SetActive(false);
            for (int i = 0; i < 3; ++i) {
                SceneObject& s = Make("Shard " + std::to_string(i + 1), &shards->GetTransform());
                // The shards stand at x = -0.2, 0 and 0.2 and 0.2 in front of the centre. Being
                // 0.05 wide they do not touch each other, and they clear the monitor's face at
                // 0.1, so a contact does not disturb the push they get.
                s.GetTransform().SetLocalPosition(Vec3(-0.2f + 0.2f * static_cast<float>(i), 0.0f, 0.2f));
                s.AddComponent<BoxCollider>()->size = Vec3(0.05f, 0.05f, 0.01f);
                bodies.push_back(s.AddComponent<RigidBody>());
                // With a mass of 0.5 an impulse of 1 gives a speed of 2, so a test that confused
                // impulse with velocity would fail.
                bodies.back()->mass = 0.5f;
            }
            if (wire)
                Wire();
        });
    }
    // The references are private, so they are assigned by field name, as scene data would do it.
    // It must run after Build has created all the objects it points to.
    void Wire() {
        const TypeInfo* t = Registry().Find("ExplodableMonitor");
        auto set = [&](const char* field, SceneObject* o) {
            *static_cast<Ref<SceneObject>*>(t->FindField(field)->address(static_cast<void*>(explodable))) = o;
        };
        set("screenExplosionParticleSystem", explosion);
        set("screenOff", off);
        set("screenOn", on);
        set("shards", shards);
    }
    bool Broken() {
        return *static_cast<bool*>(Registry()
                                       .Find("ExplodableMonitor")
                                       ->FindField("broken")
                                       ->address(static_cast<void*>(explodable)));
    }

    /// A ball tagged `tag` thrown at the monitor's front; returns once the contact began (or not).
    void Throw(const std::string& tag, float speed = 3.0f) {
        SceneObject& b = Make("Ball " + tag);
        b.SetTag(tag);
        // The height of 0.15 is within the box's half height of 0.2 and above the shards, which
        // reach up to 0.025. The ball's surface starts 0.5 - 0.02 - 0.1 = 0.38 from the front
        // face.
        b.GetTransform().SetPosition(monitor->GetTransform().Position() + Vec3(0.0f, 0.15f, 0.5f));
        b.AddComponent<SphereCollider>()->radius = 0.02f;
        RigidBody* body = b.AddComponent<RigidBody>();
        body->SetVelocity(Vec3(0.0f, 0.0f, -speed));
        Step(60);
    }

    SceneObject* monitor = nullptr;
    ExplodableMonitor* explodable = nullptr;
    SceneObject *off = nullptr, *on = nullptr, *explosion = nullptr, *shards = nullptr;
    std::vector<RigidBody*> bodies;
};

TEST_F(MonitorTest, OnlyTheExactBulletTagBreaksItAtAnySpeed) {
    struct Case {
        const char* tag;
        float speed;
        bool breaks;
    };
    for (const Case& c : {Case{"Bullet", 3.0f, false}, Case{"Untagged", 3.0f, false},
                          Case{"bullet", 3.0f, true}, Case{"bullet", 0.5f, true}}) {
        SCOPED_TRACE(std::string(c.tag) + " at " + std::to_string(c.speed));
        Reset(c.tag);
        // Build appends the new shards, so the pointers from the previous case's world have to go
        // first.
        bodies.clear();
        Build();
        Throw(c.tag, c.speed);
        EXPECT_EQ(Broken(), c.breaks);
        EXPECT_EQ(on->ActiveSelf(), !c.breaks);
        EXPECT_EQ(shards->ActiveSelf(), c.breaks);
        EXPECT_EQ(explosion->ActiveSelf(), c.breaks);
        EXPECT_FALSE(off->ActiveSelf());
        EXPECT_TRUE(Errors().empty());
    }
}

TEST_F(MonitorTest, EveryShardIsTurnedALittleAndPushedAlongItsNewForwardAxis) {
    Build();
    std::vector<Quat> before;
    // The rotations are stored while the shards are still hidden, because the break turns them in
    // the same step that pushes them.
    for (RigidBody* b : bodies)
        before.push_back(b->GetTransform().Rotation());
    SceneObject& ball = Make("Ball");
    ball.SetTag("bullet");
    // At 0.12 from the centre a ball of radius 0.02 just reaches the face at 0.1, so contact comes
    // almost at once.
    ball.GetTransform().SetPosition(monitor->GetTransform().Position() + Vec3(0.0f, 0.15f, 0.12f));
    ball.AddComponent<SphereCollider>()->radius = 0.02f;
    ball.AddComponent<RigidBody>()->SetVelocity(Vec3(0.0f, 0.0f, -1.0f));
    // Step until the contact began; the shards' velocities are read in that very frame.
    for (int i = 0; i < 30 && !Broken(); ++i)
        Step();
    ASSERT_TRUE(Broken());
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        // The turn about the body's own axes: whole degrees from -20 to 19 about each.
        const Vec3 euler = QuatToEuler(glm::inverse(before[i]) * bodies[i]->GetTransform().Rotation());
        for (int axis = 0; axis < 3; ++axis) {
            // An angle may be given as 0 to 360, so a turn of -10 can arrive as 350 and is brought
            // back to -10 before the range check.
            const float a = euler[axis] > 180.0f ? euler[axis] - 360.0f : euler[axis];
            EXPECT_GE(a, -20.01f) << axis;
            EXPECT_LE(a, 19.01f) << axis;
            EXPECT_NEAR(a, std::round(a), 0.02f) << axis;
        }
        const Vec3 forward = bodies[i]->GetTransform().Rotation() * Vec3(0.0f, 0.0f, 1.0f);
        const Vec3 v = bodies[i]->Velocity();
        const float speed = glm::length(v);
        // Mass times speed recovers the impulse, provided the shard was at rest before: a speed of
        // 6 at mass 0.5 is an impulse of 3.
        const float impulse = speed * bodies[i]->mass;
        EXPECT_GE(impulse, 0.99f);
        EXPECT_LE(impulse, 4.01f);
        EXPECT_NEAR(std::round(impulse), impulse, 0.05f) << "a whole impulse of 1 to 4";
        // The forward axis is taken after the turn. A dot product of 0.999 allows about 2.6
        // degrees, far less than the largest turn, so a push along the old axis would usually be
        // noticed.
        EXPECT_GT(glm::dot(v / speed, forward), 0.999f) << "along its own forward axis";
    }
}

TEST_F(MonitorTest, ASecondHitChangesNothing) {
    Build();
    Throw("bullet");
    ASSERT_TRUE(Broken());
    on->SetActive(true);  // as if something had switched it back on
    // Counted after the line above, so that the test's own switch is not part of the comparison. A
    // repeated break would add entries even where it set a state that already held.
    const size_t traced = engine.trace.Count("active");
    Throw("bullet");
    EXPECT_TRUE(on->ActiveSelf());
    EXPECT_EQ(engine.trace.Count("active"), traced);
}

// The break stops at the first reference it needs, so the later steps, among them showing the
// shards, do not run, while the monitor already counts as broken.
TEST_F(MonitorTest, AnEmptyReferenceEndsTheBreakAtThatStep) {
    Build(/*wire=*/false);
    Throw("bullet");
    EXPECT_TRUE(Broken()) << "the flag was set before the failing step";
    EXPECT_FALSE(shards->ActiveSelf());
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("'screenOff' (SceneObject) is empty in OnCollisionBegan"), std::string::npos)
        << errors[0];
}

TEST_F(MonitorTest, AProjectWithoutTheBulletTagIsReported) {
    // Replaces the whole list, including the two tags added by the constructor, and does so before
    // Build so that the component's set-up finds none.
    engine.settings.tags = {"Untagged"};
    Build();
    Step();
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0],
              "Monitor: the project defines no tag \"bullet\", so nothing can break this monitor");
}

// A bullet and a separate gun object that fires it. The Fire1 button is left undefined here, so
// each test sets up the project's input before it calls Build.
class BulletTest : public GameWorld {
protected:
    void Build() {
        Batch([&] {
            SceneObject& b = Make("Bullet");
            // Turned by 90 degrees, the bullet's forward axis lies along the world's x axis, so an
            // impulse along the world's z axis would not pass.
            b.GetTransform().SetRotation(EulerToQuat(Vec3(0.0f, 90.0f, 0.0f)));
            b.AddComponent<SphereCollider>()->radius = 0.02f;
            body = b.AddComponent<RigidBody>();
            body->mass = 0.5f;
            // Without gravity the bullet rests until it is fired, and the change to true
            // afterwards can be traced to the shot.
            body->SetUseGravity(false);
            gun = Make("Gun").AddComponent<ExampleBullet>();
            gun->bullet = &b;
        });
    }
    // The released frame matters: without it the next call would continue the same hold and not
    // count as a new press.
    void Fire() {
        InputSystem::Of(engine).SetKey(KeyCode::LeftControl, true);
        Step();
        InputSystem::Of(engine).SetKey(KeyCode::LeftControl, false);
        Step();
    }
    RigidBody* body = nullptr;
    ExampleBullet* gun = nullptr;
};

TEST_F(BulletTest, EachFire1PressIsAnImpulseOfTwoAlongTheBulletsForwardAxis) {
    engine.settings.inputButtons = {"Fire1"};
    engine.settings.inputButtonKeys["Fire1"] = {"LeftControl", "Mouse0"};
    Build();
    Step();
    const Vec3 forward = body->GetTransform().Rotation() * Vec3(0.0f, 0.0f, 1.0f);
    EXPECT_FALSE(body->UseGravity());
    Fire();
    EXPECT_TRUE(body->UseGravity());
    // Gravity acts at a right angle to this horizontal axis, so the projection shows the impulse
    // alone: 2 / 0.5 gives a speed of 4.
    EXPECT_NEAR(glm::dot(body->Velocity(), forward) * body->mass, 2.0f, 0.05f);
    // Switched off again so that the second shot has to turn it on itself.
    body->SetUseGravity(false);
    Fire();
    EXPECT_NEAR(glm::dot(body->Velocity(), forward) * body->mass, 4.0f, 0.05f) << "two presses, two impulses";
    EXPECT_TRUE(body->UseGravity());
    InputSystem::Of(engine).SetKey(KeyCode::LeftControl, true);
    Step(10);
    // Ten held frames add one impulse of 2 to the 4 already there. One per frame would have made
    // 24.
    EXPECT_NEAR(glm::dot(body->Velocity(), forward) * body->mass, 6.0f, 0.05f) << "holding is one press";
    EXPECT_TRUE(Errors().empty());
}

TEST_F(BulletTest, AProjectWithoutFire1IsReportedAndNothingFires) {
    Build();
    Step();
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("Gun: the project defines no input button \"Fire1\""), std::string::npos);
    Fire();
    // Exact zero is a fair check, since gravity is off and nothing else moves the body.
    EXPECT_EQ(body->Velocity(), Vec3(0.0f));
}

TEST_F(BulletTest, ABulletWithoutABodyIsTheLoggedFailure) {
    engine.settings.inputButtons = {"Fire1"};
    Batch([&] {
        gun = Make("Gun").AddComponent<ExampleBullet>();
        // The bullet reference itself is filled, so the failure comes from the missing RigidBody
        // on it.
        gun->bullet = &Make("Pebble");
    });
    Fire();
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("required reference to RigidBody"), std::string::npos) << Errors()[0];
}

class TurntableTest : public GameWorld {};

// Each case ends at speed * timeScale * frame * frames degrees. In slow motion that is 90 * 0.5 *
// 0.1 * 20 = 90, which carries the marker from (1, 0, 0) to (0, 0, -1), and a negative speed takes
// it to the opposite side.
TEST_F(TurntableTest, TurnsAtItsRateOfScaledTimeAboutItsOwnUpAxis) {
    struct Case {
        const char* name;
        float speed;
        float timeScale;
        float frame;
        int frames;
        Vec3 marker;  // where a child at local (1, 0, 0) ends up, relative to the table
    };
    const Case cases[] = {
        {"a quarter turn in one second", 90.0f, 1.0f, 1.0f / 60.0f, 60, {0.0f, 0.0f, -1.0f}},
        {"frame rate does not matter", 90.0f, 1.0f, 0.1f, 10, {0.0f, 0.0f, -1.0f}},
        {"half speed in slow motion", 90.0f, 0.5f, 0.1f, 20, {0.0f, 0.0f, -1.0f}},
        {"time scale 0 stops it", 90.0f, 0.0f, 0.1f, 20, {1.0f, 0.0f, 0.0f}},
        {"backwards", -180.0f, 1.0f, 0.05f, 10, {0.0f, 0.0f, 1.0f}},
        {"no speed", 0.0f, 1.0f, 0.1f, 10, {1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(c.name);
        // Set anew in each case, so that the scale of 0 in one does not stop the table in the
        // next.
        engine.time.timeScale = c.timeScale;
        SceneObject& table = Make("Turntable");
        // Tilted, so that "its own up axis" differs from the world's.
        table.GetTransform().SetRotation(EulerToQuat(Vec3(30.0f, 0.0f, 0.0f)));
        SceneObject& marker = Make("Marker", &table.GetTransform());
        marker.GetTransform().SetLocalPosition(Vec3(1.0f, 0.0f, 0.0f));
        table.AddComponent<RotatingObject>()->rotationSpeed = c.speed;
        for (int i = 0; i < c.frames; ++i)
            engine.Step(c.frame);
        // Undoes the starting tilt and not the current rotation, which would cancel the turn being
        // measured and leave the marker at (1, 0, 0) in each case.
        const Vec3 local = glm::inverse(EulerToQuat(Vec3(30.0f, 0.0f, 0.0f))) *
                           (marker.GetTransform().Position() - table.GetTransform().Position());
        // The tolerance is tight enough to notice one missed frame: at 60 frames a second that is
        // 1.5 degrees, or about 0.026 at the marker.
        EXPECT_NEAR(local.x, c.marker.x, 1e-3f);
        EXPECT_NEAR(local.y, c.marker.y, 1e-3f);
        EXPECT_NEAR(local.z, c.marker.z, 1e-3f);
    }
}

}  // namespace
}  // namespace keyhole::testing
