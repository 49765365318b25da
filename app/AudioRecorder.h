#pragma once
// `keyhole play --audio FILE`: attaches the mixer to the run's engine and writes what it
// mixes to a WAV file, frame by frame on the simulated clock.
#include <filesystem>
#include <functional>
#include <string>

#include "audio/Mixer.h"
#include "audio/WavWriter.h"
#include "playthrough/Runner.h"

namespace keyhole {

class AudioRecorder : public RunObserver {
public:
    /// `report` receives problems met while mixing (a sound file that cannot be read).
    AudioRecorder(std::filesystem::path file, std::function<void(const std::string&)> report);

    bool Attach(Engine& engine, const PlayRequest& request, std::vector<std::string>& problems) override;
    void Finish(Engine& engine, const RunResult& result) override;

    /// Set after Finish when the file could not be finished.
    const std::string& Error() const { return error_; }
    int64_t FramesWritten() const { return sink_.FramesWritten(); }
    int64_t Clipped() const { return sink_.Clipped(); }
    int SampleRate() const { return sampleRate_; }
    /// False when every sample mixed was zero: the room made no sound and the file is silent.
    bool Heard() const { return heard_.heard; }

private:
    std::filesystem::path file_;
    std::function<void(const std::string&)> report_;
    WavFileSink sink_;
    // Notes whether anything but silence was mixed.
    struct HeardSink : AudioSink {
        bool heard = false;
        void Write(const float* interleaved, size_t frames) override;
    } heard_;
    AudioMixer* mixer_ = nullptr;
    std::string error_;
    int sampleRate_ = 48000;
};

}  // namespace keyhole
