/*
 * Keeps a signed cursor into a list of clips and plays the entry it stands for. The four moving
 * operations first store a new `index` and then go through PlayCurrentClip, which turns the cursor
 * into a list position and hands the clip to PlayClip. PauseClip and StopClip act on the source
 * alone, so the cursor survives them and the next step continues from the same place.
 */
#include "game/actions/PlaySoundsFromList.h"

#include "engine/Reflection.h"
#include "game/actions/PlaylistCursor.h"

namespace keyhole {

void PlaySoundsFromList::Describe(TypeBuilder<PlaySoundsFromList>& type) {
    type.Purpose(
        "Plays clips from a playlist on its object's audio source, stepped forwards, backwards, at random or "
        "to a position.");
    type.Field("shouldLoop", &PlaySoundsFromList::shouldLoop).Tooltip("Loop the currently playing sound");
    type.Field("audioClips", &PlaySoundsFromList::audioClips).Tooltip("The list of audio clips to play from");
    type.Field("audioSource", &PlaySoundsFromList::audioSource).ReadOnly();
    type.Field("index", &PlaySoundsFromList::index).ReadOnly();
    type.Operation("NextClip", &PlaySoundsFromList::NextClip);
    type.Operation("PreviousClip", &PlaySoundsFromList::PreviousClip);
    type.Operation("RandomClip", &PlaySoundsFromList::RandomClip);
    type.Operation("PlayAtIndex", &PlaySoundsFromList::PlayAtIndex);
    type.Operation("PauseClip", &PlaySoundsFromList::PauseClip);
    type.Operation("StopClip", &PlaySoundsFromList::StopClip);
    type.Operation("PlayCurrentClip", &PlaySoundsFromList::PlayCurrentClip);
    type.OnEdited(&PlaySoundsFromList::OnSettingsEdited);
}

void PlaySoundsFromList::OnCreated() {
    audioSource = GetComponent<AudioSource>();
}

void PlaySoundsFromList::OnSettingsEdited() {
    if (AudioSource* source = GetComponent<AudioSource>())
        source->loop = shouldLoop;
}

void PlaySoundsFromList::PlayClip(const AudioClipRef& clip) {
    audioSource->SetClip(clip);
    audioSource->Play();
}

void PlaySoundsFromList::NextClip() {
    // With three clips, cursor 2 steps to 0. For an empty list the cursor stays, and
    // PlayCurrentClip returns before it touches the source.
    index = playlist::Forward(index, audioClips.size());
    PlayCurrentClip();
}

void PlaySoundsFromList::PreviousClip() {
    index = playlist::Back(index, audioClips.size());
    PlayCurrentClip();
}

void PlaySoundsFromList::RandomClip() {
    // Without this test an empty list would set the cursor back to 0, as RandomPosition returns 0
    // for it.
    if (audioClips.empty())
        return;
    index = playlist::RandomPosition(GetRandom(), audioClips.size());
    PlayCurrentClip();
}

void PlaySoundsFromList::PlayAtIndex(int32_t value) {
    if (audioClips.empty())
        return;
    // With three clips, a value of 7 selects entry 2 and a value of -4 selects entry 0.
    index = playlist::Clamped(value, audioClips.size());
    PlayCurrentClip();
}

void PlaySoundsFromList::PauseClip() {
    audioSource->Pause();
}

void PlaySoundsFromList::StopClip() {
    audioSource->Stop();
}

void PlaySoundsFromList::PlayCurrentClip() {
    if (audioClips.empty())
        return;
    // After back steps `index` can be negative, so it must go through Entry: cursor -2 plays entry
    // 2. If the list has become shorter than the cursor's entry, at() throws std::out_of_range.
    PlayClip(audioClips.at(playlist::Entry(index)));
}

}  // namespace keyhole
