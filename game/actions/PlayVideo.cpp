/*
 * Drives a video player from a playlist and uses the main colour of one material as the screen's
 * on and off state. The stepping operations share a path: they move `index`, SelectCurrent hands
 * that entry to the player, and Play whitens the material and starts playback. Separately, the
 * player's prepare-completed callback puts the material on the renderer. OnCreated must run first,
 * since it fills the references that the other methods use without checking.
 */
#include "game/actions/PlayVideo.h"

#include "engine/Reflection.h"
#include "game/actions/PlaylistCursor.h"

namespace keyhole {

void PlayVideo::Describe(TypeBuilder<PlayVideo>& type) {
    type.Purpose(
        "Plays a playlist of video clips on its object's video player and shows them on its renderer.");
    type.Field("playAtStart", &PlayVideo::playAtStart).Tooltip("Whether video should play on load");
    type.Field("videoMaterial", &PlayVideo::videoMaterial);
    type.Field("videoClips", &PlayVideo::videoClips).Tooltip("List of video clips to pull from");
    type.Field("videoPlayer", &PlayVideo::videoPlayer).ReadOnly();
    type.Field("meshRenderer", &PlayVideo::meshRenderer).ReadOnly();
    type.Field("index", &PlayVideo::index).ReadOnly();
    type.Operation("Play", &PlayVideo::Play);
    type.Operation("Stop", &PlayVideo::Stop);
    type.Operation("TogglePlayStop", &PlayVideo::TogglePlayStop);
    type.Operation("TogglePlayPause", &PlayVideo::TogglePlayPause);
    type.Operation("SetPlay", &PlayVideo::SetPlay);
    type.Operation("NextClip", &PlayVideo::NextClip);
    type.Operation("PreviousClip", &PlayVideo::PreviousClip);
    type.Operation("RandomClip", &PlayVideo::RandomClip);
    type.Operation("PlayAtIndex", &PlayVideo::PlayAtIndex);
    type.OnEdited(&PlayVideo::OnSettingsEdited);
}

void PlayVideo::OnCreated() {
    meshRenderer = GetComponent<Renderer>();
    videoPlayer = GetComponent<VideoPlayer>();
    // Loads the entry that the initial cursor of 0 stands for, so a plain Play has a clip without
    // any stepping first.
    if (!videoClips.empty())
        videoPlayer->SetClip(videoClips[0]);
}

void PlayVideo::OnEnabled() {
    // The listener captures `this`, so the connection is kept in a member and lives only from
    // OnEnabled to OnDisabled. While the component is disabled, a clip that finishes preparing
    // does not change the renderer's material.
    prepareCompleted_ = videoPlayer->prepareCompleted.Connect(
        [this](VideoPlayer& p) { ApplyVideoMaterial(p); }, this, "ApplyVideoMaterial");
}

void PlayVideo::OnDisabled() {
    prepareCompleted_.Disconnect();
}

void PlayVideo::OnStarted() {
    if (playAtStart) {
        Play();
    } else {
        Stop();
    }
}

void PlayVideo::OnSettingsEdited() {
    // Only an empty slot is filled: replacing a material the author chose would lose it.
    if (!videoMaterial)
        videoMaterial = CreateMaterial(kStandardLitShader, "Video Material");
}

void PlayVideo::ApplyVideoMaterial(VideoPlayer&) {
    meshRenderer->SetMaterial(videoMaterial);
}

void PlayVideo::Play() {
    // The colour is written to the material itself, so anything else that shows the same material
    // turns white or black with it.
    RequiredAsset(videoMaterial).SetColor(Material::kMainColor, Color::White());
    videoPlayer->Play();
}

void PlayVideo::Stop() {
    RequiredAsset(videoMaterial).SetColor(Material::kMainColor, Color::Black());
    videoPlayer->Stop();
}

void PlayVideo::TogglePlayStop() {
    if (videoPlayer->IsPlaying()) {
        Stop();
    } else {
        Play();
    }
}

void PlayVideo::TogglePlayPause() {
    if (videoPlayer->IsPlaying()) {
        // Pausing bypasses Stop, which would turn the screen black; the material stays white
        // behind the held picture.
        videoPlayer->Pause();
    } else {
        Play();
    }
}

void PlayVideo::SetPlay(bool value) {
    if (value) {
        Play();
    } else {
        Stop();
    }
}

void PlayVideo::SelectCurrent() {
    // The cursor may be negative, so Entry turns it into a list position: with three clips,
    // stepping back from 0 gives -1, then -2, then 0, which selects clips 1, 2 and 0. The
    // bounds-checked `at` throws if the list has been shortened below the cursor since the last
    // step.
    if (!videoClips.empty())
        videoPlayer->SetClip(videoClips.at(playlist::Entry(index)));
}

void PlayVideo::NextClip() {
    index = playlist::Forward(index, videoClips.size());
    SelectCurrent();
    Play();
}

void PlayVideo::PreviousClip() {
    index = playlist::Back(index, videoClips.size());
    SelectCurrent();
    Play();
}

void PlayVideo::RandomClip() {
    // Returning here also skips Play, unlike NextClip and PreviousClip, which start the player
    // even when the list is empty.
    if (videoClips.empty())
        return;
    index = playlist::RandomPosition(GetRandom(), videoClips.size());
    SelectCurrent();
    Play();
}

void PlayVideo::PlayAtIndex(int32_t value) {
    if (videoClips.empty())
        return;
    index = playlist::Clamped(value, videoClips.size());
    SelectCurrent();
    Play();
}

}  // namespace keyhole
