#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Signal.h"
#include "xr/GrabInteractable.h"

namespace keyhole {

class VRKey;

/// Something that stays shut until the key with its identifier opens it; while it is locked
/// its handle cannot be grabbed. Once open it never locks again.
class LockableObject : public Component {
    KEYHOLE_COMPONENT(LockableObject)
public:
    /// Identifier of the key that opens this lock.
    std::string requiredKeyID;
    /// Whether the lock is still shut; only a successful Unlock clears it.
    bool isLocked = true;
    /// Optional handle that becomes grabbable when the lock opens.
    Ref<GrabInteractable> handleGrab;
    /// Raised once, when the lock opens (after the log line).
    Callback OnUnlocked;

    /// Opens the lock when it is still shut and `key` (possibly null) fits; returns true only
    /// when this call opened it. Then the handle is enabled, "<name>: 🔓 Unlocked" is logged
    /// and OnUnlocked is raised, in that order.
    bool Unlock(VRKey* key);

    /// Makes the handle grabbable exactly when the lock starts open.
    void OnCreated() override;
};

}  // namespace keyhole
