// The screen fade's timing (frame by frame, for short, long, default, zero and negative
// durations, and fades started over one another) and the nearness sensor's value.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "game/actions/FadeCanvas.h"
#include "game/actions/FadeCanvasOnOverlap.h"
#include "tests/game/GameWorld.h"

namespace keyhole {
namespace {

class FadeCanvasTest : public testing::GameWorld {
protected:
    FadeCanvasTest() {
        SceneObject& o = Make("Fade Canvas");
        Batch([&] {
            group = o.AddComponent<CanvasGroup>();
            group->SetAlpha(0.0f);
            fade = o.AddComponent<FadeCanvas>();
        });
        // A fade adds the last frame's time after each step, so the clock needs a frame.
        engine.Step(0.02f);
        engine.trace.Clear();
    }

    // Frames of `seconds` each until the current fade has ended (at most `limit`); returns
    // the fade's opacity after the call and after every frame. Checks on every frame that the
    // canvas group shows the nearest end of the range for an opacity outside it.
    std::vector<float> RunFade(float seconds, int limit = 2000) {
        std::vector<float> values{fade->Alpha()};
        ExpectGroupShowsFade();
        for (int i = 0; i < limit && !fade->CurrentRoutine().IsDone(); ++i) {
            engine.Step(seconds);
            if (!fade->CurrentRoutine().IsDone())
                values.push_back(fade->Alpha());
            ExpectGroupShowsFade();
        }
        return values;
    }
    void ExpectGroupShowsFade() const {
        EXPECT_FLOAT_EQ(group->Alpha(), std::clamp(fade->Alpha(), 0.0f, 1.0f))
            << "fade alpha " << fade->Alpha();
    }
    // Frames until the current fade has ended.
    int FramesToEnd(float seconds) { return static_cast<int>(RunFade(seconds).size()); }

    CanvasGroup* group = nullptr;
    FadeCanvas* fade = nullptr;
};

struct TimingCase {
    const char* name;
    float duration;  // defaultDuration
    float frame;     // seconds per frame
    bool fadeIn;     // StartFadeIn (else a fade in first, then StartFadeOut)
    int values;      // opacities set, the one inside the call included
    float second;    // the value set in the first frame after the call
    float last;      // the last value set, just past the end
};

class FadeTiming : public FadeCanvasTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(FadeTiming, SetsOneValuePerFrameAndEndsOneFrameAfterPassingTheEnd) {
    const TimingCase& c = GetParam();
    engine.Step(c.frame);
    fade->defaultDuration = c.duration;
    if (!c.fadeIn) {
        fade->StartFadeIn();
        RunFade(c.frame);
        engine.trace.Clear();
        fade->StartFadeOut();
    } else {
        fade->StartFadeIn();
    }
    const float start = c.fadeIn ? 0.0f : 1.0f;
    const std::vector<float> values = RunFade(c.frame);
    ASSERT_EQ(static_cast<int>(values.size()), c.values);
    EXPECT_TRUE(fade->CurrentRoutine().IsDone());
    if (c.duration > 0.0f) {
        EXPECT_FLOAT_EQ(values.front(), start);
        EXPECT_NEAR(values[1], c.second, 1e-4f);
    }
    EXPECT_NEAR(values.back(), c.last, 1e-4f);
    if (c.fadeIn) {
        EXPECT_GT(values.back(), 1.0f);
        EXPECT_FLOAT_EQ(group->Alpha(), 1.0f);
    } else {
        EXPECT_LT(values.back(), 0.0f);
        EXPECT_FLOAT_EQ(group->Alpha(), 0.0f);
    }
    for (size_t i = 1; i < values.size(); ++i) {
        if (c.fadeIn)
            EXPECT_GT(values[i], values[i - 1]) << i;
        else
            EXPECT_LT(values[i], values[i - 1]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Fade, FadeTiming,
                         ::testing::Values(
                             // 0, 0.02, ... 1.0, 1.02: 52 values, ended in the next frame.
                             TimingCase{"DefaultIn", 1.0f, 0.02f, true, 52, 0.02f, 1.02f},
                             TimingCase{"DefaultOut", 1.0f, 0.02f, false, 52, 0.98f, -0.02f},
                             // 0, 0.4, 0.8, 1.2.
                             TimingCase{"ShortIn", 0.05f, 0.02f, true, 4, 0.4f, 1.2f},
                             TimingCase{"ShortOut", 0.05f, 0.02f, false, 4, 0.6f, -0.2f},
                             // A quarter second at 50 frames a second: 1, 0.92, ... 0.04, -0.04.
                             TimingCase{"QuarterOut", 0.25f, 0.02f, false, 14, 0.92f, -0.04f},
                             // 10 s at 0.03 s: 0, 0.003, ... 0.999, 1.002.
                             TimingCase{"LongIn", 10.0f, 0.03f, true, 335, 0.003f, 1.002f},
                             // A frame longer than the fade: 0, then past the end at once.
                             TimingCase{"FrameLongerThanFadeIn", 0.1f, 0.25f, true, 2, 2.5f, 2.5f},
                             // Zero and negative durations finish in the call, just past the end.
                             TimingCase{"ZeroIn", 0.0f, 0.02f, true, 1, 0.0f, 1.0f},
                             TimingCase{"ZeroOut", 0.0f, 0.02f, false, 1, 0.0f, 0.0f},
                             TimingCase{"NegativeIn", -1.0f, 0.02f, true, 1, 0.0f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FadeCanvasTest, QuickFadeOutAfterAFadeInStartsOpaqueAndTakesAQuarterSecond) {
    fade->StartFadeIn();
    RunFade(0.02f);
    fade->QuickFadeOut();
    EXPECT_FLOAT_EQ(fade->Alpha(), 1.0f);
    const double started = engine.time.time;
    const std::vector<float> values = RunFade(0.02f);
    // 13 frames to pass the end, one more to end: about 0.25 s plus one frame.
    EXPECT_NEAR(engine.time.time - started, 0.28, 1e-4);
    EXPECT_LT(values.back(), 0.0f);
    EXPECT_GT(values.back(), -0.08f);  // below 0 by less than one frame's step
    EXPECT_FLOAT_EQ(fade->QuickFadeDuration(), 0.25f);
}

TEST_F(FadeCanvasTest, AFadeStartedDuringAnotherStopsItAndBeginsFromItsOwnStart) {
    fade->StartFadeIn();
    const RoutineHandle first = fade->CurrentRoutine();
    for (int i = 0; i < 25; ++i)
        engine.Step(0.02f);
    EXPECT_NEAR(fade->Alpha(), 0.5f, 1e-4f);

    // Again fade in: back to 0 at once, then the full second.
    fade->StartFadeIn();
    EXPECT_TRUE(first.IsDone());
    EXPECT_FALSE(fade->CurrentRoutine().IsDone());
    EXPECT_FLOAT_EQ(fade->Alpha(), 0.0f);
    EXPECT_FLOAT_EQ(group->Alpha(), 0.0f);
    for (int i = 0; i < 25; ++i)
        engine.Step(0.02f);

    // A fade out halfway: opaque at once.
    fade->StartFadeOut();
    EXPECT_FLOAT_EQ(fade->Alpha(), 1.0f);
    EXPECT_FLOAT_EQ(group->Alpha(), 1.0f);
    EXPECT_FALSE(fade->IsFadingIn());
    EXPECT_EQ(FramesToEnd(0.02f), 52);
}

TEST_F(FadeCanvasTest, AFadeWhoseEndAlreadyHoldsEndsAtOnceWithoutTouchingTheCanvas) {
    fade->StartFadeIn();
    RunFade(0.02f);
    const float after = fade->Alpha();
    engine.trace.Clear();
    fade->StartFadeIn();
    EXPECT_TRUE(fade->CurrentRoutine().IsDone());
    EXPECT_FLOAT_EQ(fade->Alpha(), after);
    engine.Step(0.02f);
    EXPECT_EQ(engine.trace.Count("ui"), 0u);

    // At scene start the opacity is 0: a fade in right away does run, a second fade out
    // after a finished one does not.
    fade->StartFadeOut();
    RunFade(0.02f);
    engine.trace.Clear();
    fade->QuickFadeOut();
    EXPECT_TRUE(fade->CurrentRoutine().IsDone());
    EXPECT_EQ(engine.trace.Count("ui"), 0u);
}

TEST_F(FadeCanvasTest, AFadeOutAtSceneStartFirstShowsTheCanvasOpaque) {
    EXPECT_FLOAT_EQ(fade->Alpha(), 0.0f);
    fade->StartFadeOut();
    EXPECT_FLOAT_EQ(group->Alpha(), 1.0f);
    ASSERT_GE(engine.trace.Entries().size(), 1u);
    EXPECT_EQ(engine.trace.Entries().front().text, "alpha 1.000");
}

TEST_F(FadeCanvasTest, ScaledTimeDrivesTheFade) {
    engine.Step(0.03f);
    fade->QuickFadeIn();
    EXPECT_EQ(FramesToEnd(0.03f), 10);  // 0, 0.12, ... 0.96, 1.08
    engine.time.timeScale = 0.5f;
    engine.Step(0.03f);
    fade->QuickFadeOut();
    EXPECT_EQ(FramesToEnd(0.03f), 18);  // 1, 0.94, ... 0.04, -0.02 at half speed
}

TEST_F(FadeCanvasTest, DeactivatingTheObjectStopsTheFadeWhereItIs) {
    fade->StartFadeIn();
    for (int i = 0; i < 10; ++i)
        engine.Step(0.02f);
    fade->Owner().SetActive(false);
    EXPECT_TRUE(fade->CurrentRoutine().IsDone());
    const float at = fade->Alpha();
    for (int i = 0; i < 10; ++i)
        engine.Step(0.02f);
    EXPECT_FLOAT_EQ(fade->Alpha(), at);
}

TEST_F(FadeCanvasTest, WithoutACanvasGroupTheFadeEndsWithAnErrorNamingIt) {
    SceneObject& o = Make("Bare Canvas");
    FadeCanvas* bare = o.AddComponent<FadeCanvas>();
    bare->StartFadeIn();
    EXPECT_TRUE(bare->CurrentRoutine().IsDone());
    EXPECT_EQ(Errors(), std::vector<std::string>{"FadeCanvas on 'Bare Canvas': required reference "
                                                 "'canvasGroup' (CanvasGroup) is empty in FadeIn"});
}

// ---------------------------------------------------------------------------------------
// The nearness sensor

struct NearCase {
    const char* name;
    float checkDistance;
    Vec3 sensor;  // the sensor's position; the wall is a 1 m cube at the origin
    float expected;
    bool trigger = false;  // the cube is a trigger volume
    int layer = 10;        // the cube's layer; the mask holds layer 10 only
    float yaw = 0.0f;      // the cube's turn about Y (degrees)
    bool farBox = false;   // also a box whose face is 0.22 m above the sensor (alone: 0.12)
};

class Nearness : public testing::GameWorld, public ::testing::WithParamInterface<NearCase> {};

TEST_P(Nearness, FollowsTheNearestBoundingBoxInsideHalfTheCheckDistance) {
    const NearCase& c = GetParam();
    SceneObject& wall = GetScene().CreateObject("Wall");
    wall.SetLayer(c.layer);
    wall.GetTransform().SetEulerAngles({0.0f, c.yaw, 0.0f});
    auto* box = wall.AddComponent<BoxCollider>();
    box->size = Vec3(1.0f);
    box->isTrigger = c.trigger;
    if (c.farBox) {
        SceneObject& far = GetScene().CreateObject("Far Wall");
        far.SetLayer(10);
        far.GetTransform().SetPosition(c.sensor + Vec3(0.0f, 0.72f, 0.0f));
        far.AddComponent<BoxCollider>()->size = Vec3(1.0f);
    }
    SceneObject& s = GetScene().CreateObject("Sensor");
    s.GetTransform().SetPosition(c.sensor);
    FadeCanvasOnOverlap* sensor = nullptr;
    Batch([&] {
        sensor = s.AddComponent<FadeCanvasOnOverlap>();
        sensor->checkDistance = c.checkDistance;
        sensor->overlapMask = LayerMask{1u << 10};
    });
    std::vector<float> got;
    sensor->OnValueChange.AddListener([&](float v) { got.push_back(v); });
    Step(3);
    ASSERT_EQ(got.size(), 3u) << "fired every frame tick, also unchanged";
    EXPECT_NEAR(got.back(), c.expected, 1e-4f);
    EXPECT_EQ(got.front(), got.back());
}

INSTANTIATE_TEST_SUITE_P(
    Overlap, Nearness,
    ::testing::Values(NearCase{"TenthOfAMetre", 0.5f, {0.6f, 0.0f, 0.0f}, 0.6f},
                      NearCase{"NearestOfTwo", 0.5f, {0.6f, 0.0f, 0.0f}, 0.6f, false, 10, 0.0f, true},
                      NearCase{"HalfTheCheckDistanceAway", 0.5f, {0.75f, 0.0f, 0.0f}, 0.0f},
                      NearCase{"InTheSphereButBeyondHalf", 0.5f, {0.8f, 0.0f, 0.0f}, 0.0f},
                      NearCase{"Inside", 0.5f, {0.2f, 0.0f, 0.0f}, 1.0f},
                      NearCase{"OnTheFace", 0.5f, {0.5f, 0.0f, 0.0f}, 1.0f},
                      // The cube would give 1; a trigger or a layer outside the mask counts
                      // for nothing, leaving the far box.
                      NearCase{"TriggerIgnored", 0.5f, {0.2f, 0.0f, 0.0f}, 0.12f, true, 10, 0.0f, true},
                      NearCase{"LayerOutsideTheMask", 0.5f, {0.2f, 0.0f, 0.0f}, 0.12f, false, 3, 0.0f, true},
                      // Turned 45 degrees: the point lies 0.35 m from the cube's face but
                      // inside its world bounding box, which is what counts.
                      NearCase{"BoundingBoxOfATurnedCube", 0.5f, {0.6f, 0.0f, 0.6f}, 1.0f, false, 10, 45.0f},
                      NearCase{"ZeroCheckDistance", 0.0f, {0.2f, 0.0f, 0.0f}, 0.0f},
                      NearCase{"WiderCheckDistance", 2.0f, {1.0f, 0.0f, 0.0f}, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NearnessValue, IsZeroBeyondHalfTheCheckDistanceAndOneAtZeroDistance) {
    EXPECT_FLOAT_EQ(FadeCanvasOnOverlap::Nearness(0.1f, 0.5f), 0.6f);
    EXPECT_FLOAT_EQ(FadeCanvasOnOverlap::Nearness(0.25f, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(FadeCanvasOnOverlap::Nearness(0.4f, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(FadeCanvasOnOverlap::Nearness(0.0f, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(FadeCanvasOnOverlap::Nearness(std::numeric_limits<float>::max(), 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(FadeCanvasOnOverlap::Nearness(0.0f, 0.0f), 0.0f);
}

TEST_F(FadeCanvasTest, NothingInRangeReportsZero) {
    SceneObject& s = Make("Lonely Sensor");
    FadeCanvasOnOverlap* sensor = nullptr;
    Batch([&] {
        sensor = s.AddComponent<FadeCanvasOnOverlap>();
        sensor->overlapMask = LayerMask{};  // every layer
    });
    std::vector<float> got;
    sensor->OnValueChange.AddListener([&](float v) { got.push_back(v); });
    Step(2);
    EXPECT_EQ(got, (std::vector<float>{0.0f, 0.0f}));
}

}  // namespace
}  // namespace keyhole
