#pragma once
#include "engine/Component.h"
#include "engine/Math.h"

namespace keyhole {

/// Shifts its object along its own axes, sets single local coordinates, and returns it to
/// the world pose it had when it started.
class TranslateObject : public Component {
    KEYHOLE_COMPONENT(TranslateObject)
public:
    /// World position += own right (up, forward) direction × `amount` metres.
    void TranslateX(float amount);
    void TranslateY(float amount);
    void TranslateZ(float amount);
    /// Sets one coordinate of the local position; the other two stay.
    void SetLocalXPosition(float newPosition);
    void SetLocalYPosition(float newPosition);
    void SetLocalZPosition(float newPosition);
    /// World position and rotation ← those recorded at the start, together.
    void ResetToStartingPosition();

    /// Records the start pose.
    void OnStarted() override;

private:
    Vec3 startPos{0.0f};
    Quat startRot{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace keyhole
