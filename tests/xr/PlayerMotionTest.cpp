// The player's hand motions over frames: a path of straight legs, and an orbit about an
// axis that turns the hand with it or keeps its orientation.
#include <gtest/gtest.h>

#include "tests/support/XrWorld.h"

namespace keyhole {
namespace {

using test::XrWorld;

// Gives the Player a hand motion, steps the world a known number of frames and compares the world
// pose of the rig's hand object with one worked out by hand. Expected values are offsets from the
// hand position read before the command, so they do not depend on where the rig puts its hands.
// Poses are compared only after a Step, and IsMoving tells whether a motion is still running.
void ExpectNear(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(PlayerMotion, APathWalksEachLegInItsFrames) {
    XrWorld w;
    w.MakeRig();
    Player& p = w.GetPlayer();
    const Vec3 start = p.HandPosition(Hand::Right);
    const Vec3 a = start + Vec3(0.0f, -0.2f, 0.0f);
    const Vec3 b = a + Vec3(0.4f, 0.0f, 0.0f);
    p.MoveHandAlong(Hand::Right, {{a, 2}, {b, 4}});
    EXPECT_TRUE(p.IsMoving());
    w.Step();
    // The first leg covers 0.2 m in 2 frames, so one step brings the hand 0.1 m down.
    ExpectNear(w.Rig().right.object->GetTransform().Position(), start + Vec3(0.0f, -0.1f, 0.0f));
    w.Step();
    ExpectNear(w.Rig().right.object->GetTransform().Position(), a);
    w.Step();
    // The third step is the first of the second leg: 0.4 m over 4 frames is 0.1 m a frame.
    ExpectNear(w.Rig().right.object->GetTransform().Position(), a + Vec3(0.1f, 0.0f, 0.0f));
    w.Step(3);
    ExpectNear(w.Rig().right.object->GetTransform().Position(), b);
    EXPECT_FALSE(p.IsMoving());
    w.Step(2);
    ExpectNear(w.Rig().right.object->GetTransform().Position(), b);
}

TEST(PlayerMotion, APathFollowsTheRigWhenItMoves) {
    XrWorld w;
    w.MakeRig();
    Player& p = w.GetPlayer();
    const Vec3 target = p.HandPosition(Hand::Left) + Vec3(0.0f, 0.0f, 0.5f);
    p.MoveHandAlong(Hand::Left, {{target, 5}});
    w.Step(2);
    // The rig jumps 3 m sideways after 2 of the 5 frames. The target is a world position, so the
    // hand must still end there and not 3 m beside it.
    w.Rig().root->GetTransform().SetPosition({3.0f, 0.0f, 0.0f});
    w.Step(3);
    ExpectNear(w.Rig().left.object->GetTransform().Position(), target);
}

TEST(PlayerMotion, AnOrbitSwingsAboutThePivotAndTurnsTheHand) {
    XrWorld w;
    w.MakeRig();
    Player& p = w.GetPlayer();
    const Vec3 start = p.HandPosition(Hand::Right);
    const Vec3 pivot = start + Vec3(-0.1f, 0.0f, 0.0f);
    p.OrbitHand(Hand::Right, pivot, kVecUp, 90.0f, 3);
    w.Step();
    Transform& hand = w.Rig().right.object->GetTransform();
    // A third of the way: 30 degrees about +y takes +x towards -z.
    ExpectNear(hand.Position(), pivot + glm::angleAxis(glm::radians(30.0f), kVecUp) * Vec3(0.1f, 0.0f, 0.0f));
    w.Step(2);
    // The arm from pivot to hand, (0.1, 0, 0), has turned the full 90 degrees to (0, 0, -0.1), and
    // the hand's forward has gone from +z to +x with it.
    ExpectNear(hand.Position(), pivot + Vec3(0.0f, 0.0f, -0.1f));
    ExpectNear(hand.Forward(), Vec3(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(p.IsMoving());
}

TEST(PlayerMotion, AnOrbitCanKeepTheHandsOrientation) {
    XrWorld w;
    w.MakeRig();
    Player& p = w.GetPlayer();
    const Vec3 start = p.HandPosition(Hand::Left);
    p.OrbitHand(Hand::Left, start + Vec3(0.0f, 0.0f, 0.05f), kVecUp, 360.0f, 8, /*turnHand=*/false);
    // Eight frames for 360 degrees make 45 a frame, so four give half a turn. The pivot is 0.05 m
    // ahead of the start, which puts the hand 0.1 m ahead.
    w.Step(4);
    Transform& hand = w.Rig().left.object->GetTransform();
    ExpectNear(hand.Position(), start + Vec3(0.0f, 0.0f, 0.1f));
    ExpectNear(hand.Forward(), kVecForward);
    w.Step(4);
    ExpectNear(hand.Position(), start);
}

TEST(PlayerMotion, AnOrbitAboutTheHandItselfTurnsItInPlace) {
    XrWorld w;
    w.MakeRig();
    Player& p = w.GetPlayer();
    const Vec3 start = p.HandPosition(Hand::Right);
    p.OrbitHand(Hand::Right, start, kVecUp, -45.0f, 0);  // at once
    w.Step();
    Transform& hand = w.Rig().right.object->GetTransform();
    ExpectNear(hand.Position(), start);
    ExpectNear(hand.Forward(), glm::angleAxis(glm::radians(-45.0f), kVecUp) * kVecForward);
}

TEST(PlayerMotion, AStraightMoveReplacesAPath) {
    XrWorld w;
    w.MakeRig();
    Player& p = w.GetPlayer();
    const Vec3 start = p.HandPosition(Hand::Right);
    p.MoveHandAlong(Hand::Right, {{start + Vec3(1.0f, 0.0f, 0.0f), 10}, {start, 10}});
    w.Step(2);
    p.MoveHand(Hand::Right, start + Vec3(0.0f, 0.3f, 0.0f));
    // The path had 18 frames left, so 20 steps would have brought the hand back to start had it
    // stayed alive.
    w.Step(20);
    ExpectNear(w.Rig().right.object->GetTransform().Position(), start + Vec3(0.0f, 0.3f, 0.0f));
    EXPECT_FALSE(p.IsMoving());
}

}  // namespace
}  // namespace keyhole
