#pragma once
// The thumbstick's turning, as the backend reads it from the right controller; the comfort
// settings and recentring it works with are the interaction layer's (xr/Comfort.h).
#include "xr/Comfort.h"

namespace keyhole {

/// The stick deflection along x past which a snap turn fires, and below which it re-arms.
inline constexpr float kSnapFire = 0.7f;
inline constexpr float kSnapRearm = 0.3f;

/// The thumbstick's turning, frame by frame: degrees to turn the rig this frame (positive
/// to the right) for a stick at `stickX` over `seconds`.
class TurnControl {
public:
    float Degrees(const ComfortSettings& settings, float stickX, float seconds);

private:
    bool armed_ = true;
};

}  // namespace keyhole
