#pragma once
// A box-shaped collider.
#include "engine/Math.h"
#include "engine/physics/Collider.h"

namespace keyhole {

class BoxCollider : public Collider {
    KEYHOLE_COMPONENT(BoxCollider)
public:
    Vec3 size{1.0f};
};

}  // namespace keyhole
