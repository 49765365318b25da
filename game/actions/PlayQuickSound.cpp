/*
 * Plays a clip as a one-shot at a randomly shifted pitch. OnCreated looks up the audio source once
 * and Play reuses it, so OnCreated has to run before the first Play.
 */
#include "game/actions/PlayQuickSound.h"

#include "engine/Random.h"
#include "engine/Reflection.h"

namespace keyhole {

void PlayQuickSound::Describe(TypeBuilder<PlayQuickSound>& type) {
    type.Purpose(
        "Plays a short sound as a one-shot on its object's audio source, at a slightly random pitch.");
    type.Field("sound", &PlayQuickSound::sound).Tooltip("The sound that is played");
    type.Field("volume", &PlayQuickSound::volume).Tooltip("The volume of the sound");
    type.Field("randomPitchVariance", &PlayQuickSound::randomPitchVariance)
        .AuthoringRange(0, 1)
        .Tooltip("The range of pitch the sound is played at (-pitch, pitch)");
    type.Field("audioSource", &PlayQuickSound::audioSource).ReadOnly();
    type.Field("defaultPitch", &PlayQuickSound::defaultPitch).ReadOnly();
    type.Operation("Play", &PlayQuickSound::Play);
    type.OnEdited(&PlayQuickSound::OnSettingsEdited);
}

void PlayQuickSound::OnCreated() {
    audioSource = GetComponent<AudioSource>();
}

void PlayQuickSound::OnSettingsEdited() {
    // Looked up afresh because `audioSource` is filled by OnCreated, not by this authoring step;
    // an object without a source is left alone.
    if (AudioSource* source = GetComponent<AudioSource>())
        source->playOnAwake = false;
}

void PlayQuickSound::Play() {
    const float r = GetRandom().Range(-randomPitchVariance, randomPitchVariance);
    // With a variance of 0.2 and the default pitch of 1, the result lies between 0.8 and 1.2.
    // Starting from `defaultPitch` keeps shifts from adding up over repeated calls.
    audioSource->pitch = defaultPitch + r;
    audioSource->PlayOneShot(sound, volume);
    audioSource->pitch = defaultPitch;
}

}  // namespace keyhole
