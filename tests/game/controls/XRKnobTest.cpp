// The rotary knob: turns by the hand's turn about the root's up axis each frame while held,
// within [minimum, maximum], and reports its place between the limits.
#include <gtest/gtest.h>

#include <ostream>

#include "game/controls/XRKnob.h"
#include "tests/game/controls/ControlsWorld.h"

namespace keyhole::testing {
namespace {

Quat AboutY(float degrees) {
    return glm::angleAxis(glm::radians(degrees), kVecUp);
}

class KnobWorld : public ControlsWorld {
protected:
    XRKnob& MakeKnob(float minimum = -90.0f, float maximum = 90.0f, float defaultValue = 0.0f,
                     float authoredAngle = 0.0f) {
        XRKnob* k = nullptr;
        Batch([&] {
            SceneObject& root = Make("Knob");
            SceneObject& dial = Make("Dial", &root.GetTransform());
            dial.GetTransform().SetLocalEulerAngles({0.0f, authoredAngle, 0.0f});
            k = root.AddComponent<XRKnob>();
            k->knobTransform = &dial.GetTransform();
            k->minimum = minimum;
            k->maximum = maximum;
            k->defaultValue = defaultValue;
        });
        k->OnValueChange.AddListener(values.Listener());
        return *k;
    }
    // The knob's angle as the knob reads it: local Euler y in (-180, 180].
    static float KnobAngle(XRKnob& k) {
        const float y = k.knobTransform->LocalEulerAngles().y;
        return y > 180.0f ? y - 360.0f : y;
    }
    Probe& Grab(XRKnob& k) {
        Probe& hand = MakeProbe("Hand", k.GetTransform().Position(), &k);
        hand.selecting = true;
        Step();
        return hand;
    }
    static void Turn(Probe& hand, float degrees) {
        hand.GetTransform().SetRotation(AboutY(degrees) * hand.GetTransform().Rotation());
    }
    Floats values;
};

struct StartCase {
    const char* name;
    float minimum, maximum, defaultValue, authored;
    float angle;  // the knob's angle after the start
    float fired;  // the value fired before the first frame tick
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

const StartCase kStarts[] = {
    {"DefaultsAtHalfWay", -90, 90, 0.5f, 0, 0, 0.5f},
    {"ZeroIsTheMinimum", -90, 90, 0.0f, 0, -90, 0.0f},
    {"OneIsTheMaximum", -90, 90, 1.0f, 0, 90, 1.0f},
    {"QuarterTurnsMinus45", -90, 90, 0.25f, 0, -45, 0.25f},
    {"AboveOneIsClamped", -90, 90, 1.5f, 0, 90, 1.0f},
    {"BelowZeroIsClamped", -90, 90, -2.0f, 0, -90, 0.0f},
    // The fired value comes from defaultValue alone; the turn adds to the authored angle.
    {"AuthoredAngleAddsToTheTurn", -90, 90, 0.75f, 30, 75, 0.75f},
    {"AuthoredAnglePlusTurnIsClamped", -90, 90, 0.75f, 60, 90, 0.75f},
    {"EqualLimitsAlwaysZero", 20, 20, 0.5f, 0, 20, 0.0f},
};

class KnobStart : public KnobWorld, public ::testing::WithParamInterface<StartCase> {};

TEST_P(KnobStart, TurnsFromTheDefaultValueAndFiresOnce) {
    const StartCase c = GetParam();
    XRKnob& k = MakeKnob(c.minimum, c.maximum, c.defaultValue, c.authored);
    Step(3);
    EXPECT_NEAR(KnobAngle(k), c.angle, 1e-3f);
    ASSERT_EQ(values.values.size(), 1u);
    EXPECT_NEAR(values.values[0], c.fired, 1e-5f);
    EXPECT_NEAR(k.Value(), c.fired, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Starts, KnobStart, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClampCase {
    float in, out;
};
TEST_F(KnobWorld, ClampAngleWrapsOnceThenClamps) {
    XRKnob& k = MakeKnob(-90, 90);
    const ClampCase cases[] = {{0, 0},     {45, 45},   {90, 90},   {90.5f, 90}, {180, 90},
                               {181, -90}, {270, -90}, {300, -60}, {359, -1},   {-45, -45},
                               {-90, -90}, {-91, -90}, {-179, -90}};
    for (const ClampCase& c : cases)
        EXPECT_FLOAT_EQ(k.ClampAngle(c.in), c.out) << c.in;
}

TEST_F(KnobWorld, SetValueMapsTheLimitsOntoZeroToOne) {
    XRKnob& k = MakeKnob(-90, 90);
    const ClampCase cases[] = {{-90, 0}, {0, 0.5f}, {90, 1}, {45, 0.75f}, {120, 1}, {-200, 0}};
    for (const ClampCase& c : cases) {
        k.SetValue(c.in);
        EXPECT_FLOAT_EQ(k.Value(), c.out) << c.in;
        EXPECT_FLOAT_EQ(values.Last(), c.out) << c.in;
    }
}

TEST_F(KnobWorld, FiresEveryFrameWhileHeldAndHoldsAtTheLimit) {
    XRKnob& k = MakeKnob(-90, 90, 0.5f);
    Probe& hand = Grab(k);
    values.values.clear();
    // 30 degrees a frame: 30, 60, 90, then held at 90 (no excess stored), then back.
    const float turns[] = {30, 30, 30, 30, 30, -30, 0};
    const float angles[] = {30, 60, 90, 90, 90, 60, 60};
    for (size_t i = 0; i < std::size(turns); ++i) {
        Turn(hand, turns[i]);
        Step();
        EXPECT_NEAR(k.Angle(), turns[i], 1e-3f) << i;
        EXPECT_NEAR(KnobAngle(k), angles[i], 1e-3f) << i;
        EXPECT_NEAR(values.Last(), (angles[i] + 90.0f) / 180.0f, 1e-4f) << i;
    }
    EXPECT_EQ(values.values.size(), std::size(turns));
}

TEST_F(KnobWorld, ReleasingFiresNothingAndTheNextGrabContinues) {
    XRKnob& k = MakeKnob(-90, 90, 0.5f);
    Probe& hand = Grab(k);
    Turn(hand, 45);
    Step();
    hand.selecting = false;
    Step();
    const size_t fired = values.values.size();
    Turn(hand, 90);  // turned while released: counts for nothing
    Step(3);
    EXPECT_EQ(values.values.size(), fired);
    EXPECT_NEAR(KnobAngle(k), 45.0f, 1e-3f);
    hand.selecting = true;
    Step();
    Turn(hand, -15);
    Step();
    EXPECT_NEAR(KnobAngle(k), 30.0f, 1e-3f);
}

TEST_F(KnobWorld, ATurnAboutTheKnobsForwardAxisDoesNotTurnIt) {
    XRKnob& k = MakeKnob(-90, 90, 0.5f);
    Probe& hand = Grab(k);
    hand.GetTransform().SetRotation(glm::angleAxis(glm::radians(40.0f), kVecForward));
    Step();
    EXPECT_NEAR(k.Angle(), 0.0f, 1e-3f);
    EXPECT_NEAR(KnobAngle(k), 0.0f, 1e-3f);
}

TEST_F(KnobWorld, ATiltOfTheForwardAxisTurnsByTheFullAngle) {
    // Tilting forward (about x) by 30 degrees: the cross product is perpendicular to up,
    // so the turn counts as positive.
    XRKnob& k = MakeKnob(-90, 90, 0.5f);
    Probe& hand = Grab(k);
    hand.GetTransform().SetRotation(glm::angleAxis(glm::radians(30.0f), kVecRight));
    Step();
    EXPECT_NEAR(k.Angle(), 30.0f, 1e-3f);
}

TEST_F(KnobWorld, EqualLimitsHoldTheKnobAndFireZero) {
    XRKnob& k = MakeKnob(10, 10);
    Probe& hand = Grab(k);
    Turn(hand, 50);
    Step();
    EXPECT_NEAR(KnobAngle(k), 10.0f, 1e-3f);
    EXPECT_FLOAT_EQ(values.Last(), 0.0f);
}

TEST_F(KnobWorld, TurnsAreMeasuredAboutTheRootsUpAxis) {
    // A root on its side: its up is world -x, so a hand turning about world x by -30
    // turns the knob by +30.
    XRKnob& k = MakeKnob(-90, 90, 0.5f);
    k.GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), kVecForward));
    Probe& hand = Grab(k);
    hand.GetTransform().SetRotation(glm::angleAxis(glm::radians(-30.0f), kVecRight) *
                                    hand.GetTransform().Rotation());
    Step();
    EXPECT_NEAR(k.Angle(), 30.0f, 1e-3f);
    EXPECT_NEAR(KnobAngle(k), 30.0f, 1e-3f);
}

}  // namespace
}  // namespace keyhole::testing
