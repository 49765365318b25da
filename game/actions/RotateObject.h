#pragma once
#include "engine/Component.h"

namespace keyhole {

/// Spins its object about its up axis while switched on, at `sensitivity` × `speed`
/// degrees per second of scaled time.
class RotateObject : public Component {
    KEYHOLE_COMPONENT(RotateObject)
public:
    /// Share of `speed` that is used, 0 to 1.
    float sensitivity = 1.0f;
    /// Degrees per second at full sensitivity.
    float speed = 10.0f;

    void SetIsRotating(bool value);
    void Begin();
    void End();
    void ToggleRotate();
    /// Sensitivity ← `value` clamped into [0, 1]; turning is on exactly when the resulting
    /// rate is not zero.
    void SetSpeed(float value);
    bool IsRotating() const { return isRotating; }

    void OnFrameTick() override;

private:
    bool isRotating = false;
};

}  // namespace keyhole
