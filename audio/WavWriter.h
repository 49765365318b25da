#pragma once
// Writes the mix to a sound file: RIFF WAVE, 16-bit signed PCM, two channels at the mixer's
// rate. Samples are rounded to the nearest step and clipped to the 16-bit range; nothing
// else (no dither, no dates) goes into the file, so the same mix gives the same bytes.
#include <filesystem>
#include <string>
#include <vector>

#include "audio/Mixer.h"

typedef struct sf_private_tag SNDFILE;

namespace keyhole {

class WavFileSink : public AudioSink {
public:
    WavFileSink() = default;
    ~WavFileSink() override;
    WavFileSink(const WavFileSink&) = delete;
    WavFileSink& operator=(const WavFileSink&) = delete;

    /// Creates (or replaces) the file; false with `error` set when it cannot be written.
    bool Open(const std::filesystem::path& file, int sampleRate, std::string& error);
    void Write(const float* interleaved, size_t frames) override;
    /// Finishes the file; false with `error` set when a write failed on the way.
    bool Close(std::string& error);
    bool IsOpen() const { return file_ != nullptr; }
    int64_t FramesWritten() const { return frames_; }
    /// Samples that had to be clipped.
    int64_t Clipped() const { return clipped_; }

private:
    SNDFILE* file_ = nullptr;
    std::filesystem::path path_;
    std::vector<short> buffer_;
    int64_t frames_ = 0;
    int64_t clipped_ = 0;
    std::string writeError_;
};

}  // namespace keyhole
