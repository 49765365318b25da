#pragma once
// Sound files decoded for mixing: each clip's file is read once (WAV, OGG/Vorbis, FLAC and
// the other formats libsndfile knows), converted to float frames of one or two channels and
// kept with padding around it so that the resampler can read past either end.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Assets.h"

namespace keyhole {

/// A decoded clip. `Frame(i)` is valid for i in [-kPad, frames + kPad): zeros beyond the
/// ends in `once`, the clip continued circularly in `looped`.
struct ClipData {
    static constexpr int kPad = 160;
    int channels = 1;  ///< 1 or 2
    int sampleRate = 44100;
    int64_t frames = 0;
    std::vector<float> once;
    std::vector<float> looped;

    const float* Once(int64_t frame) const { return once.data() + (frame + kPad) * channels; }
    const float* Looped(int64_t frame) const { return looped.data() + (frame + kPad) * channels; }
    /// Builds the padded buffers from interleaved samples (1 or 2 channels).
    static std::shared_ptr<ClipData> FromSamples(const std::vector<float>& interleaved, int channels,
                                                 int sampleRate);
};

struct ClipLimits {
    /// Longest file accepted, counted in samples of all channels together; a longer one is
    /// refused (read no further than this).
    int64_t maxSamples = int64_t{1} << 24;
    /// All clips of one store together, counted as `maxSamples` is; a clip that would go past it
    /// is refused.
    int64_t maxTotalSamples = int64_t{1} << 25;
    int maxSampleRate = 384000;
};

class ClipStore {
public:
    /// `root`: the folder clip paths are relative to. `report` receives one line per problem.
    ClipStore(std::filesystem::path root, ClipLimits limits, std::function<void(const std::string&)> report);

    /// The decoded clip, or null: a clip without a file, or one whose file cannot be used (reported
    /// once, the first time it is asked for).
    std::shared_ptr<const ClipData> Get(const AudioClip& clip);
    /// Decodes one file; on failure returns null and sets `error` to the reason.
    /// Counts `samples` made from the clips (copies of them kept for playing) against the limit
    /// for all sounds; false, counting nothing, when they would go past it.
    bool Hold(int64_t samples);
    static std::shared_ptr<ClipData> Decode(const std::filesystem::path& file, const ClipLimits& limits,
                                            std::string& error);
    /// The samples held: the decoded clips and every copy held (Hold).
    int64_t HeldSamples() const { return totalSamples_; }

private:
    std::filesystem::path root_;
    ClipLimits limits_;
    std::function<void(const std::string&)> report_;
    std::map<std::string, std::shared_ptr<const ClipData>> byPath_;
    int64_t totalSamples_ = 0;
};

}  // namespace keyhole
