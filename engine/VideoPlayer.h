#pragma once
// A video player that shows one clip at a time. Every visible change is recorded in the
// engine's trace (kind "video").
#include "engine/Assets.h"
#include "engine/CallInto.h"
#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"

namespace keyhole {

/// Plays a video clip. A clip is prepared before it plays: preparation starts with Prepare,
/// Play or Pause and completes in the player's frame tick of the next frame, when its file
/// (a clip description, see ReadVideoClipFile) has been read; then `prepareCompleted` is
/// raised. A clip whose file cannot be used logs an error and the player stops.
class VideoPlayer : public Component {
    KEYHOLE_COMPONENT(VideoPlayer)
public:
    /// Starts playing `clip` when the player is enabled for the first time.
    bool playOnAwake = true;
    /// Starts over at the end of the clip instead of stopping there.
    bool isLooping = false;

    const VideoClipRef& Clip() const { return clip_; }
    /// Makes `c` the clip; a different clip stops playback and must be prepared again.
    void SetClip(VideoClipRef c);

    /// Starts (or resumes) playback, preparing the clip first when needed; without a clip
    /// nothing is shown but the player counts as playing.
    void Play();
    /// Pauses at the current time (preparing the clip when needed).
    void Pause();
    /// Stops, rewinds to 0 and releases the prepared clip.
    void Stop();
    /// Prepares the clip without playing it.
    void Prepare();

    /// Playing was asked for and neither Pause nor Stop came since (also while preparing).
    bool IsPlaying() const { return playing_; }
    bool IsPaused() const { return paused_; }
    bool IsPrepared() const { return prepared_; }
    /// Seconds into the clip.
    double PlaybackTime() const { return time_; }

    /// Raised once per completed preparation, from the player's frame tick.
    Signal<VideoPlayer&> prepareCompleted;

    void OnEnabled() override;
    void OnFrameTick() override;

private:
    void StartPreparing();
    void Record(const std::string& text);
    VideoClipRef clip_;
    bool playing_ = false;
    bool paused_ = false;
    bool preparing_ = false;
    bool prepared_ = false;
    bool awoken_ = false;
    int64_t prepareFrame_ = 0;  // the frame in which preparation started
    double time_ = 0.0;
};

}  // namespace keyhole
