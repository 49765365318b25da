// Keys, named buttons, XR devices, input actions and haptics, driven through the player.
#include <gtest/gtest.h>

#include "tests/support/XrWorld.h"
#include "xr/InputAction.h"
#include "xr/InputDevice.h"
#include "xr/KeyCode.h"
#include "xr/XRNode.h"

namespace keyhole {
namespace {

using test::XrWorld;

// The walk starts at 1 and stops short of Count, so value 0 is left out and a key added before
// Count is covered without touching the test. A code that has no name, or shares one with another
// code, fails the round trip, and the failing name is printed.
TEST(InputKeys, KeyNamesRoundTripAndAcceptAliases) {
    for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i) {
        const auto k = static_cast<KeyCode>(i);
        EXPECT_EQ(KeyCodeFromName(KeyCodeName(k)), k) << KeyCodeName(k);
    }
    // Besides the exact names, lower case is accepted and a bare digit stands for the key in the
    // top row, so "3" gives Alpha3. An unknown name gives None instead of failing.
    EXPECT_EQ(KeyCodeFromName("f"), KeyCode::F);
    EXPECT_EQ(KeyCodeFromName("space"), KeyCode::Space);
    EXPECT_EQ(KeyCodeFromName("3"), KeyCode::Alpha3);
    EXPECT_EQ(KeyCodeFromName("NoSuchKey"), KeyCode::None);
}

TEST(InputKeys, KeyDownAndUpLastExactlyOneFrame) {
    XrWorld w;
    Player p(w.engine);
    // The player holds a key until it is told to let go. The second step therefore still reads the
    // key as held, while the down edge of the first step is already gone.
    p.Key(KeyCode::E);
    w.Step();
    EXPECT_TRUE(w.input->GetKeyDown(KeyCode::E));
    EXPECT_TRUE(w.input->GetKey(KeyCode::E));
    w.Step();
    EXPECT_FALSE(w.input->GetKeyDown(KeyCode::E));
    EXPECT_TRUE(w.input->GetKey(KeyCode::E));
    p.Key(KeyCode::E, false);
    w.Step();
    EXPECT_TRUE(w.input->GetKeyUp(KeyCode::E));
    EXPECT_FALSE(w.input->GetKey(KeyCode::E));
    w.Step();
    EXPECT_FALSE(w.input->GetKeyUp(KeyCode::E));
}

TEST(InputKeys, NamedButtonsFollowTheirKeys) {
    XrWorld w;
    // A bare name such as "Fire1" gets its conventional keys, and "Use=E,Mouse1" lists its own.
    // Fire2 gets its keys from the separate map below, where the name that matches no key is
    // ignored and G still works.
    w.engine.settings.inputButtons = {"Fire1", "Use=E,Mouse1", "Fire2"};
    // Keys given by the project file replace a button's conventional ones.
    w.engine.settings.inputButtonKeys["Fire2"] = {"G", "NotAKey"};
    Player p(w.engine);
    struct Case {
        const char* button;
        KeyCode key;
        bool fires;
    };
    // All cases run in one world and in this order. The cases that must not fire matter as much as
    // the others: LeftAlt no longer triggers Fire2 once the map gives it G, and a button missing
    // from the settings reads as not pressed.
    for (const Case c : {Case{"Fire1", KeyCode::Mouse0, true}, Case{"Fire1", KeyCode::LeftControl, true},
                         Case{"Fire1", KeyCode::F, false}, Case{"Use", KeyCode::Mouse1, true},
                         Case{"Use", KeyCode::E, true}, Case{"Unknown", KeyCode::E, false},
                         Case{"Fire2", KeyCode::G, true}, Case{"Fire2", KeyCode::LeftAlt, false}}) {
        SCOPED_TRACE(std::string(c.button) + " " + KeyCodeName(c.key));
        p.Key(c.key);
        w.Step();
        EXPECT_EQ(w.input->GetButtonDown(c.button), c.fires);
        EXPECT_EQ(w.input->GetButton(c.button), c.fires);
        w.Step();
        EXPECT_FALSE(w.input->GetButtonDown(c.button));
        // The release checks the up edge and also clears the state for the next case. With Mouse0
        // still held, the later case of Fire1 with F would read the button as held and fail.
        p.Key(c.key, false);
        w.Step();
        EXPECT_EQ(w.input->GetButtonUp(c.button), c.fires);
    }
}

// The keys of a button are kept between reads, but a change of the project's buttons or of
// their keys is seen by the next read.
TEST(InputKeys, ChangedButtonSettingsTakeEffectAtTheNextRead) {
    XrWorld w;
    w.engine.settings.inputButtons = {"Use=E"};
    Player p(w.engine);
    p.Key(KeyCode::G);
    // This is the only step of the test. G stays held from here on, so each different answer below
    // comes from the changed settings and not from new key state.
    w.Step();
    EXPECT_FALSE(w.input->GetButton("Use"));
    w.engine.settings.inputButtons = {"Use=G"};
    EXPECT_TRUE(w.input->GetButton("Use"));
    w.engine.settings.inputButtons = {"Use"};
    w.engine.settings.inputButtonKeys["Use"] = {"E"};
    EXPECT_FALSE(w.input->GetButton("Use"));
    // The list of buttons stays as it was and only the key map changes, so keys kept from the read
    // before must be checked against both settings.
    w.engine.settings.inputButtonKeys["Use"] = {"G"};
    EXPECT_TRUE(w.input->GetButton("Use"));
    EXPECT_EQ(w.input->KeysOfButton("Use"), std::vector<KeyCode>{KeyCode::G});
}

TEST(InputDevices, FeaturesReadThroughAValidHandleOnly) {
    XrWorld w;
    // No player exists and no frame has run yet, so the node has no device. The caller still gets
    // a handle, and reading through it returns false.
    InputDevice none = w.input->DeviceAtNode(XRNode::LeftHand);
    EXPECT_FALSE(none.IsValid());
    bool b = true;
    EXPECT_FALSE(none.TryGetFeatureValue("PrimaryButton", b));

    Player p(w.engine);
    p.PrimaryButton(Hand::Left);
    p.SetTrigger(Hand::Left, 0.7f);
    w.Step();
    InputDevice left = w.input->DeviceAtNode(XRNode::LeftHand);
    ASSERT_TRUE(left.IsValid());
    ASSERT_TRUE(left.TryGetFeatureValue("PrimaryButton", b));
    EXPECT_TRUE(b);
    // The trigger was only set as an analog value, and 0.7 is far enough for its button form to
    // read as pressed.
    ASSERT_TRUE(left.TryGetFeatureValue("TriggerButton", b));
    EXPECT_TRUE(b);
    // The return value says whether the feature could be read, and the argument carries its state.
    // An untouched grip therefore returns true and writes false, while an unknown feature name
    // returns false.
    ASSERT_TRUE(left.TryGetFeatureValue("GripButton", b));
    EXPECT_FALSE(b);
    float f = 0.0f;
    ASSERT_TRUE(left.TryGetFeatureValue("Trigger", f));
    EXPECT_FLOAT_EQ(f, 0.7f);
    EXPECT_FALSE(left.TryGetFeatureValue("NoSuchFeature", b));

    // Losing the controller invalidates the handle; a reconnect is a new device.
    p.SetConnected(XRNode::LeftHand, false);
    w.Step();
    EXPECT_FALSE(left.IsValid());
    p.SetConnected(XRNode::LeftHand, true);
    w.Step();
    // The old handle does not come back to life with the controller. Code that keeps a handle has
    // to ask DeviceAtNode again after a loss.
    EXPECT_FALSE(left.IsValid());
    EXPECT_TRUE(w.input->DeviceAtNode(XRNode::LeftHand).IsValid());
}

TEST(InputActions, ButtonActionReportsStartedPerformedCanceledOncePerPress) {
    XrWorld w;
    Player p(w.engine);
    // Either binding alone can press the action. The test uses the controller for the first press
    // and the keyboard for the second.
    auto action = MakeInputAction("Ray", InputAction::Type::Button,
                                  {"<XRController>{LeftHand}/primaryButton", "<Keyboard>/r"});
    std::vector<std::string> calls;
    action->started.Subscribe([&](const InputActionContext&) { calls.push_back("started"); });
    action->performed.Subscribe([&](const InputActionContext&) { calls.push_back("performed"); });
    action->canceled.Subscribe([&](const InputActionContext&) { calls.push_back("canceled"); });
    action->Enable(w.input);

    p.PrimaryButton(Hand::Right);  // other hand: not bound
    w.Step();
    EXPECT_FALSE(action->IsPressed());
    p.PrimaryButton(Hand::Left);
    // Three frames with the button held must still give one started and one performed, which the
    // exact comparison of the list below checks.
    w.Step(3);
    EXPECT_TRUE(action->IsPressed());
    EXPECT_EQ(calls, (std::vector<std::string>{"started", "performed"}));
    p.PrimaryButton(Hand::Left, false);
    w.Step();
    EXPECT_FALSE(action->IsPressed());
    EXPECT_EQ(calls.back(), "canceled");

    p.Key(KeyCode::R);
    w.Step();
    EXPECT_TRUE(action->IsPressed());
    EXPECT_TRUE(action->WasPressedThisFrame());
    action->Disable();  // disabling while held cancels and reads as released
    // No step has run since Disable, so canceled must be reported from within that call and not at
    // the next update.
    EXPECT_EQ(calls.back(), "canceled");
    EXPECT_FALSE(action->IsPressed());
    w.Step();
    // Two presses with three calls each make 6. R is still held during the last step, so a
    // disabled action that kept listening would add more calls here.
    EXPECT_EQ(calls.size(), 6u);
}

TEST(InputActions, ValueAndTwoAxisActionsReadTheirControls) {
    XrWorld w;
    Player p(w.engine);
    auto trigger =
        MakeInputAction("Trigger", InputAction::Type::Value, {"<XRController>{RightHand}/trigger"});
    auto move = MakeInputAction("Move", InputAction::Type::TwoAxis,
                                {"<XRController>{LeftHand}/primary2DAxis",
                                 "2DVector(<Keyboard>/w,<Keyboard>/s,<Keyboard>/a,<Keyboard>/d)"});
    trigger->Enable(w.input);
    move->Enable(w.input);
    int performed = 0;
    trigger->performed.Subscribe([&](const InputActionContext&) { ++performed; });
    p.SetTrigger(Hand::Right, 0.3f);
    w.Step();
    EXPECT_FLOAT_EQ(trigger->ReadValue(), 0.3f);
    EXPECT_FALSE(trigger->IsPressed());
    p.SetTrigger(Hand::Right, 0.9f);
    w.Step();
    EXPECT_TRUE(trigger->IsPressed());
    // Each of the two steps brought a new value, 0.3 and then 0.9, and each counts once. The first
    // counts too, although 0.3 is too low to read as pressed.
    EXPECT_EQ(performed, 2);

    p.Thumbstick(Hand::Left, {0.0f, 0.8f});
    w.Step();
    EXPECT_FLOAT_EQ(move->ReadAxis().y, 0.8f);
    // The stick is centred so that the result comes from the keyboard composite alone. D is its
    // fourth part and gives x = 1, and with neither W nor S held y stays 0.
    p.Thumbstick(Hand::Left, {0.0f, 0.0f});
    p.Key(KeyCode::D);
    w.Step();
    EXPECT_FLOAT_EQ(move->ReadAxis().x, 1.0f);
    EXPECT_FLOAT_EQ(move->ReadAxis().y, 0.0f);
}

TEST(InputActions, RewrittenBindingsTakeEffectAtTheNextUpdate) {
    XrWorld w;
    Player p(w.engine);
    auto action = MakeInputAction("Use", InputAction::Type::Button, {"<Keyboard>/e"});
    action->Enable(w.input);
    p.Key(KeyCode::E);
    w.Step();
    EXPECT_TRUE(action->IsPressed());

    // Written in place: the old key no longer counts, the new one does.
    action->bindings[0][11] = 'q';
    // Index 11 of "<Keyboard>/e" is the key letter, so the path is now "<Keyboard>/q". The number
    // of bindings and the length of the string are unchanged, so a check of sizes alone would miss
    // the edit. E is still held, which makes the released reading below meaningful.
    w.Step();
    EXPECT_FALSE(action->IsPressed());
    p.Key(KeyCode::E, false);
    p.Key(KeyCode::Q);
    w.Step();
    EXPECT_TRUE(action->IsPressed());

    // Malformed paths read as zero, and a composite's parts are its own.
    p.Key(KeyCode::W);
    // Q is still held, so a parser that let one of these through would press the action. In order
    // they lack the opening bracket, the closing bracket, the closing brace, the slash and the
    // closing parenthesis.
    action->bindings = {"Keyboard/q", "<Keyboard/q", "<Keyboard>{q", "<Keyboard>q", "2DVector(<Keyboard>/q"};
    w.Step();
    EXPECT_FALSE(action->IsPressed());
    // Spaces around the path are accepted, a composite may have fewer than four parts, and the
    // malformed entries before it do not stop it from being read. W, held since before the last
    // step, presses it.
    action->bindings.push_back(" 2DVector(<Keyboard>/w) ");
    w.Step();
    EXPECT_TRUE(action->IsPressed());
}

TEST(InputHaptics, ControllerImpulsesAreTracedWhileConnected) {
    XrWorld w;
    test::XrRig& rig = w.MakeRig();
    w.Step();
    EXPECT_TRUE(rig.left.controller->SendHapticImpulse(0.75f, 0.5f));
    auto haptics = w.engine.trace.OfKind("haptic");
    ASSERT_EQ(haptics.size(), 1u);
    EXPECT_EQ(haptics[0].object, "Left Hand");
    // Both numbers are written with two decimals, so 0.5 appears as 0.50. Changing the format
    // breaks this comparison.
    EXPECT_EQ(haptics[0].text, "impulse amplitude 0.75 duration 0.50");
    w.GetPlayer().SetConnected(XRNode::LeftHand, false);
    w.Step();
    EXPECT_FALSE(rig.left.controller->SendHapticImpulse(0.25f, 0.1f));
    // The refused impulse leaves no entry, so the count is still the 1 from before the disconnect.
    EXPECT_EQ(w.engine.trace.Count("haptic"), 1u);
}

// What a headset backend receives: every impulse to a hand, with its node, amplitude and
// duration as the game sent them, beside the trace entries (which stay as they were).
struct HapticsSeen : HapticOutput {
    struct Impulse {
        XRNode node;
        float amplitude, duration;
    };
    std::vector<Impulse> impulses;
    // Impulses are kept in order of arrival, which lets the test match them by index.
    void Impulse(XRNode node, float amplitude, float durationSeconds) override {
        impulses.push_back({node, amplitude, durationSeconds});
    }
};

TEST(InputHaptics, ImpulsesReachTheHapticOutputOfConnectedHands) {
    XrWorld w;
    test::XrRig& rig = w.MakeRig();
    HapticsSeen seen;
    // Later impulses arrive through this pointer, so the object has to live for as long as it is
    // set. Passing nullptr further down detaches it.
    w.input->SetHapticOutput(&seen);
    w.Step();
    EXPECT_TRUE(rig.right.controller->SendHapticImpulse(0.3f, 0.25f));
    // Sending through a device handle takes the same way to the output as sending through a
    // controller component.
    EXPECT_TRUE(w.input->DeviceAtNode(XRNode::LeftHand).SendHapticImpulse(0.9f, 0.05f));
    // The head accepts the impulse and it is traced, but it is not passed on. That is why the
    // trace holds 3 entries and the output only 2.
    EXPECT_TRUE(w.input->DeviceAtNode(XRNode::Head).SendHapticImpulse(1.0f, 1.0f));  // no motor there
    ASSERT_EQ(seen.impulses.size(), 2u);
    EXPECT_EQ(seen.impulses[0].node, XRNode::RightHand);
    EXPECT_EQ(seen.impulses[0].amplitude, 0.3f);
    EXPECT_EQ(seen.impulses[0].duration, 0.25f);
    EXPECT_EQ(seen.impulses[1].node, XRNode::LeftHand);
    EXPECT_EQ(w.engine.trace.Count("haptic"), 3u);

    w.GetPlayer().SetConnected(XRNode::RightHand, false);
    w.Step();
    EXPECT_FALSE(rig.right.controller->SendHapticImpulse(0.5f, 0.1f));
    EXPECT_EQ(seen.impulses.size(), 2u);
    w.input->SetHapticOutput(nullptr);
    // Without an output the impulse still succeeds, and the list keeps its 2 entries.
    EXPECT_TRUE(rig.left.controller->SendHapticImpulse(0.5f, 0.1f));
    EXPECT_EQ(seen.impulses.size(), 2u);
}

TEST(InputTracking, ControllersFollowTheirDevicesInRigSpace) {
    XrWorld w;
    test::XrRig& rig = w.MakeRig({2.0f, 0.0f, 0.0f});
    Player& p = w.GetPlayer();
    w.Step();
    // The rig stands at x = 2, so the left hand rests at (-0.2, 1.2, 0.3) relative to it.
    EXPECT_NEAR(glm::length(rig.left.object->GetTransform().Position() - Vec3{1.8f, 1.2f, 0.3f}), 0.0f,
                1e-5f);
    // The target is in world space and is reached over 4 frames.
    p.MoveHand(Hand::Right, {2.5f, 1.0f, 0.5f}, 4);
    w.Step(2);
    EXPECT_TRUE(p.IsMoving());
    const Vec3 halfway = rig.right.object->GetTransform().Position();
    // The right hand starts at x = 2.2 and has 0.3 to go. After 2 of 4 frames it is at 2.35.
    EXPECT_NEAR(halfway.x, 2.2f + 0.3f * 0.5f, 1e-4f);
    w.Step(2);
    EXPECT_FALSE(p.IsMoving());
    EXPECT_NEAR(glm::length(rig.right.object->GetTransform().Position() - Vec3{2.5f, 1.0f, 0.5f}), 0.0f,
                1e-5f);
    // Moving the rig carries the tracked hands with it.
    rig.root->GetTransform().SetPosition({5.0f, 0.0f, 0.0f});
    w.Step();
    // The hand had stopped at x = 2.5 with the rig at 2, so its offset is 0.5. With the rig at 5
    // that gives 5.5.
    EXPECT_NEAR(rig.right.object->GetTransform().Position().x, 5.5f, 1e-5f);
}

}  // namespace
}  // namespace keyhole
