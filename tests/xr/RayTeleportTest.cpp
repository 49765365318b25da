// The ray: interface buttons, its enabled flag, and teleport anchors and areas.
#include <gtest/gtest.h>

#include "tests/support/XrWorld.h"

namespace keyhole {
namespace {

using test::XrWorld;

// Points the hand rays, presses grip or trigger, and checks button hover and clicks and the camera
// pose after a teleport. Buttons answer the trigger, while anchors and areas are selected with the
// grip and teleport when that selection begins or ends. The tests aim or press first and look only
// after a Step, because input is taken up by the frame. The button tests share a fixture that
// GoogleTest builds afresh for each of them; the teleport tests make their own world.
float Dist(const Vec3& a, const Vec3& b) {
    return glm::length(a - b);
}

class RayTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig = &w.MakeRig(Vec3{0.0f}, /*rays=*/true);
        p = &w.GetPlayer();
        SceneObject& o = w.GetScene().CreateObject("Start Button");
        o.GetTransform().SetPosition(kButtonAt);
        button = o.AddComponent<Button>();
        button->onClick.AddListener([this] { ++clicks; });
        // Runs one frame with the button in place, so each test starts with a ray that has already
        // looked at the scene.
        w.Step();
    }
    static constexpr Vec3 kButtonAt{0.2f, 1.5f, 2.0f};
    XrWorld w;
    // Filled in by SetUp, because the rig, the player and the button exist only once the world has
    // made them.
    test::XrRig* rig = nullptr;
    Player* p = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(RayTest, PointingAndPressingTheTriggerClicksOncePerPress) {
    p->PointAt(Hand::Right, kButtonAt + Vec3{0.05f, 0.02f, 0.0f});
    w.Step();
    EXPECT_EQ(rig->right.ray->HoveredButton(), button);
    p->Trigger(Hand::Right);
    // Holding the trigger for three frames must count as one click: the press counts, not the held
    // state.
    w.Step(3);
    EXPECT_EQ(clicks, 1);
    p->Trigger(Hand::Right, false);
    w.Step();
    p->Trigger(Hand::Right);
    w.Step();
    EXPECT_EQ(clicks, 2);
    // Releases the trigger so that the press past the edge is a fresh one. If it were still held,
    // no click would follow even on the button, and the check would prove nothing.
    p->Trigger(Hand::Right, false);

    // Just past the face's edge (0.2 m wide): no hover, no click.
    p->PointAt(Hand::Right, kButtonAt + Vec3{0.11f, 0.0f, 0.0f});
    w.Step();
    EXPECT_EQ(rig->right.ray->HoveredButton(), nullptr);
    p->Trigger(Hand::Right);
    w.Step();
    EXPECT_EQ(clicks, 2);
}

TEST_F(RayTest, ADisabledRayOrAnInactiveMenuClicksNothing) {
    p->PointAt(Hand::Right, kButtonAt);
    rig->right.ray->SetEnabled(false);
    w.Step();
    p->Trigger(Hand::Right);
    w.Step();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(rig->right.ray->HoveredButton(), nullptr);
    p->Trigger(Hand::Right, false);
    rig->right.ray->SetEnabled(true);
    // The ray is on again here, so only the inactive object can stop the hover and the click.
    button->Owner().SetActive(false);
    w.Step();
    p->Trigger(Hand::Right);
    w.Step();
    EXPECT_EQ(clicks, 0);
}

TEST_F(RayTest, ButtonsMadeOrDestroyedDuringPlayAreSeenAtOnce) {
    // A second button, created after the ray has already looked at the scene.
    const Vec3 otherAt = kButtonAt + Vec3{1.0f, 0.0f, 0.0f};
    SceneObject& o = w.GetScene().CreateObject("Later Button");
    o.GetTransform().SetPosition(otherAt);
    Button* later = o.AddComponent<Button>();
    p->PointAt(Hand::Right, otherAt);
    w.Step();
    EXPECT_EQ(rig->right.ray->HoveredButton(), later);

    w.GetScene().Destroy(o);
    w.Step(2);
    // The ray must let go of the destroyed button although it still points at the same place.
    EXPECT_EQ(rig->right.ray->HoveredButton(), nullptr);
    p->PointAt(Hand::Right, kButtonAt);
    w.Step();
    EXPECT_EQ(rig->right.ray->HoveredButton(), button);
}

// One way of teleporting to the same anchor. The name becomes part of the GoogleTest test name, so
// it must be unique and hold only characters allowed there.
struct AnchorCase {
    const char* name;
    MatchOrientation match;
    TeleportTrigger trigger;
    Vec3 expectedForward;  // camera's horizontal forward afterwards
};

class AnchorTest : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(AnchorTest, TheRayTeleportsTheCameraOntoTheAnchor) {
    XrWorld w;
    w.MakeFloor();
    test::XrRig& rig = w.MakeRig(Vec3{0.0f}, true);
    Player& p = w.GetPlayer();
    SceneObject& a = w.GetScene().CreateObject("Anchor");
    a.GetTransform().SetPosition({3.0f, 0.05f, 4.0f});
    a.GetTransform().SetEulerAngles({0.0f, 90.0f, 0.0f});  // facing +X
    // The batch keeps the anchor's setup together, so its collider, matching mode and trigger are
    // all in place when it ends.
    w.GetScene().BeginBatch();
    a.AddComponent<BoxCollider>()->size = Vec3{1.0f, 0.1f, 1.0f};
    auto* anchor = a.AddComponent<TeleportationAnchor>();
    anchor->matchOrientation = GetParam().match;
    anchor->teleportTrigger = GetParam().trigger;
    w.GetScene().EndBatch();
    int teleports = 0;
    rig.provider->teleported.Subscribe([&](const TeleportRequest&) { ++teleports; });
    w.Step();

    // Aims at the top face of the anchor's box: its centre at 0.05 plus half its 0.1 height.
    p.PointAt(Hand::Right, {3.0f, 0.1f, 4.0f});
    w.Step();
    ASSERT_EQ(rig.right.ray->HitInteractable(), anchor);
    const Vec3 camBefore = rig.head->GetTransform().Position();
    p.Grip(Hand::Right);
    w.Step();
    ASSERT_TRUE(anchor->IsSelected());
    const bool onEnter = GetParam().trigger == TeleportTrigger::OnSelectEntered;
    // Entering the selection teleports at once in the OnSelectEntered case; the other cases must
    // still be waiting for the release.
    EXPECT_EQ(teleports, onEnter ? 1 : 0);
    if (!onEnter) {
        EXPECT_LT(Dist(rig.head->GetTransform().Position(), camBefore), 1e-5f);
    }
    p.Grip(Hand::Right, false);
    w.Step();
    // One teleport in every case: releasing the grip adds the first for the exit cases and no
    // second for the enter case.
    EXPECT_EQ(teleports, 1);

    const Transform& cam = rig.head->GetTransform();
    EXPECT_NEAR(cam.Position().x, 3.0f, 1e-4f);
    EXPECT_NEAR(cam.Position().z, 4.0f, 1e-4f);
    // The camera lands one head height above the anchor's own position at 0.05, not above the top
    // of its box.
    EXPECT_NEAR(cam.Position().y, 0.05f + XrWorld::kHeadHeight, 1e-4f);
    EXPECT_LT(Dist(rig.root->GetTransform().Up(), kVecUp), 1e-4f);
    Vec3 f = cam.Forward();
    // Drops any pitch so that only the heading is compared.
    f.y = 0.0f;
    EXPECT_LT(Dist(glm::normalize(f), GetParam().expectedForward), 1e-3f);
}

// The anchor faces +X, so matching up and forward turns the camera to +X. Matching world up alone
// leaves it with its starting heading, +Z.
INSTANTIATE_TEST_SUITE_P(Matching, AnchorTest,
                         ::testing::Values(AnchorCase{"UpAndForward",
                                                      MatchOrientation::TargetUpAndForward,
                                                      TeleportTrigger::OnSelectExited,
                                                      {1.0f, 0.0f, 0.0f}},
                                           AnchorCase{"WorldUp",
                                                      MatchOrientation::WorldSpaceUp,
                                                      TeleportTrigger::OnSelectExited,
                                                      {0.0f, 0.0f, 1.0f}},
                                           AnchorCase{"OnEnter",
                                                      MatchOrientation::TargetUpAndForward,
                                                      TeleportTrigger::OnSelectEntered,
                                                      {1.0f, 0.0f, 0.0f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Teleport, ACancelledSelectionDoesNotTeleport) {
    XrWorld w;
    test::XrRig& rig = w.MakeRig(Vec3{0.0f}, true);
    Player& p = w.GetPlayer();
    SceneObject& a = w.GetScene().CreateObject("Anchor");
    a.GetTransform().SetPosition({0.0f, 0.0f, 4.0f});
    w.GetScene().BeginBatch();
    a.AddComponent<BoxCollider>()->size = Vec3{1.0f, 0.1f, 1.0f};
    auto* anchor = a.AddComponent<TeleportationAnchor>();
    w.GetScene().EndBatch();
    std::vector<bool> exits;
    // Records every exit with its cancelled flag, so comparing with a single true shows both that
    // there was one exit and that it was a cancellation.
    anchor->selectExited.Subscribe([&](const SelectExitEventArgs& e) { exits.push_back(e.isCanceled); });
    p.PointAt(Hand::Right, {0.0f, 0.0f, 4.0f});
    p.Grip(Hand::Right);
    w.Step(2);
    ASSERT_TRUE(anchor->IsSelected());
    // The grip is still held, so the selection ends because the ray is switched off and not
    // through a release, which could have teleported.
    rig.right.ray->SetEnabled(false);
    w.Step(2);
    EXPECT_EQ(exits, std::vector<bool>{true});
    EXPECT_LT(Dist(rig.root->GetTransform().Position(), Vec3{0.0f}), 1e-6f);
}

TEST(Teleport, AnAreaTakesTheRayHitPoint) {
    XrWorld w;
    SceneObject& floor = w.MakeFloor();
    floor.AddComponent<TeleportationArea>();
    test::XrRig& rig = w.MakeRig(Vec3{0.0f}, true);
    Player& p = w.GetPlayer();
    w.Step();
    p.PointAt(Hand::Left, {-2.0f, 0.0f, 3.0f});
    p.Grip(Hand::Left);
    w.Step(2);
    p.Grip(Hand::Left, false);
    w.Step();
    // The floor object's own position plays no part: the camera must stand over the point the ray
    // hit, at head height above it.
    const Vec3 cam = rig.head->GetTransform().Position();
    EXPECT_NEAR(cam.x, -2.0f, 1e-3f);
    EXPECT_NEAR(cam.z, 3.0f, 1e-3f);
    EXPECT_NEAR(cam.y, XrWorld::kHeadHeight, 1e-3f);
}

}  // namespace
}  // namespace keyhole
