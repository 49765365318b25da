// The joystick: the hand's offset from where it grabbed, in the root's frame, tilts the
// stick by up to 30 degrees each way; values are the tilts over 30; letting go resets.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "game/controls/XRJoystick.h"
#include "tests/game/controls/ControlsWorld.h"

namespace keyhole::testing {
namespace {

// Tests the joystick by grabbing it with a probe, moving the probe and reading the stick's
// rotation, the value and the events. MakeJoystick sends both events to one journal, so their
// order across x and y can be checked, and Grab returns the hand after the step in which the hold
// began. That step already fires one x and one y, so tests that count later events clear the
// journal first. Offsets are measured from the place of the grab, so a hand is moved only after
// Grab has returned.
class JoystickWorld : public ControlsWorld {
protected:
    XRJoystick& MakeJoystick(JoystickType type = JoystickType::Both, float rate = 0.1f, float scale = 1.0f) {
        XRJoystick* j = nullptr;
        Batch([&] {
            SceneObject& root = Make("Joystick");
            root.GetTransform().SetLocalScale(Vec3(scale));
            SceneObject& stick = Make("Stick", &root.GetTransform());
            j = root.AddComponent<XRJoystick>();
            j->handle = &stick.GetTransform();
            j->leverType = type;
            j->rateOfChange = rate;
        });
        j->OnXValueChange.AddListener([this](float v) { journal.Note("x " + Text(v)); });
        j->OnYValueChange.AddListener([this](float v) { journal.Note("y " + Text(v)); });
        return *j;
    }
    static std::string Text(float v) {
        char buf[32];
        // Three decimals hide small rounding errors, so the journal can be compared as exact text.
        std::snprintf(buf, sizeof buf, "%.3f", v);
        return buf;
    }
    Probe& Grab(XRJoystick& j, const Vec3& localOffset = Vec3(0.0f, 0.3f, 0.0f)) {
        // The offset is given in the root's frame and turned into a world position, so it scales
        // with the root.
        Probe& hand = MakeProbe("Hand", j.GetTransform().TransformPoint(localOffset), &j);
        hand.selecting = true;
        Step();
        return hand;
    }
};

// Each axis is worked out alone: the angle whose tangent is offset / scale / rate, held within 30
// degrees either way and divided by 30. An axis that the type shuts off stays at 0.
struct TiltCase {
    const char* name;
    JoystickType type;
    float rate, scale;
    Vec3 offset;  // world offset of the hand since the grab
    Vec2 value;   // (left-right, front-back)
};

void PrintTo(const TiltCase& c, std::ostream* os) {
    *os << c.name;
}

// The offsets come from tangents: 0.1 * tan(15) is 0.026795, which gives 0.5, and 0.0578 is just
// over 0.1 * tan(30), which gives 1. With the root scaled by 2, 0.05359 becomes 0.026795 and again
// 0.5. At a rate of 0 the smallest offset counts as 90 degrees and is held at 30.
const TiltCase kTilts[] = {
    {"FullTiltForward", JoystickType::Both, 0.1f, 1.0f, {0.0f, 0.0f, 0.0578f}, {0.0f, 1.0f}},
    {"FortyFiveDegreesIsHeldAtThirty", JoystickType::Both, 0.1f, 1.0f, {0.0f, 0.0f, 0.1f}, {0.0f, 1.0f}},
    {"HalfIsFifteenDegrees", JoystickType::Both, 0.1f, 1.0f, {0.026795f, 0.0f, 0.0f}, {0.5f, 0.0f}},
    {"BackAndLeftAreNegative", JoystickType::Both, 0.1f, 1.0f, {-0.2f, 0.0f, -0.026795f}, {-1.0f, -0.5f}},
    {"UpAndDownTiltNothing", JoystickType::Both, 0.1f, 1.0f, {0.0f, 0.5f, 0.0f}, {0.0f, 0.0f}},
    {"FrontBackOnly", JoystickType::FrontBack, 0.1f, 1.0f, {0.06f, 0.0f, -0.06f}, {0.0f, -1.0f}},
    {"LeftRightOnly", JoystickType::LeftRight, 0.1f, 1.0f, {0.06f, 0.0f, -0.06f}, {1.0f, 0.0f}},
    {"NoneTiltsNothing", JoystickType::None, 0.1f, 1.0f, {0.05f, 0.0f, -0.05f}, {0.0f, 0.0f}},
    // In a root scaled by 2 the same world offset is half as far: 15 instead of 30 degrees.
    {"ScaledRootIsLessSensitive", JoystickType::Both, 0.1f, 2.0f, {0.05359f, 0.0f, 0.0f}, {0.5f, 0.0f}},
    {"ZeroRateTiltsFully", JoystickType::Both, 0.0f, 1.0f, {0.001f, 0.0f, -0.001f}, {1.0f, -1.0f}},
};

class JoystickTilt : public JoystickWorld, public ::testing::WithParamInterface<TiltCase> {};

TEST_P(JoystickTilt, OffsetTiltsTheStickWithinThirtyDegrees) {
    const TiltCase c = GetParam();
    XRJoystick& j = MakeJoystick(c.type, c.rate, c.scale);
    Probe& hand = Grab(j);
    // Holding without moving is no tilt, wherever the hand took hold.
    EXPECT_NEAR(j.Value().x, 0.0f, 1e-5f);
    EXPECT_NEAR(j.Value().y, 0.0f, 1e-5f);
    MoveBy(hand, c.offset);
    Step();
    EXPECT_NEAR(j.Value().x, c.value.x, 2e-3f);
    EXPECT_NEAR(j.Value().y, c.value.y, 2e-3f);
    // The stick leans towards the hand: top towards +z for front, +x for right.
    const Vec3 top = j.handle->LocalRotation() * kVecUp;
    // The angle can be read from one component of the top only when the other axis is upright,
    // since two tilts together mix in the rotated vector. Cases with both values set are therefore
    // checked by value alone.
    if (c.value.x == 0.0f) {
        // Rounding can push the component slightly past 1, where asin would give NaN, hence the
        // clamp.
        const float fb = glm::degrees(std::asin(std::clamp(top.z, -1.0f, 1.0f)));
        EXPECT_NEAR(fb, 30.0f * c.value.y, 0.1f);
    }
    if (c.value.y == 0.0f) {
        const float lr = glm::degrees(std::asin(std::clamp(top.x, -1.0f, 1.0f)));
        EXPECT_NEAR(lr, 30.0f * c.value.x, 0.1f);
    }
}

INSTANTIATE_TEST_SUITE_P(Tilts, JoystickTilt, ::testing::ValuesIn(kTilts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JoystickWorld, NormalizeMapsTheLimitsOntoMinusOneToOne) {
    XRJoystick& j = MakeJoystick();
    const std::pair<float, float> cases[] = {{-30, -1}, {0, 0}, {30, 1}, {15, 0.5f}, {45, 1}, {-90, -1}};
    for (const auto& [in, out] : cases)
        EXPECT_FLOAT_EQ(j.Normalize(in), out) << in;
    // Equal rate and offset make 45 degrees, which is held at 30.
    EXPECT_FLOAT_EQ(j.GetRotationDifference(0.1f, 0.1f), 30.0f);
    EXPECT_NEAR(j.GetRotationDifference(0.1f, -0.026795f), -15.0f, 1e-3f);
    // No rate and no offset must give 0 and not NaN, so a stick with a rate of 0 stays upright
    // until the hand moves.
    EXPECT_FLOAT_EQ(j.GetRotationDifference(0.0f, 0.0f), 0.0f);
}

TEST_F(JoystickWorld, FiresXThenYEveryFrameWhileHeldAndZeroOnceOnRelease) {
    XRJoystick& j = MakeJoystick();
    Step();
    EXPECT_TRUE(journal.entries.empty()) << "nothing before the first grab";
    Probe& hand = Grab(j);
    MoveBy(hand, {0.1f, 0.0f, 0.0f});
    Step();
    Step();
    // Three frames with two events each: the grab without an offset, then two frames at full tilt.
    // The last one fires again although nothing has changed.
    EXPECT_EQ(journal.entries,
              (std::vector<std::string>{"x 0.000", "y 0.000", "x 1.000", "y 0.000", "x 1.000", "y 0.000"}));
    journal.entries.clear();
    hand.selecting = false;
    // Three frames pass, but the zeros belong to the release and come once.
    Step(3);
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"x 0.000", "y 0.000"}));
    // A rotation and its negated quaternion are the same, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(std::abs(glm::dot(j.handle->LocalRotation(), kQuatIdentity)), 1.0f, 1e-6f);
    EXPECT_EQ(j.Value(), Vec2(0.0f));
}

// The value is already 0 here, so the release must fire without looking for a change.
TEST_F(JoystickWorld, LettingGoOfAnUprightStickStillFiresZero) {
    XRJoystick& j = MakeJoystick();
    Probe& hand = Grab(j);
    journal.entries.clear();
    hand.selecting = false;
    Step();
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"x 0.000", "y 0.000"}));
}

TEST_F(JoystickWorld, GrabbingOffCentreDoesNotTilt) {
    XRJoystick& j = MakeJoystick();
    // If the offset were measured from the root's centre, 0.3 and -0.4 would tilt both axes fully.
    Grab(j, {0.3f, 0.2f, -0.4f});
    EXPECT_NEAR(j.Value().x, 0.0f, 1e-6f);
    EXPECT_NEAR(j.Value().y, 0.0f, 1e-6f);
}

TEST_F(JoystickWorld, NoneKeepsTheStickUprightWhileHeld) {
    XRJoystick& j = MakeJoystick(JoystickType::None);
    // The stick starts out tilted, so the check shows that being held puts it upright and does not
    // merely leave it alone.
    j.handle->SetLocalEulerAngles({10.0f, 0.0f, 0.0f});
    Probe& hand = Grab(j);
    MoveBy(hand, {0.1f, 0.0f, 0.1f});
    journal.entries.clear();
    Step(2);
    EXPECT_NEAR(std::abs(glm::dot(j.handle->LocalRotation(), kQuatIdentity)), 1.0f, 1e-6f);
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"x 0.000", "y 0.000", "x 0.000", "y 0.000"}));
}

TEST_F(JoystickWorld, AnAuthoredTiltStaysUntilTheFirstGrab) {
    XRJoystick& j = MakeJoystick();
    j.handle->SetLocalEulerAngles({10.0f, 0.0f, 0.0f});
    // Without a grab, frames must neither straighten the stick nor fire events.
    Step(3);
    EXPECT_NEAR(j.handle->LocalEulerAngles().x, 10.0f, 1e-3f);
    EXPECT_TRUE(journal.entries.empty());
}

}  // namespace
}  // namespace keyhole::testing
