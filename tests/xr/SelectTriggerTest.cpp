// Select trigger modes: how grip presses turn into selections, frame by frame.
#include <gtest/gtest.h>

#include "tests/support/XrWorld.h"

namespace keyhole {
namespace {

using test::XrWorld;

// Plays a script of grip states and hand positions against one box and checks after each frame
// whether the right hand selects it. Each trigger mode is a table of such frames, run by one
// parameterised test that sets grip and hand, steps once and compares. Two more tests cover
// selections made by code through the manager, and the activate and deactivate events of a held
// box.
struct Frame {
    bool grip;
    bool inside;
    bool selected;  // expected after the frame
};
struct ModeCase {
    const char* name;
    SelectActionTrigger mode;
    // Played in order in one world: what a frame expects can depend on the presses and releases
    // before it.
    std::vector<Frame> frames;
};

// The two places are about 0.85 m apart, one at the box and one clear of it.
const Vec3 kBoxAt{0.0f, 1.0f, 0.6f};
const Vec3 kAway{0.6f, 1.0f, 0.0f};

class SelectTriggerTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(SelectTriggerTest, GripFramesGiveTheExpectedSelections) {
    XrWorld w;
    test::XrRig& rig = w.MakeRig();
    Player& p = w.GetPlayer();
    GrabInteractable& box = w.MakeBox("Box", kBoxAt);
    // A kinematic body is not pulled down by gravity, so the box stays at kBoxAt until a hand
    // takes it.
    box.Body()->SetKinematic(true);
    rig.right.direct->selectActionTrigger = GetParam().mode;
    // Starts away from the box with the grip open, so a grip in the first frame is a fresh press.
    p.MoveHand(Hand::Right, kAway);
    w.Step(2);
    int i = 0;
    for (const Frame& f : GetParam().frames) {
        // All frames share one expectation, so the trace is what tells which of them failed.
        SCOPED_TRACE(testing::Message() << "frame " << i++);
        p.Grip(Hand::Right, f.grip);
        p.MoveHand(Hand::Right, f.inside ? kBoxAt : kAway);
        w.Step();
        EXPECT_EQ(rig.right.direct->IsSelecting(box), f.selected);
    }
}

// State follows the grip while the hand touches, even if the grip closed earlier. StateChange
// needs the press to happen while touching, so its second frame selects nothing and its fourth
// does. Toggle and Sticky both survive the first release; they differ at the second press, which
// ends a Toggle selection at once but a Sticky one only when released.
INSTANTIATE_TEST_SUITE_P(
    Modes, SelectTriggerTest,
    ::testing::Values(
        ModeCase{"State",
                 SelectActionTrigger::State,
                 {{true, true, true}, {true, true, true}, {false, true, false}, {true, true, true}}},
        ModeCase{
            "StateEntersWhileHeld", SelectActionTrigger::State, {{true, false, false}, {true, true, true}}},
        ModeCase{"StateChange",
                 SelectActionTrigger::StateChange,
                 {{true, false, false},
                  {true, true, false},  // held before touching: no fresh press, no selection
                  {false, true, false},
                  {true, true, true},
                  {true, true, true},
                  {false, true, false}}},
        ModeCase{"Toggle",
                 SelectActionTrigger::Toggle,
                 {{true, true, true},
                  {false, true, true},
                  {true, true, false},
                  {false, true, false},
                  {true, true, true}}},
        ModeCase{"Sticky",
                 SelectActionTrigger::Sticky,
                 {{true, true, true},
                  {false, true, true},
                  {true, true, true},    // the second press keeps it ...
                  {false, true, false},  // ... until that press is released
                  {false, true, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A selection made by code while the grip is not pressed: kept by the state-change mode
// until the grip goes down and up, dropped at once by the state mode.
TEST(SelectTriggerManual, CodeSelectionSurvivesOnlyWithoutStateMode) {
    struct Case {
        SelectActionTrigger mode;
        bool keptAfterFrames;
    };
    for (const Case c :
         {Case{SelectActionTrigger::StateChange, true}, Case{SelectActionTrigger::State, false},
          Case{SelectActionTrigger::Toggle, true}, Case{SelectActionTrigger::Sticky, true}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        XrWorld w;
        test::XrRig& rig = w.MakeRig();
        // Far from the hand, so only the call to SelectEnter can have selected it.
        GrabInteractable& box = w.MakeBox("Far Box", {3.0f, 1.0f, 3.0f});
        box.Body()->SetKinematic(true);
        rig.left.direct->selectActionTrigger = c.mode;
        w.Step();
        w.manager->SelectEnter(*rig.left.direct, box);
        ASSERT_TRUE(rig.left.direct->IsSelecting(box));
        w.Step(5);
        // State finds the grip open and lets go. The other modes wait for a press or a release,
        // and none comes in these five frames.
        EXPECT_EQ(rig.left.direct->IsSelecting(box), c.keptAfterFrames);
        if (c.keptAfterFrames) {
            // A kept selection also carries the box from (3, 1, 3) to the hand.
            EXPECT_LT(glm::length(box.GetTransform().Position() - rig.left.object->GetTransform().Position()),
                      1e-4f);
            w.manager->SelectExit(*rig.left.direct, box);
            EXPECT_FALSE(box.IsSelected());
            // One more frame shows that the mode does not take the box back after code has ended
            // the selection.
            w.Step();
            EXPECT_FALSE(box.IsSelected());
        }
    }
}

TEST(SelectTriggerActivate, TriggerActivatesAndDeactivatesWhatTheHandHolds) {
    XrWorld w;
    test::XrRig& rig = w.MakeRig();
    Player& p = w.GetPlayer();
    GrabInteractable& box = w.MakeBox("Box", kBoxAt);
    box.Body()->SetKinematic(true);
    std::vector<std::string> calls;
    box.activated.Subscribe([&](const ActivateEventArgs& a) {
        // An activation from another interactor is noted under a different text, so the final
        // comparison would fail on it.
        calls.push_back(a.interactorObject == rig.right.direct ? "activated by right" : "activated");
    });
    box.deactivated.Subscribe([&](const DeactivateEventArgs&) { calls.push_back("deactivated"); });
    p.Trigger(Hand::Right);  // nothing held: nothing activated
    w.Step();
    p.Trigger(Hand::Right, false);
    p.MoveHand(Hand::Right, kBoxAt);
    p.Grip(Hand::Right);
    w.Step();
    ASSERT_TRUE(rig.right.direct->IsSelecting(box));
    p.Trigger(Hand::Right);
    // Held for three frames, the trigger must still activate only once.
    w.Step(3);
    p.Trigger(Hand::Right, false);
    w.Step();
    // The whole list is compared, so an event from the first, empty-handed trigger press would
    // show up too.
    EXPECT_EQ(calls, (std::vector<std::string>{"activated by right", "deactivated"}));
}

}  // namespace
}  // namespace keyhole
