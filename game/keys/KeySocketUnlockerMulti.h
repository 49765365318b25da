#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/RefList.h"
#include "engine/Routine.h"
#include "engine/SceneEvent.h"
#include "game/keys/LockableObject.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/SocketInteractor.h"
#include "xr/SocketWatcher.h"

namespace keyhole {

/// A key socket that offers each inserted key to a list of lockables, in order, and accepts
/// it when it opened at least one. The accepted key is destroyed or fixed into the lock at
/// the end of the frame, riding with `followLockable` (when set) or with the first lockable
/// it opened. After that the socket ignores everything (the flags never reset).
class KeySocketUnlockerMulti : public Component {
    KEYHOLE_COMPONENT(KeySocketUnlockerMulti)
public:
    /// The socket whose select events are watched; required.
    Ref<SocketInteractor> socket;
    /// The lockables every judged key is offered to, first to last; empty entries are skipped.
    RefList<LockableObject> lockables;
    /// Optional: the lockable the fixed key moves with; need not be listed.
    Ref<LockableObject> followLockable;
    /// Destroy the accepted key instead of fixing it into the lock.
    bool destroyKeyAfterUnlock = false;
    /// Fired once when a key opened at least one lockable.
    SceneEvent<> onCorrectKeyInserted;
    /// Fired for every inserted key that opened none.
    SceneEvent<> onWrongKeyInserted;
    /// Fired whenever the socket lets go of an object, until a key has been accepted.
    SceneEvent<> onKeyRemoved;

    /// True once a key has been accepted.
    bool Unlocked() const { return unlocked; }

    void OnEnabled() override;
    void OnDisabled() override;

private:
    void OnKeyInserted(const SelectEnterEventArgs& args);
    void OnKeyRemoved(const SelectExitEventArgs& args);
    Routine LockKeyProperly(Ref<Interactable> keyInteractable, Ref<LockableObject> parentLockable);

    bool unlocked = false;
    bool ignoreAllRemovals = false;
    SocketWatcher socketWatcher_;
};

}  // namespace keyhole
