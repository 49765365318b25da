// The video player, particle systems, asset file checks and the audio source's volume and
// clip changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/Audio.h"
#include "engine/ParticleSystem.h"
#include "engine/Rendering.h"
#include "engine/VideoPlayer.h"
#include "tests/support/Recorder.h"

namespace keyhole {
namespace {

using Lines = std::vector<std::string>;
// Tests count time in frames of this length: 30 steps are half a second.
constexpr float kFrame = 1.0f / 60.0f;

// Owns a temporary folder for the files of one test: created with the object and removed with
// everything in it when the object goes.
class AssetFolder {
public:
    AssetFolder() {
        // Test processes run in parallel: the folder is named after the process and the test.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // GoogleTest gives no current test outside a running one, so an AssetFolder can only be
        // created while a test runs, as a fixture member or inside a test body.
        std::string name =
            "keyhole_av_" + std::to_string(getpid()) + "_" + test->test_suite_name() + "_" + test->name();
        // Names of parameterised tests contain slashes, as in Cases/VideoDescription, and would
        // otherwise turn into nested folders of which only the innermost is removed.
        std::replace(name.begin(), name.end(), '/', '_');
        root = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(root);
    }
    ~AssetFolder() {
        std::error_code ec;
        // The overload with an error code does not throw when removal fails. An exception leaving
        // a destructor would end the whole test process.
        std::filesystem::remove_all(root, ec);
    }
    // Binary mode keeps line ends and zero bytes exactly as given, and the file is closed when the
    // statement ends, so it can be read right away.
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(root / name, std::ios::binary) << text;
    }
    std::filesystem::path root;
};

// Fixture for components whose state moves on with the frames. Tests set a component up, advance
// the engine with Step(), and then look at its state, the trace and the reported errors.
class VideoAndParticlesTest : public ::testing::Test, public testing::EngineFixtureState {
protected:
    Scene& scene = GetScene();
    Lines TraceTexts(const char* kind) const {
        Lines out;
        for (const auto& e : engine.trace.OfKind(kind))
            out.push_back(e.object + ": " + e.text);
        return out;
    }
    // Narrows the trace to one frame, for tests where the frame in which something happens is
    // itself the point.
    Lines TraceAt(const char* kind, int64_t frame) const {
        Lines out;
        for (const auto& e : engine.trace.OfKind(kind)) {
            if (e.frame == frame)
                out.push_back(e.object + ": " + e.text);
        }
        return out;
    }
    // The path is relative to engine.assetFolder, which a test has to set itself before clips can
    // be found in its own folder.
    static VideoClipRef Video(const std::string& name, const std::string& file) {
        auto c = std::make_shared<VideoClip>();
        c->name = name;
        c->path = file;
        return c;
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.Step(kFrame);
    }
    AssetFolder assets;
};

TEST_F(VideoAndParticlesTest, PreparationCompletesInTheNextFrameAndTheClipPlaysToItsEnd) {
    // Five frames at a rate of 10 per second give the 0.500 s in the trace. The words after # are
    // a comment.
    assets.Write("a.video", "keyhole-video 1\nsize 4 2\nrate 10\nframes 5 # half a second\n");
    engine.assetFolder = assets.root;
    auto* player = scene.CreateObject("Screen").AddComponent<VideoPlayer>();
    player->playOnAwake = false;
    player->SetClip(Video("a", "a.video"));
    int completed = 0;
    player->prepareCompleted.Subscribe([&](VideoPlayer&) { ++completed; });
    Step();
    player->Play();
    // The frame is noted before the next step, so that the prepared entry can be required in
    // exactly the following one. Until then the player already counts as playing although the clip
    // is not ready.
    const int64_t playFrame = engine.time.frameCount;
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_FALSE(player->IsPrepared());
    Step();
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(TraceAt("video", playFrame + 1), (Lines{"Screen: prepared 'a' (4x2, 0.500 s)"}));
    // Thirty steps of 1/60 s cover the clip's half second.
    Step(30);
    EXPECT_FALSE(player->IsPlaying());
    const Lines all = TraceTexts("video");
    EXPECT_EQ(all.back(), "Screen: ended 'a'");
    EXPECT_EQ(completed, 1);

    player->Stop();  // releases the clip: playing again prepares it again
    player->Play();
    Step();
    EXPECT_EQ(completed, 2);
}

TEST_F(VideoAndParticlesTest, PauseAndStopAndAClipChange) {
    auto* player = scene.CreateObject("Screen").AddComponent<VideoPlayer>();
    player->SetClip(Video("a", ""));
    player->Play();
    Step(3);
    player->Pause();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(player->IsPaused());
    // Paused time must not advance at all, so the position is compared exactly after three more
    // frames.
    const double at = player->PlaybackTime();
    Step(3);
    EXPECT_EQ(player->PlaybackTime(), at);
    // A new clip discards the state of the old one: the player is neither prepared nor paused
    // afterwards.
    player->SetClip(Video("b", ""));
    EXPECT_FALSE(player->IsPrepared());
    EXPECT_FALSE(player->IsPaused());
    EXPECT_EQ(TraceTexts("video").back(), "Screen: clip 'b'");
}

TEST_F(VideoAndParticlesTest, AMissingOrBrokenClipFileIsAnErrorAndThePlayerStops) {
    engine.assetFolder = assets.root;
    // The rate of 0 is on the third line, which is the line the error must name.
    assets.Write("bad.video", "keyhole-video 1\nsize 4 2\nrate 0\nframes 5\n");
    auto* player = scene.CreateObject("Screen").AddComponent<VideoPlayer>();
    int completed = 0;
    player->prepareCompleted.Subscribe([&](VideoPlayer&) { ++completed; });
    player->SetClip(Video("gone", "video/gone.video"));
    player->Play();
    // A bad file is found while preparing, not in Play(), so each clip gets a step before the next
    // one replaces it.
    Step();
    player->SetClip(Video("bad", "bad.video"));
    player->Play();
    Step();
    // Listeners are not told that preparation completed when it failed, and the player does not
    // stay in its playing state.
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(
        Errors(),
        (Lines{"VideoPlayer on 'Screen': cannot prepare video clip 'gone': file 'video/gone.video' does "
               "not exist or is not a regular file",
               "VideoPlayer on 'Screen': cannot prepare video clip 'bad': 'bad.video' line 3: 'rate' "
               "expects frames per second above 0 and at most 1000"}));
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores. The problem is searched for inside the returned message, which may say more.
struct DescriptionCase {
    const char* name;
    const char* text;
    const char* problem;  // "" when the description is good
};

// GoogleTest finds this function through the type's namespace and uses it to print the case by
// name instead of as raw bytes.
void PrintTo(const DescriptionCase& c, std::ostream* os) {
    *os << c.name;
}

// Two rates are chosen for float limits: 1e-300 is above 0 as a double but becomes 0 as a float,
// and at 1e-38 the largest allowed count of 10000000 frames would last 1e45 s, beyond a float's
// range of about 3.4e38. MissingFrames has no line number, since a missing key is known only at
// the end of the text.
const DescriptionCase kDescriptions[] = {
    {"Good", "keyhole-video 1\nsize 64 36\nrate 12\nframes 24\n", ""},
    {"CommentsAndBlankLines", "# clip\n\nkeyhole-video 1 # v1\nframes 1\nrate 0.5\nsize 1 1\n", ""},
    {"Empty", "", "is empty: expected the header 'keyhole-video 1'"},
    {"NoHeader", "size 64 36\n", "line 1: expected the header 'keyhole-video 1'"},
    {"OtherVersion", "keyhole-video 2\n", "line 1: unknown description version 2 (this engine reads 1)"},
    {"MissingFrames", "keyhole-video 1\nsize 64 36\nrate 12\n", "gives no 'frames'"},
    {"TwiceGiven", "keyhole-video 1\nsize 1 1\nsize 2 2\n", "line 3: 'size' is given twice"},
    {"HugeSize", "keyhole-video 1\nsize 99999 1\n",
     "line 2: 'size' expects a width and a height from 1 to 16384"},
    {"TrailingWord", "keyhole-video 1\nframes 3 4\n",
     "line 2: 'frames' expects a whole number from 1 to 10000000"},
    {"NotANumber", "keyhole-video 1\nrate fast\n",
     "line 2: 'rate' expects frames per second above 0 and at most 1000"},
    {"InfiniteRate", "keyhole-video 1\nrate inf\n",
     "line 2: 'rate' expects frames per second above 0 and at most 1000"},
    {"RateThatIsZeroAsAFloat", "keyhole-video 1\nrate 1e-300\n",
     "line 2: 'rate' expects frames per second above 0 and at most 1000"},
    {"RateThatMakesTheLengthInfinite", "keyhole-video 1\nrate 1e-38\n",
     "line 2: 'rate' expects frames per second above 0 and at most 1000"},
    {"UnknownKey", "keyhole-video 1\ncodec h264\n",
     "line 2: unknown key 'codec' (expected size, rate or frames)"},
};

class VideoDescription : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(VideoDescription, ReadsOrNamesTheProblem) {
    AssetFolder folder;
    folder.Write("c.video", GetParam().text);
    VideoClip clip;
    const std::string problem = ReadVideoClipFile(folder.root / "c.video", clip);
    const std::string want = GetParam().problem;
    if (want.empty()) {
        EXPECT_EQ(problem, "");
        // The length is worked out from the frames and the rate: 24 frames at 12 per second and 1
        // frame at 0.5 per second both last 2 s.
        EXPECT_GT(clip.lengthSeconds, 0.0f);
    } else {
        EXPECT_NE(problem.find(want), std::string::npos) << problem;
        EXPECT_EQ(clip.frameCount, 0) << "a bad description changes nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VideoDescription, ::testing::ValuesIn(kDescriptions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoAndParticlesTest, AVideoDescriptionOverTheLimitIsRefused) {
    // The header's 16 bytes come on top of a filler that alone reaches the limit, so the file is
    // 16 bytes too large. The filler is a single comment line.
    assets.Write("big.video", "keyhole-video 1\n" + std::string(kMaxVideoDescriptionBytes, '#'));
    VideoClip clip;
    EXPECT_NE(ReadVideoClipFile(assets.root / "big.video", clip).find("more than the limit"),
              std::string::npos);
}

TEST_F(VideoAndParticlesTest, SoundFilesAreCheckedOnceAndABadOneIsNotPlayed) {
    engine.assetFolder = assets.root;
    // The length is passed explicitly because the literal contains zero bytes, at which a string
    // built from a plain C string would stop.
    assets.Write("good.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
    assets.Write("text.wav", "just some text");
    auto* source = scene.CreateObject("Speaker").AddComponent<AudioSource>();
    auto clip = [](const char* name, const char* file) {
        auto c = std::make_shared<AudioClip>();
        c->name = name;
        c->path = file;
        return c;
    };
    source->SetClip(clip("good", "good.wav"));
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    source->SetClip(clip("text", "text.wav"));
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
    source->PlayOneShot(clip("gone", "gone.wav"));
    // A refused one-shot is not recorded, unlike one that starts.
    EXPECT_TRUE(source->OneShots().empty());
    EXPECT_EQ(
        Errors(),
        (Lines{
            "AudioSource on 'Speaker': cannot play sound clip 'text': file 'text.wav' is not a WAVE, Ogg or "
            "FLAC sound file",
            "AudioSource on 'Speaker': cannot play sound clip 'gone': file 'gone.wav' does not exist or is "
            "not a regular file"}));
}

TEST_F(VideoAndParticlesTest, VolumeIsKeptBetweenZeroAndOneAndAClipChangeSilencesTheSource) {
    auto* source = scene.CreateObject("Speaker").AddComponent<AudioSource>();
    // 1.05 is kept as 1, and the trace gives the asked value next to the kept one. A value already
    // in range, like the 0.5 below, is traced without it.
    source->SetVolume(0.95f + 0.1f);
    EXPECT_EQ(source->volume, 1.0f);
    source->SetVolume(-0.05f);
    EXPECT_EQ(source->volume, 0.0f);
    // NaN compares false with both bounds, so a plain clamp could let it through. It must become
    // 0, and the call is traced even though the volume was 0 before.
    source->SetVolume(std::nanf(""));
    EXPECT_EQ(source->volume, 0.0f);
    source->SetVolume(0.5f);
    auto hum = std::make_shared<AudioClip>();
    hum->name = "hum";
    source->SetClip(hum);
    source->Play();
    // Taking the clip away stops the sound, and the trace gives the reason so that this differs
    // from a call to Stop().
    source->SetClip(nullptr);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(TraceTexts("sound"),
              (Lines{"Speaker: volume 1.00 (asked 1.05)", "Speaker: volume 0.00 (asked -0.05)",
                     "Speaker: volume 0.00 (asked nan)", "Speaker: volume 0.50",
                     "Speaker: play 'hum' volume 0.50 pitch 1.00", "Speaker: stop 'hum' (clip removed)"}));
}

TEST_F(VideoAndParticlesTest, ParticlesAreEmittedAtTheRateAndLiveOutTheirLifeAfterStop) {
    auto* p = scene.CreateObject("Fountain").AddComponent<ParticleSystem>();
    EXPECT_TRUE(p->IsEmitting()) << "plays when created";
    p->SetRateOverTime(30.0f);
    p->startLifetime = 0.5f;
    // At 60 frames per second a rate of 30 gives one particle every second frame, so 20 frames
    // make 10.
    Step(20);  // a third of a second at 30 per second
    EXPECT_EQ(p->ParticleCount(), 10);
    p->Stop();
    // Stop() ends only the emission. The system counts as playing as long as particles are alive.
    EXPECT_TRUE(p->IsPlaying());
    Step(10);
    EXPECT_EQ(p->ParticleCount(), 10) << "the first particle was emitted less than half a second ago";
    // A life of 0.5 s is 30 frames. With these steps 32 frames have passed since Stop(), so even a
    // particle emitted in the last frame before it is gone.
    Step(22);
    EXPECT_EQ(p->ParticleCount(), 0);
    EXPECT_FALSE(p->IsPlaying());
    EXPECT_EQ(TraceTexts("particles"),
              (Lines{"Fountain: play", "Fountain: rate 30.00 per second",
                     "Fountain: stop emitting (10 alive)", "Fountain: all particles gone"}));
}

TEST_F(VideoAndParticlesTest, ChildSystemsFollowUnlessToldOtherwise) {
    SceneObject& root = scene.CreateObject("Fountain");
    SceneObject& spray = scene.CreateObject("Spray", &root.GetTransform());
    SceneObject& drops = scene.CreateObject("Drops", &spray.GetTransform());
    // The grandchild is inactive on purpose: Play() and Stop() have to reach it all the same.
    drops.SetActive(false);
    std::vector<ParticleSystem*> systems;
    // The batch lets playOnAwake be cleared before the systems wake, otherwise all three could
    // already be emitting when the test begins.
    scene.BeginBatch();
    for (SceneObject* o : {&root, &spray, &drops}) {
        auto* p = o->AddComponent<ParticleSystem>();
        p->playOnAwake = false;
        systems.push_back(p);
    }
    scene.EndBatch();
    EXPECT_FALSE(systems[0]->IsEmitting());
    systems[0]->Play(false);
    EXPECT_FALSE(systems[1]->IsEmitting());
    systems[0]->Play();
    EXPECT_TRUE(systems[1]->IsEmitting());
    EXPECT_TRUE(systems[2]->IsEmitting()) << "inactive children are included";
    // Stopping works downwards only: Drops stops with Spray, while Fountain above them goes on.
    systems[1]->Stop();
    EXPECT_TRUE(systems[0]->IsEmitting());
    EXPECT_FALSE(systems[2]->IsEmitting());
}

TEST_F(VideoAndParticlesTest, NegativeOrHugeRatesNeverExhaustMemory) {
    auto* p = scene.CreateObject("Fountain").AddComponent<ParticleSystem>();
    p->SetRateOverTime(-5.0f);
    Step(5);
    EXPECT_EQ(p->ParticleCount(), 0);
    // At this rate one frame would owe about 1.7e28 particles, far more than any integer count
    // holds. The number must be limited by maxParticles before it is used to create them.
    p->SetRateOverTime(1e30f);
    p->maxParticles = 500;
    Step(3);
    EXPECT_EQ(p->ParticleCount(), 500);
    p->SetRateOverTime(std::numeric_limits<float>::infinity());
    Step();
    EXPECT_EQ(p->ParticleCount(), 500);
}

TEST_F(VideoAndParticlesTest, ShadersAreFoundByNameAndMaterialColourChangesAreTraced) {
    ASSERT_NE(FindShader(kStandardLitShader), nullptr);
    // Names are matched exactly, including case: the shader is called Standard.
    EXPECT_EQ(FindShader("standard"), nullptr);
    EXPECT_EQ(CreateMaterial("No Such Shader", "x"), nullptr);
    MaterialRef m = CreateMaterial(kStandardLitShader, "Lit");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->shader, "Standard");
    EXPECT_TRUE(m->HasColor("_EmissionColor"));
    m->SetColor(Material::kMainColor, Color::White());  // unchanged: not traced
    m->SetColor(Material::kMainColor, Color::Black());
    m->SetColor("_EmissionColor", {0, 1, 0, 1});
    EXPECT_EQ(TraceTexts("material"), (Lines{"Lit: _Color (0.000, 0.000, 0.000, 1.000)",
                                             "Lit: _EmissionColor (0.000, 1.000, 0.000, 1.000)"}));
}

}  // namespace
}  // namespace keyhole
