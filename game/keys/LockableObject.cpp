/*
 * Implements a one-way lock. Unlock turns away open locks, null keys and wrong identifiers before
 * it changes anything, then clears the flag, frees the handle and tells its subscribers.
 */
#include "game/keys/LockableObject.h"

#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "game/keys/VRKey.h"

namespace keyhole {

void LockableObject::Describe(TypeBuilder<LockableObject>& type) {
    type.Purpose("Something that stays shut until the key with its identifier opens it.");
    type.Field("requiredKeyID", &LockableObject::requiredKeyID).Group("Lock Settings");
    type.Field("isLocked", &LockableObject::isLocked).Group("Lock Settings");
    type.Field("handleGrab", &LockableObject::handleGrab).Group("Handle");
    type.Operation("Unlock", &LockableObject::Unlock);
    type.Callback("OnUnlocked", &LockableObject::OnUnlocked);
}

void LockableObject::OnCreated() {
    if (handleGrab)
        handleGrab->SetEnabled(!isLocked);
}

bool LockableObject::Unlock(VRKey* key) {
    if (!isLocked)
        return false;
    if (!key)
        return false;
    if (!KeyFits(key->keyID, requiredKeyID))
        return false;
    // Cleared before the subscribers run, so one that calls Unlock again from OnUnlocked gets
    // false and the callback is not raised a second time.
    isLocked = false;
    if (handleGrab)
        handleGrab->SetEnabled(true);
    LogInfo(Owner().Name() + ": 🔓 Unlocked");
    OnUnlocked.Raise();
    return true;
}

}  // namespace keyhole
