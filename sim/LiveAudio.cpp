#include "sim/LiveAudio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>

#include "audio/Mixer.h"
#include "xr/RigOrigin.h"

namespace keyhole {

namespace {
// With two floats per frame, the half-second limit in Feed comes to 192000 bytes.
constexpr int kRate = 48000;
constexpr int kChannels = 2;
}  // namespace

LiveAudio::~LiveAudio() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

namespace {

// While it lives, the process's standard error goes nowhere: the sound library prints pages
// of its own when a machine has no sound device, and the simulator says so in one line.
class QuietStandardError {
public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
    ~QuietStandardError() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

bool LiveAudio::Open(Engine& engine, const std::filesystem::path& scenesFolder, std::ostream& err) {
    bool ready = false;
    {
        QuietStandardError quiet;
        ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    if (!ready) {
        err << "keyhole sim: no sound device (" << SDL_GetError() << "); the room runs silent\n";
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = 1024;
    SDL_AudioSpec got{};
    {
        QuietStandardError quiet;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    }
    if (device_ == 0) {
        err << "keyhole sim: no sound device (" << SDL_GetError() << "); the room runs silent\n";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    MixerSettings settings;
    settings.sampleRate = kRate;
    settings.assetRoot = scenesFolder;
    settings.keepForPull = true;
    settings.listener = RigCameraListener;
    mixer_ = &AttachAudioMixer(engine, settings);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void LiveAudio::Feed() {
    if (device_ == 0 || !mixer_)
        return;
    const size_t frames = mixer_->PendingFrames();
    if (frames == 0)
        return;
    buffer_.resize(frames * kChannels);
    const size_t got = mixer_->Pull(buffer_.data(), frames);
    // More than half a second queued means the logic ran ahead (a pause, a slow frame): drop
    // what is late rather than let the sound lag behind the picture.
    if (SDL_GetQueuedAudioSize(device_) > static_cast<Uint32>(kRate / 2 * kChannels * sizeof(float)))
        SDL_ClearQueuedAudio(device_);
    // Sized by what Pull returned, not by what was asked for.
    SDL_QueueAudio(device_, buffer_.data(), static_cast<Uint32>(got * kChannels * sizeof(float)));
}

}  // namespace keyhole
