// The mixer, measured on the WAV files it writes: onsets on the frame clock, loops, pitch
// and its filter, pause, volume, distance, and sound files that cannot be used.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "audio/Mixer.h"
#include "audio/WavWriter.h"
#include "engine/Audio.h"
#include "engine/EngineTypes.h"
#include "engine/Reflection.h"
#include "tests/audio/AudioTestSupport.h"

namespace keyhole {
namespace {

using testing::Db;
using testing::Recording;
using testing::Sine;

constexpr float kFrame = 1.0f / 72.0f;
constexpr int kRate = 48000;

class MixerTest : public ::testing::Test {
protected:
    static const TypeRegistry& Registry() {
        static const TypeRegistry registry = [] {
            TypeRegistry r;
            RegisterEngineTypes(r);
            return r;
        }();
        return registry;
    }
    Engine& E() { return *engine_; }
    Scene& GetScene() { return engine_->GetScene(); }
    /// Ends the current engine and its mixer (for the next case of a table).
    void TearDownMixer() {
        if (mixer) {
            mixer->RemoveSink(&sink);
            std::string ignored;
            sink.Close(ignored);
        }
        mixer = nullptr;
        engine_.reset();
    }

    MixerTest() {
        dir =
            std::filesystem::temp_directory_path() /
            ("keyhole_audio_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~MixerTest() override {
        TearDownMixer();
        std::filesystem::remove_all(dir);
        std::error_code ec;
        std::filesystem::remove(dir.parent_path() / (dir.filename().string() + "-elsewhere.wav"), ec);
    }

    void Attach(MixerSettings settings = {}) {
        engine_ = std::make_unique<Engine>(&Registry());
        settings.sampleRate = kRate;
        settings.assetRoot = dir;
        settings.report = [this](const std::string& line) { reports.push_back(line); };
        mixer = &AttachAudioMixer(E(), settings);
        std::string error;
        ASSERT_TRUE(sink.Open(dir / "out.wav", kRate, error)) << error;
        mixer->AddSink(&sink);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            E().Step(kFrame);
    }
    /// Runs the frames before `frame`: what is called next happens in frame `frame` (the
    /// mixer applies it at the end of that frame, at the frame's first sample).
    void RunTo(int64_t frame) {
        while (E().time.frameCount < frame - 1)
            E().Step(kFrame);
    }
    Recording Finish() {
        mixer->RemoveSink(&sink);
        std::string error;
        EXPECT_TRUE(sink.Close(error)) << error;
        Recording r = testing::ReadWav(dir / "out.wav");
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.rate, kRate);
        EXPECT_EQ(r.channels, 2);
        return r;
    }
    AudioClipRef Clip(const std::string& name, const std::vector<float>& samples, int rate,
                      int channels = 1) {
        EXPECT_TRUE(testing::WriteWav(dir / (name + ".wav"), samples, rate, channels));
        auto c = std::make_shared<AudioClip>();
        c->name = name;
        c->path = name + ".wav";
        c->frequency = rate;
        c->channels = channels;
        return c;
    }
    AudioSource* Source(const std::string& name, const AudioClipRef& clip, bool loop = false,
                        Vec3 at = Vec3{0.0f}) {
        Scene& scene = GetScene();
        SceneObject& o = scene.CreateObject(name);
        o.GetTransform().SetPosition(at);
        scene.BeginBatch();
        auto* s = o.AddComponent<AudioSource>();
        s->clip = clip;
        s->loop = loop;
        s->playOnAwake = false;
        scene.EndBatch();
        return s;
    }
    /// The output frame at which engine frame `frame` begins.
    static size_t StartOf(int64_t frame) {
        return static_cast<size_t>(
            std::llround(static_cast<double>(frame) * static_cast<double>(kFrame) * kRate));
    }
    static double TimeOf(int64_t frame) { return static_cast<double>(StartOf(frame)) / kRate; }

    std::unique_ptr<Engine> engine_;
    std::filesystem::path dir;
    std::vector<std::string> reports;
    AudioMixer* mixer = nullptr;
    WavFileSink sink;
};

TEST_F(MixerTest, SoundsStartAtTheFirstSampleOfTheirFrame) {
    Attach();
    std::vector<float> burst(2400, 0.5f);  // 50 ms of a steady level at the output rate
    AudioClipRef c = Clip("burst", burst, kRate);
    AudioClipRef slow = Clip("slow", std::vector<float>(400, 0.5f), 8000);
    AudioSource* a = Source("A", c);
    AudioSource* b = Source("B", slow);
    RunTo(10);
    a->Play();
    RunTo(100);
    b->PlayOneShot(slow);
    RunTo(368);
    a->PlayOneShot(c, 0.5f);
    Frames(20);
    const Recording r = Finish();

    EXPECT_EQ(r.Onset(0), StartOf(10));
    EXPECT_EQ(r.Onset(StartOf(50)), StartOf(100));  // resampled from 8 kHz: the same sample
    const size_t third = r.Onset(StartOf(150));
    EXPECT_EQ(third, StartOf(368));
    EXPECT_NEAR(static_cast<double>(third) / kRate, 5.1111, 0.0001);
    EXPECT_NEAR(r.left[third + 100], 0.25, 0.001);  // one-shot volume scale
    EXPECT_NEAR(r.left[StartOf(10) + 100], 0.5, 0.001);
    // The file runs to the end of the last frame.
    EXPECT_EQ(r.left.size(), StartOf(388));
    EXPECT_TRUE(reports.empty());
}

TEST_F(MixerTest, TwoRunsWriteTheSameBytes) {
    std::vector<std::string> files;
    for (int run = 0; run < 2; ++run) {
        Engine e(&Registry());
        MixerSettings s;
        s.assetRoot = dir;
        AudioMixer& m = AttachAudioMixer(e, s);
        WavFileSink out;
        std::string error;
        const auto path = dir / ("run" + std::to_string(run) + ".wav");
        ASSERT_TRUE(out.Open(path, s.sampleRate, error));
        m.AddSink(&out);
        AudioClipRef tone = Clip("tone", Sine(440.0, 0.3, 22050), 22050);
        SceneObject& o = e.GetScene().CreateObject("S");
        auto* src = o.AddComponent<AudioSource>();
        src->playOnAwake = false;
        src->clip = tone;
        src->loop = true;
        src->spatialBlend = 0.7f;
        o.GetTransform().SetPosition(Vec3{2.0f, 0.0f, 3.0f});
        for (int f = 0; f < 120; ++f) {
            if (f == 5)
                src->Play();
            if (f == 30)
                src->pitch = 1.3f;
            if (f == 40)
                src->PlayOneShot(tone, 0.8f);
            e.Step(kFrame);
        }
        m.RemoveSink(&out);
        ASSERT_TRUE(out.Close(error));
        std::ifstream in(path, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(files[0].size(), 44u);
    EXPECT_EQ(files[0], files[1]);
}

// A loop of a whole number of periods joins without a step at the seam; one that ends
// mid-period shows the step (the measurement can see a click).
TEST_F(MixerTest, ALoopOfWholePeriodsHasNoClickAtItsSeam) {
    struct Case {
        int rate;
        double hz;
        bool smooth;
    };
    for (const Case k : {Case{8000, 400.0, true}, Case{8000, 430.0, false}, Case{kRate, 400.0, true},
                         Case{kRate, 430.0, false}}) {
        SCOPED_TRACE(std::to_string(k.rate) + " Hz clip of " + std::to_string(k.hz) + " Hz");
        TearDownMixer();
        Attach();
        // 0.1 s of 400 Hz is 40 whole periods; 0.1037 s of 430 Hz ends mid-period.
        const double seconds = k.smooth ? 0.1 : 0.1037;
        AudioClipRef c = Clip("loop", Sine(k.hz, seconds, k.rate, 0.5f), k.rate);
        AudioSource* s = Source("Looper", c, true);
        RunTo(2);
        s->Play();
        Frames(72);
        const Recording r = Finish();
        const double start = TimeOf(2);
        const double clipSeconds = static_cast<double>(std::llround(seconds * k.rate)) / k.rate;
        // The steepest step of a clean sine at the output rate, with a little room.
        const double clean = 0.5 * testing::kTau * k.hz / kRate;
        double worstSeam = 0.0;
        for (int n = 1; n <= 5; ++n) {
            const double seam = start + n * clipSeconds;
            worstSeam = std::max(worstSeam, r.LargestStep(seam - 0.002, seam + 0.002));
        }
        const double body = r.LargestStep(start + 0.01, start + clipSeconds - 0.01);
        EXPECT_LT(body, clean * 1.05);
        if (k.smooth)
            EXPECT_LT(worstSeam, clean * 1.05);
        else
            EXPECT_GT(worstSeam, clean * 1.2);
        // The level holds across seams.
        EXPECT_NEAR(r.Rms(start + 0.05, start + 0.95), 0.5 / std::sqrt(2.0), 0.01);
    }
}

TEST_F(MixerTest, PitchScalesTheFrequency) {
    struct Case {
        int clipRate;
        float pitch;
        double expected;
    };
    for (const Case k : {Case{kRate, 1.0f, 400.0}, Case{kRate, 1.5f, 600.0}, Case{8000, 1.5f, 600.0},
                         Case{22050, 0.5f, 200.0}, Case{kRate, -1.0f, 400.0}, Case{96000, 3.0f, 1200.0}}) {
        SCOPED_TRACE(std::to_string(k.clipRate) + " Hz clip, pitch " + std::to_string(k.pitch));
        TearDownMixer();
        Attach();
        AudioClipRef c = Clip("tone", Sine(400.0, 1.0, k.clipRate), k.clipRate);
        AudioSource* s = Source("Tone", c, true);
        s->pitch = k.pitch;
        RunTo(1);
        s->Play();
        Frames(72);
        const Recording r = Finish();
        EXPECT_NEAR(r.Frequency(0.1, 0.9), k.expected, k.expected * 0.002);
    }
}

// The one-shot of a quick sound keeps the pitch the source had when it was fired, even
// though the source's pitch is set back at once.
TEST_F(MixerTest, AOneShotKeepsThePitchItWasFiredWith) {
    Attach();
    AudioClipRef c = Clip("tone", Sine(400.0, 1.0, kRate), kRate);
    AudioSource* s = Source("Quick", c);
    RunTo(1);
    s->pitch = 1.5f;
    s->PlayOneShot(c);
    s->pitch = 1.0f;
    Frames(40);
    const Recording r = Finish();
    EXPECT_NEAR(r.Frequency(0.05, 0.5), 600.0, 1.5);
}

// A voice at a steady pitch plays a copy of its clip rendered once at that pitch; the copy
// sounds as reading the clip through the kernel would, through loop seams, gain ramps, pitch
// changes and one-shots. Without room for copies under the limit for all sounds, the kernel
// plays them.
TEST_F(MixerTest, APitchedCopySoundsAsTheKernelWould) {
    std::vector<Recording> runs;
    for (const bool roomForCopies : {true, false}) {
        SCOPED_TRACE(roomForCopies);
        TearDownMixer();
        MixerSettings settings;
        // 0.5 s of 48 kHz stereo (48000 samples); its copies at 1.5 need 32000 more.
        settings.clipLimits.maxTotalSamples = roomForCopies ? int64_t{1} << 25 : 48000;
        Attach(settings);
        std::vector<float> stereo;
        const std::vector<float> a = Sine(400.0, 0.5, kRate, 0.4f), b = Sine(1300.0, 0.5, kRate, 0.3f);
        for (size_t i = 0; i < a.size(); ++i)
            stereo.insert(stereo.end(), {a[i], b[i]});
        AudioClipRef c = Clip("tone", stereo, kRate, 2);
        AudioSource* s = Source("Tone", c, true);
        s->pitch = 1.5f;
        RunTo(1);
        s->Play();
        Frames(40);  // past two loop seams
        s->volume = 0.5f;
        Frames(10);
        s->pitch = 1.25f;
        Frames(10);
        s->pitch = 1.5f;
        s->PlayOneShot(c, 0.7f);
        Frames(40);
        runs.push_back(Finish());
        EXPECT_TRUE(reports.empty());
    }
    ASSERT_EQ(runs[0].left.size(), runs[1].left.size());
    double worst = 0.0;
    for (size_t i = 0; i < runs[0].left.size(); ++i) {
        worst = std::max({worst, std::fabs(static_cast<double>(runs[0].left[i] - runs[1].left[i])),
                          std::fabs(static_cast<double>(runs[0].right[i] - runs[1].right[i]))});
    }
    EXPECT_LE(worst, 2.0 / 32768.0);
    EXPECT_GT(runs[0].Rms(0.1, 0.5), 0.1);
}

// The resampler's filter: a 20 kHz tone raised by 1.5 would land at 30 kHz, above the output's
// Nyquist frequency; it is filtered out instead of folding back as an 18 kHz alias. At pitch 1
// the same tone passes at full level.
TEST_F(MixerTest, PitchUpFiltersWhatWouldAlias) {
    struct Case {
        float pitch;
        double minDb, maxDb;
    };
    for (const Case k : {Case{1.0f, -0.3, 0.3}, Case{1.5f, -200.0, -60.0}, Case{1.1f, -1.0, 0.3}}) {
        SCOPED_TRACE(k.pitch);
        TearDownMixer();
        Attach();
        const double hz = k.pitch == 1.1f ? 14000.0 : 20000.0;
        AudioClipRef c = Clip("high", Sine(hz, 1.0, kRate, 0.5f), kRate);
        AudioSource* s = Source("High", c, true);
        s->pitch = k.pitch;
        RunTo(1);
        s->Play();
        Frames(72);
        const Recording r = Finish();
        const double level = Db(r.Rms(0.1, 0.9) / (0.5 / std::sqrt(2.0)));
        EXPECT_GT(level, k.minDb);
        EXPECT_LT(level, k.maxDb);
    }
}

// An 8 kHz clip raised to the output rate: the sine between the clip's samples is rebuilt
// (no steps of a sample-and-hold, no images near 8 kHz), so it matches the ideal sine.
TEST_F(MixerTest, UpsamplingRebuildsTheSineBetweenSamples) {
    struct Case {
        double hz;
        double maxErrorDb;
    };
    for (const Case k : {Case{500.0, -60.0}, Case{2000.0, -50.0}}) {
        SCOPED_TRACE(k.hz);
        TearDownMixer();
        Attach();
        AudioClipRef c = Clip("tone", Sine(k.hz, 1.0, 8000, 0.5f), 8000);
        AudioSource* s = Source("Tone", c, true);
        RunTo(1);
        s->Play();
        Frames(40);
        const Recording r = Finish();
        const size_t start = StartOf(1);
        double error = 0.0, signal = 0.0;
        for (size_t i = start + 2400; i < start + 24000; ++i) {
            const double ideal =
                0.5 * std::sin(testing::kTau * k.hz * static_cast<double>(i - start) / kRate);
            error += (r.left[i] - ideal) * (r.left[i] - ideal);
            signal += ideal * ideal;
        }
        EXPECT_LT(10.0 * std::log10(error / signal), k.maxErrorDb);
    }
}

TEST_F(MixerTest, APausedSourceIsSilentAndResumesWhereItWas) {
    Attach();
    // A rising ramp shows the play position in the sample value.
    std::vector<float> ramp(kRate * 2);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.8f * static_cast<float>(i) / static_cast<float>(ramp.size());
    AudioClipRef c = Clip("ramp", ramp, kRate);
    AudioSource* s = Source("Ramp", c);
    RunTo(1);
    s->Play();
    RunTo(20);
    s->Pause();
    RunTo(60);
    s->UnPause();
    RunTo(80);
    s->Stop();
    RunTo(90);
    s->Play();
    Frames(5);
    const Recording r = Finish();
    // Silent from a 2 ms fade after the pause until the resume: every sample zero.
    EXPECT_EQ(r.PeakAbs(TimeOf(20) + 0.0025, TimeOf(60)), 0.0);
    // Resumed at the position it was paused at (plus the fade): about 19 frames in.
    const double resumed = r.left[StartOf(60) + 200] / 0.8 * 2.0;
    EXPECT_NEAR(resumed, 19.0 / 72.0 + 0.002 + 200.0 / kRate, 0.002);
    EXPECT_EQ(r.PeakAbs(TimeOf(80) + 0.0025, TimeOf(90)), 0.0);
    // Play after Stop starts from the beginning.
    EXPECT_NEAR(r.left[StartOf(90) + 480] / 0.8 * 2.0, 0.01, 0.0002);
}

TEST_F(MixerTest, PlayAndStopInOneFrameMakeNoSoundAndPlayAgainRestarts) {
    Attach();
    std::vector<float> ramp(kRate);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.9f * static_cast<float>(i) / static_cast<float>(ramp.size());
    AudioClipRef c = Clip("ramp", ramp, kRate);
    AudioSource* s = Source("Ramp", c);
    RunTo(1);
    s->Play();
    s->PlayOneShot(c);
    s->Stop();
    RunTo(10);
    s->Play();
    RunTo(30);
    s->Play();  // again while playing: from the beginning
    Frames(5);
    const Recording r = Finish();
    EXPECT_EQ(r.PeakAbs(0.0, TimeOf(10) - 0.0001), 0.0);
    EXPECT_NEAR(r.left[StartOf(30) + 480], 0.9 * 0.01, 0.0005);
}

TEST_F(MixerTest, AVolumeStepChangesTheLevelByItsDecibels) {
    struct Case {
        float to;
        double db;
    };
    for (const Case k : {Case{0.5f, -6.0206}, Case{0.1f, -20.0}, Case{0.25f, -12.0412}, Case{1.05f, 0.0}}) {
        SCOPED_TRACE(k.to);
        TearDownMixer();
        Attach();
        AudioClipRef c = Clip("tone", Sine(500.0, 0.2, kRate, 0.5f), kRate);
        AudioSource* s = Source("Tone", c, true);
        RunTo(1);
        s->Play();
        RunTo(40);
        s->volume = k.to;
        Frames(40);
        const Recording r = Finish();
        const double before = r.Rms(TimeOf(10), TimeOf(38));
        const double after = r.Rms(TimeOf(42), TimeOf(78));
        EXPECT_NEAR(Db(after / before), k.db, 0.05);
    }
}

TEST_F(MixerTest, AMutedSourceIsSilentButKeepsPlaying) {
    Attach();
    AudioClipRef c = Clip("tone", Sine(500.0, 0.2, kRate, 0.5f), kRate);
    AudioSource* s = Source("Tone", c, true);
    RunTo(1);
    s->Play();
    RunTo(20);
    s->mute = true;
    RunTo(40);
    s->mute = false;
    Frames(20);
    const Recording r = Finish();
    EXPECT_EQ(r.PeakAbs(TimeOf(20) + 0.0025, TimeOf(40)), 0.0);
    EXPECT_NEAR(r.Rms(TimeOf(41), TimeOf(59)), 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_TRUE(s->IsPlaying());
}

// Distance attenuation and panning from the listener, blended by the source's spatial blend.
TEST_F(MixerTest, DistanceAndDirectionFromTheListener) {
    struct Case {
        Vec3 at;
        float blend;
        double left, right;
    };
    const double r2 = std::sqrt(2.0);
    for (const Case k : {
             Case{{0.0f, 0.0f, 4.0f}, 1.0f, 0.25, 0.25},                  // ahead, 4 m: 1/4
             Case{{0.0f, 0.0f, 0.5f}, 1.0f, 1.0, 1.0},                    // inside the 1 m minimum distance
             Case{{2.0f, 0.0f, 0.0f}, 1.0f, 0.0, r2 * 0.5},               // right, 2 m
             Case{{-1.0f, 0.0f, 0.0f}, 1.0f, r2, 0.0},                    // left, 1 m
             Case{{0.0f, 0.0f, 4.0f}, 0.0f, 1.0, 1.0},                    // 2D: no attenuation
             Case{{0.0f, 0.0f, 4.0f}, 0.5f, 0.625, 0.625},                // half way
             Case{{0.0f, 0.0f, 900.0f}, 1.0f, 1.0 / 500.0, 1.0 / 500.0},  // beyond the maximum
         }) {
        SCOPED_TRACE(std::to_string(k.at.x) + " " + std::to_string(k.at.z) + " blend " +
                     std::to_string(k.blend));
        TearDownMixer();
        Attach();
        // The listener is the "Main Camera", standing at (10, 1, 0) facing +z.
        SceneObject& camera = GetScene().CreateObject("Main Camera");
        camera.GetTransform().SetPosition(Vec3{10.0f, 1.0f, 0.0f});
        AudioClipRef c = Clip("dc", std::vector<float>(kRate, 0.4f), kRate);
        AudioSource* s = Source("Speaker", c, true, Vec3{10.0f, 1.0f, 0.0f} + k.at);
        s->spatialBlend = k.blend;
        RunTo(1);
        s->Play();
        Frames(10);
        const Recording r = Finish();
        EXPECT_NEAR(r.left[StartOf(5)], 0.4 * k.left, 0.0005);
        EXPECT_NEAR(r.right[StartOf(5)], 0.4 * k.right, 0.0005);
    }
}

TEST_F(MixerTest, AnExplicitListenerTurnsWithItsObject) {
    Attach();
    SceneObject& head = GetScene().CreateObject("Head");
    head.GetTransform().SetEulerAngles(Vec3{0.0f, 90.0f, 0.0f});  // facing +x: the right side is -z
    mixer->SetListener(&head);
    AudioClipRef c = Clip("dc", std::vector<float>(kRate, 0.4f), kRate);
    AudioSource* s = Source("Speaker", c, true, Vec3{0.0f, 0.0f, -2.0f});
    s->spatialBlend = 1.0f;
    RunTo(1);
    s->Play();
    Frames(10);
    const Recording r = Finish();
    EXPECT_NEAR(r.left[StartOf(5)], 0.0, 0.0005);
    EXPECT_NEAR(r.right[StartOf(5)], 0.4 * std::sqrt(2.0) * 0.5, 0.0005);
}

// The listener is the object set on the mixer, else the pose the settings give, else the
// "Main Camera"; only the one chosen stands at (10, 1, 0), 2 m left of the source.
TEST_F(MixerTest, TheListenerIsTheSetObjectElseTheSettingsPoseElseTheMainCamera) {
    const Vec3 there{10.0f, 1.0f, 0.0f}, elsewhere{0.0f, 0.0f, -50.0f};
    struct Case {
        const char* name;
        bool setObject;
        std::optional<Vec3> settingsPose;
        Vec3 mainCamera;
    };
    for (const Case& k : {
             Case{"set object", true, elsewhere, elsewhere},
             Case{"settings pose", false, there, elsewhere},
             Case{"settings give nothing", false, std::nullopt, there},
         }) {
        SCOPED_TRACE(k.name);
        TearDownMixer();
        MixerSettings settings;
        settings.listener = [pose = k.settingsPose](Scene&) -> std::optional<ListenerPose> {
            if (!pose)
                return std::nullopt;
            return ListenerPose{*pose, kVecRight};
        };
        Attach(settings);
        GetScene().CreateObject("Main Camera").GetTransform().SetPosition(k.mainCamera);
        if (k.setObject) {
            SceneObject& head = GetScene().CreateObject("Head");
            head.GetTransform().SetPosition(there);
            mixer->SetListener(&head);
        }
        AudioClipRef c = Clip("dc", std::vector<float>(kRate, 0.4f), kRate);
        AudioSource* s = Source("Speaker", c, true, there + Vec3{2.0f, 0.0f, 0.0f});
        s->spatialBlend = 1.0f;
        RunTo(1);
        s->Play();
        Frames(10);
        const Recording r = Finish();
        EXPECT_NEAR(r.left[StartOf(5)], 0.0, 0.0005);
        EXPECT_NEAR(r.right[StartOf(5)], 0.4 * std::sqrt(2.0) * 0.5, 0.0005);
    }
}

// A sound file that cannot be used gives one clear line (however often it is played) and
// silence; the rest of the mix goes on.
TEST_F(MixerTest, UnusableSoundFilesGiveOneLineAndSilence) {
    struct Case {
        const char* name;
        const char* expected;
    };
    for (const Case k :
         {Case{"missing", "no such file"}, Case{"corrupt", "cannot decode"},
          Case{"oversized", "longer than the limit of 48000 samples"}, Case{"empty", "cannot decode"},
          Case{"overbudget", "past the limit of 50000 for all sounds"},
          Case{"outside", "is a link that leads outside the scenes folder"}}) {
        SCOPED_TRACE(k.name);
        TearDownMixer();
        reports.clear();
        MixerSettings settings;
        settings.clipLimits.maxSamples = 48000;
        settings.clipLimits.maxTotalSamples = 50000;
        Attach(settings);
        const std::string name = k.name;
        const auto file = dir / (name + ".wav");
        if (name == "corrupt") {
            std::ofstream(file, std::ios::binary)
                << "RIFF\x24\x08\0\0WAVEfmt garbage that is no header at all";
        } else if (name == "oversized") {
            ASSERT_TRUE(testing::WriteWav(file, Sine(300.0, 1.01, kRate), kRate));
        } else if (name == "empty") {
            std::ofstream(file, std::ios::binary) << "";
        } else if (name == "outside") {
            // A good sound, but outside the folder the clips are read from.
            const auto elsewhere = dir.parent_path() / (dir.filename().string() + "-elsewhere.wav");
            ASSERT_TRUE(testing::WriteWav(elsewhere, std::vector<float>(4800, 0.3f), kRate));
            std::filesystem::remove(file);
            std::filesystem::create_symlink(elsewhere, file);
        } else if (name == "overbudget") {
            // Fits on its own, but not next to the good clip's 4800 samples (loaded first).
            ASSERT_TRUE(testing::WriteWav(file, Sine(300.0, 0.95, kRate), kRate));
        }
        auto bad = std::make_shared<AudioClip>();
        bad->name = name;
        bad->path = name + ".wav";
        AudioClipRef good = Clip("good", std::vector<float>(4800, 0.3f), kRate);
        AudioSource* s = Source("Speaker", bad);
        AudioSource* other = Source("Other", good);
        ASSERT_NE(mixer->Clips().Get(*good), nullptr);  // the good clip is held first
        RunTo(1);
        s->Play();
        s->PlayOneShot(bad);
        RunTo(10);
        s->Play();
        other->PlayOneShot(good);
        Frames(5);
        const Recording r = Finish();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("sound '" + name + "'"), std::string::npos) << reports[0];
        EXPECT_NE(reports[0].find(file.string()), std::string::npos) << reports[0];
        EXPECT_NE(reports[0].find(k.expected), std::string::npos) << reports[0];
        EXPECT_NE(reports[0].find("it plays as silence"), std::string::npos) << reports[0];
        EXPECT_EQ(r.PeakAbs(0.0, TimeOf(10) - 0.0001), 0.0);
        EXPECT_NEAR(r.left[StartOf(10) + 10], 0.3, 0.001);
    }
}

// A clip converted to the output rate counts against the limit for all sounds: tiny files
// at 10 Hz would each become a second at 48 kHz. Past the limit a clip plays unconverted.
TEST_F(MixerTest, ClipsConvertedToTheOutputRateCountAgainstTheSampleLimit) {
    MixerSettings settings;
    settings.clipLimits.maxTotalSamples = 100000;
    Attach(settings);
    std::vector<AudioSource*> speakers;
    for (int i = 0; i < 4; ++i) {
        AudioClipRef clip = Clip("low" + std::to_string(i), std::vector<float>(10, 0.25f), 10);
        speakers.push_back(Source("Speaker " + std::to_string(i), clip, true));
    }
    RunTo(1);
    for (AudioSource* s : speakers)
        s->Play();
    Frames(10);
    EXPECT_LE(mixer->Clips().HeldSamples(), settings.clipLimits.maxTotalSamples);
    EXPECT_GE(mixer->Clips().HeldSamples(), 2 * 48000) << "the first clips are still converted";
    const Recording r = Finish();
    EXPECT_TRUE(reports.empty());
    EXPECT_GT(r.PeakAbs(TimeOf(2), TimeOf(9)), 0.0);
}

// A file cut short (its header promises more than is there) plays the part that is there.
TEST_F(MixerTest, ATruncatedFilePlaysWhatItHolds) {
    Attach();
    const auto file = dir / "cut.wav";
    ASSERT_TRUE(testing::WriteWav(file, std::vector<float>(kRate, 0.5f), kRate));
    std::filesystem::resize_file(file, 44 + 2 * 4800);  // the header's 48000 samples, 4800 left
    auto c = std::make_shared<AudioClip>();
    c->name = "cut";
    c->path = "cut.wav";
    AudioSource* s = Source("Speaker", c);
    RunTo(1);
    s->Play();
    Frames(20);
    const Recording r = Finish();
    EXPECT_TRUE(reports.empty());
    EXPECT_NEAR(r.left[StartOf(1) + 4000], 0.5, 0.001);
    EXPECT_EQ(r.PeakAbs(TimeOf(1) + 0.1 + 0.0001, TimeOf(20)), 0.0);
}

TEST_F(MixerTest, StereoAndFloatFilesAreRead) {
    Attach();
    std::vector<float> stereo;
    for (int i = 0; i < 4800; ++i) {
        stereo.push_back(0.2f);
        stereo.push_back(-0.6f);
    }
    AudioClipRef st = Clip("stereo", stereo, kRate, 2);
    ASSERT_TRUE(testing::WriteWav(dir / "float.wav", std::vector<float>(4800, 0.7f), kRate, 1,
                                  SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    auto fl = std::make_shared<AudioClip>();
    fl->name = "float";
    fl->path = "float.wav";
    ASSERT_TRUE(testing::WriteWav(dir / "flac.flac", std::vector<float>(4800, -0.3f), kRate, 1,
                                  SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    auto flac = std::make_shared<AudioClip>();
    flac->name = "flac";
    flac->path = "flac.flac";
    AudioSource* s = Source("Speaker", st);
    RunTo(1);
    s->Play();
    RunTo(20);
    s->PlayOneShot(fl);
    RunTo(40);
    s->PlayOneShot(flac);
    Frames(10);
    const Recording r = Finish();
    EXPECT_TRUE(reports.empty());
    EXPECT_NEAR(r.left[StartOf(1) + 10], 0.2, 0.001);
    EXPECT_NEAR(r.right[StartOf(1) + 10], -0.6, 0.001);
    EXPECT_NEAR(r.left[StartOf(20) + 10], 0.7, 0.001);
    EXPECT_NEAR(r.left[StartOf(40) + 10], -0.3, 0.001);
}

TEST_F(MixerTest, ADestroyedOrDisabledSourceFallsSilent) {
    Attach();
    AudioClipRef c = Clip("dc", std::vector<float>(kRate, 0.4f), kRate);
    AudioSource* a = Source("A", c, true);
    AudioSource* b = Source("B", c, true);
    RunTo(1);
    a->Play();
    b->Play();
    RunTo(10);
    GetScene().Destroy(a->Owner());
    RunTo(20);
    b->Owner().SetActive(false);
    Frames(10);
    const Recording r = Finish();
    EXPECT_NEAR(r.left[StartOf(5)], 0.8, 0.001);
    EXPECT_NEAR(r.left[StartOf(15)], 0.4, 0.001);
    EXPECT_EQ(r.PeakAbs(TimeOf(21), TimeOf(30)), 0.0);
    EXPECT_EQ(mixer->VoiceCount(), 0u);
}

// However many one-shots a scene fires, no more than `maxVoices` sound at once; the first
// one dropped is reported, once.
TEST_F(MixerTest, OneShotsBeyondTheVoiceLimitAreDropped) {
    MixerSettings settings;
    settings.maxVoices = 4;
    Attach(settings);
    AudioClipRef c = Clip("dc", std::vector<float>(kRate, 0.1f), kRate);
    AudioSource* s = Source("A", c);
    RunTo(1);
    for (int i = 0; i < 10; ++i)
        s->PlayOneShot(c);
    RunTo(3);
    s->PlayOneShot(c);
    Frames(3);
    EXPECT_EQ(mixer->VoiceCount(), 4u);
    const Recording r = Finish();
    EXPECT_NEAR(r.left[StartOf(2)], 0.4, 0.001);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "4 voices sound at once; further one-shots are dropped while so many sound");
}

// At a pitch of 0 a clip stands still and is silent; it goes on when the pitch comes back.
TEST_F(MixerTest, APitchOfZeroHoldsTheClipSilent) {
    Attach();
    AudioClipRef c = Clip("dc", std::vector<float>(kRate, 0.3f), kRate);
    AudioSource* s = Source("A", c);
    RunTo(1);
    s->Play();
    RunTo(10);
    s->pitch = 0.0f;
    RunTo(20);
    s->pitch = 1.0f;
    Frames(10);
    const Recording r = Finish();
    EXPECT_EQ(r.PeakAbs(TimeOf(10) + 0.0025, TimeOf(20)), 0.0);
    EXPECT_NEAR(r.left[StartOf(25)], 0.3, 0.001);
}

// The sources of a scene that is replaced fade out; the next scene's sources play.
TEST_F(MixerTest, ReplacingTheSceneEndsItsSounds) {
    Attach();
    AudioClipRef c = Clip("dc", std::vector<float>(kRate, 0.4f), kRate);
    AudioSource* a = Source("A", c, true);
    RunTo(1);
    a->Play();
    RunTo(10);
    E().NewScene("second");
    AudioSource* b = Source("B", c, true);
    b->Play();
    Frames(10);
    const Recording r = Finish();
    EXPECT_NEAR(r.left[StartOf(5)], 0.4, 0.001);
    EXPECT_NEAR(r.left[StartOf(15)], 0.4, 0.001);
    EXPECT_EQ(mixer->VoiceCount(), 1u);
}

// A frame rate that changes on the way: the file has no gap and no overlap, and each change
// still starts at its frame's first sample when frames get longer.
TEST_F(MixerTest, AChangingFrameLengthKeepsTheClock) {
    Attach();
    std::vector<float> burst(480, 0.5f);
    AudioClipRef c = Clip("burst", burst, kRate);
    AudioSource* s = Source("A", c);
    double t = 0.0;
    std::vector<size_t> starts;
    const float lengths[] = {1.0f / 72.0f, 1.0f / 90.0f, 1.0f / 30.0f};
    for (float length : lengths) {
        for (int f = 0; f < 20; ++f) {
            if (f == 10) {
                s->PlayOneShot(c);
                starts.push_back(static_cast<size_t>(std::llround((t + length) * kRate)));
            }
            E().Step(length);
            t = E().time.unscaledTime;
        }
    }
    const Recording r = Finish();
    EXPECT_EQ(r.left.size(), static_cast<size_t>(std::llround((t + 1.0 / 30.0) * kRate)));
    EXPECT_EQ(r.Onset(0), starts[0]);
    EXPECT_EQ(r.Onset(starts[0] + 600), starts[1]);
    EXPECT_EQ(r.Onset(starts[1] + 600), starts[2]);
}

// The live output's side: after each frame the pull queue holds exactly that frame's samples.
TEST_F(MixerTest, ALiveOutputPullsEachFramesSamples) {
    MixerSettings settings;
    settings.keepForPull = true;
    Attach(settings);
    AudioClipRef c = Clip("dc", std::vector<float>(kRate, 0.25f), kRate);
    AudioSource* s = Source("A", c, true);
    s->Play();
    std::vector<float> out(4096);
    size_t total = 0;
    for (int f = 1; f <= 30; ++f) {
        E().Step(kFrame);
        const size_t expected = StartOf(f + 1) - std::max(total, size_t{0});
        ASSERT_EQ(mixer->PendingFrames(), expected);
        const size_t got = mixer->Pull(out.data(), 2048);
        ASSERT_EQ(got, expected);
        total += got;
        if (f > 1) {
            EXPECT_FLOAT_EQ(out[0], 0.25f);
            EXPECT_FLOAT_EQ(out[2 * got - 1], 0.25f);
        }
    }
    EXPECT_EQ(static_cast<int64_t>(total), mixer->FramesRendered());
    EXPECT_EQ(mixer->Pull(out.data(), 2048), 0u);
}

}  // namespace
}  // namespace keyhole
