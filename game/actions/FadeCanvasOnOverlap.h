#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/EmptyReference.h"
#include "engine/LayerMask.h"
#include "engine/Math.h"
#include "engine/SceneEvent.h"

namespace keyhole {

class Collider;

/// A nearness sensor: every frame tick it fires OnValueChange with a value from 0 (nothing
/// of overlapMask within half of checkDistance) rising linearly to 1 (its position on or
/// inside the world bounding box of such a collider). Trigger volumes never count.
class FadeCanvasOnOverlap : public Component {
    KEYHOLE_COMPONENT(FadeCanvasOnOverlap)
public:
    /// The nearness value's event (one float, 0..1).
    using ValueChangeEvent = SceneEvent<float>;

    /// Radius of the overlap sphere around the component's world position (world units).
    float checkDistance = 0.5f;
    /// The physics layers whose colliders count; none by default.
    LayerMask overlapMask{0u};
    /// Receives the nearness value every frame tick, also when it did not change.
    ValueChangeEvent OnValueChange;

    /// The nearness value for a smallest distance `d` and a check distance (pure).
    static float Nearness(float d, float checkDistance);

    void OnFrameTick() override;

private:
    void CheckOverlap();
    std::vector<Vec3> GetColliderBounds(const std::vector<Collider*>& colliders, const Vec3& p) const;
    float FindClosestPoint(const std::vector<Vec3>& points) const;
};

}  // namespace keyhole
