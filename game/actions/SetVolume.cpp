/*
 * Looks up the audio source on its own object once at creation, and every volume operation then
 * works through that reference.
 */
#include "game/actions/SetVolume.h"

#include "engine/Reflection.h"

namespace keyhole {

void SetVolume::Describe(TypeBuilder<SetVolume>& type) {
    type.Purpose("Sets or steps the volume of the audio source of its own object.");
    type.Field("step", &SetVolume::step).Tooltip("The amount of change when changing the volume");
    type.Field("audioSource", &SetVolume::audioSource).ReadOnly();
    type.Operation("SetAudioVolume", &SetVolume::SetAudioVolume);
    type.Operation("IncreaseVolume", &SetVolume::IncreaseVolume);
    type.Operation("DecreaseVolume", &SetVolume::DecreaseVolume);
}

void SetVolume::OnCreated() {
    audioSource = GetComponent<AudioSource>();
}

void SetVolume::SetAudioVolume(float value) {
    audioSource->SetVolume(value);
}

// Steps from the source's current volume, not from a remembered one, so changes made elsewhere
// count: at 0.5 with the default step it asks for 0.6.
void SetVolume::IncreaseVolume() {
    audioSource->SetVolume(audioSource->volume + step);
}

void SetVolume::DecreaseVolume() {
    audioSource->SetVolume(audioSource->volume - step);
}

}  // namespace keyhole
