#pragma once
#include <string>

#include "engine/Component.h"
#include "xr/GrabInteractable.h"

namespace keyhole {

/// A drawer with its own simple lock: its handle can be grabbed only once the drawer is
/// unlocked. There is no callback and no scene event.
class VRLockableDrawer : public Component {
    KEYHOLE_COMPONENT(VRLockableDrawer)
public:
    /// Identifier of the key that opens the drawer.
    std::string requiredKeyID;
    /// Whether the drawer is still locked; only a successful Unlock clears it.
    bool isLocked = true;
    /// The drawer's handle; required.
    Ref<GrabInteractable> handleGrab;

    /// Opens the drawer when it is locked and `keyID` fits exactly: clears isLocked, enables
    /// the handle, logs "🔓 Drawer unlocked" and returns true. Otherwise returns false and
    /// logs nothing.
    bool Unlock(const std::string& keyID);

    /// Logs "Handle Gripper not assigned!" at error level when the handle is missing,
    /// otherwise makes it grabbable exactly when the drawer starts unlocked.
    void OnCreated() override;
};

}  // namespace keyhole
