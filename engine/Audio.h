#pragma once
// Audio state: sources that play clips and one-shots. Every audible change is recorded in
// the engine's trace.
#include "engine/Assets.h"
#include "engine/Component.h"

namespace keyhole {

class AudioSource : public Component {
    KEYHOLE_COMPONENT(AudioSource)
public:
    AudioClipRef clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    /// Starts playing `clip` when the source is enabled for the first time.
    bool playOnAwake = true;
    bool mute = false;
    /// 0 = 2D, 1 = fully 3D.
    float spatialBlend = 0.0f;

    bool IsPlaying() const { return playing_ && !paused_; }
    bool IsPaused() const { return paused_; }
    /// Seconds into the clip.
    float PlaybackTime() const { return position_; }
    void Play();
    void Pause();
    void UnPause();
    void Stop();
    /// Plays a clip once, mixed over whatever plays; `volumeScale` multiplies `volume`.
    void PlayOneShot(const AudioClipRef& oneShot, float volumeScale = 1.0f);
    /// One-shots started so far (for tests): clip name, pitch and volume at the time.
    struct OneShot {
        std::string clip;
        float pitch;
        float volume;
    };
    const std::vector<OneShot>& OneShots() const { return oneShots_; }

    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrameTick() override;

private:
    bool playing_ = false;
    bool paused_ = false;
    bool awoken_ = false;
    float position_ = 0.0f;
    std::vector<OneShot> oneShots_;
};

}  // namespace keyhole
