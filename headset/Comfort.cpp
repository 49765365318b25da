/*
 * Turns stick deflection into degrees, either in proportion to time or in fixed steps that need
 * the stick to return between turns.
 */
#include "headset/Comfort.h"

#include <cmath>

namespace keyhole {

float TurnControl::Degrees(const ComfortSettings& settings, float stickX, float seconds) {
    switch (settings.turn) {
        case ComfortSettings::Turn::Off:
            return 0.0f;
        case ComfortSettings::Turn::Smooth:
            // A small dead zone keeps a resting stick from creeping.
            return std::fabs(stickX) < 0.15f ? 0.0f : stickX * settings.turnSpeed * seconds;
        case ComfortSettings::Turn::Snap:
            break;
    }
    // A stick held at 0.9 turns once; it must drop below 0.3 before 0.7 can fire again.
    if (!armed_) {
        if (std::fabs(stickX) < kSnapRearm)
            armed_ = true;
        return 0.0f;
    }
    if (std::fabs(stickX) < kSnapFire)
        return 0.0f;
    armed_ = false;
    return stickX > 0.0f ? settings.snapDegrees : -settings.snapDegrees;
}

}  // namespace keyhole
