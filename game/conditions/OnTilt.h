#pragma once
#include "engine/Component.h"
#include "engine/EmptyReference.h"
#include "engine/Math.h"
#include "engine/SceneEvent.h"

namespace keyhole {

/// How far an up axis (unit length, world space) leans from upright: (1 - dot(up, +y)) / 2
/// clamped to [0, 1]; 0 upright, 0.5 on its side, 1 upside down.
float TiltOf(const Vec3& up);

/// Reports when its scene object tilts to `threshold` or beyond (`OnBegin`) and when it falls
/// back below (`OnEnd`), tested every frame tick; both events pass the component itself.
class OnTilt : public Component {
    KEYHOLE_COMPONENT(OnTilt)
public:
    /// A scene event carrying the component that fired it.
    using TiltEvent = SceneEvent<Component*>;

    /// Tilt (0 upright … 1 upside down) at which the object counts as tilted.
    float threshold = 0.0f;
    /// Fired when the tilt reaches the threshold.
    TiltEvent OnBegin;
    /// Fired when it falls back below.
    TiltEvent OnEnd;

    /// The tilt test run every frame tick: fires on each change of the tilted flag.
    void CheckOrientation();

    void OnFrameTick() override;

private:
    bool withinThreshold = false;
};

}  // namespace keyhole
