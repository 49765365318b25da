#pragma once
#include "engine/Audio.h"
#include "engine/Component.h"

namespace keyhole {

/// Sets or steps the volume of the audio source of its own object. It applies no bound of
/// its own: the audio source keeps its volume in [0, 1].
class SetVolume : public Component {
    KEYHOLE_COMPONENT(SetVolume)
public:
    /// The amount added or subtracted by one step.
    float step = 0.1f;

    /// The audio source's volume <- `value`.
    void SetAudioVolume(float value);
    /// The audio source's volume <- its volume + `step`.
    void IncreaseVolume();
    /// The audio source's volume <- its volume - `step`.
    void DecreaseVolume();

    void OnCreated() override;

private:
    Ref<AudioSource> audioSource;
};

}  // namespace keyhole
