/*
 * Decodes sound files into padded float buffers and caches them by path under a budget shared by
 * all sounds. `Get` is the way in: it checks that the path stays inside the root, calls `Decode`,
 * charges the result to `totalSamples_` and stores it, null included. `Decode` reads and cleans
 * the samples, then `FromSamples` lays them out. `Hold` charges copies made elsewhere to the same
 * total, which never goes down.
 */
#include "audio/ClipStore.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "engine/FileRead.h"

namespace keyhole {

// `channels` must be at least 1, as it divides the sample count.
std::shared_ptr<ClipData> ClipData::FromSamples(const std::vector<float>& interleaved, int channels,
                                                int sampleRate) {
    auto d = std::make_shared<ClipData>();
    d->channels = channels;
    d->sampleRate = sampleRate;
    // Integer division drops a trailing partial frame: 5 samples in stereo give 2 frames, and
    // `body` is then 4.
    d->frames = static_cast<int64_t>(interleaved.size()) / channels;
    const size_t body = static_cast<size_t>(d->frames) * static_cast<size_t>(channels);
    const size_t pad = static_cast<size_t>(kPad) * static_cast<size_t>(channels);
    d->once.assign(body + 2 * pad, 0.0f);
    std::copy(interleaved.begin(), interleaved.begin() + static_cast<std::ptrdiff_t>(body),
              d->once.begin() + pad);
    d->looped.assign(body + 2 * pad, 0.0f);
    // An empty clip keeps `looped` as zeros; the guard also avoids a remainder by zero below.
    if (d->frames > 0) {
        for (int64_t f = -kPad; f < d->frames + kPad; ++f) {
            // C++ remainders take the sign of the dividend, hence the correction. With 100 frames,
            // f = -160 gives -60, then 40, the frame that precedes the start by 160 in an endless
            // loop. Clips shorter than the padding wrap several times.
            int64_t src = f % d->frames;
            if (src < 0)
                src += d->frames;
            for (int c = 0; c < channels; ++c)
                d->looped[static_cast<size_t>((f + kPad) * channels + c)] =
                    interleaved[static_cast<size_t>(src * channels + c)];
        }
    }
    return d;
}

ClipStore::ClipStore(std::filesystem::path root, ClipLimits limits,
                     std::function<void(const std::string&)> report)
    : root_(std::move(root)), limits_(limits), report_(std::move(report)) {}

std::shared_ptr<const ClipData> ClipStore::Get(const AudioClip& clip) {
    if (clip.path.empty())
        return nullptr;
    // A stored null counts as found, so a file that failed is neither read nor reported again.
    auto it = byPath_.find(clip.path);
    if (it != byPath_.end())
        return it->second;
    std::string error;
    std::shared_ptr<const ClipData> data;
    // A sound is one of the scenes folder's own: a link that leads out of it is not read.
    if (!IsInsideFolder(root_ / clip.path, root_))
        error = "'" + (root_ / clip.path).string() + "' is a link that leads outside the scenes folder";
    else
        data = Decode(root_ / clip.path, limits_, error);
    if (data) {
        const int64_t samples = data->frames * data->channels;
        // Reaching the limit exactly is allowed. The count is frames times channels, without the
        // padding or the second buffer.
        if (totalSamples_ + samples > limits_.maxTotalSamples) {
            error = "'" + (root_ / clip.path).string() + "' would bring the sounds held to " +
                    std::to_string(totalSamples_ + samples) + " samples, past the limit of " +
                    std::to_string(limits_.maxTotalSamples) + " for all sounds";
            data = nullptr;
        } else {
            totalSamples_ += samples;
        }
    }
    if (!data && report_)
        report_("sound '" + clip.name + "': " + error + "; it plays as silence");
    byPath_.emplace(clip.path, data);
    return data;
}

// Checks before adding, so a refused request leaves the total unchanged and the caller can go on
// without its copy.
bool ClipStore::Hold(int64_t samples) {
    if (samples < 0 || totalSamples_ + samples > limits_.maxTotalSamples)
        return false;
    totalSamples_ += samples;
    return true;
}

std::shared_ptr<ClipData> ClipStore::Decode(const std::filesystem::path& file, const ClipLimits& limits,
                                            std::string& error) {
    const std::string where = "'" + file.string() + "'";
    std::error_code ec;
    // The `error_code` overloads report failure as false instead of throwing, so an unreadable
    // path ends up in `error` like other failures.
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = "cannot read " + where + ": " +
                (std::filesystem::exists(file, ec) ? "not a regular file" : "no such file");
        return nullptr;
    }
    SF_INFO info;
    // libsndfile expects a zeroed `format` field when opening a file for reading.
    std::memset(&info, 0, sizeof info);
    SNDFILE* sf = sf_open(file.string().c_str(), SFM_READ, &info);
    if (!sf) {
        error = "cannot decode " + where + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    // Declared only once `sf` is known to be non-null; it closes the file on every return below.
    struct Closer {
        SNDFILE* f;
        ~Closer() { sf_close(f); }
    } closer{sf};
    // Checked before `ch` sizes the chunk buffer and divides the sample limit.
    if (info.channels < 1 || info.channels > 64) {
        error = "cannot decode " + where + ": " + std::to_string(info.channels) + " channels";
        return nullptr;
    }
    if (info.samplerate < 1 || info.samplerate > limits.maxSampleRate) {
        error = "cannot decode " + where + ": sample rate " + std::to_string(info.samplerate) +
                " Hz is outside 1 to " + std::to_string(limits.maxSampleRate) + " Hz";
        return nullptr;
    }
    const int ch = info.channels;
    // Read in chunks, never trusting the frame count of the header, and stop at the limit.
    const int64_t maxFrames = limits.maxSamples / ch;
    std::vector<float> raw;
    std::vector<float> chunk(static_cast<size_t>(4096 * ch));
    int64_t total = 0;
    for (;;) {
        // Counts are in frames, not samples: a full stereo chunk returns 4096 and fills 8192
        // floats.
        const sf_count_t got = sf_readf_float(sf, chunk.data(), 4096);
        if (got <= 0)
            break;
        total += got;
        // Tested before the insert, so `raw` never grows past `maxSamples`. With a limit of
        // 16777216 samples, 6 channels allow 2796202 frames.
        if (total > maxFrames) {
            error = "cannot use " + where + ": longer than the limit of " +
                    std::to_string(limits.maxSamples) + " samples (" + std::to_string(maxFrames) +
                    " frames of " + std::to_string(ch) + " channel" + (ch == 1 ? "" : "s") + ")";
            return nullptr;
        }
        raw.insert(raw.end(), chunk.begin(), chunk.begin() + got * ch);
    }
    // A read returns 0 both at the end and on an error, so the handle is asked which it was; a
    // partly decoded file is refused.
    if (sf_error(sf) != SF_ERR_NO_ERROR) {
        error = "cannot decode " + where + ": " + sf_strerror(sf);
        return nullptr;
    }
    if (total == 0) {
        error = "cannot use " + where + ": it holds no samples";
        return nullptr;
    }
    // Non-finite samples (a float file may hold them) would poison the whole mix.
    for (float& v : raw) {
        // Written as a negated range test because every comparison with NaN is false. Values
        // beyond 8 in magnitude become silence rather than being clamped.
        if (!(v >= -8.0f && v <= 8.0f))
            v = 0.0f;
    }
    if (ch <= 2)
        return ClipData::FromSamples(raw, ch, info.samplerate);
    // More than two channels: mixed down to mono.
    std::vector<float> mono(static_cast<size_t>(total));
    // Averaging rather than summing keeps the mix within the range of its inputs: four channels of
    // 0.5 give 0.5, not 2.0.
    for (int64_t f = 0; f < total; ++f) {
        float sum = 0.0f;
        for (int c = 0; c < ch; ++c)
            sum += raw[static_cast<size_t>(f * ch + c)];
        mono[static_cast<size_t>(f)] = sum / static_cast<float>(ch);
    }
    return ClipData::FromSamples(mono, 1, info.samplerate);
}

}  // namespace keyhole
