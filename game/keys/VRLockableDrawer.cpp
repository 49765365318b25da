/*
 * Implements a drawer lock that compares a plain identifier string and, on a match, makes the
 * handle grabbable. OnCreated brings the handle in line with the starting state, and a successful
 * Unlock changes flag and handle together.
 */
#include "game/keys/VRLockableDrawer.h"

#include "engine/Reflection.h"
#include "game/keys/VRKey.h"

namespace keyhole {

void VRLockableDrawer::Describe(TypeBuilder<VRLockableDrawer>& type) {
    type.Purpose(
        "A drawer whose handle can be grabbed only once the key with its identifier has unlocked it.");
    type.Field("requiredKeyID", &VRLockableDrawer::requiredKeyID).Group("Lock Settings");
    type.Field("isLocked", &VRLockableDrawer::isLocked).Group("Lock Settings");
    type.Field("handleGrab", &VRLockableDrawer::handleGrab).Group("References").Required();
    type.Operation("Unlock", &VRLockableDrawer::Unlock);
}

void VRLockableDrawer::OnCreated() {
    if (!handleGrab) {
        LogError("Handle Gripper not assigned!");
        return;
    }
    handleGrab->SetEnabled(!isLocked);
}

bool VRLockableDrawer::Unlock(const std::string& keyID) {
    // An open drawer answers false even to the right key, because true means that this call opened
    // it.
    if (!isLocked)
        return false;
    if (!KeyFits(keyID, requiredKeyID))
        return false;
    isLocked = false;
    handleGrab->SetEnabled(true);
    LogInfo("🔓 Drawer unlocked");
    return true;
}

}  // namespace keyhole
