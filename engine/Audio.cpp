/*
 * Keeps a source's playing, paused and position state and records its changes in the engine's
 * trace; no sound is produced here. Play and PlayOneShot both pass a clip through ClipFileUsable
 * before they touch any state. The enable, disable and frame hooks drive the same state from the
 * component's lifecycle, so a clip can start or end without an outside call.
 */
#include "engine/Audio.h"

#include <cstdio>

#include "engine/Engine.h"
#include "engine/Reflection.h"

namespace keyhole {

namespace {
std::string ClipName(const AudioClipRef& c) {
    return c ? "'" + c->name + "'" : std::string("none");
}
}  // namespace

void AudioSource::Describe(TypeBuilder<AudioSource>& type) {
    type.Purpose(
        "Plays sound clips on its object: one clip with volume, pitch and loop, and one-shots over it.");
    type.Field("clip", &AudioSource::clip);
    type.Field("volume", &AudioSource::volume).Range(0, 1);
    type.Field("pitch", &AudioSource::pitch).Range(-3, 3);
    type.Field("loop", &AudioSource::loop);
    type.Field("playOnAwake", &AudioSource::playOnAwake);
    type.Field("mute", &AudioSource::mute);
    type.Field("spatialBlend", &AudioSource::spatialBlend).Range(0, 1);
    type.Operation("Play", &AudioSource::Play);
    type.Operation("Pause", &AudioSource::Pause);
    type.Operation("UnPause", &AudioSource::UnPause);
    type.Operation("Stop", &AudioSource::Stop);
}

// The file check is kept per asset, but an unusable clip logs its error again at each attempt to
// play it.
bool AudioSource::ClipFileUsable(AudioClip& c) {
    const std::string& problem = CheckAssetFile(GetEngine().assetFolder, c);
    if (problem.empty())
        return true;
    LogError("AudioSource on '" + Owner().Name() + "': cannot play sound clip '" + c.name + "': " + problem);
    return false;
}

void AudioSource::SetVolume(float asked) {
    const float v = !(asked >= 0.0f) ? 0.0f : (asked > 1.0f ? 1.0f : asked);  // NaN gives 0
    // An out-of-range request is traced even when the volume stays put: asking 1.5 at volume 1
    // records "volume 1.00 (asked 1.50)".
    if (v == volume && v == asked)
        return;
    volume = v;
    char buf[80];
    if (!(v == asked)) {
        std::snprintf(buf, sizeof buf, "volume %.2f (asked %.2f)", v, asked);
    } else {
        std::snprintf(buf, sizeof buf, "volume %.2f", v);
    }
    GetEngine().trace.Record("sound", Owner().Name(), buf);
}

void AudioSource::SetClip(AudioClipRef c) {
    if (c == clip)
        return;
    // Also true for a paused source. The trace line comes before the assignment because it names
    // the old clip.
    if (playing_) {
        GetEngine().trace.Record("sound", Owner().Name(),
                                 "stop " + ClipName(clip) + (c ? " (clip replaced)" : " (clip removed)"));
        playing_ = false;
        paused_ = false;
        position_ = 0.0f;
    }
    clip = std::move(c);
}

void AudioSource::Play() {
    // Checked before any change, so a refused clip leaves the current playback and the play count
    // alone.
    if (clip && !ClipFileUsable(*clip))
        return;
    ++playCount_;
    playing_ = true;
    paused_ = false;
    position_ = 0.0f;
    char buf[64];
    std::snprintf(buf, sizeof buf, " volume %.2f pitch %.2f%s", volume, pitch, loop ? " loop" : "");
    GetEngine().trace.Record("sound", Owner().Name(), "play " + ClipName(clip) + buf);
}

void AudioSource::Pause() {
    if (!playing_ || paused_)
        return;
    // playing_ stays true and the position is kept, so UnPause goes on from the same place.
    paused_ = true;
    GetEngine().trace.Record("sound", Owner().Name(), "pause " + ClipName(clip));
}

void AudioSource::UnPause() {
    if (!paused_)
        return;
    paused_ = false;
    GetEngine().trace.Record("sound", Owner().Name(), "resume " + ClipName(clip));
}

void AudioSource::Stop() {
    // Counted before the early return, so that a Stop can cut off one-shots while no main clip
    // plays.
    ++stopCount_;
    if (!playing_)
        return;
    playing_ = false;
    paused_ = false;
    position_ = 0.0f;
    GetEngine().trace.Record("sound", Owner().Name(), "stop " + ClipName(clip));
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
    if (!oneShot || !ClipFileUsable(*oneShot))
        return;
    const float v = volume * volumeScale;
    // Volume and pitch are fixed at this moment: volume 0.5 with scale 0.5 stores 0.25, whatever
    // the source is set to later.
    oneShots_.push_back({oneShot->name, pitch, v, oneShot, stopCount_});
    char buf[64];
    std::snprintf(buf, sizeof buf, " volume %.2f pitch %.2f", v, pitch);
    GetEngine().trace.Record("sound", Owner().Name(), "one-shot " + ClipName(oneShot) + buf);
}

void AudioSource::OnEnabled() {
    if (!awoken_) {
        // Set even when nothing plays, so enabling the source again never starts the clip by
        // itself.
        awoken_ = true;
        if (playOnAwake && clip)
            Play();
    }
}

void AudioSource::OnDisabled() {
    if (playing_)
        Stop();
}

void AudioSource::OnFrameTick() {
    if (!playing_ || paused_ || loop || !clip)
        return;
    // Negative pitch also moves the position forward: a 0.5 s frame at pitch -2 adds 1 s.
    position_ += GetTime().deltaTime * (pitch < 0 ? -pitch : pitch);
    // A clip of length 0 has no known end and plays until it is stopped or replaced.
    if (clip->lengthSeconds > 0.0f && position_ >= clip->lengthSeconds) {
        playing_ = false;
        position_ = 0.0f;
        GetEngine().trace.Record("sound", Owner().Name(), "ended " + ClipName(clip));
    }
}

}  // namespace keyhole
