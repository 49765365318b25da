#pragma once
#include "engine/Component.h"
#include "engine/Ref.h"
#include "xr/XRController.h"

namespace keyhole {

/// Makes the hand controller on its scene object (found at creation) vibrate.
class VibrateController : public Component {
    KEYHOLE_COMPONENT(VibrateController)
public:
    /// Amplitude of the strong vibration.
    float strongVibrate = 0.75f;
    /// Amplitude of the weak vibration.
    float weakVibrate = 0.25f;

    /// Sends a haptic impulse of `amplitude` for `duration` seconds (whether the device took it
    /// is not looked at). Two arguments: for code only.
    void Vibrate(float amplitude, float duration);
    /// `Vibrate` with `weakVibrate`.
    void VibrateWeak(float duration);
    /// `Vibrate` with `strongVibrate`.
    void VibrateStrong(float duration);

    void OnCreated() override;

private:
    Ref<XRController> controller;
};

}  // namespace keyhole
