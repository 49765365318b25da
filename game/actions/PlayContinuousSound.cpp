/*
 * Drives one looping audio source by putting a clip on it and taking it off again. OnCreated
 * fetches the source that playback works on, so it has to run before any of the playing
 * operations. TogglePlay, SetPlay and the exclusive pair all end in Play or Pause, which keeps the
 * handling of the clip in two places. `currentOwner` is used by the exclusive pair alone, so a
 * direct Play or Pause takes effect whoever holds the sound and leaves the owner as it was.
 */
#include "game/actions/PlayContinuousSound.h"

#include "engine/Reflection.h"
#include "game/actions/ExclusiveOwner.h"

namespace keyhole {

void PlayContinuousSound::Describe(TypeBuilder<PlayContinuousSound>& type) {
    type.Purpose("Plays one looping sound on the audio source of its own object.");
    type.Field("sound", &PlayContinuousSound::sound).Tooltip("The sound that is played");
    type.Field("playOnStart", &PlayContinuousSound::playOnStart)
        .Tooltip("Controls if the sound plays on start");
    type.Field("volume", &PlayContinuousSound::volume).Tooltip("The volume of the sound");
    type.Field("audioSource", &PlayContinuousSound::audioSource).ReadOnly();
    type.Field("currentOwner", &PlayContinuousSound::currentOwner).ReadOnly();
    type.Operation("Play", &PlayContinuousSound::Play);
    type.Operation("Pause", &PlayContinuousSound::Pause);
    type.Operation("PlayWithExclusivity", &PlayContinuousSound::PlayWithExclusivity);
    type.Operation("StopWithExclusivity", &PlayContinuousSound::StopWithExclusivity);
    type.Operation("TogglePlay", &PlayContinuousSound::TogglePlay);
    type.Operation("SetPlay", &PlayContinuousSound::SetPlay);
    type.Operation("IsPlaying", &PlayContinuousSound::IsPlaying);
    type.Operation("SetClip", &PlayContinuousSound::SetClip);
    type.OnEdited(&PlayContinuousSound::OnSettingsEdited);
}

void PlayContinuousSound::OnCreated() {
    audioSource = GetComponent<AudioSource>();
    audioSource->SetVolume(volume);
}

void PlayContinuousSound::OnStarted() {
    if (playOnStart)
        Play();
}

// Looks up the source itself, so it does not depend on OnCreated, and does nothing on an object
// that has no audio source.
void PlayContinuousSound::OnSettingsEdited() {
    if (AudioSource* source = GetComponent<AudioSource>()) {
        source->playOnAwake = false;
        source->loop = true;
    }
}

void PlayContinuousSound::Play() {
    // Pause leaves the source without a clip, so the clip must be put back before each start. This
    // is also the point where a clip given to SetClip takes effect.
    audioSource->SetClip(sound);
    audioSource->Play();
}

void PlayContinuousSound::Pause() {
    audioSource->SetClip(nullptr);
    audioSource->Pause();
}

void PlayContinuousSound::PlayWithExclusivity(Component* owner) {
    if (ClaimOwner(currentOwner, owner))
        Play();
}

void PlayContinuousSound::StopWithExclusivity(Component* owner) {
    // While A holds the sound, a stop from B fails here and the sound goes on; the same call from
    // A frees the slot and pauses.
    if (ReleaseOwner(currentOwner, owner))
        Pause();
}

void PlayContinuousSound::TogglePlay() {
    if (audioSource->IsPlaying()) {
        Pause();
    } else {
        Play();
    }
}

void PlayContinuousSound::SetPlay(bool playAudio) {
    if (playAudio) {
        Play();
    } else {
        Pause();
    }
}

bool PlayContinuousSound::IsPlaying() {
    return audioSource->IsPlaying();
}

void PlayContinuousSound::SetClip(AudioClipRef audioClip) {
    sound = std::move(audioClip);
}

}  // namespace keyhole
