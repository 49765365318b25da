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

    /// Sets `volume`, clamped into [0, 1] as the mixer allows (NaN gives 0); traced when it
    /// changes and whenever the asked value was out of range (with the asked value).
    void SetVolume(float asked);
    /// Replaces `clip`; a source playing another clip goes silent (traced as a stop).
    void SetClip(AudioClipRef c);

    bool IsPlaying() const { return playing_ && !paused_; }
    bool IsPaused() const { return paused_; }
    /// Seconds into the clip.
    float PlaybackTime() const { return position_; }
    /// Starts `clip` from its beginning. A clip whose file is missing or unreadable is not
    /// played: the source logs an error naming the file and stays as it was.
    void Play();
    void Pause();
    void UnPause();
    void Stop();
    /// Plays a clip once, mixed over whatever plays; `volumeScale` multiplies `volume`. A clip
    /// whose file cannot be used is refused with an error line, as in Play.
    void PlayOneShot(const AudioClipRef& oneShot, float volumeScale = 1.0f);
    /// One-shots started so far (for tests): clip name, pitch and volume at the time.
    struct OneShot {
        std::string clip;
        float pitch;
        float volume;
        /// The clip itself, and how many Stop calls came before it (a mixer drops a
        /// one-shot that a later Stop of the same frame cut off).
        AudioClipRef asset;
        uint32_t stopsBefore = 0;
    };
    const std::vector<OneShot>& OneShots() const { return oneShots_; }
    /// How many times Play and Stop were called (Stop also when nothing played), so that a
    /// mixer reading the source once a frame sees a restart or a stop within that frame.
    uint32_t PlayCount() const { return playCount_; }
    uint32_t StopCount() const { return stopCount_; }

    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrameTick() override;

private:
    bool ClipFileUsable(AudioClip& c);
    bool playing_ = false;
    bool paused_ = false;
    bool awoken_ = false;
    float position_ = 0.0f;
    std::vector<OneShot> oneShots_;
    uint32_t playCount_ = 0;
    uint32_t stopCount_ = 0;
};

}  // namespace keyhole
