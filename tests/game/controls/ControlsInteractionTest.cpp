// The controls driven by real interactors through the player: a hand that touches and a
// ray that points, two hands on one control, and a control disabled while held.
#include <gtest/gtest.h>

#include "game/controls/XRButton.h"
#include "game/controls/XRJoystick.h"
#include "game/controls/XRKnob.h"
#include "game/controls/XRSlider.h"
#include "tests/support/XrWorld.h"

namespace keyhole {
namespace {

using test::XrWorld;

// Drives buttons, knobs, sliders and joysticks with a rig's real hands or rays and checks the
// values and events that come out. A test makes the rig, builds a control with MakeControl, moves,
// turns or grips a hand through the player, then steps the world so that the interactors and the
// control see the change. Checks therefore follow a step, except where a call such as SetEnabled
// acts at once. Controls are placed where a hand or ray of the rig can reach them, so positions
// and box sizes belong together.
class ControlsWithHands : public ::testing::Test {
protected:
    XrWorld world;
    std::vector<std::string> events;

    // A control root at `at` with a box collider (its hover and select volume) and a child
    // that moves.
    template <class T>
    T& MakeControl(const std::string& name, const Vec3& at, const Vec3& box, Transform*& moving) {
        Scene& s = world.GetScene();
        SceneObject& root = s.CreateObject(name);
        root.GetTransform().SetPosition(at);
        SceneObject& part = s.CreateObject(name + " Part", &root.GetTransform());
        moving = &part.GetTransform();
        // The component is added and its fields are filled before EndBatch, so the control has its
        // references and default value by the time the batch closes.
        s.BeginBatch();
        root.AddComponent<BoxCollider>()->size = box;
        T* c = root.AddComponent<T>();
        // The branches have to be `if constexpr`: the field names differ between the controls, and
        // a plain `if` would not compile for a type that lacks one of them.
        if constexpr (std::is_same_v<T, XRButton>)
            c->buttonTransform = moving;
        else if constexpr (std::is_same_v<T, XRKnob>) {
            c->knobTransform = moving;
            c->defaultValue = 0.5f;
        } else
            c->handle = moving;
        if constexpr (std::is_same_v<T, XRSlider>) {
            SceneObject& a = s.CreateObject("Start", &root.GetTransform());
            SceneObject& b = s.CreateObject("End", &root.GetTransform());
            // The track is one unit long and centred on the root, so a value is the distance from
            // the left end: the root's own x is 0.5.
            a.GetTransform().SetLocalPosition({-0.5f, 0.0f, 0.0f});
            b.GetTransform().SetLocalPosition({0.5f, 0.0f, 0.0f});
            c->start = &a.GetTransform();
            c->end = &b.GetTransform();
            c->defaultValue = 0.5f;
        }
        s.EndBatch();
        return *c;
    }
};

// The box spans heights 0.85 to 1.15. The hand enters at 1.1 and sinks to 1.02, a drop of 0.08,
// which is past half of the default press distance of 0.1 and so presses.
TEST_F(ControlsWithHands, AHandThatTouchesPushesTheButton) {
    world.MakeRig();
    Transform* cap = nullptr;
    auto& b = MakeControl<XRButton>("Button", {0.2f, 1.0f, 0.6f}, {0.2f, 0.3f, 0.2f}, cap);
    b.OnPress.AddListener([this] { events.push_back("press"); });
    b.OnRelease.AddListener([this] { events.push_back("release"); });
    Player& p = world.GetPlayer();
    world.Step();
    p.MoveHand(Hand::Right, {0.2f, 1.1f, 0.6f});
    world.Step();
    // The hover has to begin before the hand goes down, because the cap's travel is measured from
    // the height at which it began.
    ASSERT_TRUE(b.IsHovered());
    p.MoveHand(Hand::Right, {0.2f, 1.02f, 0.6f}, 4);
    world.Step(4);
    EXPECT_NEAR(cap->LocalPosition().y, -0.08f, 1e-4f);
    EXPECT_EQ(events, std::vector<std::string>{"press"});
    p.MoveHand(Hand::Right, {0.2f, 1.6f, 0.6f});  // out of the volume
    world.Step();
    EXPECT_FALSE(b.IsHovered());
    EXPECT_EQ(events, (std::vector<std::string>{"press", "release"}));
    EXPECT_FLOAT_EQ(cap->LocalPosition().y, 0.0f);
}

// The ray already hits the button from the hand's first position. The expected -0.08 is the hand's
// own change of height, from 1.2 to 1.12, although the button is far out of reach.
TEST_F(ControlsWithHands, ARayDrivesTheButtonWithItsOwnHeight) {
    world.MakeRig(Vec3(0.0f), /*rays=*/true);
    Transform* cap = nullptr;
    auto& b = MakeControl<XRButton>("Far Button", {0.2f, 1.2f, 3.0f}, {0.4f, 0.6f, 0.2f}, cap);
    b.OnPress.AddListener([this] { events.push_back("press"); });
    world.Step();
    ASSERT_TRUE(b.IsHovered());
    ASSERT_TRUE(world.Rig().right.ray->IsHovering(b));
    world.GetPlayer().MoveHand(Hand::Right, {0.2f, 1.12f, 0.3f});
    world.Step();
    EXPECT_NEAR(cap->LocalPosition().y, -0.08f, 1e-4f);
    EXPECT_EQ(events, std::vector<std::string>{"press"});
}

TEST_F(ControlsWithHands, AHandGrabsAndTurnsTheKnob) {
    world.MakeRig();
    Transform* dial = nullptr;
    auto& k = MakeControl<XRKnob>("Knob", {0.2f, 1.2f, 0.35f}, Vec3(0.1f), dial);
    float last = -1.0f;
    k.OnValueChange.AddListener([&](float v) { last = v; });
    Player& p = world.GetPlayer();
    world.Step();
    // The default value is reported in the first step, so a listener added after MakeControl still
    // hears it.
    EXPECT_FLOAT_EQ(last, 0.5f);
    p.Grip(Hand::Right);
    world.Step();
    ASSERT_TRUE(k.IsSelected());
    // The knob turns from -90 to 90 degrees and starts at 0.5, the middle. A turn of 45 degrees is
    // a quarter of the 180, so 0.5 becomes 0.75.
    p.TurnHand(Hand::Right, glm::angleAxis(glm::radians(45.0f), kVecUp));
    world.Step();
    EXPECT_NEAR(last, 0.75f, 1e-4f);
    p.Release(Hand::Right);
    world.Step();
    EXPECT_FALSE(k.IsSelected());
    // After the release the hand turns back, and the knob must keep its value instead of
    // following.
    p.TurnHand(Hand::Right, kQuatIdentity);
    world.Step();
    EXPECT_NEAR(k.Value(), 0.75f, 1e-4f);
}

TEST_F(ControlsWithHands, ARaySelectsAndPullsTheSlider) {
    world.MakeRig(Vec3(0.0f), /*rays=*/true);
    Transform* handle = nullptr;
    auto& s = MakeControl<XRSlider>("Slider", {0.2f, 1.2f, 3.0f}, {1.0f, 0.2f, 0.2f}, handle);
    Player& p = world.GetPlayer();
    world.Step();
    p.Grip(Hand::Right);
    world.Step();
    ASSERT_TRUE(s.IsSelected());
    EXPECT_TRUE(world.Rig().right.ray->IsSelecting(s));
    // With the root at x 0.2 the track runs from -0.3 to 0.7, so a hand at 0.45 gives (0.45 + 0.3)
    // / 1 = 0.75.
    p.MoveHand(Hand::Right, {0.45f, 1.2f, 0.3f});
    world.Step();
    EXPECT_NEAR(s.Value(), 0.75f, 1e-4f);
}

TEST_F(ControlsWithHands, WhenOneOfTwoHoldingHandsLetsGoTheKnobStops) {
    world.MakeRig();
    Transform* dial = nullptr;
    auto& k = MakeControl<XRKnob>("Knob", {0.0f, 1.2f, 0.3f}, {0.5f, 0.1f, 0.1f}, dial);
    // Multiple lets the second grip join the first, which the check for two selecting interactors
    // needs.
    k.selectMode = Interactable::SelectMode::Multiple;
    Player& p = world.GetPlayer();
    world.Step();
    p.Grip(Hand::Left);
    world.Step();
    p.Grip(Hand::Right);  // the right hand's grab begins last: it drives the knob
    world.Step();
    ASSERT_EQ(k.InteractorsSelecting().size(), 2u);
    p.TurnHand(Hand::Left, glm::angleAxis(glm::radians(40.0f), kVecUp));
    world.Step();
    EXPECT_NEAR(k.Value(), 0.5f, 1e-4f) << "the left hand is not the one recorded";
    // 18 of 180 degrees add 0.1 to the 0.5 the knob still had.
    p.TurnHand(Hand::Right, glm::angleAxis(glm::radians(18.0f), kVecUp));
    world.Step();
    EXPECT_NEAR(k.Value(), 0.6f, 1e-4f);
    // The left hand lets go: the knob forgets its driver although the right still holds it.
    p.Release(Hand::Left);
    world.Step();
    ASSERT_TRUE(k.IsSelected());
    // The right hand is still selecting, yet this larger turn must leave the value at 0.6.
    p.TurnHand(Hand::Right, glm::angleAxis(glm::radians(60.0f), kVecUp));
    world.Step(2);
    EXPECT_NEAR(k.Value(), 0.6f, 1e-4f);
}

TEST_F(ControlsWithHands, DisablingAHeldJoystickResetsIt) {
    world.MakeRig();
    Transform* stick = nullptr;
    auto& j = MakeControl<XRJoystick>("Joystick", {0.2f, 1.2f, 0.3f}, Vec3(0.1f), stick);
    std::vector<float> xs;
    j.OnXValueChange.AddListener([&](float v) { xs.push_back(v); });
    Player& p = world.GetPlayer();
    world.Step();
    p.Grip(Hand::Right);
    world.Step();
    // A sideways move of 0.1 at the default rate of 0.1 would be 45 degrees. It is held at 30,
    // which is the full value of 1.
    p.MoveHand(Hand::Right, {0.3f, 1.2f, 0.3f});
    world.Step();
    ASSERT_NEAR(j.Value().x, 1.0f, 1e-4f);
    // Dropping the values from the grab and the move leaves just what disabling itself fires.
    xs.clear();
    j.SetEnabled(false);  // the base ends the selection (cancelled) before unsubscribing
    EXPECT_EQ(xs, std::vector<float>{0.0f});
    EXPECT_FALSE(j.IsSelected());
    // The hand keeps its grip during these frames, and the disabled joystick must neither be
    // grabbed again nor fire.
    world.Step(2);
    EXPECT_EQ(xs.size(), 1u);
}

}  // namespace
}  // namespace keyhole
