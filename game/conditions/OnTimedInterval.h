#pragma once
#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/SceneEvent.h"

namespace keyhole {

/// Fires `OnIntervalElapsed` over and over, each time after a random wait drawn from
/// [`minInterval`, `maxInterval`] seconds of scaled time with the engine's seeded random
/// source. The first wait starts before the first frame tick; one routine is alive at a time.
class OnTimedInterval : public Component {
    KEYHOLE_COMPONENT(OnTimedInterval)
public:
    /// Shortest wait, seconds.
    float minInterval = 0.0f;
    /// Longest wait, seconds (a minimum above it draws from the range between the two).
    float maxInterval = 1.0f;
    /// Fired at the end of every wait.
    SceneEvent<> OnIntervalElapsed;

    /// Fires `OnIntervalElapsed`.
    void PlayEvent();

    void OnStarted() override;

private:
    /// Draws a wait, waits and fires, over and over, until its routines are stopped.
    Routine IntervalRoutine();
};

}  // namespace keyhole
