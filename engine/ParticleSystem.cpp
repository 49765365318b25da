/*
 * Tracks particles purely as a list of death times on the system's own clock, sorted so that the
 * next to die is in front. Each tick advances the clock, drops the expired entries and then adds
 * new ones while emitting. Play and Stop only switch emission, so living particles run out by
 * themselves unless Clear drops them. Changes of state are recorded in the engine's trace under
 * the owner's name.
 */
#include "engine/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/Reflection.h"

namespace keyhole {

void ParticleSystem::Describe(TypeBuilder<ParticleSystem>& type) {
    type.Purpose(
        "Emits particles at a constant rate while it plays, each living startLifetime seconds of scaled "
        "time.");
    type.Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Tooltip("Start emitting when the system is created");
    type.Field("rateOverTime", &ParticleSystem::rateOverTime_)
        .Group("Emission")
        .Tooltip("Particles emitted per second");
    type.Field("startLifetime", &ParticleSystem::startLifetime)
        .Range(0, 100)
        .Tooltip("Seconds each particle lives");
    type.Field("maxParticles", &ParticleSystem::maxParticles)
        .Range(0, 100000)
        .Tooltip("Most particles alive at once");
    type.Field("emitting", &ParticleSystem::emitting_).ReadOnly();
    type.Operation("Play", &ParticleSystem::Play);
    type.Operation("Stop", &ParticleSystem::Stop);
    type.Operation("Clear", &ParticleSystem::Clear);
}

void ParticleSystem::Record(const std::string& text) {
    GetEngine().trace.Record("particles", Owner().Name(), text);
}

// Visits this system, then with children the systems on all descendants, parents first. Other
// systems on this same object are not visited.
template <class Fn>
void ParticleSystem::ForEach(bool withChildren, Fn&& fn) {
    fn(*this);
    if (!withChildren)
        return;
    // The list serves as a stack, so children go in reversed to come out in their own order.
    std::vector<Transform*> pending(GetTransform().Children().rbegin(), GetTransform().Children().rend());
    while (!pending.empty()) {
        Transform* t = pending.back();
        pending.pop_back();
        for (ParticleSystem* p : t->Owner().GetComponents<ParticleSystem>())
            fn(*p);
        pending.insert(pending.end(), t->Children().rbegin(), t->Children().rend());
    }
}

void ParticleSystem::SetRateOverTime(float particlesPerSecond) {
    if (particlesPerSecond == rateOverTime_)
        return;
    rateOverTime_ = particlesPerSecond;
    char buf[64];
    std::snprintf(buf, sizeof buf, "rate %.2f per second", particlesPerSecond);
    Record(buf);
}

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& p) {
        // Only a real change is recorded, so repeated calls add nothing to the trace.
        if (p.emitting_)
            return;
        p.emitting_ = true;
        p.Record("play");
    });
}

void ParticleSystem::Stop(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& p) {
        if (!p.emitting_)
            return;
        p.emitting_ = false;
        // Drops the fraction of a particle saved up, so the next Play starts counting from zero.
        p.accumulator_ = 0.0;
        p.Record("stop emitting (" + std::to_string(p.deaths_.size()) + " alive)");
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& p) {
        if (p.deaths_.empty())
            return;
        p.deaths_.clear();
        p.Record("cleared");
    });
}

void ParticleSystem::OnEnabled() {
    // Only the first enabling can start emission; enabling again later does not. Children are left
    // out, as each system follows its own playOnAwake.
    if (!awoken_) {
        awoken_ = true;
        if (playOnAwake)
            Play(false);
    }
}

void ParticleSystem::OnFrameTick() {
    age_ += GetTime().deltaTime;
    // Taken before expiry so that the last death is recorded once, in the tick where it happens.
    // After Clear the list is already empty here, and nothing more is recorded.
    const bool hadParticles = !deaths_.empty();
    while (!deaths_.empty() && deaths_.front() <= age_)
        deaths_.pop_front();
    if (emitting_ && std::isfinite(rateOverTime_) && rateOverTime_ > 0.0f) {
        accumulator_ += static_cast<double>(rateOverTime_) * GetTime().deltaTime;
        const double room = static_cast<double>(maxParticles) - static_cast<double>(deaths_.size());
        const double whole = std::floor(accumulator_);
        // Room is negative when maxParticles was lowered below the number alive; the outer max
        // then makes the count 0.
        const double emit = std::max(0.0, std::min(whole, room));
        // At 10 per second and ticks of 0.25 s, 2.5 emits 2 and carries 0.5, so the next tick
        // emits 3. When the cap cuts emission short the rest is discarded, or it would burst out
        // once room appears.
        accumulator_ = whole > room ? 0.0 : accumulator_ - whole;
        // A negative lifetime counts as 0, and such a particle expires at the next tick.
        const double death = age_ + std::max(0.0f, startLifetime);
        // Kept in order of death, also when the lifetime was shortened meanwhile.
        auto at = deaths_.empty() || deaths_.back() <= death
                      ? deaths_.end()
                      : std::upper_bound(deaths_.begin(), deaths_.end(), death);
        deaths_.insert(at, static_cast<size_t>(emit), death);
    }
    if (hadParticles && deaths_.empty() && !emitting_)
        Record("all particles gone");
}

}  // namespace keyhole
