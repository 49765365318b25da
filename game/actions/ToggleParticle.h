#pragma once
#include "engine/Component.h"
#include "engine/ParticleSystem.h"

namespace keyhole {

/// Starts and stops the particle system on its own object together with its child systems,
/// directly or through the exclusive operations, with which one owner at a time holds it.
class ToggleParticle : public Component {
    KEYHOLE_COMPONENT(ToggleParticle)
public:
    /// Starts the system and its child systems.
    void Play();
    /// Stops the system and its child systems from emitting; emitted particles live on.
    void Stop();
    /// When no live owner holds the system: `owner` becomes the owner, then Play.
    void PlayWithExclusivity(Component* owner);
    /// When `owner` is the owner (an empty one matches a free slot): the slot is freed, then Stop.
    void StopWithExclusivity(Component* owner);

    /// Authoring-tool step when a setting is edited (never run in the game): the system
    /// (found at creation, else looked up) no longer plays when created.
    void OnSettingsEdited();

    void OnCreated() override;

private:
    Ref<ParticleSystem> currentParticleSystem;
    Ref<Component> currentOwner;
};

}  // namespace keyhole
