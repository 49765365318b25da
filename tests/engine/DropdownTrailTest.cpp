// The dropdown control and the trail renderer: selection, its event and trace; trail
// settings, points and their expiry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CanvasGroup.h"
#include "engine/Dropdown.h"
#include "engine/TrailRenderer.h"
#include "tests/support/Recorder.h"

namespace keyhole {
namespace {

using Lines = std::vector<std::string>;

// Drives a dropdown and a trail renderer through their setters and compares three views of the
// result: the state read back, the events fired and the lines left in the engine's trace. The
// dropdown tests act through direct calls alone, while the trail test also steps the engine, since
// points are added and expire as frames pass.
class DropdownTrailTest : public ::testing::Test, public testing::EngineFixtureState {
protected:
    // Joins object name and text in the order the trace yields them, so a comparison with a full
    // list also catches extra, repeated or reordered lines.
    Lines TraceTexts(const char* kind) const {
        Lines out;
        for (const auto& e : engine.trace.OfKind(kind))
            out.push_back(e.object + ": " + e.text);
        return out;
    }
};

TEST_F(DropdownTrailTest, SelectionIsClampedFiresOnChangeAndIsTraced) {
    auto* d = GetScene().CreateObject("Menu").AddComponent<Dropdown>();
    std::vector<int> fired;
    d->onValueChanged.AddListener([&](int v) { fired.push_back(v); });
    d->SetOptions({"Cube", "Sphere", "Capsule"});
    d->SetValue(1);
    d->SetValue(1);
    d->SetValue(9);
    // With three options the valid range is 0 to 2: 9 becomes 2 and -4 becomes 0, and the events
    // carry the clamped values.
    d->SetValue(-4);
    // Silences the event only: the trace still gains a fourth value line, while `fired` stays at
    // three entries.
    d->SetValueWithoutNotify(2);
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(d->Value(), 2);
    EXPECT_EQ(d->SelectedText(), "Capsule");
    const Lines expected = {"Menu: options [\"Cube\", \"Sphere\", \"Capsule\"]", "Menu: value 1 \"Sphere\"",
                            "Menu: value 2 \"Capsule\"", "Menu: value 0 \"Cube\"",
                            "Menu: value 2 \"Capsule\""};
    EXPECT_EQ(TraceTexts("ui"), expected);
    d->SetOptions({"Only"});
    EXPECT_EQ(d->Value(), 0) << "a shorter list clamps the selection";
    EXPECT_EQ(fired.size(), 3u) << "without the event";
    d->SetOptions({});
    EXPECT_EQ(d->Value(), 0);
    EXPECT_EQ(d->SelectedText(), "");
}

TEST_F(DropdownTrailTest, ChoosingNeedsAUsableControl) {
    SceneObject& panel = GetScene().CreateObject("Panel");
    auto* group = panel.AddComponent<CanvasGroup>();
    auto* d = GetScene().CreateObject("Menu", &panel.GetTransform()).AddComponent<Dropdown>();
    d->SetOptions({"a", "b"});
    int fired = 0;
    d->onValueChanged.AddListener([&](int) { ++fired; });
    EXPECT_TRUE(d->Choose(1));
    // The group sits on the parent, so its alpha reaches the dropdown through the hierarchy. Each
    // obstacle is lifted before the next is set, so every refusal has a single cause.
    group->SetAlpha(0.0f);
    EXPECT_FALSE(d->Choose(0));
    group->SetAlpha(1.0f);
    d->interactable = false;
    EXPECT_FALSE(d->Choose(0));
    d->interactable = true;
    d->SetEnabled(false);
    EXPECT_FALSE(d->Choose(0));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(d->Value(), 1);
}

TEST_F(DropdownTrailTest, TrailSettingsAreTracedOnChangeAndPointsFollowAndExpire) {
    SceneObject& o = GetScene().CreateObject("Comet");
    auto* trail = o.AddComponent<TrailRenderer>();
    trail->time = 0.5f;
    trail->minVertexDistance = 0.25f;
    trail->SetWidthMultiplier(0.2f);
    trail->SetWidthMultiplier(0.2f);
    trail->SetStartColor({1, 0, 0, 1});
    trail->SetEndColor({0, 0, 1, 0});
    const Lines settings = {"Comet: shown", "Comet: width 0.200",
                            "Comet: start color (1.000, 0.000, 0.000, 1.000)",
                            "Comet: end color (0.000, 0.000, 1.000, 0.000)"};
    EXPECT_EQ(TraceTexts("trail"), settings);
    // 0.1 m per frame: a point every third frame (0.3 m), the first at once.
    for (int i = 0; i < 9; ++i) {
        o.GetTransform().SetPosition(Vec3(0.1f * static_cast<float>(i), 0, 0));
        engine.Step(0.05f);
    }
    // An assertion that stops the test, because `back()` on the next line needs a non-empty list.
    ASSERT_EQ(trail->PositionCount(), 3);
    EXPECT_NEAR(trail->Positions().back().x, 0.6f, 1e-5f);
    trail->SetEmitting(false);
    for (int i = 0; i < 4; ++i) {
        // A jump far beyond `minVertexDistance`, which would add a point if the trail were still
        // emitting.
        o.GetTransform().SetPosition(Vec3(5, 0, 0));
        engine.Step(0.05f);
    }
    // The points date from frames 1, 4 and 7; after frame 13 their ages are 0.60, 0.45 and 0.30 s,
    // so only the first has expired.
    EXPECT_EQ(trail->PositionCount(), 2) << "the oldest point is older than 0.5 s";
    // Ages the remaining two to 0.75 and 0.60 s, past the limit.
    engine.Step(0.3f);
    EXPECT_EQ(trail->PositionCount(), 0);
    EXPECT_EQ(TraceTexts("trail").back(), "Comet: not emitting");
    o.SetActive(false);
    EXPECT_EQ(TraceTexts("trail").back(), "Comet: hidden");
}

}  // namespace
}  // namespace keyhole
