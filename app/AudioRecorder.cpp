/*
 * Records a run's sound by attaching a mixer to the engine with two sinks, one writing the file
 * and one noting whether anything was audible. Attach comes first and Finish last; in between the
 * mixer feeds both sinks.
 */
#include "app/AudioRecorder.h"

#include <utility>

#include "xr/RigOrigin.h"

namespace keyhole {

AudioRecorder::AudioRecorder(std::filesystem::path file, std::function<void(const std::string&)> report)
    : file_(std::move(file)), report_(std::move(report)) {}

bool AudioRecorder::Attach(Engine& engine, const PlayRequest& request, std::vector<std::string>& problems) {
    MixerSettings settings;
    settings.sampleRate = sampleRate_;
    // The scene's own folder: a room outside the scenes folder has its sounds beside it.
    settings.assetRoot = engine.assetFolder.empty() ? request.scenesFolder : engine.assetFolder;
    settings.report = report_;
    settings.listener = RigCameraListener;
    std::string error;
    // Opened before the mixer is attached, so a failure leaves mixer_ null and Finish has no sinks
    // to remove.
    if (!sink_.Open(file_, settings.sampleRate, error)) {
        problems.push_back("--audio: " + error);
        return false;
    }
    mixer_ = &AttachAudioMixer(engine, std::move(settings));
    mixer_->AddSink(&sink_);
    mixer_->AddSink(&heard_);
    return true;
}

void AudioRecorder::Finish(Engine&, const RunResult&) {
    if (mixer_) {
        mixer_->RemoveSink(&sink_);
        mixer_->RemoveSink(&heard_);
    }
    mixer_ = nullptr;
    sink_.Close(error_);
}

void AudioRecorder::HeardSink::Write(const float* interleaved, size_t frames) {
    // Two interleaved channels per frame; scanning ends for good at the first non-zero sample.
    for (size_t i = 0; !heard && i < frames * 2; ++i)
        heard = interleaved[i] != 0.0f;
}

}  // namespace keyhole
