#pragma once
#include "engine/Component.h"
#include "engine/ParticleSystem.h"

namespace keyhole {

/// Sets how many particles per second the particle system on its own object emits.
class SetParticleRate : public Component {
    KEYHOLE_COMPONENT(SetParticleRate)
public:
    /// The emission rate over time <- a constant `value` per second, unbounded.
    void SetRate(float value);

    void OnCreated() override;

private:
    Ref<ParticleSystem> currentParticleSystem;
};

}  // namespace keyhole
