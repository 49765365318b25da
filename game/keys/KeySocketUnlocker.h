#pragma once
#include <functional>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/SceneEvent.h"
#include "engine/Transform.h"
#include "game/keys/LockableObject.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/SocketInteractor.h"
#include "xr/SocketWatcher.h"

namespace keyhole {

/// The locking-in steps that fix an accepted key into its lock, run at the end of the frame
/// by the key sockets: move the key to the socket's attach point (or the socket's origin),
/// switch off its interactable, make its rigid body (if any) kinematic without collisions,
/// re-parent it to `parent()` keeping its world pose, and disable the socket. `socket` is
/// read as required; the steps before a failing one stay done.
void LockKeyIn(Interactable& key, const Ref<SocketInteractor>& socket,
               const std::function<Transform&()>& parent);

/// The key a socket just selected: the VRKey on the selected interactable's scene object, or
/// nullptr when nothing was selected or it is not a key (fuses, plugs, other grabbables).
VRKey* InsertedKey(const SelectEnterEventArgs& args);

/// A key socket that opens one lockable. It judges every key the socket selects until one
/// opens the lock; then it fires onCorrectKeyInserted, destroys the key or fixes it into the
/// lock at the end of the frame, and ignores everything afterwards (the flags never reset).
class KeySocketUnlocker : public Component {
    KEYHOLE_COMPONENT(KeySocketUnlocker)
public:
    /// The socket whose select events are watched; required.
    Ref<SocketInteractor> socket;
    /// The lock this socket opens; required.
    Ref<LockableObject> lockable;
    /// Destroy the accepted key instead of fixing it into the lock.
    bool destroyKeyAfterUnlock = false;
    /// Fired when a fitting key opened the lock (after the lock's log line and OnUnlocked).
    SceneEvent<> onCorrectKeyInserted;
    /// Fired for every inserted key that did not open the lock.
    SceneEvent<> onWrongKeyInserted;
    /// Fired whenever the socket lets go of an object, until a key has been accepted.
    SceneEvent<> onKeyRemoved;

    /// True once this socket opened its lock.
    bool Unlocked() const { return unlocked; }

    void OnEnabled() override;
    void OnDisabled() override;

private:
    void OnKeyInserted(const SelectEnterEventArgs& args);
    void OnKeyRemoved(const SelectExitEventArgs& args);
    Routine LockKeyProperly(Ref<Interactable> keyInteractable);

    bool unlocked = false;
    bool ignoreAllRemovals = false;
    SocketWatcher socketWatcher_;
};

}  // namespace keyhole
