/*
 * Both functions test the shared slot first and write it only on success, so a false result means
 * nothing changed.
 */
#include "game/actions/ExclusiveOwner.h"

namespace keyhole {

bool ClaimOwner(Ref<Component>& slot, Component* owner) {
    if (slot)
        return false;
    slot = Ref<Component>(owner);
    return true;
}

bool ReleaseOwner(Ref<Component>& slot, Component* owner) {
    if (slot.TryGet() != owner)
        return false;
    slot = nullptr;
    return true;
}

}  // namespace keyhole
