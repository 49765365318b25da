#pragma once
#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/Component.h"

namespace keyhole {

/// Plays one looping sound on the audio source of its own object. Scene events start and
/// pause it directly, or through the exclusive operations, with which one owner at a time
/// holds the sound (the tilt and speed conditions pass themselves as owner).
class PlayContinuousSound : public Component {
    KEYHOLE_COMPONENT(PlayContinuousSound)
public:
    /// The clip that Play puts on the audio source.
    AudioClipRef sound;
    /// Play once before the first frame tick.
    bool playOnStart = false;
    /// Copied to the audio source's volume once, when the component is created.
    float volume = 1.0f;

    /// Puts `sound` on the audio source and starts it from the clip's beginning.
    void Play();
    /// Takes the clip off the audio source, then pauses it; a later Play starts over.
    void Pause();
    /// When no live owner holds the sound: `owner` becomes the owner, then Play. Otherwise nothing.
    void PlayWithExclusivity(Component* owner);
    /// When `owner` is the owner (an empty one matches a free slot): the slot is freed, then Pause.
    void StopWithExclusivity(Component* owner);
    /// Pause when the audio source is playing, otherwise Play.
    void TogglePlay();
    /// Play for true, Pause for false.
    void SetPlay(bool playAudio);
    /// Whether the audio source is playing.
    bool IsPlaying();
    /// Replaces `sound` only; what plays goes on until the next Play.
    void SetClip(AudioClipRef audioClip);

    /// Authoring-tool step when a setting is edited (never run in the game): the audio source
    /// stops playing when created and loops.
    void OnSettingsEdited();

    void OnCreated() override;
    void OnStarted() override;

private:
    Ref<AudioSource> audioSource;
    Ref<Component> currentOwner;
};

}  // namespace keyhole
