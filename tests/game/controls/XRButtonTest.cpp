// The push button: the cap follows the hovering hand's height from where the hover began,
// within [rest - pressDistance, rest], and reports crossing the half-way mark.
#include <gtest/gtest.h>

#include <ostream>

#include "game/controls/XRButton.h"
#include "tests/game/controls/ControlsWorld.h"

namespace keyhole::testing {
namespace {

// Tests the push button with probes in place of real hands. MakeButton builds a root with a cap
// and notes press and release in the journal, and Above gives hand positions over the button. The
// usual order is to place a probe, step once so that the hover begins and its height is recorded,
// move the probe, step again and read the cap and the journal. Moving the probe before that first
// step would only change the height the travel is measured from.
class ButtonWorld : public ControlsWorld {
protected:
    // A button at a fresh spot, its cap a child at local height `rest`.
    XRButton& MakeButton(float pressDistance = 0.1f, float rest = 0.0f, Vec3 rootScale = Vec3(1.0f)) {
        XRButton* b = nullptr;
        Batch([&] {
            SceneObject& root = Make("Button");
            root.GetTransform().SetLocalScale(rootScale);
            SceneObject& cap = Make("Cap", &root.GetTransform());
            // The x and z are not zero so that a button which overwrote them while moving the cap
            // would be found out.
            cap.GetTransform().SetLocalPosition({0.25f, rest, -0.5f});
            b = root.AddComponent<XRButton>();
            b->buttonTransform = &cap.GetTransform();
            b->pressDistance = pressDistance;
        });
        b->OnPress.AddListener(journal.Noter("press"));
        b->OnRelease.AddListener(journal.Noter("release"));
        return *b;
    }
    float Cap(XRButton& b) { return b.buttonTransform->LocalPosition().y; }
    // The height is in world units and ignores the root's scale: over a root scaled by 2, a height
    // of 1 is 0.5 in the root's own frame.
    Vec3 Above(XRButton& b, float h) { return b.GetTransform().Position() + Vec3(0.0f, h, 0.0f); }
};

struct DropCase {
    const char* name;
    float pressDistance;
    float rootScale;
    float drop;  // how far the hand moves down (world units) after its hover began
    float cap;   // the cap's local height afterwards
    bool pressed;
};

// GoogleTest finds this function by the argument's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.name;
}

// Heights are chosen to be exact in binary so that "at the mark" is exactly at it.
const DropCase kDrops[] = {
    {"NoMovement", 0.5f, 1.0f, 0.0f, 0.0f, false},
    {"JustAboveHalf", 0.5f, 1.0f, 0.125f, -0.125f, false},
    {"ExactlyAtHalfIsNotPressed", 0.5f, 1.0f, 0.25f, -0.25f, false},
    {"PastHalfIsPressed", 0.5f, 1.0f, 0.375f, -0.375f, true},
    {"AtTheBottom", 0.5f, 1.0f, 0.5f, -0.5f, true},
    {"FarBelowHoldsAtTheBottom", 0.5f, 1.0f, 5.0f, -0.5f, true},
    {"RisingHoldsAtRest", 0.5f, 1.0f, -0.25f, 0.0f, false},
    {"DefaultDistanceBelowHalf", 0.1f, 1.0f, 0.0625f, -0.0625f, true},
    {"DefaultDistanceAboveHalf", 0.1f, 1.0f, 0.03125f, -0.03125f, false},
    {"ZeroDistanceNeverMoves", 0.0f, 1.0f, 1.0f, 0.0f, false},
    // The hand is measured in the scaled root's frame: a world drop of 0.5 is 0.25 there.
    {"ScaledRootHalvesTheDrop", 1.0f, 2.0f, 0.5f, -0.25f, false},
    {"ScaledRootPressed", 1.0f, 2.0f, 1.5f, -0.75f, true},
};

class ButtonDrop : public ButtonWorld, public ::testing::WithParamInterface<DropCase> {};

TEST_P(ButtonDrop, CapFollowsTheHandWithinItsTravel) {
    const DropCase c = GetParam();
    XRButton& b = MakeButton(c.pressDistance, 0.0f, Vec3(c.rootScale));
    Probe& hand = MakeProbe("Hand", Above(b, 1.0f), &b);
    // The hover begins here with the hand at height 1, and the cap must not jump to meet it.
    Step();
    ASSERT_TRUE(b.IsHovered());
    EXPECT_FLOAT_EQ(Cap(b), 0.0f);
    MoveBy(hand, {0.0f, -c.drop, 0.0f});
    Step();
    EXPECT_FLOAT_EQ(Cap(b), c.cap);
    EXPECT_EQ(b.InPosition(), c.pressed);
    EXPECT_EQ(journal.Count("press"), c.pressed ? 1 : 0);
    // A press must not bring a release with it while the hand stays down.
    EXPECT_EQ(journal.Count("release"), 0);
    // x and z of the cap never change.
    EXPECT_FLOAT_EQ(b.buttonTransform->LocalPosition().x, 0.25f);
    EXPECT_FLOAT_EQ(b.buttonTransform->LocalPosition().z, -0.5f);
}

// The case names become part of the test names, so they have to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Drops, ButtonDrop, ::testing::ValuesIn(kDrops),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonWorld, RestHeightIsTakenOnceBeforeTheFirstFrame) {
    XRButton& b = MakeButton(0.1f, 0.3f);
    Step();
    EXPECT_FLOAT_EQ(b.YMax(), 0.3f);
    EXPECT_FLOAT_EQ(b.YMin(), 0.3f - 0.1f);
    // Moving the cap from outside after the start must not shift the range, which stays at 0.2 to
    // 0.3.
    b.buttonTransform->SetLocalPosition({0.0f, 2.0f, 0.0f});
    Step();
    EXPECT_FLOAT_EQ(b.YMax(), 0.3f);
}

TEST_F(ButtonWorld, PressAndReleaseAlternateWhileFollowingAndFireOncePerCrossing) {
    XRButton& b = MakeButton(0.5f);
    Probe& hand = MakeProbe("Hand", Above(b, 1.0f), &b);
    Step();
    // The mark lies at a drop of 0.25. The drops 0.375 and 0.5 are both past it and give one
    // press, 0.125 and 0 are both above it and give one release, and the last 0.5 presses again.
    for (float drop : {0.375f, 0.5f, 0.125f, 0.0f, 0.5f}) {
        MoveTo(hand, Above(b, 1.0f - drop));
        Step();
    }
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"press", "release", "press"}));
}

TEST_F(ButtonWorld, LeavingWhilePressedReleasesOnceAndReturnsToRest) {
    XRButton& b = MakeButton(0.5f);
    Probe& hand = MakeProbe("Hand", Above(b, 1.0f), &b);
    Step();
    // A drop of 0.4 is past the mark at 0.25, so there is a press to be released when the hand
    // leaves.
    MoveBy(hand, {0.0f, -0.4f, 0.0f});
    Step();
    ASSERT_EQ(journal.Count("press"), 1);
    Leave(hand);
    Step();
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"press", "release"}));
    EXPECT_FLOAT_EQ(Cap(b), 0.0f);
    // Further frames without a hand must not repeat the release.
    Step(3);
    EXPECT_EQ(journal.Count("release"), 1);
}

TEST_F(ButtonWorld, LeavingWhileReleasedFiresNothing) {
    XRButton& b = MakeButton(0.5f);
    Probe& hand = MakeProbe("Hand", Above(b, 1.0f), &b);
    Step();
    MoveBy(hand, {0.0f, -0.1f, 0.0f});
    Step();
    Leave(hand);
    Step();
    EXPECT_TRUE(journal.entries.empty());
    EXPECT_FLOAT_EQ(Cap(b), 0.0f);
}

// The hand rises by 0.3 from where it entered, and the cap is held at rest. Coming back to 0.1 is
// again no drop at all. If the start height followed the hand up, this return would be a drop of
// 0.3 and would press.
TEST_F(ButtonWorld, AHandThatEntersLowAndRisesLeavesTheCapAtRest) {
    XRButton& b = MakeButton(0.5f);
    Probe& hand = MakeProbe("Hand", Above(b, 0.1f), &b);
    Step();
    MoveTo(hand, Above(b, 0.4f));
    Step();
    EXPECT_FLOAT_EQ(Cap(b), 0.0f);
    MoveTo(hand, Above(b, 0.1f));
    Step();
    EXPECT_FLOAT_EQ(Cap(b), 0.0f);
    EXPECT_TRUE(journal.entries.empty());
}

TEST_F(ButtonWorld, ASecondHandTakesOverAndEitherLeavingStopsTheButton) {
    XRButton& b = MakeButton(0.5f);
    Probe& first = MakeProbe("First", Above(b, 1.0f), &b);
    Step();
    MoveBy(first, {0.0f, -0.125f, 0.0f});
    Step();
    ASSERT_FLOAT_EQ(Cap(b), -0.125f);
    // The second hand enters higher up: heights are measured afresh from it and the cap.
    Probe& second = MakeProbe("Second", Above(b, 2.0f), &b);
    // This step makes the second hand the driver, with its height of 2 matched to the cap's
    // present -0.125, so the cap does not jump.
    Step();
    EXPECT_FLOAT_EQ(Cap(b), -0.125f);
    MoveBy(first, {0.0f, -0.5f, 0.0f});  // the first no longer drives it
    Step();
    EXPECT_FLOAT_EQ(Cap(b), -0.125f);
    MoveBy(second, {0.0f, -0.25f, 0.0f});
    Step();
    // The second hand's drop of 0.25 is added to the -0.125 it took over, and -0.375 is past the
    // mark at -0.25.
    EXPECT_FLOAT_EQ(Cap(b), -0.375f);
    EXPECT_EQ(journal.Count("press"), 1);
    // The first leaves: rest and release, and the still hovering second drives nothing.
    Leave(first);
    Step();
    EXPECT_TRUE(b.IsHovered());
    EXPECT_FLOAT_EQ(Cap(b), 0.0f);
    EXPECT_EQ(journal.Count("release"), 1);
    // This drop would reach the bottom if the second hand still drove the button.
    MoveBy(second, {0.0f, -0.5f, 0.0f});
    Step();
    EXPECT_FLOAT_EQ(Cap(b), 0.0f);
    EXPECT_EQ(journal.Count("press"), 1);
}

// The probe asks to select for two frames, and the button still accepts nothing but its hover.
TEST_F(ButtonWorld, IsNeverSelected) {
    XRButton& b = MakeButton();
    Probe& hand = MakeProbe("Hand", Above(b, 1.0f), &b);
    hand.selecting = true;
    Step(2);
    EXPECT_TRUE(b.IsHovered());
    EXPECT_FALSE(b.IsSelected());
    EXPECT_FALSE(b.IsSelectableBy(hand));
}

TEST_F(ButtonWorld, ActsOnlyInTheDynamicPhase) {
    XRButton& b = MakeButton(0.5f);
    Probe& hand = MakeProbe("Hand", Above(b, 1.0f), &b);
    Step();
    MoveBy(hand, {0.0f, -0.4f, 0.0f});
    // The phases are called directly, without a step, because a step would run the dynamic phase
    // too and hide which one moved the cap.
    for (UpdatePhase p : {UpdatePhase::Fixed, UpdatePhase::Late, UpdatePhase::OnBeforeRender})
        b.ProcessInteractable(p);
    EXPECT_FLOAT_EQ(Cap(b), 0.0f);
    b.ProcessInteractable(UpdatePhase::Dynamic);
    EXPECT_FLOAT_EQ(Cap(b), -0.4f);
}

TEST_F(ButtonWorld, DisablingUnsubscribesExactlyItsHandlers) {
    XRButton& b = MakeButton(0.5f);
    // Counted before any step: the button's own handler is already there once the batch has ended.
    const size_t before = b.hoverEntered.SubscriberCount();
    EXPECT_EQ(before, 1u);
    b.SetEnabled(false);
    EXPECT_EQ(b.hoverEntered.SubscriberCount(), 0u);
    EXPECT_EQ(b.hoverExited.SubscriberCount(), 0u);
    // Enabling again must bring the count back to one, not add a second handler, and must register
    // the button again.
    b.SetEnabled(true);
    EXPECT_EQ(b.hoverEntered.SubscriberCount(), 1u);
    EXPECT_TRUE(b.IsRegistered());
}

TEST_F(ButtonWorld, AnEmptyCapIsLoggedAndTheButtonCarriesOn) {
    XRButton* b = nullptr;
    Batch([&] { b = Make("Broken Button").AddComponent<XRButton>(); });
    Step();
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("'buttonTransform'"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("Broken Button"), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace keyhole::testing
