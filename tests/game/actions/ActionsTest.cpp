// The sound, video, light, colour and particle actions: the edge cases the gallery's
// playthroughs do not reach (destroyed owners, empty references and playlists, disabled
// listeners).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/ParticleSystem.h"
#include "engine/Rendering.h"
#include "engine/VideoPlayer.h"
#include "game/actions/ChangeMaterial.h"
#include "game/actions/ConvertValueToHue.h"
#include "game/actions/PlayContinuousSound.h"
#include "game/actions/PlayQuickSound.h"
#include "game/actions/PlaySoundsFromList.h"
#include "game/actions/PlayVideo.h"
#include "game/actions/SetMaterialColor.h"
#include "game/actions/ToggleLight.h"
#include "game/actions/ToggleParticle.h"
#include "game/actions/ToggleVisibility.h"
#include "tests/game/GameWorld.h"

namespace keyhole::testing {
namespace {

using Lines = std::vector<std::string>;

// Calls the sound, video, light, material and particle components directly and checks what they do
// to the engine components beside them. Where fields must be set before creation callbacks run, a
// test builds its objects in a batch; it then steps frames where start-up, video preparation or
// destruction has to happen. Results are read from the engine's trace, from Error lines in the log
// and from the components. Call turns a failure into such a line, so a missing reference can be
// checked by its text.
class ActionsTest : public GameWorld {
protected:
    static AudioClipRef Sound(const char* name) {
        auto c = std::make_shared<AudioClip>();
        c->name = name;
        return c;
    }
    static VideoClipRef Video(const char* name) {
        auto c = std::make_shared<VideoClip>();
        c->name = name;
        return c;
    }
    static MaterialRef Mat(const char* name) {
        auto m = std::make_shared<Material>();
        m->name = name;
        return m;
    }
    Lines Trace(const char* kind, const std::string& object) const {
        Lines out;
        for (const auto& e : engine.trace.OfKind(kind)) {
            if (e.object == object)
                out.push_back(e.text);
        }
        return out;
    }
    /// Calls into a component as a scene event would: a failure becomes an error line.
    void Call(Component& c, const char* operation, const std::function<void()>& fn) {
        CallInto(&c, operation, fn);
    }

    // playOnAwake is off so that the first play in the trace comes from the test; loop is on,
    // which is why the expected lines end in 'loop'.
    PlayContinuousSound& Hum(SceneObject& o) {
        PlayContinuousSound* s = nullptr;
        Batch([&] {
            auto* source = o.AddComponent<AudioSource>();
            source->playOnAwake = false;
            source->loop = true;
            s = o.AddComponent<PlayContinuousSound>();
            s->sound = Sound("hum");
        });
        return *s;
    }
    // The renderer starts with a material named Off, so a test can tell whether the video material
    // was put on. An empty clip list and a null material are accepted, since some tests need just
    // those.
    PlayVideo& Screen(SceneObject& o, std::vector<VideoClipRef> clips, MaterialRef material) {
        PlayVideo* v = nullptr;
        Batch([&] {
            o.AddComponent<Renderer>()->SetSharedMaterials({Mat("Off")});
            o.AddComponent<VideoPlayer>()->playOnAwake = false;
            v = o.AddComponent<PlayVideo>();
            v->videoClips = std::move(clips);
            v->videoMaterial = std::move(material);
        });
        return *v;
    }
};

// The first owner to claim the sound holds it, so B's claim while A lives adds no second play to
// the trace. Once A is destroyed the hold lapses, and B's claim starts the clip anew.
TEST_F(ActionsTest, ADestroyedOwnerFreesTheSoundAndTheNextClaimRestartsIt) {
    SceneObject& speaker = Make("Speaker");
    PlayContinuousSound& hum = Hum(speaker);
    SceneObject& a = Make("Owner A");
    auto* ownerA = a.AddComponent<FrameHook>();
    auto* ownerB = Make("Owner B").AddComponent<FrameHook>();
    hum.PlayWithExclusivity(ownerA);
    hum.PlayWithExclusivity(ownerB);
    EXPECT_EQ(Trace("sound", "Speaker"), (Lines{"play 'hum' volume 1.00 pitch 1.00 loop"}));
    GetScene().Destroy(a);
    Step();
    hum.PlayWithExclusivity(ownerB);
    EXPECT_EQ(Trace("sound", "Speaker").size(), 2u) << "the clip started again from its beginning";
    hum.StopWithExclusivity(nullptr);
    EXPECT_TRUE(hum.IsPlaying()) << "B holds it now: an empty owner is not B";
    hum.StopWithExclusivity(ownerB);
    EXPECT_FALSE(hum.IsPlaying());
}

// Stopping by a direct call does not release ownership: A still holds the system after Stop, so
// B's first claim starts nothing. Destroying A is what lets the second claim through.
TEST_F(ActionsTest, ADestroyedOwnerFreesTheParticleSystem) {
    SceneObject& fountain = Make("Fountain");
    ToggleParticle* toggle = nullptr;
    Batch([&] {
        fountain.AddComponent<ParticleSystem>()->playOnAwake = false;
        toggle = fountain.AddComponent<ToggleParticle>();
    });
    SceneObject& a = Make("Owner A");
    auto* ownerB = Make("Owner B").AddComponent<FrameHook>();
    toggle->PlayWithExclusivity(a.AddComponent<FrameHook>());
    toggle->Stop();  // direct calls leave the owner alone
    toggle->PlayWithExclusivity(ownerB);
    EXPECT_FALSE(fountain.GetComponent<ParticleSystem>()->IsEmitting());
    GetScene().Destroy(a);
    Step();
    toggle->PlayWithExclusivity(ownerB);
    EXPECT_TRUE(fountain.GetComponent<ParticleSystem>()->IsEmitting());
}

// SetClip stores the clip in the component alone. The source keeps 'hum' and goes on playing until
// Play hands it the new one, which the last trace line shows as 'buzz'.
TEST_F(ActionsTest, SetClipChangesNothingAudibleUntilTheNextPlay) {
    SceneObject& speaker = Make("Speaker");
    PlayContinuousSound& hum = Hum(speaker);
    hum.Play();
    hum.SetClip(Sound("buzz"));
    EXPECT_EQ(speaker.GetComponent<AudioSource>()->clip->name, "hum");
    EXPECT_TRUE(hum.IsPlaying());
    hum.Play();
    EXPECT_EQ(Trace("sound", "Speaker").back(), "play 'buzz' volume 1.00 pitch 1.00 loop");
}

// There is no batch here, so OnCreated runs within AddComponent and the error is in the log
// without a step.
TEST_F(ActionsTest, AContinuousSoundWithoutAnAudioSourceFailsAtCreation) {
    SceneObject& o = Make("Mute");
    o.AddComponent<PlayContinuousSound>();
    EXPECT_EQ(Errors(), (Lines{"PlayContinuousSound on 'Mute': required reference 'audioSource' "
                               "(AudioSource) is empty in OnCreated"}));
}

// One-shots play over the source's own clip: the music keeps playing, and the source's clip and
// pitch are the same after 21 quick sounds.
TEST_F(ActionsTest, AQuickSoundWithoutVarianceKeepsThePitchAndWhatPlays) {
    SceneObject& o = Make("Chime");
    PlayQuickSound* quick = nullptr;
    AudioSource* source = nullptr;
    Batch([&] {
        source = o.AddComponent<AudioSource>();
        source->playOnAwake = false;
        source->clip = Sound("music");
        quick = o.AddComponent<PlayQuickSound>();
        quick->sound = Sound("blip");
        quick->volume = 0.5f;
    });
    source->Play();
    quick->Play();
    quick->randomPitchVariance = 0.5f;
    for (int i = 0; i < 20; ++i)
        quick->Play();
    // One play without variance plus twenty with it. The first must have a pitch of exactly 1.0; a
    // variance of 0.5 around that gives the range 0.5 to 1.5 checked below.
    ASSERT_EQ(source->OneShots().size(), 21u);
    EXPECT_EQ(source->OneShots()[0].pitch, 1.0f);
    EXPECT_EQ(source->OneShots()[0].volume, 0.5f);
    bool varied = false;
    for (const auto& s : source->OneShots()) {
        EXPECT_GE(s.pitch, 0.5f);
        EXPECT_LE(s.pitch, 1.5f);
        varied = varied || s.pitch != 1.0f;
    }
    EXPECT_TRUE(varied);
    EXPECT_EQ(source->pitch, 1.0f);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->clip->name, "music");
}

// With no clips, stepping, random choice and a given index leave the source alone: its clip stays,
// nothing is played and no error is logged.
TEST_F(ActionsTest, AnEmptySoundListPlaysNothingAndKeepsTheClip) {
    SceneObject& o = Make("Jukebox");
    PlaySoundsFromList* list = nullptr;
    Batch([&] {
        auto* source = o.AddComponent<AudioSource>();
        source->playOnAwake = false;
        source->clip = Sound("kept");
        list = o.AddComponent<PlaySoundsFromList>();
    });
    list->NextClip();
    list->PreviousClip();
    list->RandomClip();
    list->PlayAtIndex(3);
    list->PlayCurrentClip();
    EXPECT_EQ(o.GetComponent<AudioSource>()->clip->name, "kept");
    EXPECT_TRUE(Trace("sound", "Jukebox").empty());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ActionsTest, OneClipIsAlwaysTheRandomPick) {
    SceneObject& o = Make("Jukebox");
    PlaySoundsFromList* list = nullptr;
    Batch([&] {
        o.AddComponent<AudioSource>()->playOnAwake = false;
        list = o.AddComponent<PlaySoundsFromList>();
        list->audioClips = {Sound("only")};
    });
    for (int i = 0; i < 10; ++i)
        list->RandomClip();
    EXPECT_EQ(Trace("sound", "Jukebox"), Lines(10, "play 'only' volume 1.00 pitch 1.00"));
}

// The first clip is handed to the player at creation, before a frame has run. The first frame then
// leaves the video material black and the player stopped, unless playAtStart is set, as on the
// second screen, which is white and playing after one frame.
TEST_F(ActionsTest, TheScreenIsBlackAndStoppedBeforeItsFirstFrameUnlessItPlaysAtStart) {
    SceneObject& o = Make("Screen");
    MaterialRef video = Mat("Video");
    PlayVideo& screen = Screen(o, {Video("a"), Video("b")}, video);
    EXPECT_EQ(o.GetComponent<VideoPlayer>()->Clip()->name, "a");
    Step();
    EXPECT_EQ(video->color, Color::Black());
    EXPECT_FALSE(o.GetComponent<VideoPlayer>()->IsPlaying());

    screen.Play();
    Step();
    EXPECT_EQ(o.GetComponent<Renderer>()->SharedMaterial(), video) << "applied when the clip was prepared";
    screen.TogglePlayPause();
    EXPECT_TRUE(o.GetComponent<VideoPlayer>()->IsPaused());
    // Pausing keeps the material white, so the paused picture stays visible and is not blacked out
    // as it is before the first play.
    EXPECT_EQ(video->color, Color::White());
    screen.TogglePlayPause();
    EXPECT_TRUE(o.GetComponent<VideoPlayer>()->IsPlaying());

    SceneObject& started = Make("Started Screen");
    MaterialRef other = Mat("Other");
    Batch([&] {
        started.AddComponent<Renderer>();
        started.AddComponent<VideoPlayer>()->playOnAwake = false;
        auto* v = started.AddComponent<PlayVideo>();
        v->videoMaterial = other;
        v->videoClips = {Video("c")};
        v->playAtStart = true;
    });
    Step();
    EXPECT_EQ(other->color, Color::White());
    EXPECT_TRUE(started.GetComponent<VideoPlayer>()->IsPlaying());
}

// The material is checked twice, by OnStarted during Step and again by Play, hence two errors in
// that order. Play fails before it reaches the player, which stays stopped.
TEST_F(ActionsTest, PlayAndStopNeedTheVideoMaterialBeforeTheyTouchThePlayer) {
    SceneObject& o = Make("Screen");
    PlayVideo& screen = Screen(o, {Video("a")}, nullptr);
    Step();
    Call(screen, "Play", [&] { screen.Play(); });
    EXPECT_FALSE(o.GetComponent<VideoPlayer>()->IsPlaying());
    EXPECT_EQ(
        Errors(),
        (Lines{"PlayVideo on 'Screen': required reference 'videoMaterial' (Material) is empty in OnStarted",
               "PlayVideo on 'Screen': required reference 'videoMaterial' (Material) is empty in Play"}));
}

// Next and previous go on to play even with nothing to step through, using the clip the player
// already has. RandomClip and PlayAtIndex leave both the player and the black material as they
// were.
TEST_F(ActionsTest, AnEmptyVideoListStepsKeepTheClipAndPlayWhileJumpsDoNothing) {
    SceneObject& o = Make("Screen");
    MaterialRef video = Mat("Video");
    PlayVideo& screen = Screen(o, {}, video);
    auto* player = o.GetComponent<VideoPlayer>();
    player->SetClip(Video("set elsewhere"));
    Step();
    screen.RandomClip();
    screen.PlayAtIndex(1);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(video->color, Color::Black());
    screen.NextClip();
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(player->Clip()->name, "set elsewhere");
    screen.Stop();
    screen.PreviousClip();
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(player->Clip()->name, "set elsewhere");
}

// Disabling stops the reaction to a prepared clip, not the methods: Play still gets the clip
// prepared, but the renderer keeps Off.
TEST_F(ActionsTest, ADisabledScreenNoLongerAppliesItsMaterial) {
    SceneObject& o = Make("Screen");
    MaterialRef video = Mat("Video");
    PlayVideo& screen = Screen(o, {Video("a")}, video);
    Step();
    screen.SetEnabled(false);
    screen.Play();
    Step();
    EXPECT_TRUE(o.GetComponent<VideoPlayer>()->IsPrepared());
    EXPECT_EQ(o.GetComponent<Renderer>()->SharedMaterial()->name, "Off");
    screen.SetEnabled(true);
    // The material goes on when a clip is prepared, and that moment passed while the screen was
    // disabled, so the clip is stopped and played again.
    screen.Stop();
    screen.Play();
    Step();
    EXPECT_EQ(o.GetComponent<Renderer>()->SharedMaterial(), video);
}

// Built by hand because the Screen helper adds a Renderer. Creation, start and Play do without
// one; the reference is needed once the clip is prepared, so the error names ApplyVideoMaterial
// and the player stays prepared.
TEST_F(ActionsTest, ThePreparedListenerNeedsTheRenderer) {
    SceneObject& o = Make("Screen");
    PlayVideo* screen = nullptr;
    Batch([&] {
        o.AddComponent<VideoPlayer>()->playOnAwake = false;
        screen = o.AddComponent<PlayVideo>();
        screen->videoClips = {Video("a")};
        screen->videoMaterial = Mat("Video");
    });
    Step();
    screen->Play();
    Step();
    EXPECT_TRUE(o.GetComponent<VideoPlayer>()->IsPrepared());
    EXPECT_EQ(Errors(),
              (Lines{"PlayVideo on 'Screen': required reference 'meshRenderer' (Renderer) is empty in "
                     "ApplyVideoMaterial"}));
}

// Three sound components share one source and their authoring steps write to the same fields, so
// the order of the calls matters.
TEST_F(ActionsTest, AuthoringStepsAdjustTheEngineComponentsTheyDrive) {
    SceneObject& o = Make("Speaker");
    AudioSource* source = nullptr;
    PlayContinuousSound* hum = nullptr;
    PlayQuickSound* quick = nullptr;
    PlaySoundsFromList* list = nullptr;
    ToggleParticle* toggle = nullptr;
    Batch([&] {
        source = o.AddComponent<AudioSource>();
        hum = o.AddComponent<PlayContinuousSound>();
        quick = o.AddComponent<PlayQuickSound>();
        list = o.AddComponent<PlaySoundsFromList>();
        o.AddComponent<ParticleSystem>();
        toggle = o.AddComponent<ToggleParticle>();
    });
    hum->OnSettingsEdited();
    EXPECT_FALSE(source->playOnAwake);
    EXPECT_TRUE(source->loop);
    // Set back to true, or the check after quick's step would pass on what hum's step left behind.
    source->playOnAwake = true;
    quick->OnSettingsEdited();
    EXPECT_FALSE(source->playOnAwake);
    // loop is still true from hum's step, so finding it false shows that the list applied its own
    // shouldLoop.
    list->shouldLoop = false;
    list->OnSettingsEdited();
    EXPECT_FALSE(source->loop);
    toggle->OnSettingsEdited();
    EXPECT_FALSE(o.GetComponent<ParticleSystem>()->playOnAwake);
}

// The authoring step fills in an empty material; at run time the same gap is an error.
TEST_F(ActionsTest, TheAuthoringStepBuildsAVideoMaterialOnTheStandardLitShader) {
    SceneObject& o = Make("Screen");
    PlayVideo& screen = Screen(o, {}, nullptr);
    screen.OnSettingsEdited();
    ASSERT_NE(screen.videoMaterial, nullptr);
    EXPECT_EQ(screen.videoMaterial->shader, kStandardLitShader);
}

// The flag flips before the renderer is needed, so a failed toggle still leaves usingOther true.
TEST_F(ActionsTest, ChangeMaterialWithoutARendererFailsAfterTheFlagChanged) {
    SceneObject& o = Make("Bare");
    auto* change = o.AddComponent<ChangeMaterial>();
    Call(*change, "ToggleMaterial", [&] { change->ToggleMaterial(); });
    const TypeInfo* type = engine.Registry()->Find("ChangeMaterial");
    ASSERT_NE(type, nullptr);
    // The flag is read through the type description, whose address is untyped: the cast holds only
    // while the field is a bool.
    EXPECT_TRUE(*static_cast<bool*>(type->FindField("usingOther")->address(change)));
    EXPECT_EQ(Errors(), (Lines{"ChangeMaterial on 'Bare': required reference 'meshRenderer' (Renderer) is "
                               "empty in ToggleMaterial"}));
}

TEST_F(ActionsTest, ChangeMaterialSwapsOnlyItsOwnRendererAndComesBackToItsCopy) {
    MaterialRef wood = Mat("Wood"), metal = Mat("Metal");
    SceneObject& crate = Make("Crate");
    SceneObject& other = Make("Other Crate");
    other.AddComponent<Renderer>()->SetSharedMaterials({wood});
    ChangeMaterial* change = nullptr;
    Batch([&] {
        crate.AddComponent<Renderer>()->SetSharedMaterials({wood});
        change = crate.AddComponent<ChangeMaterial>();
        change->otherMaterial = metal;
    });
    change->ToggleMaterial();
    EXPECT_EQ(crate.GetComponent<Renderer>()->SharedMaterial(), metal);
    EXPECT_EQ(other.GetComponent<Renderer>()->SharedMaterial(), wood);
    change->ToggleMaterial();
    // Coming back gives the component's own copy, not the shared wood, so this check goes by name
    // where the others compare pointers.
    EXPECT_EQ(crate.GetComponent<Renderer>()->SharedMaterial()->name, "Wood (Instance)");
    change->SetOriginalMaterial();
    change->SetOtherMaterial();
    EXPECT_EQ(crate.GetComponent<Renderer>()->SharedMaterial(), metal);
}

// Unlike ChangeMaterial, this writes into the material itself, so B's colour changes although the
// component sits on A.
TEST_F(ActionsTest, AMaterialColourChangeReachesEveryRendererSharingIt) {
    MaterialRef paint = Mat("Paint");
    SceneObject& a = Make("A");
    SceneObject& b = Make("B");
    b.AddComponent<Renderer>()->SetSharedMaterials({paint});
    SetMaterialColor* set = nullptr;
    Batch([&] {
        a.AddComponent<Renderer>()->SetSharedMaterials({paint});
        set = a.AddComponent<SetMaterialColor>();
        set->material = paint;
    });
    set->SetColor({1, 0, 0, 0.5f});
    EXPECT_EQ(b.GetComponent<Renderer>()->SharedMaterial()->color, (Color{1, 0, 0, 0.5f}));
    // Hue 0.5 is halfway round the colour wheel: cyan at full saturation and value, or (0, 1, 1).
    // Alpha goes back to 1 from the 0.5 that SetColor left.
    set->SetHue(0.5f);
    EXPECT_EQ(paint->color, (Color{0, 1, 1, 1}));
    set->material = nullptr;
    Call(*set, "SetHue", [&] { set->SetHue(0.2f); });
    EXPECT_EQ(
        Errors(),
        (Lines{"SetMaterialColor on 'A': required reference 'material' (Material) is empty in SetHue"}));
}

// Hue 0 is red, and the dial's defaults give it half brightness: (0.5, 0, 0, 1). A hue of -3 comes
// out as the same colour.
TEST_F(ActionsTest, TheHueDialPassesItsColourOn) {
    auto* dial = Make("Dial").AddComponent<ConvertValueToHue>();
    std::vector<Color> got;
    dial->OnColorChange.AddListener([&](Color c) { got.push_back(c); });
    dial->SetHue(0.0f);
    dial->SetHue(-3.0f);
    EXPECT_EQ(got, (std::vector<Color>{{0.5f, 0, 0, 1}, {0.5f, 0, 0, 1}}));
}

TEST_F(ActionsTest, LightsVisibilityAndTheirOwnFlags) {
    SceneObject& lamp = Make("Lamp");
    ToggleLight* toggle = nullptr;
    Batch([&] {
        lamp.AddComponent<Light>();
        toggle = lamp.AddComponent<ToggleLight>();
    });
    Step();
    EXPECT_FALSE(lamp.GetComponent<Light>()->IsEnabled());
    toggle->Flip();
    EXPECT_TRUE(lamp.GetComponent<Light>()->IsEnabled());
    lamp.GetComponent<Light>()->SetEnabled(false);  // changed elsewhere: the toggle does not see it
    // Flip turns the toggle's own flag, now true, to false and applies that to the light. Had it
    // gone by the light, which is off, the lamp would have come on.
    toggle->Flip();
    EXPECT_FALSE(toggle->isOn);
    EXPECT_FALSE(lamp.GetComponent<Light>()->IsEnabled());
    toggle->isOn = true;
    toggle->OnSettingsEdited();
    EXPECT_TRUE(lamp.GetComponent<Light>()->IsEnabled());

    SceneObject& sign = Make("Sign");
    ToggleVisibility* vis = nullptr;
    Batch([&] {
        sign.AddComponent<Renderer>();
        vis = sign.AddComponent<ToggleVisibility>();
    });
    vis->Toggle();
    EXPECT_FALSE(sign.GetComponent<Renderer>()->IsVisible());
    vis->Toggle();
    EXPECT_TRUE(sign.GetComponent<Renderer>()->IsVisible());
}

}  // namespace
}  // namespace keyhole::testing
