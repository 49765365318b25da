#pragma once
// The room's sound, live: the engine's audio mixer feeding an SDL2 audio device.
#include <filesystem>
#include <iosfwd>
#include <vector>

#include <SDL.h>

namespace keyhole {

class AudioMixer;
class Engine;

/// Plays what the engine's mixer renders through the default SDL2 audio device (48 kHz,
/// stereo, float). Without a device (a headless machine) it says so once and stays silent;
/// the logic does not notice either way.
class LiveAudio {
public:
    LiveAudio() = default;
    ~LiveAudio();
    LiveAudio(const LiveAudio&) = delete;
    LiveAudio& operator=(const LiveAudio&) = delete;

    /// Attaches the mixer to `engine` (clip files relative to `scenesFolder`) and opens the
    /// device; false (with one line on `err`) when no device can be opened.
    bool Open(Engine& engine, const std::filesystem::path& scenesFolder, std::ostream& err);
    /// Hands the frames the mixer rendered since the last call to the device; call after
    /// every logic frame.
    void Feed();
    bool IsOpen() const { return device_ != 0; }

private:
    AudioMixer* mixer_ = nullptr;
    SDL_AudioDeviceID device_ = 0;
    std::vector<float> buffer_;
};

}  // namespace keyhole
