#pragma once
// A capsule-shaped collider along one of its object's axes.
#include "engine/physics/Collider.h"

namespace keyhole {

enum class CapsuleDirection { X, Y, Z };

class CapsuleCollider : public Collider {
    KEYHOLE_COMPONENT(CapsuleCollider)
public:
    float radius = 0.5f;
    float height = 2.0f;
    CapsuleDirection direction = CapsuleDirection::Y;
};

}  // namespace keyhole
