// The mixer's cost: one second of stereo 48 kHz output mixed from N looping sources.
// "x_realtime" is seconds of audio mixed per wall-clock second; "per_source_second" is the
// wall-clock time one source costs per second of audio.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "audio/Mixer.h"
#include "engine/EngineTypes.h"
#include "engine/Reflection.h"

namespace keyhole {
namespace {

// The values index kKindNames and are passed as the benchmark's second argument, so both lists
// must keep the same order.
enum Kind { kCopy, kUpsample8k, kPitch15, kStereo44k, kSpatial };
const char* const kKindNames[] = {"48k mono, pitch 1 (copy)", "8k mono to 48k (sinc)",
                                  "48k mono, pitch 1.5 (sinc)", "44.1k stereo (sinc)",
                                  "48k mono, 3D, pitch 1"};

// Writes the three one-second files on the first call and returns the same folder afterwards. The
// process id in the folder name keeps two runs at the same time apart.
const std::filesystem::path& Folder() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("keyhole_audio_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        const auto write = [&](const char* name, int rate, int channels) {
            SF_INFO info;
            std::memset(&info, 0, sizeof info);
            info.samplerate = rate;
            info.channels = channels;
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            std::vector<float> s(static_cast<size_t>(rate * channels));  // one second
            for (size_t i = 0; i < s.size(); ++i)
                s[i] = 0.2f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
            SNDFILE* f = sf_open((d / name).string().c_str(), SFM_WRITE, &info);
            sf_writef_float(f, s.data(), rate);
            sf_close(f);
        };
        write("48k.wav", 48000, 1);
        write("8k.wav", 8000, 1);
        write("44k.wav", 44100, 2);
        return d;
    }();
    return dir;
}

// Every engine here is given this registry's address, so it is a static that outlives them all.
const TypeRegistry& Registry() {
    static const TypeRegistry registry = [] {
        TypeRegistry r;
        RegisterEngineTypes(r);
        return r;
    }();
    return registry;
}

void BM_Mix(benchmark::State& state) {
    const int sources = static_cast<int>(state.range(0));
    const auto kind = static_cast<Kind>(state.range(1));
    Engine engine(&Registry());
    MixerSettings settings;
    settings.assetRoot = Folder();
    AudioMixer& mixer = AttachAudioMixer(engine, settings);
    auto clip = std::make_shared<AudioClip>();
    clip->name = "tone";
    // The copy, pitch 1.5 and spatial kinds share the 48 kHz mono file and differ only in the
    // source settings below.
    clip->path = kind == kUpsample8k ? "8k.wav" : kind == kStereo44k ? "44k.wav" : "48k.wav";
    for (int i = 0; i < sources; ++i) {
        SceneObject& o = engine.GetScene().CreateObject("S" + std::to_string(i));
        // Rows of eight, one metre apart: source 10 stands at x = 2 - 4 = -2 and z = 1 + 1 = 2.
        o.GetTransform().SetPosition(
            Vec3{static_cast<float>(i % 8) - 4.0f, 0.0f, static_cast<float>(i / 8) + 1.0f});
        auto* s = o.AddComponent<AudioSource>();
        s->playOnAwake = false;
        s->clip = clip;
        s->loop = true;
        s->volume = 0.1f;
        s->pitch = kind == kPitch15 ? 1.5f : 1.0f;
        s->spatialBlend = kind == kSpatial ? 1.0f : 0.0f;
        s->Play();
    }
    // No engine frame runs here, so Sync has to be called by hand to turn the Play calls into
    // voices. The count check then stops a run whose clips failed to load from being timed as a
    // cheap mix.
    mixer.Sync();
    if (mixer.VoiceCount() != static_cast<size_t>(sources)) {
        state.SkipWithError("not every source plays");
        return;
    }
    for (auto _ : state) {
        // One second at the default output rate; the counters below rely on that.
        mixer.Render(48000);
        benchmark::DoNotOptimize(mixer.LastBlock().data());
    }
    state.SetLabel(kKindNames[kind]);
    // Each iteration mixes one second, so the rate of 1.0 per iteration is the speed against real
    // time: 20 ms per iteration gives 50. The second counter is inverted: 64 sources in 20 ms give
    // 3200 source-seconds per second, shown as 0.3125 ms each.
    state.counters["x_realtime"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["per_source_second"] =
        benchmark::Counter(static_cast<double>(sources),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mix)
    ->ArgsProduct({{1, 64}, {kCopy, kUpsample8k, kPitch15, kStereo44k, kSpatial}})
    ->ArgNames({"sources", "kind"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace keyhole
