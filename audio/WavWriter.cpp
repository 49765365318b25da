/*
 * Turns the float mix into 16-bit samples and streams them to a sound file through libsndfile.
 * Open starts a file and resets the counters, Write converts and appends one block, and Close
 * finishes the file. Write returns nothing, so it stores the first failure in writeError_ and
 * Close hands it to the caller.
 */
#include "audio/WavWriter.h"

#include <sndfile.h>

#include <cmath>
#include <cstring>

namespace keyhole {

WavFileSink::~WavFileSink() {
    std::string ignored;
    Close(ignored);
}

bool WavFileSink::Open(const std::filesystem::path& file, int sampleRate, std::string& error) {
    Close(error);
    error.clear();
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = sampleRate;
    info.channels = AudioMixer::kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    file_ = sf_open(file.string().c_str(), SFM_WRITE, &info);
    if (!file_) {
        error = "cannot write '" + file.string() + "': " + sf_strerror(nullptr);
        return false;
    }
    path_ = file;
    frames_ = 0;
    clipped_ = 0;
    writeError_.clear();
    return true;
}

void WavFileSink::Write(const float* interleaved, size_t frames) {
    if (!file_ || frames == 0)
        return;
    const size_t n = frames * AudioMixer::kChannels;
    buffer_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // Full scale is 32767, so 1.0 gives 32767 and -1.0 gives -32767, while 1.0001 rounds to
        // 32770 and is clipped. Only NaN makes v != v true; it is written as 0 and counted as
        // clipped.
        const float v = std::nearbyint(interleaved[i] * 32767.0f);
        if (v > 32767.0f || v < -32768.0f || v != v) {
            ++clipped_;
            buffer_[i] = v != v ? short{0} : (v > 0 ? short{32767} : short{-32768});
        } else {
            buffer_[i] = static_cast<short>(v);
        }
    }
    const sf_count_t wrote = sf_writef_short(file_, buffer_.data(), static_cast<sf_count_t>(frames));
    if (wrote != static_cast<sf_count_t>(frames) && writeError_.empty())
        writeError_ = "writing '" + path_.string() + "' failed: " + sf_strerror(file_);
    frames_ += wrote;
}

bool WavFileSink::Close(std::string& error) {
    if (!file_)
        return true;
    sf_write_sync(file_);
    const int rc = sf_close(file_);
    // Cleared before the error returns below, so a second Close, such as the destructor's, finds
    // nothing left to do.
    file_ = nullptr;
    if (!writeError_.empty()) {
        error = writeError_;
        return false;
    }
    if (rc != 0) {
        error = "finishing '" + path_.string() + "' failed: " + sf_error_number(rc);
        return false;
    }
    return true;
}

}  // namespace keyhole
