/*
 * Controls the particle system on its own object, either directly or through a single owner slot.
 * The exclusive operations ask ClaimOwner or ReleaseOwner first and go on to Play or Stop only
 * when that succeeds. Play and Stop ignore the slot, so a direct call works even while an owner
 * holds the system, and it leaves that owner in place.
 */
#include "game/actions/ToggleParticle.h"

#include "engine/ParticleSystem.h"
#include "engine/Reflection.h"
#include "game/actions/ExclusiveOwner.h"

namespace keyhole {

void ToggleParticle::Describe(TypeBuilder<ToggleParticle>& type) {
    type.Purpose("Starts and stops the particle system on its own object together with its child systems.");
    type.Field("currentParticleSystem", &ToggleParticle::currentParticleSystem).ReadOnly();
    type.Field("currentOwner", &ToggleParticle::currentOwner).ReadOnly();
    type.Operation("Play", &ToggleParticle::Play);
    type.Operation("Stop", &ToggleParticle::Stop);
    type.Operation("PlayWithExclusivity", &ToggleParticle::PlayWithExclusivity);
    type.Operation("StopWithExclusivity", &ToggleParticle::StopWithExclusivity);
    type.Requires<ParticleSystem>();
    type.OnEdited(&ToggleParticle::OnSettingsEdited);
}

void ToggleParticle::OnCreated() {
    currentParticleSystem = GetComponent<ParticleSystem>();
}

void ToggleParticle::OnSettingsEdited() {
    // A scene opened for editing has not created its components: look the system up then.
    ParticleSystem* p = currentParticleSystem.TryGet();
    if (!p)
        p = GetComponent<ParticleSystem>();
    if (p)
        p->playOnAwake = false;
}

void ToggleParticle::Play() {
    currentParticleSystem->Play(true);
}

void ToggleParticle::Stop() {
    currentParticleSystem->Stop(true);
}

// While one live owner holds the slot, a second owner's call does nothing until the first has
// called StopWithExclusivity.
void ToggleParticle::PlayWithExclusivity(Component* owner) {
    if (ClaimOwner(currentOwner, owner))
        Play();
}

void ToggleParticle::StopWithExclusivity(Component* owner) {
    if (ReleaseOwner(currentOwner, owner))
        Stop();
}

}  // namespace keyhole
