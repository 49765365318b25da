/*
 * Runs one endless routine from the start that draws a random wait, sleeps for it and fires the
 * event.
 */
#include "game/conditions/OnTimedInterval.h"

#include "engine/Random.h"
#include "engine/Reflection.h"

namespace keyhole {

void OnTimedInterval::Describe(TypeBuilder<OnTimedInterval>& type) {
    type.Purpose(
        "Fires OnIntervalElapsed over and over after random waits between minInterval and maxInterval "
        "seconds.");
    type.Field("minInterval", &OnTimedInterval::minInterval).Tooltip("The minimum range");
    type.Field("maxInterval", &OnTimedInterval::maxInterval).Tooltip("The maximum range");
    type.Field("OnIntervalElapsed", &OnTimedInterval::OnIntervalElapsed);
    type.Operation("PlayEvent", &OnTimedInterval::PlayEvent);
}

void OnTimedInterval::OnStarted() {
    StartRoutine("IntervalRoutine", IntervalRoutine());
}

// A call from outside the routine fires an extra event and leaves the wait in progress untouched.
void OnTimedInterval::PlayEvent() {
    OnIntervalElapsed.Invoke();
}

Routine OnTimedInterval::IntervalRoutine() {
    while (true) {
        // Drawn afresh on each pass, so a changed limit takes effect from the next wait, not the
        // current one.
        const float wait = GetRandom().Range(minInterval, maxInterval);
        co_await WaitSeconds{wait};
        PlayEvent();
    }
}

}  // namespace keyhole
