#pragma once
#include "engine/Component.h"
#include "game/keys/VRLockableDrawer.h"
#include "xr/SocketInteractor.h"
#include "xr/SocketWatcher.h"

namespace keyhole {

/// Reads the identifier of the key its socket holds and hands it to the drawer. Reacts to
/// insertions only (and to a key already held when it is enabled); fires no events and
/// leaves the key grabbable. After it opened the drawer it ignores everything.
class DrawerKeySocket : public Component {
    KEYHOLE_COMPONENT(DrawerKeySocket)
public:
    /// The drawer this socket opens; when empty the socket does nothing.
    Ref<VRLockableDrawer> drawer;
    /// The key socket watched; required.
    Ref<SocketInteractor> socket;

    /// True once this socket opened its drawer.
    bool Unlocked() const { return unlocked; }

    void OnEnabled() override;
    void OnDisabled() override;

private:
    void OnKeyInserted(const SelectEnterEventArgs& args);
    void EvaluateSocket();

    bool unlocked = false;
    SocketWatcher socketWatcher_;
};

}  // namespace keyhole
