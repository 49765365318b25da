#pragma once
// One hit of a ray query against the physics world.
#include "engine/Math.h"

namespace keyhole {

class Collider;

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

}  // namespace keyhole
