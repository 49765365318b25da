#pragma once
// What the grab physics adjustments gather at creation: the colliders of an object's subtree.

#include "engine/Component.h"
#include "engine/RefList.h"
#include "engine/physics/Collider.h"

namespace keyhole {

class SceneObject;

/// Every collider on `root` and its descendants whose scene object is active in the
/// hierarchy, in depth-first order (the object's own first, then each child's subtree).
RefList<Collider> ActiveCollidersInSubtree(const SceneObject& root);

}  // namespace keyhole
