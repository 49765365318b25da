#pragma once
#include "xr/XRNode.h"

namespace keyhole {

/// Where haptic impulses go beyond the trace: a headset backend hands them to the
/// controllers. Called on the main thread from InputDevice::SendHapticImpulse (and the
/// controllers' own), for the hand devices only, with the impulse as the game sent it.
class HapticOutput {
public:
    virtual ~HapticOutput() = default;
    virtual void Impulse(XRNode node, float amplitude, float durationSeconds) = 0;
};

}  // namespace keyhole
