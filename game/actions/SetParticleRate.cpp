#include "game/actions/SetParticleRate.h"

#include "engine/Reflection.h"

namespace keyhole {

void SetParticleRate::Describe(TypeBuilder<SetParticleRate>& type) {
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
