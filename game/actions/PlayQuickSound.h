#pragma once
#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/Component.h"

namespace keyhole {

/// Fires a short sound as a one-shot on the audio source of its own object, at a pitch drawn
/// from the engine's seeded random source around the source's default pitch.
class PlayQuickSound : public Component {
    KEYHOLE_COMPONENT(PlayQuickSound)
public:
    /// The clip played as a one-shot.
    AudioClipRef sound;
    /// Volume scale of each one-shot.
    float volume = 1.0f;
    /// Half the width of the random pitch band around the default pitch.
    float randomPitchVariance = 0.0f;

    /// Plays `sound` once at the default pitch plus a draw from [-variance, +variance], then
    /// puts the source's pitch back to the default at once; what the source plays goes on.
    void Play();

    /// Authoring-tool step when a setting is edited (never run in the game): the audio source
    /// stops playing when created.
    void OnSettingsEdited();

    void OnCreated() override;

private:
    Ref<AudioSource> audioSource;
    float defaultPitch = 1.0f;
};

}  // namespace keyhole
