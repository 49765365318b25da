#include "audio/Mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace keyhole {

namespace {

// The resampler: a windowed sinc with kZeros zero crossings on each side (a Kaiser window,
// beta 8: about 80 dB of stop-band attenuation and a transition band of about 0.3 of the
// Nyquist frequency), its cutoff kCutoff times the lower of the two Nyquist frequencies so
// that the stop band begins there. For steps
// up to 1 (the clip read at its own rate or slower) it uses a table of kPhases + 1 phases of
// 2 * kZeros taps, interpolated linearly between neighbouring phases; for faster steps the
// kernel is widened by the step (cutoff lowered to match), looked up in the same table.
constexpr int kZeros = 16;
constexpr int kPhases = 256;
constexpr double kCutoff = 0.84;
constexpr double kBeta = 8.0;
// 16 * 9.5 is 152 taps per side, against a padding of 160 frames. Raising this or kZeros means
// raising kPad too, or Interpolate reads outside the clip's buffers.
constexpr double kMaxWidening = 9.5;  // kZeros * 9.5 taps per side stay inside ClipData::kPad
constexpr double kPi = 3.14159265358979323846;

// Sums the power series of the modified Bessel function I0, making each term from the one before,
// until a term no longer matters to the sum.
double BesselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 64; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < 1e-12 * sum)
            break;
    }
    return sum;
}

double KernelAt(double x) {
    x = std::fabs(x);
    // Also keeps the square root below from getting a negative argument.
    if (x >= kZeros)
        return 0.0;
    const double u = x / kZeros;
    const double window = BesselI0(kBeta * std::sqrt(1.0 - u * u)) / BesselI0(kBeta);
    const double y = kCutoff * x;
    // The limit at 0 is 1, which avoids dividing 0 by 0; KernelAt(0) is therefore kCutoff, 0.84.
    const double sinc = y < 1e-9 ? 1.0 : std::sin(kPi * y) / (kPi * y);
    return kCutoff * sinc * window;
}

// The kernel sampled finely: KernelAt(i / kPhases) for i in [0, kZeros * kPhases + 1].
const std::vector<float>& KernelTable() {
    static const std::vector<float> table = [] {
        // 16 * 256 + 2 = 4098 entries. The last two are 0, so a lookup clamped to index 4096 can
        // still read its right neighbour.
        std::vector<float> t(static_cast<size_t>(kZeros * kPhases + 2));
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = static_cast<float>(KernelAt(static_cast<double>(i) / kPhases));
        return t;
    }();
    return table;
}

}  // namespace

/// The resampler's taps for one widening: kPhases + 1 rows (fractional positions 0, 1/kPhases,
/// ..., 1) of `taps` weights, each row summing to 1. Tap t of a row weighs clip frame
/// floor(pos) + first + t.
struct PhaseTable {
    double widen = 1.0;
    int taps = 0;  // a multiple of 16; taps past the kernel weigh 0
    int first = 0;
    std::vector<float> rows;

    explicit PhaseTable(double w) : widen(w) {
        const int half = static_cast<int>(std::ceil(kZeros * widen - 1e-9));
        first = -(half - 1);
        taps = (2 * half + 15) / 16 * 16;
        rows.assign(static_cast<size_t>(kPhases + 1) * static_cast<size_t>(taps), 0.0f);
        const std::vector<float>& k = KernelTable();
        const auto last = static_cast<double>(k.size() - 2);
        for (int p = 0; p <= kPhases; ++p) {
            const double f = static_cast<double>(p) / kPhases;
            double sum = 0.0;
            std::vector<double> w(static_cast<size_t>(2 * half));
            for (int t = 0; t < 2 * half; ++t) {
                const double d = std::min(std::fabs(f - (first + t)) / widen * kPhases, last);
                const auto i = static_cast<size_t>(d);
                const double a = d - static_cast<double>(i);
                w[static_cast<size_t>(t)] = k[i] + a * (k[i + 1] - k[i]);
                sum += w[static_cast<size_t>(t)];
            }
            for (int t = 0; t < 2 * half; ++t)
                rows[static_cast<size_t>(p) * static_cast<size_t>(taps) + static_cast<size_t>(t)] =
                    static_cast<float>(w[static_cast<size_t>(t)] / sum);
        }
    }
};

namespace {

// One interpolated frame of C channels at `pos` (0 <= pos < frames) from `x`, the clip's
// frame 0 (readable from -ClipData::kPad).
template <int C>
inline void Interpolate(const PhaseTable& k, const float* x, double pos, float* s) {
    const auto n = static_cast<int64_t>(pos);  // pos >= 0: truncation is the floor
    // For pos = 10.7 the fraction 0.7 becomes 179.2: row 179 blended with 20 percent of the way to
    // row 180.
    const double pf = (pos - static_cast<double>(n)) * kPhases;
    // Caps the row at 255, so that rb is at most the table's last row.
    const int pi = std::min(static_cast<int>(pf), kPhases - 1);
    const float a = static_cast<float>(pf - pi);
    const int taps = k.taps;
    const float* ra = k.rows.data() + pi * taps;
    const float* rb = ra + taps;
    // The first tap lies before the position: with the plain kernel first is -15, so tap 15 weighs
    // frame n itself.
    const float* xs = x + (n + k.first) * C;
    // Products summed into 16 lanes, then a fixed pairwise sum: the same result on every run.
    float acc[16] = {};
    if constexpr (C == 1) {
        for (int b = 0; b < taps; b += 16) {
            for (int l = 0; l < 16; ++l) {
                const int t = b + l;
                acc[l] += (ra[t] + a * (rb[t] - ra[t])) * xs[t];
            }
        }
        // Folds the 16 lanes into 8, 4, 2 and then 1.
        for (int width = 8; width >= 1; width /= 2) {
            for (int l = 0; l < width; ++l)
                acc[l] += acc[l + width];
        }
        s[0] = acc[0];
    } else {
        // Interleaved frames: each weight twice, so that the products run over contiguous
        // samples; even lanes gather the left channel, odd lanes the right.
        for (int b = 0; b < taps; b += 8) {
            float w2[16];
            for (int l = 0; l < 8; ++l) {
                const int t = b + l;
                w2[2 * l] = w2[2 * l + 1] = ra[t] + a * (rb[t] - ra[t]);
            }
            for (int l = 0; l < 16; ++l)
                acc[l] += w2[l] * xs[2 * b + l];
        }
        // Stops at two lanes. Each fold moves samples by an even number of lanes, so left and
        // right do not mix.
        for (int width = 8; width >= 2; width /= 2) {
            for (int l = 0; l < width; ++l)
                acc[l] += acc[l + width];
        }
        s[0] = acc[0];
        s[1] = acc[1];
    }
}

// Adds `count` frames of C channels from `xs` to the stereo `out` at a steady gain. Kept out
// of line: inlined twice into a voice's render loop, GCC schedules the loop about a quarter
// slower.
template <int C>
[[gnu::noinline]] void MixIn(float* __restrict out, const float* __restrict xs, size_t count,
                             const float gain[2]) {
    const float g0 = gain[0], g1 = gain[1];
    for (size_t k = 0; k < count; ++k) {
        out[2 * k] += g0 * xs[k * C];
        out[2 * k + 1] += g1 * xs[k * C + (C - 1)];
    }
}

// `data` read at `step` clip frames per frame from its frame 0, `frames` frames of it at
// `rate`: the run played once (zeros around it) and, when `looped`, played as a loop (the
// clip continued circularly). Without `looped` the loop buffer stays empty.
std::shared_ptr<ClipData> Resample(const ClipData& data, double step, int64_t frames, bool looped, int rate,
                                   const PhaseTable& table) {
    auto out = std::make_shared<ClipData>();
    const int ch = data.channels;
    out->channels = ch;
    out->sampleRate = rate;
    out->frames = frames;
    const size_t size = static_cast<size_t>((frames + 2 * ClipData::kPad) * ch);
    out->once.assign(size, 0.0f);
    if (looped)
        out->looped.assign(size, 0.0f);
    const auto len = static_cast<double>(data.frames);
    const int64_t from = looped ? -ClipData::kPad : 0;
    const int64_t to = looped ? frames + ClipData::kPad : frames;
    for (int64_t j = from; j < to; ++j) {
        const double pos = static_cast<double>(j) * step;
        float s[2] = {0.0f, 0.0f};
        if (looped) {
            float* dest = out->looped.data() + (j + ClipData::kPad) * ch;
            double wrapped = std::fmod(pos, len);
            if (wrapped < 0.0)
                wrapped += len;
            if (ch == 1)
                Interpolate<1>(table, data.Looped(0), wrapped, s);
            else
                Interpolate<2>(table, data.Looped(0), wrapped, s);
            std::copy(s, s + ch, dest);
        }
        if (j >= 0 && j < frames) {
            if (ch == 1)
                Interpolate<1>(table, data.Once(0), pos, s);
            else
                Interpolate<2>(table, data.Once(0), pos, s);
            std::copy(s, s + ch, out->once.data() + (j + ClipData::kPad) * ch);
        }
    }
    return out;
}

}  // namespace

struct AudioMixer::Voice {
    std::shared_ptr<const ClipData> data;
    std::shared_ptr<const PhaseTable> table;  // for the current step
    // The clip rendered once at the current step (one of its frames per output frame), or
    // null; `pitchedLoops`: its length is exactly the clip's at that step, so it loops too.
    std::shared_ptr<const ClipData> pitched;
    bool pitchedLoops = false;
    int stepChanges = 0;
    double pos = 0.0;
    double step = 1.0;  // clip frames per output frame; negative plays backwards
    bool loop = false;
    bool hold = false;    // paused: keeps its position once silent
    bool ending = false;  // fades out, then ends
    bool done = false;
    float scale = 1.0f;  // a one-shot's own volume
    uint32_t stopsBefore = 0;
    float gain[2] = {0.0f, 0.0f};
    float target[2] = {0.0f, 0.0f};
    float delta[2] = {0.0f, 0.0f};
    int rampLeft = 0;

    // Starts a linear ramp from the present gain, even if an earlier ramp is still under way. ramp
    // must be at least 1, as it is a divisor.
    void SetTarget(float g0, float g1, int ramp) {
        // Sync calls this each frame with mostly the same values; without this test a running ramp
        // would be started over and stretched.
        if (g0 == target[0] && g1 == target[1])
            return;
        target[0] = g0;
        target[1] = g1;
        delta[0] = (g0 - gain[0]) / static_cast<float>(ramp);
        delta[1] = (g1 - gain[1]) / static_cast<float>(ramp);
        rampLeft = ramp;
    }
    // Skips the ramp, so a new voice begins at its full level and its attack is not faded in.
    void Jump() {
        gain[0] = target[0];
        gain[1] = target[1];
        rampLeft = 0;
    }
    // Comparing with exactly 0 works because the end of a ramp copies the target instead of
    // relying on the summed deltas.
    bool Silent() const { return rampLeft == 0 && gain[0] == 0.0f && gain[1] == 0.0f; }

    // Moves the position as if frames had been played, without computing any sound. Used for muted
    // voices, which must be at the right place when they are heard again.
    void Advance(size_t frames) {
        pos += step * static_cast<double>(frames);
        const auto len = static_cast<double>(data->frames);
        if (loop) {
            // A long silent stretch may span many loops, so the remainder is taken. With a length
            // of 100, -230 becomes -30 and then 70.
            pos = std::fmod(pos, len);
            if (pos < 0.0)
                pos += len;
        } else if (pos >= len || pos < 0.0) {
            done = true;
        }
    }

    /// The frame of the pitched copy at the current position, or -1 when there is no usable
    /// copy or the position lies between its frames.
    int64_t PitchedFrame() const {
        if (!pitched || (loop && !pitchedLoops))
            return -1;
        const auto n = static_cast<int64_t>(std::llround(pos / step));
        return n >= 0 && n < pitched->frames && static_cast<double>(n) * step == pos ? n : -1;
    }

    template <int C>
    void RenderInto(float* out, size_t frames) {
        const float* x = loop ? data->Looped(0) : data->Once(0);
        const int64_t len = data->frames;
        const PhaseTable& kernel = *table;
        size_t i = 0;
        while (i < frames) {
            if (!loop && (pos >= static_cast<double>(len) || pos < 0.0)) {
                done = true;
                return;
            }
            const int64_t pn = PitchedFrame();
            if (rampLeft == 0 && pn >= 0) {
                // Plain copy of the pitched clip: a position on one of its frames, a steady gain.
                const size_t count = std::min(frames - i, static_cast<size_t>(pitched->frames - pn));
                MixIn<C>(out + i * 2, (loop ? pitched->Looped(0) : pitched->Once(0)) + pn * C, count, gain);
                i += count;
                const int64_t next = pn + static_cast<int64_t>(count);
                pos = loop && next == pitched->frames ? 0.0 : static_cast<double>(next) * step;
                continue;
            }
            if (rampLeft == 0 && step == 1.0 && pos == static_cast<double>(static_cast<int64_t>(pos))) {
                // Plain copy: the clip's own rate, a whole-frame position and a steady gain.
                const auto n = static_cast<int64_t>(pos);
                const size_t count = std::min(frames - i, static_cast<size_t>(len - n));
                MixIn<C>(out + i * 2, x + n * C, count, gain);
                i += count;
                pos += static_cast<double>(count);
                if (loop && pos >= static_cast<double>(len))
                    pos -= static_cast<double>(len);
                continue;
            }
            float s[C];
            if (pn >= 0) {
                const float* xs = (loop ? pitched->Looped(0) : pitched->Once(0)) + pn * C;
                for (int c = 0; c < C; ++c)
                    s[c] = xs[c];
            } else {
                Interpolate<C>(kernel, x, pos, s);
            }
            bool rampEnded = false;
            if (rampLeft > 0) {
                gain[0] += delta[0];
                gain[1] += delta[1];
                if (--rampLeft == 0) {
                    gain[0] = target[0];
                    gain[1] = target[1];
                    rampEnded = true;
                }
            }
            out[2 * i] += gain[0] * s[0];
            out[2 * i + 1] += gain[1] * s[C - 1];
            ++i;
            if (pn >= 0) {
                pos = loop && pn + 1 == pitched->frames ? 0.0 : static_cast<double>(pn + 1) * step;
            } else {
                pos += step;
            }
            if (loop) {
                if (pos >= static_cast<double>(len))
                    pos -= static_cast<double>(len);
                else if (pos < 0.0)
                    pos += static_cast<double>(len);
            }
            if (rampEnded && Silent()) {
                // Faded out: a paused voice stops here, an ending one is over, a muted one
                // goes on without being heard.
                if (ending)
                    done = true;
                else if (!hold && i < frames)
                    Advance(frames - i);
                return;
            }
        }
    }

    void Render(float* out, size_t frames) {
        // Must come before anything that uses the length: Advance would take a remainder by 0 for
        // an empty clip.
        if (done || !data || data->frames == 0) {
            done = true;
            return;
        }
        // A silent voice costs no resampling: an ending one is over, a held one keeps its position
        // and a muted one only moves on.
        if (Silent()) {
            if (ending)
                done = true;
            else if (!hold && std::fabs(step) > 1e-9)
                Advance(frames);
            return;
        }
        if (data->channels == 2)
            RenderInto<2>(out, frames);
        else
            RenderInto<1>(out, frames);
        if (ending && Silent())
            done = true;
    }
};

// What the mixer knows of one source. Sync compares the counters here with the source's own to
// notice plays, stops and one-shots made since the last look. They start at 0, so a source already
// played before it was first tracked still gets its voice.
struct AudioMixer::Tracked {
    Ref<AudioSource> source;
    uint32_t playSeen = 0;
    uint32_t stopSeen = 0;
    size_t shotsSeen = 0;
    std::unique_ptr<Voice> main;
    std::vector<std::unique_ptr<Voice>> shots;
};

// clips_ is built from settings_, so settings_ has to be declared before clips_ in the class.
AudioMixer::AudioMixer(Engine& engine, MixerSettings settings)
    : engine_(engine),
      settings_(std::move(settings)),
      clips_(settings_.assetRoot, settings_.clipLimits, [this](const std::string& line) { Report(line); }) {
    settings_.sampleRate = std::clamp(settings_.sampleRate, 8000, 384000);
    // A fade lasts 2 ms: 96 frames at 48000 Hz, 16 at 8000 Hz. It is kept at 1 or more because
    // SetTarget divides by it.
    rampFrames_ = std::max(1, static_cast<int>(std::lround(settings_.sampleRate * 0.002)));
    // Makes the plain kernel the first entry of tables_, which the eviction in TableFor relies on.
    TableFor(1.0);
}

std::shared_ptr<const PhaseTable> AudioMixer::TableFor(double step) {
    // Steps up to 1 share the plain kernel; faster ones widen it, in steps of 1/32 rounded up
    // (a cutoff a little low rather than a little high), so that few tables are ever made.
    double widen = std::min(std::fabs(step), kMaxWidening);
    // A step of 1.1 gives 35.2 and then 36 / 32 = 1.125. Steps above 9.5 all use the widest table,
    // to stay inside the clip padding.
    widen = widen <= 1.0 ? 1.0 : std::min(std::ceil(widen * 32.0) / 32.0, kMaxWidening);
    for (const auto& t : tables_) {
        if (t->widen == widen)
            return t;
    }
    // Drops the oldest of the widened kernels once 16 tables are held. Voices using it keep their
    // own reference.
    if (tables_.size() >= 16)
        tables_.erase(tables_.begin() + 1);  // the plain kernel (made first) stays
    tables_.push_back(std::make_shared<const PhaseTable>(widen));
    return tables_.back();
}

std::shared_ptr<const ClipData> AudioMixer::AtOutputRate(const std::shared_ptr<const ClipData>& data) {
    const int64_t rate = settings_.sampleRate;
    if (!data || data->sampleRate == rate || data->frames <= 0 || data->sampleRate <= 0)
        return data;
    // Only whole-number lengths, so that the resampled clip loops with exactly its period.
    if ((data->frames * rate) % data->sampleRate != 0)
        return data;
    const int64_t frames = data->frames * rate / data->sampleRate;
    if (frames * data->channels > settings_.clipLimits.maxSamples)
        return data;
    if (auto it = resampled_.find(data.get()); it != resampled_.end())
        return it->second;
    // What the conversion makes counts as sounds held: a short clip at a low rate would
    // otherwise grow without bound (it then plays through the resampler instead).
    if (!clips_.Hold(frames * data->channels))
        return data;
    const double step = static_cast<double>(data->sampleRate) / static_cast<double>(rate);
    std::shared_ptr<const ClipData> out =
        Resample(*data, step, frames, true, static_cast<int>(rate), *TableFor(step));
    resampled_.emplace(data.get(), out);
    return out;
}

std::shared_ptr<const ClipData> AudioMixer::AtStep(const std::shared_ptr<const ClipData>& data, double step,
                                                   bool makeNew) {
    if (!data || data->frames <= 0 || !(step > 0.0) || step == 1.0)
        return nullptr;
    if (auto it = pitched_.find({data.get(), step}); it != pitched_.end())
        return it->second.second;
    if (!makeNew)
        return nullptr;
    // The frames j with j * step inside the clip.
    const auto len = static_cast<double>(data->frames);
    auto frames = static_cast<int64_t>(std::ceil(len / step));
    while (frames > 1 && static_cast<double>(frames - 1) * step >= len)
        --frames;
    while (static_cast<double>(frames) * step < len)
        ++frames;
    const int64_t samples = frames * data->channels;
    if (samples > settings_.clipLimits.maxSamples || !clips_.Hold(samples))
        return nullptr;
    // A copy whose length is exactly the clip's at this step loops with the clip's period.
    const bool loops = static_cast<double>(frames) * step == len;
    std::shared_ptr<const ClipData> out =
        Resample(*data, step, frames, loops, data->sampleRate, *TableFor(step));
    pitched_.emplace(std::make_pair(data.get(), step), std::make_pair(data, out));
    return out;
}

void AudioMixer::SetStep(Voice& v, double step) {
    // A voice whose pitch keeps changing reads the clip through the kernel: copies are made
    // for the pitch a voice starts with and for its first changes only.
    constexpr int kCopiedChanges = 2;
    v.step = step;
    v.table = TableFor(step);
    v.pitched = AtStep(v.data, step, v.stepChanges <= kCopiedChanges);
    v.pitchedLoops = v.pitched && !v.pitched->looped.empty();
    ++v.stepChanges;
}

AudioMixer::~AudioMixer() = default;

void AudioMixer::Report(const std::string& line) {
    if (settings_.report)
        settings_.report(line);
    else
        engine_.log.Error(line);
}

void AudioMixer::OnStage(FrameStage stage) {
    if (stage == FrameStage::EndOfFrame)
        EndFrame();
}

// Moves the voices to tails_ so that they fade out rather than break off. Clearing seenScene_
// makes the next Refresh rebuild the list even if a new scene has the same address.
void AudioMixer::OnSceneUnloading(Scene&) {
    for (auto& t : tracked_) {
        Retire(t->main);
        for (auto& v : t->shots)
            Retire(v);
    }
    tracked_.clear();
    seenScene_ = nullptr;
}

// The mixer keeps only the pointer: a sink must be removed before it is destroyed. Adding one
// twice has no effect, so it does not get each block twice.
void AudioMixer::AddSink(AudioSink* sink) {
    if (sink && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end())
        sinks_.push_back(sink);
}

void AudioMixer::RemoveSink(AudioSink* sink) {
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void AudioMixer::SetListener(SceneObject* listener) {
    listener_ = Ref<SceneObject>(listener);
}

ListenerPose AudioMixer::CurrentListener() {
    const auto poseOf = [](const SceneObject& o) {
        return ListenerPose{o.GetTransform().Position(), o.GetTransform().Right()};
    };
    if (SceneObject* l = listener_.TryGet())
        return poseOf(*l);
    Scene& scene = engine_.GetScene();
    if (settings_.listener) {
        if (std::optional<ListenerPose> pose = settings_.listener(scene))
            return *pose;
    }
    if (SceneObject* camera = scene.Find("Main Camera"))
        return poseOf(*camera);
    return {};
}

// Rounds an absolute time rather than adding up frame lengths, so rounding errors do not build up.
// At 48000 Hz, frames of 1/90 s end at 533, 1067 and 1600.
int64_t AudioMixer::FrameAt(double seconds) const {
    return std::llround(seconds * settings_.sampleRate);
}

// Includes fading tails, which therefore also count towards maxVoices when Sync considers a
// one-shot.
size_t AudioMixer::VoiceCount() const {
    size_t n = tails_.size();
    for (const auto& t : tracked_) {
        if (t->main && !t->main->done)
            ++n;
        n += t->shots.size();
    }
    return n;
}

void AudioMixer::EndFrame() {
    const double now = engine_.time.unscaledTime;
    const int64_t start = FrameAt(now);
    // Catches up if the clock moved further than the last frame's end foresaw. It has to precede
    // Sync so that this stretch is heard with the old state.
    if (cursor_ < start)
        Render(static_cast<size_t>(start - cursor_));
    Sync();
    const int64_t end = FrameAt(now + static_cast<double>(engine_.time.unscaledDeltaTime));
    if (cursor_ < end)
        Render(static_cast<size_t>(end - cursor_));
}

void AudioMixer::Refresh() {
    Scene& scene = engine_.GetScene();
    // Searching the scene is needed only when its set of components has changed.
    if (&scene == seenScene_ && scene.ComponentSetVersion() == seenVersion_)
        return;
    seenScene_ = &scene;
    seenVersion_ = scene.ComponentSetVersion();
    std::vector<std::unique_ptr<Tracked>> next;
    for (AudioSource* s : scene.FindComponents<AudioSource>(true)) {
        auto it = std::find_if(tracked_.begin(), tracked_.end(),
                               [&](const auto& t) { return t && t->source.TryGet() == s; });
        if (it != tracked_.end()) {
            next.push_back(std::move(*it));
        } else {
            auto t = std::make_unique<Tracked>();
            t->source = Ref<AudioSource>(s);
            next.push_back(std::move(t));
        }
    }
    // What is left belongs to sources no longer in the scene; their voices fade out.
    for (auto& t : tracked_) {
        if (!t)
            continue;
        Retire(t->main);
        for (auto& v : t->shots)
            Retire(v);
    }
    tracked_ = std::move(next);
}

// Hands a voice over to tails_ with a fade to 0, or drops it if it is already done. Either way the
// caller's pointer is null afterwards. A voice that is already silent gets no ramp and ends at the
// next Render.
void AudioMixer::Retire(std::unique_ptr<Voice>& v) {
    if (!v)
        return;
    if (!v->done) {
        v->ending = true;
        v->hold = false;
        v->SetTarget(0.0f, 0.0f, rampFrames_);
        tails_.push_back(std::move(v));
    }
    v.reset();
}

// Works out the left and right gain of a source, blending between unplaced sound (1 on both sides)
// and sound placed relative to the listener.
void AudioMixer::ComputeGains(const AudioSource& source, const Vec3& at, const Vec3& right, float gains[2]) {
    const float volume = source.mute ? 0.0f : std::clamp(source.volume, 0.0f, 1.0f);
    const float blend = std::clamp(source.spatialBlend, 0.0f, 1.0f);
    float g0 = 1.0f, g1 = 1.0f;
    if (blend > 0.0f) {
        const Vec3 rel = source.Owner().GetTransform().Position() - at;
        const float d = glm::length(rel);
        const float minD = std::max(settings_.minDistance, 1e-3f);
        const float maxD = std::max(settings_.maxDistance, minD);
        // Full level up to minDistance, then falling as 1/d, and constant beyond maxDistance. With
        // a minimum of 1 and a larger maximum, a distance of 4 within it gives 0.25.
        const float att = d <= minD ? 1.0f : minD / std::min(d, maxD);
        // Where the source lies along the listener's right axis, from -1 to 1; a source at the
        // listener's own position counts as centred, which avoids dividing by 0.
        const float p = d > 1e-4f ? std::clamp(glm::dot(rel, right) / d, -1.0f, 1.0f) : 0.0f;
        const float theta = (p + 1.0f) * static_cast<float>(kPi / 4.0);
        // Constant-power panning, scaled so the centre gives 1 on both sides. Fully right gives 0
        // and about 1.41.
        const float pl = std::cos(theta) * std::sqrt(2.0f);
        const float pr = std::sin(theta) * std::sqrt(2.0f);
        g0 = (1.0f - blend) + blend * att * pl;
        g1 = (1.0f - blend) + blend * att * pr;
    }
    gains[0] = g0 * volume;
    gains[1] = g1 * volume;
}

void AudioMixer::Sync() {
    Refresh();
    const auto retire = [this](std::unique_ptr<Voice>& v) { Retire(v); };
    const double rate = settings_.sampleRate;
    const ListenerPose listener = CurrentListener();
    const Vec3 at = listener.position, right = listener.right;
    size_t voices = VoiceCount();
    for (size_t i = 0; i < tracked_.size();) {
        Tracked& t = *tracked_[i];
        AudioSource* s = t.source.TryGet();
        if (!s) {
            retire(t.main);
            for (auto& v : t.shots)
                retire(v);
            tracked_.erase(tracked_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
        float g[2];
        ComputeGains(*s, at, right, g);
        const bool paused = s->IsPaused();
        const bool playing = s->IsPlaying() || paused;
        const float pitch = std::clamp(s->pitch, -3.0f, 3.0f);
        // At a pitch of 0 nothing moves: the clip holds, silent, until the pitch changes.
        const bool still = std::fabs(pitch) < 1e-6f;
        const float hold = paused || still ? 0.0f : 1.0f;
        const float shotHold = paused ? 0.0f : 1.0f;  // one-shots keep their own pitch
        if (s->StopCount() != t.stopSeen) {
            t.stopSeen = s->StopCount();
            retire(t.main);
            for (auto& v : t.shots) {
                if (v->stopsBefore < t.stopSeen)
                    retire(v);
            }
        }
        const auto start = [&](const std::shared_ptr<const ClipData>& clip, float voicePitch) {
            auto v = std::make_unique<Voice>();
            const std::shared_ptr<const ClipData> data = AtOutputRate(clip);
            v->data = data;
            SetStep(*v, static_cast<double>(voicePitch) * data->sampleRate / rate);
            v->pos = v->step < 0.0 ? static_cast<double>(data->frames - 1) : 0.0;
            return v;
        };
        if (s->PlayCount() != t.playSeen) {
            t.playSeen = s->PlayCount();
            retire(t.main);
            if (playing && s->clip) {
                if (auto data = clips_.Get(*s->clip)) {
                    t.main = start(data, pitch);
                    t.main->SetTarget(g[0] * hold, g[1] * hold, 1);
                    t.main->Jump();
                }
            }
        } else if (t.main && !playing) {
            retire(t.main);
        }
        const auto& shots = s->OneShots();
        for (; t.shotsSeen < shots.size(); ++t.shotsSeen) {
            const AudioSource::OneShot& o = shots[t.shotsSeen];
            if (!o.asset || o.stopsBefore != s->StopCount() || std::fabs(o.pitch) < 1e-6f)
                continue;
            if (voices >= settings_.maxVoices) {
                if (!voicesReported_) {
                    voicesReported_ = true;
                    Report(std::to_string(settings_.maxVoices) +
                           " voices sound at once; further one-shots are dropped while so many sound");
                }
                continue;
            }
            if (auto data = clips_.Get(*o.asset)) {
                ++voices;
                auto v = start(data, std::clamp(o.pitch, -3.0f, 3.0f));
                v->scale = std::max(0.0f, o.volume);
                v->stopsBefore = o.stopsBefore;
                v->SetTarget(g[0] * v->scale * shotHold, g[1] * v->scale * shotHold, 1);
                v->Jump();
                t.shots.push_back(std::move(v));
            }
        }
        if (t.main) {
            Voice& v = *t.main;
            const double step = static_cast<double>(pitch) * v.data->sampleRate / rate;
            if (step != v.step)
                SetStep(v, step);
            v.loop = s->loop;
            v.hold = paused || still;
            v.SetTarget(g[0] * hold, g[1] * hold, rampFrames_);
        }
        for (auto& v : t.shots) {
            v->hold = paused;
            v->SetTarget(g[0] * v->scale * shotHold, g[1] * v->scale * shotHold, rampFrames_);
        }
    }
}

// Adds all voices to out, which must already hold zeros or a mix to add to. A finished main voice
// stays in place until its source changes, while finished one-shots and tails are removed.
void AudioMixer::RenderBlock(float* out, size_t frames) {
    for (auto& t : tracked_) {
        if (t->main && !t->main->done)
            t->main->Render(out, frames);
        for (auto& v : t->shots)
            v->Render(out, frames);
        t->shots.erase(
            std::remove_if(t->shots.begin(), t->shots.end(), [](const auto& v) { return v->done; }),
            t->shots.end());
    }
    for (auto& v : tails_)
        v->Render(out, frames);
    tails_.erase(std::remove_if(tails_.begin(), tails_.end(), [](const auto& v) { return v->done; }),
                 tails_.end());
}

void AudioMixer::Render(size_t frames) {
    constexpr size_t kChunk = 4096;
    block_.clear();
    while (frames > 0) {
        // 10000 frames are rendered as 4096, 4096 and 1808, but the sinks receive them as a single
        // block.
        const size_t n = std::min(frames, kChunk);
        const size_t at = block_.size();
        // The new part is filled with zeros because the voices add to it. Growing may move the
        // buffer, so its start is kept as an index.
        block_.resize(at + n * kChannels, 0.0f);
        RenderBlock(block_.data() + at, n);
        frames -= n;
    }
    const size_t rendered = block_.size() / kChannels;
    for (AudioSink* sink : sinks_)
        sink->Write(block_.data(), rendered);
    if (settings_.keepForPull) {
        pull_.insert(pull_.end(), block_.begin(), block_.end());
        // Half a second at 48000 Hz in stereo is 48000 floats. Past the capacity the oldest
        // samples go first, so a slow reader loses old sound rather than new.
        const auto capacity =
            static_cast<size_t>(std::max(0.0, settings_.pullCapacitySeconds) * settings_.sampleRate) *
            kChannels;
        if (pull_.size() > capacity)
            pull_.erase(pull_.begin(), pull_.begin() + static_cast<std::ptrdiff_t>(pull_.size() - capacity));
    }
    cursor_ += static_cast<int64_t>(rendered);
}

// Copies out the oldest kept frames and removes them. It may return fewer than maxFrames, and out
// needs room for kChannels floats per frame.
size_t AudioMixer::Pull(float* out, size_t maxFrames) {
    const size_t n = std::min(maxFrames, PendingFrames());
    std::copy(pull_.begin(), pull_.begin() + static_cast<std::ptrdiff_t>(n * kChannels), out);
    pull_.erase(pull_.begin(), pull_.begin() + static_cast<std::ptrdiff_t>(n * kChannels));
    return n;
}

// Keeps to one mixer per engine. If there is one already, it is returned with its own settings and
// the ones passed here are not used.
AudioMixer& AttachAudioMixer(Engine& engine, MixerSettings settings) {
    if (AudioMixer* m = engine.GetSystem<AudioMixer>())
        return *m;
    return engine.AddSystem<AudioMixer>(engine, std::move(settings));
}

}  // namespace keyhole
