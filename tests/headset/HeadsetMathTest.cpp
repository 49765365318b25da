// The headset backend's own arithmetic: OpenXR's axes against the engine's, the frame time a
// display period gives, the turning and recentring, the binding table, result names.
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "headset/Bindings.h"
#include "headset/Comfort.h"
#include "headset/HeadsetInput.h"
#include "headset/XrAxes.h"
#include "headset/XrCall.h"

namespace keyhole {
namespace {

// OpenXR's own arithmetic on its own axes: a rotation applied to a vector.
XrVector3f Rotate(const XrQuaternionf& q, const XrVector3f& v) {
    const glm::quat g(q.w, q.x, q.y, q.z);
    const glm::vec3 r = g * glm::vec3(v.x, v.y, v.z);
    return {r.x, r.y, r.z};
}

// Rotations without symmetry: every axis turned by a different amount, each sign.
const std::vector<Vec3> kTurns = {{10.0f, 37.0f, -71.0f},
                                  {-64.0f, 123.0f, 8.5f},
                                  {89.0f, -17.0f, 151.0f},
                                  {0.0f, 90.0f, 0.0f},
                                  {33.0f, 0.0f, -12.0f}};

TEST(HeadsetAxes, PosesCrossExactlyAndMeanTheSameMotion) {
    for (const Vec3& euler : kTurns) {
        const Quat engine = EulerToQuat(euler);
        const Vec3 where(0.31f, 1.62f, -2.7f);
        // Round trip bit for bit: only signs change.
        const XrPosef pose = XrPoseFromEngine(where, engine);
        const Quat back = EngineFromXr(pose.orientation);
        const Vec3 there = EngineFromXr(pose.position);
        EXPECT_EQ(std::memcmp(&back, &engine, sizeof back), 0);
        EXPECT_EQ(std::memcmp(&there, &where, sizeof there), 0);
        // The same rotation seen from either side: turning a vector in OpenXR and mapping the
        // result gives what the mapped rotation does to the mapped vector.
        for (const XrVector3f v :
             {XrVector3f{0, 0, -1}, XrVector3f{1, 0, 0}, XrVector3f{0.2f, -0.7f, 0.4f}}) {
            const Vec3 viaXr = EngineFromXr(Rotate(pose.orientation, v));
            const Vec3 viaEngine = back * EngineFromXr(v);
            EXPECT_NEAR(viaXr.x, viaEngine.x, 1e-5f) << euler.x << " " << euler.y << " " << euler.z;
            EXPECT_NEAR(viaXr.y, viaEngine.y, 1e-5f);
            EXPECT_NEAR(viaXr.z, viaEngine.z, 1e-5f);
        }
    }
}

TEST(HeadsetAxes, OpenXrForwardIsTheEngineForwardAndATurnLeftStaysLeft) {
    EXPECT_EQ(EngineFromXr(XrVector3f{0, 0, -1}), kVecForward);
    // OpenXR: 90 degrees about +Y (counter-clockwise seen from above) faces the player left.
    const float s = std::sqrt(0.5f);
    const Quat turned = EngineFromXr(XrQuaternionf{0.0f, s, 0.0f, s});
    const Vec3 forward = turned * kVecForward;
    EXPECT_NEAR(forward.x, -1.0f, 1e-6f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-6f);
    // Looking up (about +X in OpenXR, positive) stays looking up.
    const Quat up = EngineFromXr(XrQuaternionf{s, 0.0f, 0.0f, s});
    EXPECT_NEAR((up * kVecForward).y, 1.0f, 1e-6f);
}

TEST(HeadsetFrames, ThePeriodGivesTheFrameTimeOfAWholeRateExactly) {
    struct Case {
        XrDuration period;
        float seconds;
    };
    const Case cases[] = {
        {13888889, static_cast<float>(1.0 / 72)},  // 72 Hz, rounded to whole nanoseconds
        {11111111, static_cast<float>(1.0 / 90)},  // 90 Hz
        {8333333, static_cast<float>(1.0 / 120)},  // 120 Hz
        {16666667, static_cast<float>(1.0 / 60)},  // 60 Hz
        {13888887, 0.013888887f},                  // 2 ns off 72 Hz: the period as it is
        {12345678, 0.012345678f},                  // no whole rate
        {2000000000, 0.3333f},                     // clamped as the engine clamps
        {0, 0.3333f},                              // no period: the longest frame the engine takes
        {-5, 0.3333f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameSecondsForPeriod(c.period, 0.3333f), c.seconds) << c.period;
}

TEST(HeadsetComfort, SnapTurnFiresOncePerPushAndSmoothTurnFollowsTheStick) {
    ComfortSettings snap;
    TurnControl turn;
    const float sticks[] = {0.0f, 0.5f, 0.8f, 0.9f, 0.5f, 0.2f, -0.75f, -0.1f, 0.71f};
    const float expected[] = {0, 0, 45, 0, 0, 0, -45, 0, 45};
    for (size_t i = 0; i < std::size(sticks); ++i)
        EXPECT_EQ(turn.Degrees(snap, sticks[i], 1.0f / 72), expected[i]) << i;

    ComfortSettings smooth;
    smooth.turn = ComfortSettings::Turn::Smooth;
    smooth.turnSpeed = 90.0f;
    EXPECT_FLOAT_EQ(turn.Degrees(smooth, 0.5f, 0.1f), 4.5f);
    EXPECT_EQ(turn.Degrees(smooth, 0.1f, 0.1f), 0.0f);  // the dead zone
    ComfortSettings off;
    off.turn = ComfortSettings::Turn::Off;
    EXPECT_EQ(turn.Degrees(off, 1.0f, 0.1f), 0.0f);
}

TEST(HeadsetComfort, RecentringPutsTheHeadAtTheOriginFacingForward) {
    Recentre r;
    Vec3 p(1.0f, 1.7f, 2.0f);
    Quat q = EulerToQuat({20.0f, 90.0f, 0.0f});  // looking right and down
    const Vec3 p0 = p;
    const Quat q0 = q;
    r.Apply(p, q);  // not recentred: untouched
    EXPECT_EQ(std::memcmp(&p, &p0, sizeof p), 0);
    EXPECT_EQ(std::memcmp(&q, &q0, sizeof q), 0);

    r.At(p0, q0);
    r.Apply(p, q);
    EXPECT_NEAR(glm::length(p - Vec3(0.0f, 1.7f, 0.0f)), 0.0f, 1e-5f);
    const Vec3 forward = q * kVecForward;
    EXPECT_NEAR(forward.x, 0.0f, 1e-5f);  // the heading is gone, the pitch stays
    EXPECT_LT(forward.y, -0.3f);
    // A hand half a metre to the head's right is half a metre to the right afterwards.
    Vec3 hand = p0 + q0 * Vec3(0.5f, 0.0f, 0.0f);
    Quat handRotation = q0;
    r.Apply(hand, handRotation);
    EXPECT_NEAR(glm::length(hand - Vec3(0.5f, 1.7f, 0.0f)), 0.0f, 1e-5f);
}

TEST(HeadsetBindings, EveryProfileBindsTheHandsPosesAndItsInputsOnBothHands) {
    std::set<std::string> paths;
    for (const InteractionProfileInfo& p : InteractionProfiles()) {
        EXPECT_EQ(std::string(p.path).rfind("/interaction_profiles/", 0), 0u) << p.path;
        EXPECT_TRUE(paths.insert(p.path).second) << p.path << " twice";
        std::set<std::pair<int, std::string>> perHand;
        for (const ResolvedBinding& b : ResolveBindings(p)) {
            const bool left = b.path.rfind("/user/hand/left/", 0) == 0;
            const bool right = b.path.rfind("/user/hand/right/", 0) == 0;
            EXPECT_TRUE(left || right) << b.path;
            perHand.insert({static_cast<int>(b.action), left ? "left" : "right"});
        }
        for (HeadsetAction needed :
             {HeadsetAction::Trigger, HeadsetAction::Grip, HeadsetAction::GripPose, HeadsetAction::AimPose}) {
            for (const char* hand : {"left", "right"})
                EXPECT_TRUE(perHand.count({static_cast<int>(needed), hand})) << p.path << " " << hand;
        }
    }
    for (const char* needed :
         {"/interaction_profiles/khr/simple_controller", "/interaction_profiles/oculus/touch_controller",
          "/interaction_profiles/valve/index_controller", "/interaction_profiles/htc/vive_controller",
          "/interaction_profiles/microsoft/motion_controller"})
        EXPECT_TRUE(FindInteractionProfile(needed)) << needed;
    // Touch: A and X are the primary buttons, the menu button is on the left only.
    const auto touch =
        ResolveBindings(*FindInteractionProfile("/interaction_profiles/oculus/touch_controller"));
    auto bound = [&](HeadsetAction a, const std::string& path) {
        for (const ResolvedBinding& b : touch) {
            if (b.action == a && b.path == path)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(bound(HeadsetAction::Primary, "/user/hand/right/input/a/click"));
    EXPECT_TRUE(bound(HeadsetAction::Primary, "/user/hand/left/input/x/click"));
    EXPECT_TRUE(bound(HeadsetAction::Menu, "/user/hand/left/input/menu/click"));
    EXPECT_FALSE(bound(HeadsetAction::Menu, "/user/hand/right/input/menu/click"));
}

TEST(HeadsetResults, ResultsAreNamedWithoutAnInstance) {
    EXPECT_EQ(XrResultName(XR_ERROR_RUNTIME_UNAVAILABLE), "XR_ERROR_RUNTIME_UNAVAILABLE");
    EXPECT_EQ(XrResultName(XR_SESSION_LOSS_PENDING), "XR_SESSION_LOSS_PENDING");
    EXPECT_EQ(XrResultName(static_cast<XrResult>(-987654)), "XrResult(-987654)");
    std::string error;
    EXPECT_TRUE(XrOk(XR_SESSION_LOSS_PENDING, "xrWaitFrame", error));
    EXPECT_FALSE(XrOk(XR_ERROR_SESSION_LOST, "xrWaitFrame", error));
    EXPECT_EQ(error, "xrWaitFrame failed: XR_ERROR_SESSION_LOST");
    EXPECT_FALSE(XrOk(XR_ERROR_VALIDATION_FAILURE, "xrEndFrame", error));
    EXPECT_EQ(error, "xrWaitFrame failed: XR_ERROR_SESSION_LOST");  // the first failure stays
}

}  // namespace
}  // namespace keyhole
