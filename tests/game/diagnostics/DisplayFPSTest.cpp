// The frame-rate display: colour thresholds and text format as tables, and the averaging
// and refreshing on a small scene at chosen frame times.
#include <gtest/gtest.h>

#include <string>

#include "engine/TextLabel.h"
#include "game/diagnostics/DisplayFPS.h"
#include "game/diagnostics/Notes.h"
#include "tests/game/GameWorld.h"

namespace keyhole::testing {
namespace {

// The label's colour is compared with ==, so these must match the display's colours to the last
// float digit; a rounded yellow such as 0.92 would fail.
const Color kGreen{0.0f, 1.0f, 0.0f, 1.0f};
const Color kYellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
const Color kRed{1.0f, 0.0f, 0.0f, 1.0f};

// The rules are static functions, tested here without a scene. Both limits are inclusive: 72 and
// up is green, 50 to 71 yellow, and below 50 red, so each limit is tried with its neighbours.
TEST(DisplayFPSRules, ColourThresholds) {
    struct Case {
        int fps;
        Color color;
    };
    for (const Case& c :
         {Case{1000, kGreen}, Case{73, kGreen}, Case{72, kGreen}, Case{71, kYellow}, Case{51, kYellow},
          Case{50, kYellow}, Case{49, kRed}, Case{1, kRed}, Case{0, kRed}}) {
        SCOPED_TRACE(c.fps);
        EXPECT_EQ(DisplayFPS::ColorFor(c.fps), c.color);
    }
}

// The time is rounded, not cut: 13.88 gives 13.9 and 99.96 gives 100.0. The zero is dropped only
// if the rounded number is still below one, so 0.5 shows as .5 but 0.96 becomes 1.0.
TEST(DisplayFPSRules, TextShowsTheCountAndTheTimeToOneDecimalWithoutALeadingZero) {
    struct Case {
        int fps;
        float ms;
        const char* text;
    };
    for (const Case& c : {Case{0, 0.0f, "FPS:0\nMS:.0"}, Case{72, 0.04f, "FPS:72\nMS:.0"},
                          Case{90, 11.111f, "FPS:90\nMS:11.1"}, Case{72, 13.88f, "FPS:72\nMS:13.9"},
                          Case{1000, 0.96f, "FPS:1000\nMS:1.0"}, Case{10, 0.5f, "FPS:10\nMS:.5"},
                          Case{10, 99.96f, "FPS:10\nMS:100.0"}, Case{1, 1000.0f, "FPS:1\nMS:1000.0"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DisplayFPS::TextFor(c.fps, c.ms), c.text);
    }
}

// 1/72.5 s is 72.5 frames a second and counts as 72; 0.0201 s is about 49.75 and counts as 49. A
// time as tiny as 1e-30 s would exceed an int, so the result is held at the largest one.
TEST(DisplayFPSRules, FramesPerSecondTruncatesAndAZeroTimeGivesZero) {
    EXPECT_EQ(DisplayFPS::FramesPerSecondOf(1.0f / 72.5f), 72);
    EXPECT_EQ(DisplayFPS::FramesPerSecondOf(0.0201f), 49);
    EXPECT_EQ(DisplayFPS::FramesPerSecondOf(0.0f), 0) << "before any frame time was reported";
    EXPECT_EQ(DisplayFPS::FramesPerSecondOf(1e-30f), 2147483647) << "no overflow";
}

class DisplayFPSTest : public GameWorld {
protected:
    // The label is added after the component that looks for it, so both must be in the same batch
    // for the search at creation to succeed.
    void Build(float interval = 0.5f) {
        Batch([&] {
            SceneObject& o = Make("FPS");
            fps = o.AddComponent<DisplayFPS>();
            fps->updateInteval = interval;
            SceneObject& child = Make("Text", &o.GetTransform());
            label = child.AddComponent<TextLabel>();
        });
    }
    // Reads a field through its registry entry instead of an accessor. The name must be a
    // registered one and V must be the field's exact type, since the cast checks neither.
    template <class V>
    V Private(const char* field) {
        const FieldInfo* f = Registry().Find("DisplayFPS")->FindField(field);
        return *static_cast<V*>(f->address(static_cast<void*>(fps)));
    }
    void Run(float frame, int frames) {
        for (int i = 0; i < frames; ++i)
            engine.Step(frame);
    }
    DisplayFPS* fps = nullptr;
    TextLabel* label = nullptr;
};

TEST_F(DisplayFPSTest, FirstRefreshIsBeforeAnyAverageRedWithZero) {
    Build();
    EXPECT_EQ(Private<Ref<TextLabel>>("textOutput"), label) << "found below its object at creation";
    Run(1.0f / 90.0f, 1);
    EXPECT_EQ(label->Text(), "FPS:0\nMS:.0");
    EXPECT_EQ(label->GetColor(), kRed);
}

// Each rate runs for five seconds, 245 frames at the slowest, until the start from zero no longer
// shows. Coming from below matters: an average slightly above 1/72 s would truncate to 71 and turn
// the label yellow.
TEST_F(DisplayFPSTest, SteadyFrameTimesSettleOnTheirColours) {
    struct Case {
        float rate;
        const char* text;
        Color color;
    };
    for (const Case& c : {Case{90.0f, "FPS:90\nMS:11.1", kGreen}, Case{72.0f, "FPS:72\nMS:13.9", kGreen},
                          Case{71.0f, "FPS:71\nMS:14.1", kYellow}, Case{50.0f, "FPS:50\nMS:20.0", kYellow},
                          Case{49.0f, "FPS:49\nMS:20.4", kRed}}) {
        SCOPED_TRACE(c.text);
        Reset(c.text);
        Build();
        Run(1.0f / c.rate, static_cast<int>(c.rate) * 5);
        EXPECT_LE(Private<float>("deltaTime"), 1.0f / c.rate) << "the average approaches from below";
        EXPECT_EQ(label->Text(), c.text);
        EXPECT_EQ(label->GetColor(), c.color);
    }
}

// Each frame moves the average a tenth of the way to the new frame time. From 13.9 ms, a 100 ms
// frame adds (100 - 13.9) / 10 = 8.6 ms, and the next normal frame leaves nine tenths of that.
TEST_F(DisplayFPSTest, ASpikeRaisesTheAverageForOneFrameAndDecays) {
    Build();
    Run(1.0f / 72.0f, 400);
    const float before = Private<float>("deltaTime");
    Run(0.1f, 1);
    const float spike = Private<float>("deltaTime");
    EXPECT_NEAR((spike - before) * 1000.0f, 8.6f, 0.05f);
    Run(1.0f / 72.0f, 1);
    EXPECT_NEAR(Private<float>("deltaTime") - before, (spike - before) * 0.9f, 1e-5f);
    EXPECT_NEAR(Private<float>("milliseconds"), Private<float>("deltaTime") * 1000.0f, 1e-4f);
}

TEST_F(DisplayFPSTest, RefreshesFollowScaledTimeWhileTheAverageGoesOn) {
    Build(0.5f);
    Run(0.1f, 1);  // first refresh
    const size_t first = engine.trace.Count("ui", "text \"");
    Run(0.1f, 5);
    EXPECT_EQ(engine.trace.Count("ui", "text \""), first + 1) << "refreshed once after half a second";
    // Six frames of 100 ms, averaged from zero, give 100 * (1 - 0.9^6) = 46.9 ms, or 21 whole
    // frames a second.
    EXPECT_EQ(label->Text(), "FPS:21\nMS:46.9");
    engine.time.timeScale = 0.0f;
    // At time scale zero the refresh wait stands still, but the average uses unscaled time and
    // climbs to nearly 100 ms.
    Run(0.1f, 50);
    EXPECT_EQ(engine.trace.Count("ui", "text \""), first + 1) << "no refresh while paused";
    EXPECT_EQ(Private<int32_t>("framesPerSecond"), 10) << "the average went on";
    engine.time.timeScale = 1.0f;
    Run(0.1f, 5);
    EXPECT_EQ(label->Text(), "FPS:10\nMS:99.8");
}

TEST_F(DisplayFPSTest, DeactivatingStopsTheRoutineForGood) {
    Build(0.1f);
    Run(0.1f, 3);
    fps->Owner().SetActive(false);
    fps->Owner().SetActive(true);
    const std::string shown = label->Text();
    // The frame time is halved so that the average changes; a routine still running would then
    // show a different text.
    Run(0.05f, 40);
    EXPECT_EQ(label->Text(), shown) << "not restarted";
}

TEST_F(DisplayFPSTest, WithoutALabelTheRefreshIsTheLoggedFailure) {
    // No child carries a TextLabel, so the search at creation leaves the reference empty and the
    // first refresh reports it.
    Batch([&] { fps = Make("FPS").AddComponent<DisplayFPS>(); });
    Run(0.1f, 3);
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u) << "the routine ends at its first failure";
    EXPECT_NE(errors[0].find("'textOutput' (TextLabel) is empty in ShowFPS"), std::string::npos) << errors[0];
}

TEST_F(DisplayFPSTest, NotesHoldTextAndDoNothing) {
    Notes* n = Make("Notes").AddComponent<Notes>();
    EXPECT_EQ(n->notes, "- Add notes here");
    EXPECT_EQ(TickMaskOf<Notes>(), 0);
}

}  // namespace
}  // namespace keyhole::testing
