#pragma once
// A sphere-shaped collider.
#include "engine/physics/Collider.h"

namespace keyhole {

class SphereCollider : public Collider {
    KEYHOLE_COMPONENT(SphereCollider)
public:
    float radius = 0.5f;
};

}  // namespace keyhole
