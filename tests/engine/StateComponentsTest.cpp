// The engine's state components: renderers, audio sources and interface controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Button.h"
#include "engine/CanvasGroup.h"
#include "engine/Rendering.h"
#include "engine/TextLabel.h"
#include "tests/support/Recorder.h"

namespace keyhole {
namespace {

using Lines = std::vector<std::string>;

// Fixture for tests that change a component and then read back both its state and the trace the
// engine wrote. The base class supplies engine and GetScene(), and an expected trace list is
// compared as a whole, so an extra, missing or reordered entry fails a test.
class StateComponentsTest : public ::testing::Test, public testing::EngineFixtureState {
protected:
    // Bases are constructed before members, so GetScene() already has its fixture state when this
    // reference is bound.
    Scene& scene = GetScene();
    // Each call allocates a new material, so two results with the same name still differ as
    // pointers. The tests compare identity this way to tell a shared asset from a copy.
    static MaterialRef Mat(const char* name) {
        auto m = std::make_shared<Material>();
        m->name = name;
        return m;
    }
    static AudioClipRef Clip(const char* name, float seconds) {
        auto c = std::make_shared<AudioClip>();
        c->name = name;
        c->lengthSeconds = seconds;
        return c;
    }
    // Keeps the entries of one kind in recorded order and drops frame and time, so expected lists
    // state what happened and in which order, not when.
    Lines TraceTexts(const char* kind) const {
        Lines out;
        for (const auto& e : engine.trace.OfKind(kind))
            out.push_back(e.object + ": " + e.text);
        return out;
    }
};

TEST_F(StateComponentsTest, MaterialsMakesPerRendererCopiesOnceAndSharedMaterialsStayShared) {
    // Both renderers use glass, so b can show that making copies for a leaves other users of the
    // asset alone.
    MaterialRef glass = Mat("Glass"), metal = Mat("Metal");
    auto* a = scene.CreateObject("A").AddComponent<Renderer>();
    auto* b = scene.CreateObject("B").AddComponent<Renderer>();
    a->SetSharedMaterials({glass, metal});
    b->SetSharedMaterials({glass});
    EXPECT_EQ(a->SharedMaterial(), glass);

    // The list is held by value, so comparing it with a later call to Materials() compares
    // pointers: the test passes only if the second call hands back the very same copies.
    const std::vector<MaterialRef> own = a->Materials();
    ASSERT_EQ(own.size(), 2u);
    EXPECT_NE(own[0], glass);
    EXPECT_EQ(own[0]->name, "Glass (Instance)");
    EXPECT_EQ(own[1]->name, "Metal (Instance)");
    EXPECT_EQ(a->Materials(), own);  // copies are made once
    EXPECT_EQ(a->Material(), own[0]);
    EXPECT_EQ(a->SharedMaterials(), own);  // the renderer now draws with its copies

    own[0]->SetColor("_EmissionColor", {1, 0, 0, 1});
    EXPECT_FALSE(glass->HasColor("_EmissionColor"));
    EXPECT_EQ(b->SharedMaterial(), glass);

    glass->color = {0, 0, 1, 1};  // changing the shared asset reaches every renderer still using it
    EXPECT_EQ(b->SharedMaterial()->color, (Color{0, 0, 1, 1}));
    // The copy was taken before glass turned blue, so it no longer follows the asset.
    EXPECT_NE(a->Material()->color, (Color{0, 0, 1, 1}));
}

// SetSharedMaterial replaces the first slot only. That slot counts as shared again and gets a new
// copy on the next Material() call, while the second slot keeps the copy it already has.
TEST_F(StateComponentsTest, AssigningASharedMaterialAfterCopiesWereMadeCopiesItAgainOnUse) {
    MaterialRef glass = Mat("Glass"), lit = Mat("Lit");
    auto* r = scene.CreateObject("A").AddComponent<Renderer>();
    r->SetSharedMaterials({glass, Mat("Frame")});
    const MaterialRef frameCopy = r->Materials()[1];
    r->SetSharedMaterial(lit);
    // This check has to come before Material(), because that call puts a copy in the slot and
    // SharedMaterial() would then return the copy instead of lit.
    EXPECT_EQ(r->SharedMaterial(), lit);
    const MaterialRef own = r->Material();
    EXPECT_NE(own, lit);
    EXPECT_EQ(own->name, "Lit (Instance)");
    EXPECT_EQ(r->Materials()[1], frameCopy);  // copies already made stay this renderer's own
    own->color = {1, 0, 0, 1};
    // Mat() sets only the name, so white is the colour a new material starts with, and the red
    // given to the copy must not show here.
    EXPECT_EQ(lit->color, Color::White());
}

TEST_F(StateComponentsTest, RendererVisibilityAndMaterialChangesAreTraced) {
    SceneObject& o = scene.CreateObject("Panel");
    auto* r = o.AddComponent<Renderer>();
    r->SetSharedMaterials({Mat("Off")});
    // A list given through SetMaterials is stored as it is: the trace says On, not On (Instance),
    // and an empty slot is allowed and written as none.
    r->SetMaterials({Mat("On"), nullptr});
    r->SetEnabled(false);
    EXPECT_FALSE(r->IsVisible());
    EXPECT_EQ(TraceTexts("material"), (Lines{"Panel: renderer shown", "Panel: materials [Off]",
                                             "Panel: materials [On, none]", "Panel: renderer hidden"}));
}

// Setting one slot does what taking Materials(), replacing the slot and writing the list back
// does: the other slots become this renderer's copies, a change is traced once, the same
// material again is not, and a slot that does not exist changes nothing.
TEST_F(StateComponentsTest, SettingOneMaterialSlotIsTheListWrittenBack) {
    MaterialRef frame = Mat("Frame"), off = Mat("Off"), on = Mat("On");
    Renderer* byList = scene.CreateObject("List").AddComponent<Renderer>();
    Renderer* bySlot = scene.CreateObject("Slot").AddComponent<Renderer>();
    for (Renderer* r : {byList, bySlot})
        r->SetSharedMaterials({frame, off});
    // On is set twice in a row to show that a repeat writes nothing. Three passes therefore give
    // two entries for each renderer, one for On and one for the return to Off.
    for (const MaterialRef& m : {on, on, off}) {
        // The first call turns both shared slots into copies without a trace entry. Slot 1 is
        // overwritten before the list goes back, so Off (Instance) never shows up in the trace.
        std::vector<MaterialRef> list = byList->Materials();
        list[1] = m;
        byList->SetMaterials(std::move(list));
        bySlot->SetMaterialAt(1, m);
    }
    // The valid slots are 0 and 1. Index 2 must neither lengthen the list nor write an entry.
    bySlot->SetMaterialAt(2, on);
    for (Renderer* r : {byList, bySlot}) {
        ASSERT_EQ(r->SharedMaterials().size(), 2u);
        EXPECT_EQ(r->SharedMaterials()[0]->name, "Frame (Instance)");
        EXPECT_EQ(r->SharedMaterials()[1], off);
        EXPECT_EQ(r->Materials()[1], off) << "set through the renderer: its own, not copied again";
    }
    EXPECT_EQ(TraceTexts("material"),
              (Lines{"List: renderer shown", "Slot: renderer shown", "List: materials [Frame, Off]",
                     "Slot: materials [Frame, Off]", "List: materials [Frame (Instance), On]",
                     "Slot: materials [Frame (Instance), On]", "List: materials [Frame (Instance), Off]",
                     "Slot: materials [Frame (Instance), Off]"}));
}

TEST_F(StateComponentsTest, AudioSourcePlaybackIsRecordedInTheTrace) {
    SceneObject& o = scene.CreateObject("Speaker");
    // The source wakes when the batch ends, so the clip and playOnAwake must be set before
    // EndBatch(). A source plays on awake by default, which would put an extra play entry at the
    // start of the trace.
    scene.BeginBatch();
    auto* s = o.AddComponent<AudioSource>();
    s->clip = Clip("hum", 0.1f);
    s->playOnAwake = false;
    s->volume = 0.5f;
    scene.EndBatch();
    EXPECT_FALSE(s->IsPlaying());
    s->Pause();  // nothing plays: nothing to pause
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    s->Pause();
    EXPECT_TRUE(s->IsPaused());
    EXPECT_FALSE(s->IsPlaying());
    s->UnPause();
    // A one-shot's own volume is multiplied by the source's: 0.5 * 0.5 gives the 0.25 in the trace
    // and in OneShots().
    s->PlayOneShot(Clip("click", 0.05f), 0.5f);
    // A missing clip is ignored: it adds no trace entry and no one-shot. The second Stop() below
    // is likewise silent, because nothing plays by then.
    s->PlayOneShot(nullptr);
    s->Stop();
    s->Stop();
    s->Play();
    // Ten steps of 0.02 s make 0.2 s, twice the clip's length, so rounding in the summed time
    // cannot keep it from ending.
    for (int i = 0; i < 10; ++i)
        engine.Step(0.02f);  // the 0.1 s clip ends
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(
        TraceTexts("sound"),
        (Lines{"Speaker: play 'hum' volume 0.50 pitch 1.00", "Speaker: pause 'hum'", "Speaker: resume 'hum'",
               "Speaker: one-shot 'click' volume 0.25 pitch 1.00", "Speaker: stop 'hum'",
               "Speaker: play 'hum' volume 0.50 pitch 1.00", "Speaker: ended 'hum'"}));
    // The click is still listed after Stop() and long after its 0.05 s, so OneShots() is a record
    // of what was started rather than of what is sounding now.
    ASSERT_EQ(s->OneShots().size(), 1u);
    EXPECT_EQ(s->OneShots()[0].clip, "click");
    EXPECT_FLOAT_EQ(s->OneShots()[0].volume, 0.25f);
}

TEST_F(StateComponentsTest, AudioSourcePlaysOnAwakeOnceAndStopsWhenDisabled) {
    SceneObject& o = scene.CreateObject("Radio");
    scene.BeginBatch();
    auto* s = o.AddComponent<AudioSource>();
    s->clip = Clip("song", 10.0f);
    s->loop = true;
    // Ending the batch wakes the source, which starts the clip without a call to Play().
    scene.EndBatch();
    EXPECT_TRUE(s->IsPlaying());
    o.SetActive(false);
    EXPECT_FALSE(s->IsPlaying());
    // Waking happens once in a component's life, so switching the object back on does not start
    // the song again. The trace has a single play entry for that reason.
    o.SetActive(true);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(TraceTexts("sound"),
              (Lines{"Radio: play 'song' volume 1.00 pitch 1.00 loop", "Radio: stop 'song'"}));
}

TEST_F(StateComponentsTest, ButtonClickFiresOnlyWhenClickable) {
    SceneObject& canvas = scene.CreateObject("Menu");
    auto* group = canvas.AddComponent<CanvasGroup>();
    // The button sits below the canvas, so the parent's active state and its CanvasGroup both take
    // part in deciding whether a click counts.
    SceneObject& o = scene.CreateObject("Start", &canvas.GetTransform());
    auto* button = o.AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    // Each case spoils one condition from a fully clickable state, and fires says whether a click
    // still gets through.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool fires;
    };
    const Case cases[] = {
        {"plain", [] {}, true},
        {"not interactable", [&] { button->interactable = false; }, false},
        {"disabled", [&] { button->SetEnabled(false); }, false},
        {"object inactive", [&] { o.SetActive(false); }, false},
        {"parent inactive", [&] { canvas.SetActive(false); }, false},
        {"group not interactable", [&] { group->interactable = false; }, false},
        {"group hidden", [&] { group->SetAlpha(0.0f); }, false},
        {"group disabled and hidden",
         [&] {
             // A disabled group no longer has a say, so its alpha of 0 does not block the button.
             // This is the one altered state in which the click still fires.
             group->SetAlpha(0.0f);
             group->SetEnabled(false);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All switches are restored before each case, otherwise the change made by one case would
        // also block the cases after it.
        button->interactable = true;
        button->SetEnabled(true);
        o.SetActive(true);
        canvas.SetActive(true);
        group->interactable = true;
        group->SetEnabled(true);
        group->SetAlpha(1.0f);
        c.arrange();
        clicks = 0;
        EXPECT_EQ(button->IsClickable(), c.fires);
        button->Click();
        EXPECT_EQ(clicks, c.fires ? 1 : 0);
    }
    // Only the plain case and the one with the disabled group fire, so two clicks are recorded.
    // Refused clicks leave no click entry.
    EXPECT_EQ(engine.trace.Count("ui", "click"), 2u);
}

TEST_F(StateComponentsTest, ButtonClickCanBeWiredFromAnotherEvent) {
    auto* button = scene.CreateObject("B").AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    SceneEvent<> ev;
    // The listener holds a reference to the button and an operation looked up by name in the
    // registry, so this covers Click as wired by data rather than by a C++ call.
    ev.AddPersistentListener(
        {RefBase(button), Registry().Find("Button")->FindOperation("Click"), false, {}, "B.Click"});
    ev.Invoke();
    EXPECT_EQ(clicks, 1);
}

TEST_F(StateComponentsTest, CanvasGroupAlphaIsClampedAndTracedOnChange) {
    auto* g = scene.CreateObject("Fade").AddComponent<CanvasGroup>();
    // The pairs are the value given and the value kept. The last two both end at 0, so four calls
    // give only three trace entries.
    const std::pair<float, float> table[] = {{0.5f, 0.5f}, {1.5f, 1.0f}, {-0.25f, 0.0f}, {0.0f, 0.0f}};
    for (auto [in, out] : table) {
        g->SetAlpha(in);
        EXPECT_EQ(g->Alpha(), out) << in;
    }
    EXPECT_EQ(TraceTexts("ui"), (Lines{"Fade: alpha 0.500", "Fade: alpha 1.000", "Fade: alpha 0.000"}));
}

TEST_F(StateComponentsTest, LightAndTextChangesAreTraced) {
    SceneObject& o = scene.CreateObject("Lamp");
    auto* l = o.AddComponent<Light>();
    l->SetColor({1, 0, 0, 1});
    l->SetIntensity(2.0f);
    // Switching the object off also turns its light off in the trace, although the light itself is
    // never disabled.
    o.SetActive(false);
    auto* t = scene.CreateObject("Label").AddComponent<TextLabel>();
    t->SetText("60 FPS");
    t->SetText("60 FPS");
    EXPECT_EQ(TraceTexts("light"), (Lines{"Lamp: on", "Lamp: color (1.000, 0.000, 0.000, 1.000)",
                                          "Lamp: intensity 2.000", "Lamp: off"}));
    EXPECT_EQ(TraceTexts("ui"), (Lines{"Label: text \"60 FPS\""}));
}

}  // namespace
}  // namespace keyhole
