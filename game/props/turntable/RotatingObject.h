#pragma once
#include "engine/Component.h"

namespace keyhole {

/// A turntable: every frame tick turns its object about its own up axis by
/// `rotationSpeed` times the scaled frame time (so a time scale of 0 stops it).
class RotatingObject : public Component {
    KEYHOLE_COMPONENT(RotatingObject)
public:
    /// Degrees per second of scaled time about the local up axis.
    float rotationSpeed = 0.0f;

    void OnFrameTick() override;
};

}  // namespace keyhole
