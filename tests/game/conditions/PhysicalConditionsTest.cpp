// Physical conditions: contacts and triggers from real physics, the pull distance, the tilt
// measure and the speed hysteresis.
#include <cmath>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "game/conditions/OnCollision.h"
#include "game/conditions/OnPull.h"
#include "game/conditions/OnTilt.h"
#include "game/conditions/OnTrigger.h"
#include "game/conditions/OnVelocity.h"
#include "tests/game/GameWorld.h"

namespace keyhole::testing {
namespace {

// Sets up one condition component at a time, moves its object or body, steps frames and compares
// the recorded events, mostly as an ordered list of strings. The collision and trigger tests let
// gravity produce the contacts, while the pull, tilt and velocity tests set position, rotation or
// speed directly and step to let the component read it. Tests that loop over a table of cases call
// Reset first in each pass, so each case builds its own objects, and state kept by a component
// cannot carry over. Values exactly at a threshold get cases of their own, because the comparisons
// differ between components.
class PhysicalConditions : public GameWorld {
protected:
    PhysicalConditions() { Reset("conditions"); }
};

TEST_F(PhysicalConditions, CollisionReportsBeginAndEndOfARealContact) {
    physics->gravity = Vec3(0.0f, -9.81f, 0.0f);
    SceneObject& floor = Make("Floor");
    floor.AddComponent<BoxCollider>()->size = Vec3(4.0f, 0.1f, 4.0f);
    SceneObject& ball = Make("Ball");
    // Starts the ball clear of the floor, so the contact comes from the fall and not from an
    // overlap at creation.
    ball.GetTransform().SetPosition(floor.GetTransform().Position() + Vec3(0.0f, 0.5f, 0.0f));
    ball.AddComponent<SphereCollider>()->radius = 0.05f;
    auto* body = ball.AddComponent<RigidBody>();
    auto* condition = ball.AddComponent<OnCollision>();
    std::vector<std::string> seen;
    condition->OnEnter.AddListener([&](const Collision& c) { seen.push_back("enter " + c.object->Name()); });
    condition->OnExit.AddListener([&](const Collision& c) { seen.push_back("exit " + c.object->Name()); });

    Step(60);
    // Sixty frames leave the ball resting on the floor, and a lasting contact must not report
    // again. The check is an ASSERT because the exit below makes sense only after this one enter.
    ASSERT_EQ(seen, std::vector<std::string>{"enter Floor"});
    // Has to come before the lift: a kinematic body is not moved by gravity, so the ball stays up
    // instead of falling back and touching the floor again.
    body->SetKinematic(true);
    ball.GetTransform().SetPosition(ball.GetTransform().Position() + Vec3(0.0f, 1.0f, 0.0f));
    Step(3);
    EXPECT_EQ(seen, (std::vector<std::string>{"enter Floor", "exit Floor"}));
}

// Which falling objects a trigger with a given required tag reports, entering and leaving alike.
TEST_F(PhysicalConditions, TriggerCountsOnlyTheRequiredTag) {
    struct Case {
        std::string requiredTag;
        std::vector<std::string> expected;
    };
    // The last case differs from the tag Key only in its first letter and expects no events, so
    // the comparison is case-sensitive.
    const std::vector<Case> cases = {
        {"", {"enter Keyed", "enter Plain", "exit Keyed", "exit Plain"}},
        {"Key", {"enter Keyed", "exit Keyed"}},
        {"key", {}},
    };
    for (const Case& c : cases) {
        Reset("trigger");
        // Set again in each pass, after Reset, because the objects have to fall through the gate
        // in every case.
        physics->gravity = Vec3(0.0f, -9.81f, 0.0f);
        SceneObject& gate = Make("Gate");
        auto* volume = gate.AddComponent<BoxCollider>();
        volume->size = Vec3(0.4f);
        volume->isTrigger = true;
        auto* trigger = gate.AddComponent<OnTrigger>();
        trigger->requiredTag = c.requiredTag;
        std::vector<std::string> seen;
        trigger->OnEnter.AddListener([&](Collider* o) { seen.push_back("enter " + o->Owner().Name()); });
        trigger->OnExit.AddListener([&](Collider* o) { seen.push_back("exit " + o->Owner().Name()); });
        const char* names[] = {"Keyed", "Plain"};
        for (int i = 0; i < 2; ++i) {
            SceneObject& o = GetScene().CreateObject(names[i]);
            o.SetTag(i == 0 ? "Key" : "Untagged");
            // Both objects start at the same height above the gate and fall together, Keyed at
            // sideways offset 0 and Plain at 0.05. Starting outside the volume is what makes the
            // entry observable.
            o.GetTransform().SetPosition(gate.GetTransform().Position() +
                                         Vec3(0.05f * static_cast<float>(i), 0.4f, 0.0f));
            o.AddComponent<BoxCollider>()->size = Vec3(0.05f);
            o.AddComponent<RigidBody>();
        }
        // Long enough for both objects to drop in at the top and out at the bottom, so a case that
        // expects exits can see them.
        Step(90);
        EXPECT_EQ(seen, c.expected) << "requiredTag '" << c.requiredTag << "'";
    }
}

TEST_F(PhysicalConditions, PullFiresOnEachCrossingAndOnEveryEndCheck) {
    SceneObject& hand = Make("Hand");
    auto* interactor = hand.AddComponent<DirectInteractor>();
    SceneObject& handle = Make("Handle");
    auto* pull = handle.AddComponent<OnPull>();
    pull->threshold = 0.5f;
    std::vector<std::string> seen;
    pull->OnBegin.AddListener([&] { seen.push_back("begin"); });
    pull->OnEnd.AddListener([&] { seen.push_back("end"); });
    const Vec3 start = hand.GetTransform().Position();

    Step();  // idle: no interactor, nothing happens
    // The pull is measured from where the interactor is at this call, so the hand's current
    // position becomes distance 0.
    pull->BeginCheck(interactor);
    hand.GetTransform().SetPosition(start + Vec3(0.5f, 0.0f, 0.0f));
    Step();
    EXPECT_TRUE(seen.empty()) << "exactly at the threshold counts as within";
    hand.GetTransform().SetPosition(start + Vec3(0.51f, 0.0f, 0.0f));
    // The second frame is also past the threshold, yet only one begin is expected: the event marks
    // the crossing, not the state.
    Step(2);
    EXPECT_EQ(seen, std::vector<std::string>{"begin"});
    pull->EndCheck(nullptr);
    // There was no Step after EndCheck, so OnEnd fires within the call. It also needs no
    // interactor as its argument.
    EXPECT_EQ(seen, (std::vector<std::string>{"begin", "end"}));
    Step();

    // The crossing flag survives EndCheck: a new check that starts within the distance fires
    // OnEnd on its first frame tick.
    seen.clear();
    // The hand is still 0.51 from its first start, but the new check measures from here and so
    // begins at distance 0. With the crossing flag still set, that reads as coming back within the
    // threshold.
    pull->BeginCheck(interactor);
    Step();
    EXPECT_EQ(seen, std::vector<std::string>{"end"});
    seen.clear();
    pull->EndCheck(nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"end"}) << "EndCheck fires whatever the state";

    // A destroyed interactor counts as empty.
    pull->BeginCheck(interactor);
    // Destroyed during a running check, so the component is left holding a reference to an object
    // that is gone. The following ticks must raise neither events nor errors.
    GetScene().Destroy(hand);
    seen.clear();
    Step(2);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(Errors().empty());
}

TEST(TiltMeasure, MapsTheAngleFromUpright) {
    struct Case {
        float degrees;
        float tilt;
    };
    // The table fits (1 - up.y) / 2 and is not linear in the angle: at 60 degrees up.y is 0.5,
    // which gives 0.25, where a linear scale would give 0.33.
    const Case cases[] = {{0, 0.0f}, {60, 0.25f}, {90, 0.5f}, {120, 0.75f}, {180, 1.0f}};
    for (const Case& c : cases) {
        const Vec3 up = EulerToQuat(Vec3(c.degrees, 0.0f, 0.0f)) * kVecUp;
        EXPECT_NEAR(TiltOf(up), c.tilt, 1e-5f) << c.degrees << " degrees";
    }
    // An up vector longer than 1 would give (1 - 1.2) / 2 = -0.1, so the result is held at 0.
    EXPECT_EQ(TiltOf(Vec3(0.0f, 1.2f, 0.0f)), 0.0f) << "clamped";
}

TEST_F(PhysicalConditions, TiltFiresOnEveryCrossingWithItself) {
    struct Case {
        float threshold;
        std::vector<float> degrees;  // one frame tick at each angle
        std::vector<std::string> expected;
    };
    // In the middle case, 59 degrees gives about 0.242 and stays quiet, 61 gives about 0.258 and
    // begins, 90 gives 0.5 and adds nothing, and 50 gives about 0.179 and ends. With threshold 0
    // no tilt can fall below it, so that case has no end.
    const std::vector<Case> cases = {
        {0.0f, {0, 0}, {"begin"}},                       // every tilt is at least 0
        {0.25f, {0, 59, 61, 90, 50}, {"begin", "end"}},  // 60 degrees is the threshold
        {1.0f, {179, 180, 180, 0}, {"begin", "end"}},    // exactly at the threshold counts
    };
    for (const Case& c : cases) {
        Reset("tilt");
        SceneObject& bottle = Make("Bottle");
        auto* tilt = bottle.AddComponent<OnTilt>();
        tilt->threshold = c.threshold;
        std::vector<std::string> seen;
        // The event passes the component that raised it. Any other pointer is recorded with a
        // question mark and fails the comparison.
        tilt->OnBegin.AddListener([&](Component* who) { seen.push_back(who == tilt ? "begin" : "begin?"); });
        tilt->OnEnd.AddListener([&](Component* who) { seen.push_back(who == tilt ? "end" : "end?"); });
        for (float d : c.degrees) {
            bottle.GetTransform().SetRotation(EulerToQuat(Vec3(d, 0.0f, 0.0f)));
            Step();
        }
        EXPECT_EQ(seen, c.expected) << "threshold " << c.threshold;
    }
}

TEST_F(PhysicalConditions, VelocityBeginsAndEndsWithHysteresis) {
    struct Case {
        float begin, end;
        std::vector<float> speeds;  // one frame tick at each speed
        std::vector<std::string> expected;
    };
    // In the first case 1.3 is above 1.25 and begins, 1.0 lies between the two thresholds and
    // changes nothing, and 0.2 is below 0.25 and ends. The gap keeps a speed that wavers around
    // one threshold from firing again and again.
    const std::vector<Case> cases = {
        {1.25f, 0.25f, {1.3f, 1.0f, 0.2f}, {"begin", "end"}},
        {1.25f, 0.25f, {1.25f, 0.5f}, {}},                       // exactly the begin speed does not begin
        {1.25f, 0.25f, {2.0f, 0.25f, 0.24f}, {"begin", "end"}},  // exactly the end speed does not end
        // Begin below end: a speed between fires both in one tick, every tick.
        {0.5f, 1.0f, {0.7f, 0.7f}, {"begin", "end", "begin", "end"}},
    };
    for (const Case& c : cases) {
        Reset("velocity");
        SceneObject& ball = Make("Ball");
        ball.AddComponent<SphereCollider>();
        auto* body = ball.AddComponent<RigidBody>();
        // Without this, gravity would add to the speed during the step and blur the cases that sit
        // exactly on a threshold.
        body->SetUseGravity(false);
        auto* velocity = ball.AddComponent<OnVelocity>();
        velocity->beginThreshold = c.begin;
        velocity->endThreshold = c.end;
        std::vector<std::string> seen;
        velocity->OnBegin.AddListener([&](Component*) { seen.push_back("begin"); });
        velocity->OnEnd.AddListener([&](Component*) { seen.push_back("end"); });
        for (float s : c.speeds) {
            // Set anew before each frame, so every tick is tested against the listed speed and not
            // against what is left of the previous one.
            body->SetVelocity(Vec3(s, 0.0f, 0.0f));
            Step();
        }
        EXPECT_EQ(seen, c.expected) << "speeds from " << c.speeds.front();
    }
}

TEST_F(PhysicalConditions, VelocityResetLetsMotionBeginAgain) {
    SceneObject& ball = Make("Ball");
    ball.AddComponent<SphereCollider>();
    auto* body = ball.AddComponent<RigidBody>();
    body->SetUseGravity(false);
    // The thresholds keep their defaults here, so the test relies on a speed of 2 being above the
    // default begin speed.
    auto* velocity = ball.AddComponent<OnVelocity>();
    int begins = 0, ends = 0;
    velocity->OnBegin.AddListener([&](Component*) { ++begins; });
    velocity->OnEnd.AddListener([&](Component*) { ++ends; });
    body->SetVelocity(Vec3(2.0f, 0.0f, 0.0f));
    Step(2);
    EXPECT_EQ(begins, 1);
    // The body keeps moving. Reset forgets that motion had begun without raising OnEnd, so the
    // next tick sees the same speed as a new begin, which gives two begins and no end.
    velocity->Reset();
    Step();
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(ends, 0);
}

TEST_F(PhysicalConditions, VelocityWithoutABodySaysSoOnceAndStaysQuiet) {
    SceneObject& o = Make("Bare");
    o.AddComponent<OnVelocity>();
    // Five ticks without a body must leave exactly one message, so the component has to remember
    // that it has already reported.
    Step(5);
    EXPECT_EQ(Errors(),
              std::vector<std::string>{"OnVelocity on 'Bare' needs a RigidBody on its scene object"});
}

}  // namespace
}  // namespace keyhole::testing
