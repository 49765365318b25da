/*
 * Looks up the particle system on its own object once at creation and forwards each requested rate
 * to it, so SetRate relies on OnCreated having filled the reference first.
 */
#include "game/actions/SetParticleRate.h"

#include "engine/Reflection.h"

namespace keyhole {

void SetParticleRate::Describe(TypeBuilder<SetParticleRate>& type) {
    type.Purpose("Sets how many particles per second the particle system on its own object emits.");
    type.Field("currentParticleSystem", &SetParticleRate::currentParticleSystem).ReadOnly();
    type.Operation("SetRate", &SetParticleRate::SetRate);
}

void SetParticleRate::OnCreated() {
    currentParticleSystem = GetComponent<ParticleSystem>();
}

void SetParticleRate::SetRate(float value) {
    currentParticleSystem->SetRateOverTime(value);
}

}  // namespace keyhole
