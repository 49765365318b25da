/*
 * Makes test tones, writes them with libsndfile, and reads sound files back to measure them. Sine
 * feeds WriteWav, while ReadWav splits interleaved samples into the two channels of a Recording.
 * Most measurements take times in seconds, which At turns into sample indexes; ranges leave out
 * their end and stop at the last sample. A file that cannot be opened gives ok == false and empty
 * channels, for which the measurements return 0 and Onset returns SIZE_MAX, so check ok first.
 */
#pragma once
// Test tones written as sound files, and rendered files read back and measured.
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace keyhole::testing {

inline constexpr double kTau = 6.28318530717958647692;

/// A sine of `hz` at `rate`, `seconds` long, amplitude `amp`.
inline std::vector<float> Sine(double hz, double seconds, int rate, float amp = 0.5f) {
    // Rounded, not cut off, so that a product just under a whole number does not lose a sample.
    std::vector<float> s(static_cast<size_t>(std::llround(seconds * rate)));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amp * static_cast<float>(std::sin(kTau * hz * static_cast<double>(i) / rate));
    return s;
}

/// Writes 16-bit PCM WAV; false when libsndfile refuses.
inline bool WriteWav(const std::filesystem::path& file, const std::vector<float>& interleaved, int rate,
                     int channels = 1, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(file.string().c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    // A frame is one sample per channel: 8 floats in stereo make 4 frames. Samples that do not
    // fill a frame are not written.
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
    // The result is kept so that the file is closed before returning, even after a short write.
    const bool ok = sf_writef_float(f, interleaved.data(), frames) == frames;
    sf_close(f);
    return ok;
}

/// A stereo file read back.
struct Recording {
    int rate = 0;
    int channels = 0;
    std::vector<float> left, right;
    bool ok = false;

    size_t At(double seconds) const { return static_cast<size_t>(std::llround(seconds * rate)); }
    /// Root mean square of one channel between two times.
    double Rms(double from, double to, bool useRight = false) const {
        const auto& c = useRight ? right : left;
        double sum = 0.0;
        size_t n = 0;
        for (size_t i = At(from); i < At(to) && i < c.size(); ++i, ++n)
            sum += static_cast<double>(c[i]) * c[i];
        // n counts the samples really read, so a range running past the end averages what exists,
        // and an empty one gives 0 instead of dividing by zero. A sine of amplitude 0.5 measures
        // about 0.354.
        return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
    }
    double PeakAbs(double from, double to) const {
        double peak = 0.0;
        // The left channel's length bounds both, which holds because ReadWav gives them equal
        // sizes.
        for (size_t i = At(from); i < At(to) && i < left.size(); ++i)
            peak = std::max(
                {peak, std::fabs(static_cast<double>(left[i])), std::fabs(static_cast<double>(right[i]))});
        return peak;
    }
    /// First sample index at or after `from` whose magnitude exceeds `threshold`; SIZE_MAX if none.
    size_t Onset(size_t from, float threshold = 1e-3f) const {
        for (size_t i = from; i < left.size(); ++i) {
            if (std::fabs(left[i]) > threshold || std::fabs(right[i]) > threshold)
                return i;
        }
        return SIZE_MAX;
    }
    /// Frequency from the rising zero crossings between two times (interpolated crossings).
    double Frequency(double from, double to) const {
        double first = -1.0, last = -1.0;
        int crossings = 0;
        for (size_t i = At(from) + 1; i < At(to) && i < left.size(); ++i) {
            if (left[i - 1] < 0.0f && left[i] >= 0.0f) {
                // Places the crossing between two samples on a straight line: -0.1 followed by 0.3
                // crosses a quarter of the way along. The test above makes the divisor negative,
                // never zero.
                const double t = static_cast<double>(i - 1) + left[i - 1] / (left[i - 1] - left[i]);
                if (first < 0.0)
                    first = t;
                last = t;
                ++crossings;
            }
        }
        // Crossings enclose one period fewer than their number: 11 of them across 4800 samples at
        // 48000 Hz give 10 * 48000 / 4800 = 100 Hz. A single crossing encloses none, hence 0.
        return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
    }
    /// Largest sample-to-sample step of the left channel between two times.
    double LargestStep(double from, double to) const {
        double worst = 0.0;
        for (size_t i = At(from) + 1; i < At(to) && i < left.size(); ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(left[i]) - left[i - 1]));
        return worst;
    }
};

inline Recording ReadWav(const std::filesystem::path& file) {
    Recording r;
    SF_INFO info;
    // libsndfile expects format to be 0 when it opens an ordinary file for reading.
    std::memset(&info, 0, sizeof info);
    SNDFILE* f = sf_open(file.string().c_str(), SFM_READ, &info);
    if (!f)
        return r;
    r.rate = info.samplerate;
    r.channels = info.channels;
    std::vector<float> all(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(f, all.data(), info.frames);
    sf_close(f);
    // Sized by the frames actually read, so a short read leaves no silent tail.
    r.left.resize(static_cast<size_t>(got));
    r.right.resize(static_cast<size_t>(got));
    for (sf_count_t i = 0; i < got; ++i) {
        r.left[static_cast<size_t>(i)] = all[static_cast<size_t>(i * info.channels)];
        // Takes the last channel: offset 1 in stereo, offset 0 in mono, where right becomes a copy
        // of left.
        r.right[static_cast<size_t>(i)] = all[static_cast<size_t>(i * info.channels + (info.channels - 1))];
    }
    r.ok = true;
    return r;
}

inline double Db(double ratio) {
    // For amplitude ratios: 0.5 gives about -6.02 and 1 gives 0, while a ratio of 0 gives minus
    // infinity.
    return 20.0 * std::log10(ratio);
}

}  // namespace keyhole::testing
