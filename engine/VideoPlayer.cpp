/*
 * Runs playback of one clip as a set of flags that requests set and the frame tick acts on. Play,
 * Pause and Prepare go through StartPreparing, which notes the frame; a tick in a later frame
 * reads the clip's file and sets prepared_. time_ advances only while playing_ and prepared_ both
 * hold, and playing_ and paused_ are not true together. Replacing or stopping the clip clears all
 * four flags, so it has to be prepared again.
 */
#include "engine/VideoPlayer.h"

#include <cmath>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/Reflection.h"

namespace keyhole {

namespace {
std::string ClipName(const VideoClipRef& c) {
    return c ? "'" + c->name + "'" : std::string("none");
}
}  // namespace

void VideoPlayer::Describe(TypeBuilder<VideoPlayer>& type) {
    type.Purpose("Plays a video clip.");
    type.Field("clip", &VideoPlayer::clip_).Tooltip("The clip that is played");
    type.Field("playOnAwake", &VideoPlayer::playOnAwake).Tooltip("Play the clip when the player is created");
    type.Field("isLooping", &VideoPlayer::isLooping).Tooltip("Start over at the end of the clip");
    type.Operation("Play", &VideoPlayer::Play);
    type.Operation("Pause", &VideoPlayer::Pause);
    type.Operation("Stop", &VideoPlayer::Stop);
    type.Operation("Prepare", &VideoPlayer::Prepare);
}

void VideoPlayer::Record(const std::string& text) {
    GetEngine().trace.Record("video", Owner().Name(), text);
}

void VideoPlayer::SetClip(VideoClipRef c) {
    if (c == clip_)
        return;
    if (playing_ || paused_)
        Record("stop " + ClipName(clip_) + " (clip replaced)");
    clip_ = std::move(c);
    playing_ = paused_ = preparing_ = prepared_ = false;
    time_ = 0.0;
    Record("clip " + ClipName(clip_));
}

void VideoPlayer::StartPreparing() {
    if (prepared_ || preparing_ || !clip_)
        return;
    preparing_ = true;
    prepareFrame_ = GetTime().frameCount;
}

void VideoPlayer::Play() {
    if (playing_)
        return;
    playing_ = true;
    paused_ = false;
    StartPreparing();
    Record("play " + ClipName(clip_));
}

void VideoPlayer::Pause() {
    if (paused_)
        return;
    paused_ = true;
    playing_ = false;
    StartPreparing();
    char buf[48];
    std::snprintf(buf, sizeof buf, " at %.3f s", time_);
    Record("pause " + ClipName(clip_) + buf);
}

void VideoPlayer::Stop() {
    // Read before the flags are cleared, so that stopping an idle player records nothing.
    const bool wasShowing = playing_ || paused_ || prepared_ || preparing_;
    playing_ = paused_ = preparing_ = prepared_ = false;
    time_ = 0.0;
    if (wasShowing)
        Record("stop " + ClipName(clip_));
}

void VideoPlayer::Prepare() {
    StartPreparing();
}

void VideoPlayer::OnEnabled() {
    if (!awoken_) {
        // Set even when nothing is played, so a clip assigned later does not start by itself on a
        // second enable.
        awoken_ = true;
        if (playOnAwake && clip_)
            Play();
    }
}

void VideoPlayer::OnFrameTick() {
    // preparing_ is set only with a clip, and SetClip clears it, so clip_ can be dereferenced
    // here.
    if (preparing_ && GetTime().frameCount > prepareFrame_) {
        preparing_ = false;
        const std::string& problem = CheckAssetFile(GetEngine().assetFolder, *clip_);
        if (!problem.empty()) {
            playing_ = paused_ = false;
            LogError("VideoPlayer on '" + Owner().Name() + "': cannot prepare video clip '" + clip_->name +
                     "': " + problem);
            return;
        }
        prepared_ = true;
        char buf[96];
        std::snprintf(buf, sizeof buf, " (%dx%d, %.3f s)", clip_->width, clip_->height, clip_->lengthSeconds);
        Record("prepared " + ClipName(clip_) + buf);
        prepareCompleted.Raise(*this);
        return;  // the first frame shows from the next frame on
    }
    if (!playing_ || !prepared_ || !clip_)
        return;
    time_ += GetTime().deltaTime;
    if (clip_->lengthSeconds > 0.0f && time_ >= clip_->lengthSeconds) {
        if (isLooping) {
            // Keeps the overshoot, even of several clip lengths: at 4.1 s in a 2 s clip, playback
            // goes on from 0.1 s.
            time_ = std::fmod(time_, static_cast<double>(clip_->lengthSeconds));
            Record("loop " + ClipName(clip_));
        } else {
            playing_ = false;
            // prepared_ stays set, so a later Play starts from 0 without preparing again.
            time_ = 0.0;
            Record("ended " + ClipName(clip_));
        }
    }
}

}  // namespace keyhole
