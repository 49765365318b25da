// The linear slider: the hand's movement along the track since the grab moves the value by
// the same fraction of the track's length; the handle stands at that place on the track.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "game/controls/XRSlider.h"
#include "tests/game/controls/ControlsWorld.h"

namespace keyhole::testing {
namespace {

class SliderWorld : public ControlsWorld {
protected:
    // A track of `length` along the root's +x, the handle starting anywhere.
    XRSlider& MakeSlider(float defaultValue = 0.0f, float length = 2.0f) {
        XRSlider* s = nullptr;
        Batch([&] {
            SceneObject& root = Make("Slider");
            SceneObject& a = Make("Start", &root.GetTransform());
            SceneObject& b = Make("End", &root.GetTransform());
            b.GetTransform().SetLocalPosition({length, 0.0f, 0.0f});
            SceneObject& h = Make("Handle", &root.GetTransform());
            h.GetTransform().SetLocalPosition({0.0f, 0.3f, 0.0f});
            s = root.AddComponent<XRSlider>();
            s->handle = &h.GetTransform();
            s->start = &a.GetTransform();
            s->end = &b.GetTransform();
            s->defaultValue = defaultValue;
        });
        s->OnValueChange.AddListener(values.Listener());
        return *s;
    }
    Vec3 OnTrack(XRSlider& s, float blend) {
        const Vec3 a = s.start->Position();
        return a + (s.end->Position() - a) * blend;
    }
    Probe& Grab(XRSlider& s, const Vec3& at) {
        Probe& hand = MakeProbe("Hand", at, &s);
        hand.selecting = true;
        Step();
        return hand;
    }
    Floats values;
};

struct PullCase {
    const char* name;
    float startValue;
    Vec3 move;  // hand movement since the grab (world); the track is 2 long along +x
    float value;
};

void PrintTo(const PullCase& c, std::ostream* os) {
    *os << c.name;
}

const PullCase kPulls[] = {
    {"QuarterTowardsTheEnd", 0.0f, {0.5f, 0.0f, 0.0f}, 0.25f},
    {"QuarterFromTheMiddle", 0.5f, {0.5f, 0.0f, 0.0f}, 0.75f},
    {"BackTowardsTheStart", 0.5f, {-0.5f, 0.0f, 0.0f}, 0.25f},
    {"AcrossTheTrackCountsForNothing", 0.5f, {0.0f, 0.7f, -0.4f}, 0.5f},
    {"OnlyTheAlongPartCounts", 0.25f, {1.0f, 3.0f, 2.0f}, 0.75f},
    {"BeyondTheEndHoldsAtOne", 0.5f, {5.0f, 0.0f, 0.0f}, 1.0f},
    {"BeyondTheStartHoldsAtZero", 0.5f, {-5.0f, 0.0f, 0.0f}, 0.0f},
    {"ExactlyAtTheEnd", 0.5f, {1.0f, 0.0f, 0.0f}, 1.0f},
};

class SliderPull : public SliderWorld, public ::testing::WithParamInterface<PullCase> {};

TEST_P(SliderPull, ValueFollowsTheMovementAlongTheTrack) {
    const PullCase c = GetParam();
    XRSlider& s = MakeSlider(c.startValue);
    Step();
    // Grab off the handle: the value is relative to wherever the hand took hold.
    Probe& hand = Grab(s, OnTrack(s, 0.9f) + Vec3(0.0f, 0.2f, 0.1f));
    EXPECT_NEAR(s.Value(), c.startValue, 1e-5f);
    MoveBy(hand, c.move);
    Step();
    EXPECT_NEAR(s.Value(), c.value, 1e-5f);
    EXPECT_NEAR(values.Last(), c.value, 1e-5f);
    const Vec3 at = s.handle->Position();
    const Vec3 want = OnTrack(s, c.value);
    EXPECT_NEAR(glm::length(at - want), 0.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Pulls, SliderPull, ::testing::ValuesIn(kPulls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SliderWorld, FiresOnceBeforeTheFirstFrameThenEveryFrameWhileHeld) {
    XRSlider& s = MakeSlider(0.0f);
    Step();
    ASSERT_EQ(values.values, std::vector<float>{0.0f});
    EXPECT_NEAR(glm::length(s.handle->Position() - s.start->Position()), 0.0f, 1e-6f);
    Probe& hand = Grab(s, OnTrack(s, 0.0f));
    Step(3);  // standing still still fires
    EXPECT_EQ(values.values.size(), 5u);
    hand.selecting = false;
    Step(3);
    EXPECT_EQ(values.values.size(), 5u);
}

TEST_F(SliderWorld, NothingAccumulatesBeyondAnEnd) {
    XRSlider& s = MakeSlider(0.5f);
    Step();
    Probe& hand = Grab(s, OnTrack(s, 0.5f));
    MoveBy(hand, {3.0f, 0.0f, 0.0f});
    Step();
    EXPECT_FLOAT_EQ(s.Value(), 1.0f);
    // Back to where the end is along the track: still 1; a little further back leaves it.
    MoveTo(hand, OnTrack(s, 1.0f));
    Step();
    EXPECT_FLOAT_EQ(s.Value(), 1.0f);
    MoveTo(hand, OnTrack(s, 0.75f));
    Step();
    EXPECT_NEAR(s.Value(), 0.75f, 1e-5f);
}

TEST_F(SliderWorld, TheNextGrabContinuesFromTheCurrentValue) {
    XRSlider& s = MakeSlider(0.0f);
    Step();
    Probe& hand = Grab(s, OnTrack(s, 0.0f));
    MoveBy(hand, {1.0f, 0.0f, 0.0f});
    Step();
    hand.selecting = false;
    Step();
    MoveBy(hand, {-3.0f, 0.0f, 0.0f});  // while released: nothing
    Step();
    EXPECT_NEAR(s.Value(), 0.5f, 1e-5f);
    hand.selecting = true;
    Step();
    MoveBy(hand, {0.5f, 0.0f, 0.0f});
    Step();
    EXPECT_NEAR(s.Value(), 0.75f, 1e-5f);
}

TEST_F(SliderWorld, ADefaultOutsideTheRangePlacesTheHandleAtAnEndButKeepsTheValue) {
    XRSlider& s = MakeSlider(1.5f);
    Step();
    EXPECT_NEAR(glm::length(s.handle->Position() - s.end->Position()), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(s.Value(), 1.5f);
    EXPECT_EQ(values.values, std::vector<float>{1.5f});
    // The first frame of the first grab brings it into range.
    Grab(s, OnTrack(s, 0.3f));
    EXPECT_FLOAT_EQ(s.Value(), 1.0f);
}

TEST_F(SliderWorld, FollowsAMovedTrack) {
    XRSlider& s = MakeSlider(0.5f);
    Step();
    s.GetTransform().SetPosition(s.GetTransform().Position() + Vec3(0.0f, 1.0f, 0.0f));
    Probe& hand = Grab(s, OnTrack(s, 0.5f));
    (void)hand;
    EXPECT_NEAR(glm::length(s.handle->Position() - OnTrack(s, 0.5f)), 0.0f, 1e-5f);
}

TEST_F(SliderWorld, ATrackOfNoLengthHoldsTheValue) {
    XRSlider& s = MakeSlider(0.5f, 0.0f);
    Step();
    Probe& hand = Grab(s, s.start->Position());
    MoveBy(hand, {0.3f, 0.0f, 0.0f});
    Step();
    EXPECT_FALSE(std::isnan(s.Value()));
    EXPECT_FLOAT_EQ(s.Value(), 0.5f);
    EXPECT_NEAR(glm::length(s.handle->Position() - s.start->Position()), 0.0f, 1e-6f);
}

}  // namespace
}  // namespace keyhole::testing
