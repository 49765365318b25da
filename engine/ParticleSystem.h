#pragma once
// Particle systems: emission over time, play and stop together with child systems. Every
// visible change is recorded in the engine's trace (kind "particles").
#include <cstdint>
#include <deque>

#include "engine/Component.h"

namespace keyhole {

/// Emits particles at a constant rate while it plays; each particle lives `startLifetime`
/// seconds of scaled time. The simulation is deterministic: particles are counted, not drawn.
class ParticleSystem : public Component {
    KEYHOLE_COMPONENT(ParticleSystem)
public:
    /// Starts emitting when the system is enabled for the first time (play when created).
    bool playOnAwake = true;
    /// Seconds each particle lives.
    float startLifetime = 1.0f;
    /// Most particles alive at once; emission beyond it is dropped.
    int32_t maxParticles = 1000;

    /// Particles per second while emitting; a negative or non-finite rate emits none.
    float RateOverTime() const { return rateOverTime_; }
    /// Sets the emission rate as given (no bound); traced when it changes.
    void SetRateOverTime(float particlesPerSecond);

    /// Starts emitting, this system and (with `withChildren`) every system on descendant
    /// objects, inactive ones included; a system that already emits goes on as it was.
    void Play(bool withChildren = true);
    /// Stops emitting (this system and, with `withChildren`, its descendants' systems);
    /// particles already emitted live out their life.
    void Stop(bool withChildren = true);
    /// Removes every living particle (with `withChildren`, also those of descendants).
    void Clear(bool withChildren = true);

    bool IsEmitting() const { return emitting_; }
    /// Emitting, or particles still alive.
    bool IsPlaying() const { return emitting_ || !deaths_.empty(); }
    int32_t ParticleCount() const { return static_cast<int32_t>(deaths_.size()); }

    void OnEnabled() override;
    void OnFrameTick() override;

private:
    template <class Fn>
    void ForEach(bool withChildren, Fn&& fn);
    void Record(const std::string& text);
    float rateOverTime_ = 10.0f;
    bool emitting_ = false;
    bool awoken_ = false;
    double age_ = 0.0;           // scaled seconds since the system was created
    double accumulator_ = 0.0;   // particles owed to emission, below one
    std::deque<double> deaths_;  // age at which each living particle dies, in order
};

}  // namespace keyhole
