// Transforms and the engine's math conventions (Euler order, look rotation, signed angle).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Engine.h"
#include "engine/Math.h"

namespace keyhole {
namespace {

// Fixed numeric cases pin down the conventions that the rest of the engine relies on: which way
// positive angles turn, in which order Euler axes apply, and how a child's pose follows from its
// parent's. Rotations are compared as rotations or by their effect on a vector, since different
// numbers can describe the same one. The transform tests share a parent that is moved, turned and
// scaled, so that a mistake in any of the three shows up in the child.
constexpr float kEps = 1e-4f;

// Compares each axis separately; callers pass a wider tolerance where several rotations or
// inverses add up rounding error.
void ExpectVecNear(const Vec3& a, const Vec3& b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A quaternion and its negative are the same rotation, so the dot product of two unit quaternions
// may be 1 or -1; the absolute value accepts both.
void ExpectSameRotation(const Quat& a, const Quat& b) {
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f);
}

// Measures the short way round the circle. For 359.999 and 0.001 the plain difference is 359.998,
// and 360 minus that gives 0.002.
float CircularDistance(float a, float b) {
    const float d = std::abs(WrapDegrees360(a) - WrapDegrees360(b));
    return std::min(d, 360.0f - d);
}

TEST(EulerTest, AnglesApplyAboutZThenXThenY) {
    // Pitch down 90 then yaw 90: forward ends up pointing down either way only if x runs first.
    ExpectVecNear(EulerToQuat({90, 90, 0}) * kVecForward, {0, -1, 0});
    // Roll 90 turns right into up, then pitch 90 turns up into forward.
    ExpectVecNear(EulerToQuat({90, 0, 90}) * kVecRight, {0, 0, 1});
    // Single-axis turns fix the signs: positive yaw takes forward to right, positive pitch takes
    // it down, positive roll takes right to up.
    ExpectVecNear(EulerToQuat({0, 90, 0}) * kVecForward, kVecRight);
    ExpectVecNear(EulerToQuat({90, 0, 0}) * kVecForward, {0, -1, 0});
    ExpectVecNear(EulerToQuat({0, 0, 90}) * kVecRight, kVecUp);
}

TEST(EulerTest, RoundTripsAwayFromGimbalLockReadBackInRange) {
    // Pitches stay within 89 degrees of level, counting 280 as -80, because only there is the
    // triple read back the one put in. Yaw and roll also include negative values and full turns.
    const Vec3 table[] = {{0, 0, 0},      {10, 20, 30},   {-45, 170, -100}, {80, 359, 1},   {-80, -170, 250},
                          {30, 90, 180},  {45, 45, 45},   {0, 180, 0},      {280, 10, 5},   {-30, 720, -360},
                          {60, 300, 330}, {5, 0.5f, 359}, {-89, 45, 90},    {12, 250, 170}, {350, 100, 200}};
    for (const Vec3& e : table) {
        SCOPED_TRACE(::testing::Message() << "euler " << e.x << " " << e.y << " " << e.z);
        const Vec3 back = QuatToEuler(EulerToQuat(e));
        for (int i = 0; i < 3; ++i) {
            // Angles read back lie in [0, 360), so an input of -45 is expected as 315.
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
            EXPECT_LT(CircularDistance(back[i], e[i]), 2e-3f) << "axis " << i << " read " << back[i];
        }
        ExpectSameRotation(EulerToQuat(back), EulerToQuat(e));
    }
}

TEST(EulerTest, GimbalLockStillGivesTheSameRotation) {
    for (const Vec3& e : {Vec3{90, 30, 20}, Vec3{-90, 100, -40}}) {
        // At a pitch of 90 or -90, yaw and roll turn about the same axis and many triples describe
        // one rotation. So the angles are not compared, only the rotations they build.
        const Vec3 back = QuatToEuler(EulerToQuat(e));
        ExpectSameRotation(EulerToQuat(back), EulerToQuat(e));
    }
}

TEST(EulerTest, WrapDegreesStaysInRange) {
    EXPECT_FLOAT_EQ(WrapDegrees360(-90), 270);
    EXPECT_FLOAT_EQ(WrapDegrees360(720), 0);
    EXPECT_FLOAT_EQ(WrapDegrees360(360), 0);
    // In float, 360 minus 1e-7 rounds to 360 itself, so adding a full turn to a tiny negative
    // angle is not enough to stay below the limit.
    EXPECT_LT(WrapDegrees360(-1e-7f), 360.0f);
}

TEST(LookRotationTest, ForwardAndUpRoundTrip) {
    const std::pair<Vec3, Vec3> table[] = {
        {{0, 0, 1}, {0, 1, 0}},     {{1, 0, 0}, {0, 1, 0}},  {{1, 2, 3}, {0, 1, 0}},
        {{-3, 1, 0.5f}, {0, 1, 0}}, {{0, 0, -1}, {1, 1, 0}}, {{0.2f, -5, 1}, {0, 0, 1}},
    };
    for (const auto& [forward, up] : table) {
        const Quat q = LookRotation(forward, up);
        const Vec3 f = glm::normalize(forward);
        ExpectVecNear(q * kVecForward, f);
        // Up need not be perpendicular to forward, so the part of it along forward is taken out.
        // For forward (0, 0, -1) and up (1, 1, 0) nothing is removed, and normalizing gives about
        // (0.707, 0.707, 0).
        const Vec3 expectedUp = glm::normalize(up - glm::dot(up, f) * f);
        ExpectVecNear(q * kVecUp, expectedUp);
    }
    // A zero forward has no direction, and gives the identity instead of a division by zero
    // length.
    ExpectSameRotation(LookRotation(kVecZero), kQuatIdentity);
    // Forward parallel to up still gives a rotation that looks along forward.
    ExpectVecNear(LookRotation(kVecUp, kVecUp) * kVecForward, kVecUp);
}

TEST(AngleTest, SignedAngleFollowsTheRotationSense) {
    // The table stops short of 180 degrees, where either sign would describe the same turn.
    for (float deg : {-170.0f, -90.0f, -30.0f, 0.0f, 15.0f, 90.0f, 135.0f}) {
        const Vec3 rotated = EulerToQuat({0, deg, 0}) * kVecForward;
        EXPECT_NEAR(SignedAngle(kVecForward, rotated, kVecUp), deg, 1e-3f);
        // Looking along the opposite axis flips the sign but not the size.
        EXPECT_NEAR(SignedAngle(kVecForward, rotated, -kVecUp), -deg, 1e-3f);
    }
    EXPECT_NEAR(SignedAngle(kVecForward, kVecRight, kVecUp), 90.0f, 1e-4f);
    EXPECT_NEAR(Angle(kVecForward, -kVecForward), 180.0f, 1e-3f);
    // The angle to a zero vector is defined as 0, where plain normalizing would give NaN.
    EXPECT_EQ(Angle(kVecZero, kVecUp), 0.0f);
}

TEST(ColorTest, HsvRoundTripsAndLerpClamps) {
    const Color c = HsvToRgb(0.5f, 1.0f, 1.0f);
    // Hue runs from 0 to 1, so 0.5 is halfway round the colour circle: cyan.
    EXPECT_EQ(c, (Color{0, 1, 1, 1}));
    const Vec3 hsv = RgbToHsv({0.2f, 0.4f, 0.8f, 1});
    const Color back = HsvToRgb(hsv.x, hsv.y, hsv.z);
    EXPECT_NEAR(back.r, 0.2f, 1e-5f);
    EXPECT_NEAR(back.g, 0.4f, 1e-5f);
    EXPECT_NEAR(back.b, 0.8f, 1e-5f);
    // A factor of 2 is clamped to 1 and does not run past white.
    EXPECT_EQ(LerpColor(Color::Black(), Color::White(), 2.0f), Color::White());
}

// ---------------------------------------------------------------------------------------
// Transforms

class TransformTest : public ::testing::Test {
protected:
    // Members are initialized in the order of declaration, and each reference below is taken from
    // something declared above it, so the order must stay.
    Engine engine;
    Scene& scene = engine.GetScene();
    SceneObject& parent = scene.CreateObject("Parent");
    SceneObject& child = scene.CreateObject("Child", &parent.GetTransform());
    Transform& p = parent.GetTransform();
    Transform& c = child.GetTransform();
    // With this parent, one unit along the child's local X becomes two units along world -Z.
    void SetUp() override {
        p.SetLocalPosition({1, 2, 3});
        p.SetLocalRotation(EulerToQuat({0, 90, 0}));
        p.SetLocalScale({2, 2, 2});
    }
};

TEST_F(TransformTest, WorldPoseComposesParentRotationAndScale) {
    c.SetLocalPosition({1, 0, 0});
    c.SetLocalRotation(EulerToQuat({30, 0, 0}));
    // Scale first: (1, 0, 0) becomes (2, 0, 0). The yaw turns that into (0, 0, -2), and adding (1,
    // 2, 3) gives (1, 2, 1).
    ExpectVecNear(c.Position(), {1, 2, 1});
    ExpectSameRotation(c.Rotation(), EulerToQuat({0, 90, 0}) * EulerToQuat({30, 0, 0}));
    ExpectVecNear(c.LossyScale(), {2, 2, 2});
    ExpectVecNear(c.Forward(), c.Rotation() * kVecForward);
    c.SetPosition({5, 5, 5});
    ExpectVecNear(c.Position(), {5, 5, 5});
    // The same steps backwards: (5, 5, 5) minus (1, 2, 3) is (4, 3, 2), undoing the yaw gives (-2,
    // 3, 4), and halving gives (-1, 1.5, 2).
    ExpectVecNear(c.LocalPosition(), {-1, 1.5f, 2});
    c.SetRotation(kQuatIdentity);
    ExpectSameRotation(c.Rotation(), kQuatIdentity);
    // To face the identity in the world, the child has to cancel its parent's yaw locally.
    ExpectSameRotation(c.LocalRotation(), glm::inverse(EulerToQuat({0, 90, 0})));
    c.SetEulerAngles({10, 20, 30});
    const Vec3 e = c.EulerAngles();
    ExpectVecNear(e, {10, 20, 30}, 2e-3f);
}

TEST_F(TransformTest, TransformPointAndInverseAreInverses) {
    c.SetLocalPosition({0.5f, -1, 2});
    c.SetLocalRotation(EulerToQuat({15, 40, -25}));
    // A different scale on each axis would reveal an inverse that applies scale and rotation in
    // the wrong order.
    c.SetLocalScale({1, 3, 0.5f});
    for (const Vec3& v : {Vec3{0, 0, 0}, Vec3{1, 2, 3}, Vec3{-4, 0.5f, 7}}) {
        ExpectVecNear(c.InverseTransformPoint(c.TransformPoint(v)), v, 1e-3f);
        ExpectVecNear(c.TransformPoint(c.InverseTransformPoint(v)), v, 1e-3f);
        ExpectVecNear(c.InverseTransformDirection(c.TransformDirection(v)), v, 1e-3f);
        ExpectVecNear(c.InverseTransformVector(c.TransformVector(v)), v, 1e-3f);
    }
    ExpectVecNear(c.TransformPoint(kVecZero), c.Position());
    ExpectVecNear(p.TransformPoint({1, 0, 0}), {1, 2, 1});
    // A direction is turned but neither scaled nor moved, so its length stays 1 where the point
    // above travelled two units.
    ExpectVecNear(p.TransformDirection(kVecRight), {0, 0, -1});
}

TEST_F(TransformTest, SetParentKeepsTheWorldPoseOrTheLocalOne) {
    SceneObject& other = scene.CreateObject("Other");
    Transform& o = other.GetTransform();
    o.SetPosition({-3, 0, 1});
    o.SetRotation(EulerToQuat({20, -60, 10}));
    c.SetLocalPosition({0.25f, 1, -2});
    c.SetLocalRotation(EulerToQuat({5, 10, 15}));
    const Vec3 wp = c.Position();
    const Quat wr = c.Rotation();
    // With true the local values are recomputed so that the world pose holds. The old scale of 2
    // came from the former parent and now has to sit in the child itself.
    ASSERT_TRUE(c.SetParent(&o, true));
    EXPECT_EQ(c.Parent(), &o);
    EXPECT_EQ(p.ChildCount(), 0u);
    EXPECT_EQ(o.Child(0), &c);
    ExpectVecNear(c.Position(), wp, 1e-3f);
    ExpectSameRotation(c.Rotation(), wr);
    ExpectVecNear(c.LossyScale(), {2, 2, 2});
    const Vec3 lp = c.LocalPosition();
    // With false the local values are kept, and without a parent they are the world values, so the
    // child may jump.
    ASSERT_TRUE(c.SetParent(nullptr, false));
    ExpectVecNear(c.LocalPosition(), lp);
    ExpectVecNear(c.Position(), lp);
    // The detached child has become a root beside Parent and Other.
    EXPECT_EQ(scene.RootObjects().size(), 3u);
}

TEST_F(TransformTest, ParentingUnderADescendantIsRefused) {
    SceneObject& grandchild = scene.CreateObject("Grandchild", &c);
    // Accepting this would close a loop in the hierarchy. The call returns false and leaves the
    // parent as it was.
    EXPECT_FALSE(p.SetParent(&grandchild.GetTransform()));
    EXPECT_FALSE(p.SetParent(&p));
    EXPECT_EQ(p.Parent(), nullptr);
    EXPECT_TRUE(grandchild.GetTransform().IsChildOf(&p));
    EXPECT_EQ(grandchild.GetTransform().Root(), &p);
    // The name belongs to a child's child, so the search goes below the first level.
    EXPECT_EQ(p.Find("Grandchild"), &grandchild.GetTransform());
    EXPECT_EQ(p.Find("Nobody"), nullptr);
}

TEST_F(TransformTest, MovesBumpTheVersionOfTheSubtree) {
    // The child's version is read although only the parent moves: a cached world pose of the child
    // would be out of date too.
    const uint64_t before = c.Version();
    p.Translate({1, 0, 0});
    EXPECT_GT(c.Version(), before);
    ExpectVecNear(p.Position(), {1, 2, 2});  // local +X of a parent turned 90 degrees is world -Z
    // With true the offset is along world axes, so X grows by one. Neither form of the move is
    // multiplied by the object's scale of 2.
    p.Translate({1, 0, 0}, true);
    ExpectVecNear(p.Position(), {2, 2, 2});
}

TEST_F(TransformTest, LookAtPointsForwardAtTheTargetAndRotateTurnsAboutLocalAxes) {
    c.LookAt({10, 2, 1});
    ExpectVecNear(c.Forward(), glm::normalize(Vec3{10, 2, 1} - c.Position()));
    // Brings the child back to facing world forward, so that the quarter turn below has a known
    // result.
    c.LookAt(c.Position() + kVecForward);
    c.Rotate({0, 90, 0});
    ExpectVecNear(c.Forward(), kVecRight, 1e-3f);
    c.RotateWorld({0, -90, 0});
    ExpectVecNear(c.Forward(), kVecForward, 1e-3f);
}

}  // namespace
}  // namespace keyhole
