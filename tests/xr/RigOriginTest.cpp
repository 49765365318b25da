// The rig origin's moves and turns, from awkward starting poses.
#include <gtest/gtest.h>

#include <optional>

#include "tests/support/XrWorld.h"

namespace keyhole {
namespace {

using test::XrWorld;

float Dist(const Vec3& a, const Vec3& b) {
    return glm::length(a - b);
}

// The rig's pose and the target are in world space, while the head's pose is relative to the
// camera offset. That offset lies 0.1 above the rig, so a head at 1.6 is 1.7 above an upright rig.
struct StartCase {
    const char* name;
    Vec3 rigPosition;
    Vec3 rigEuler;
    Vec3 headLocal;
    Vec3 headEuler;
    Vec3 target;
    // Only the horizontal direction is compared. It need not have length 1, but it must not point
    // straight up or down, since its flattened form is normalized.
    Vec3 forward;
};

class RigOriginTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(RigOriginTest, MoveThenMatchPutsTheCameraOnTheTargetFacingForward) {
    const StartCase& c = GetParam();
    XrWorld w;
    SceneObject& root = w.GetScene().CreateObject("XR Origin");
    root.GetTransform().SetPosition(c.rigPosition);
    root.GetTransform().SetEulerAngles(c.rigEuler);
    SceneObject& offset = w.GetScene().CreateObject("Camera Offset", &root.GetTransform());
    offset.GetTransform().SetLocalPosition({0.0f, 0.1f, 0.0f});
    SceneObject& head = w.GetScene().CreateObject("Head", &offset.GetTransform());
    head.GetTransform().SetLocalPosition(c.headLocal);
    head.GetTransform().SetLocalEulerAngles(c.headEuler);
    auto* rig = root.AddComponent<RigOrigin>();
    rig->camera = &head;

    rig->MoveCameraToWorldLocation(c.target);
    EXPECT_LT(Dist(head.GetTransform().Position(), c.target), 1e-4f);
    rig->MatchOriginUpCameraForward(kVecUp, c.forward);
    // Straightening and turning the rig must pivot on the camera. Turning about the rig's own
    // origin would swing the head off the target it was just moved to.
    EXPECT_LT(Dist(head.GetTransform().Position(), c.target), 1e-4f);
    EXPECT_LT(Dist(root.GetTransform().Up(), kVecUp), 1e-4f);
    // The head keeps its own tilt within the rig, such as the 10 degree pitch of one case, so its
    // forward need not be level. Both directions are flattened before they are compared.
    Vec3 f = head.GetTransform().Forward();
    f.y = 0.0f;
    Vec3 want = c.forward;
    want.y = 0.0f;
    EXPECT_LT(Dist(glm::normalize(f), glm::normalize(want)), 1e-3f);
}

// The plain case needs no change of height, as its camera starts at 1.7 and its target is at 1.7.
// The tilted rig is the one whose up direction has to be corrected. The names become part of the
// test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Starts, RigOriginTest,
    ::testing::Values(
        StartCase{"Plain", {0, 0, 0}, {0, 0, 0}, {0, 1.6f, 0}, {0, 0, 0}, {2, 1.7f, 3}, {1, 0, 0}},
        StartCase{"RaisedTargetTurnedHead",
                  {1, 0, -2},
                  {0, 30, 0},
                  {0.3f, 1.5f, -0.2f},
                  {10, 120, 0},
                  {-4, 2.5f, 1},
                  {0, 0, -1}},
        StartCase{
            "TiltedRig", {0, 0.5f, 0}, {20, 45, 10}, {0.1f, 1.4f, 0.4f}, {0, -60, 5}, {5, 1, 5}, {-1, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RigOrigin, TurningAboutTheCameraKeepsItInPlace) {
    XrWorld w;
    SceneObject& root = w.GetScene().CreateObject("XR Origin");
    SceneObject& head = w.GetScene().CreateObject("Head", &root.GetTransform());
    head.GetTransform().SetLocalPosition({0.5f, 1.6f, 0.5f});
    auto* rig = root.AddComponent<RigOrigin>();
    rig->camera = &head;
    const Vec3 before = head.GetTransform().Position();
    // The rig itself has to move for the camera to stay. It starts at the origin, with the camera
    // at x = 0.5 and z = 0.5, and ends at (0, 0, 1).
    rig->RotateAroundCameraPosition(kVecUp, 90.0f);
    EXPECT_LT(Dist(head.GetTransform().Position(), before), 1e-5f);
    EXPECT_LT(Dist(head.GetTransform().Forward(), {1.0f, 0.0f, 0.0f}), 1e-5f);
    EXPECT_NEAR(rig->CameraHeight(), 1.6f, 1e-5f);
    // The floor position lies straight below the camera at the height of the rig, which is 0 here.
    EXPECT_LT(Dist(rig->CameraFloorPosition(), {before.x, 0.0f, before.z}), 1e-5f);
}

// The mixer hears from the rig's camera: its position and right-hand side; nothing without
// a rig or once the camera is gone.
TEST(RigCameraListenerTest, GivesTheCameraPoseWhileTheRigHasOne) {
    XrWorld w;
    EXPECT_FALSE(RigCameraListener(w.GetScene()).has_value());
    SceneObject& root = w.GetScene().CreateObject("XR Origin");
    root.GetTransform().SetPosition({2.0f, 0.0f, 3.0f});
    SceneObject& head = w.GetScene().CreateObject("Head", &root.GetTransform());
    head.GetTransform().SetLocalPosition({0.0f, 1.6f, 0.0f});
    head.GetTransform().SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
    auto* rig = root.AddComponent<RigOrigin>();
    rig->camera = &head;
    const std::optional<ListenerPose> pose = RigCameraListener(w.GetScene());
    ASSERT_TRUE(pose.has_value());
    EXPECT_LT(Dist(pose->position, {2.0f, 1.6f, 3.0f}), 1e-5f);
    // A yaw of 90 degrees turns forward from +Z to +X, and so right from +X to -Z.
    EXPECT_LT(Dist(pose->right, {0.0f, 0.0f, -1.0f}), 1e-5f);
    w.GetScene().Destroy(head);
    // No frame is stepped here, so the pending destroy is carried out by hand. The rig component
    // remains, and the test never clears its camera field, yet the listener has to come back
    // empty.
    w.GetScene().ProcessDestroys();
    EXPECT_FALSE(RigCameraListener(w.GetScene()).has_value());
}

}  // namespace
}  // namespace keyhole
