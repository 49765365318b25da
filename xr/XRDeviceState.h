#pragma once
#include "engine/Math.h"

namespace keyhole {

/// Analog values at or above this count as pressed (trigger and grip buttons, actions).
inline constexpr float kPressPoint = 0.5f;

/// State of one tracked device as the backend reports it. Trigger/grip buttons are derived
/// from the analog values when the state is latched.
struct XRDeviceState {
    bool connected = false;
    bool tracked = true;
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float trigger = 0.0f;
    float grip = 0.0f;
    Vec2 primary2DAxis{0.0f};
    bool primaryButton = false;
    bool secondaryButton = false;
    bool menuButton = false;
    bool primary2DAxisClick = false;
    /// A hand's pointing pose (OpenXR's aim pose), in the same tracking space as `position`,
    /// when the backend reports one (`aimValid`); rays on the hand cast along it
    /// (RayInteractor::followAimPose). The programmatic player and the pose steps give none.
    bool aimValid = false;
    Vec3 aimPosition{0.0f};
    Quat aimRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace keyhole
