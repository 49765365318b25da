#pragma once
#include "engine/Math.h"

namespace keyhole {

/// Where a mix is heard from: the listener's position and its right-hand direction, world
/// frame (a source on the right side pans right).
struct ListenerPose {
    Vec3 position{0.0f};
    Vec3 right = kVecRight;
};

}  // namespace keyhole
