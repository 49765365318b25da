/*
 * Gathers the colliders of an object and its descendants into one list, depth first, with a
 * parent's colliders before its children's.
 */
#include "game/player/GrabColliders.h"

#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace keyhole {

namespace {

void Collect(const SceneObject& o, RefList<Collider>& out) {
    if (o.ActiveInHierarchy()) {
        for (Collider* c : o.GetComponents<Collider>())
            out.emplace_back(c);
    }
    // The walk continues below an inactive object too; each child is tested on its own.
    for (const Transform* child : o.GetTransform().Children())
        Collect(child->Owner(), out);
}

}  // namespace

RefList<Collider> ActiveCollidersInSubtree(const SceneObject& root) {
    RefList<Collider> out;
    Collect(root, out);
    return out;
}

}  // namespace keyhole
