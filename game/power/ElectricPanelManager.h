#pragma once

#include "engine/Component.h"
#include "engine/RefList.h"
#include "game/power/FuseBoxManager.h"
#include "xr/SocketInteractor.h"

namespace keyhole {

/// The electric panel: copies the fuse box's power every frame tick and, on each change,
/// switches every plug socket on or off with it and writes one log line. Before its first
/// change it leaves the sockets as the scene data set them.
class ElectricPanelManager : public Component {
    KEYHOLE_COMPONENT(ElectricPanelManager)
public:
    /// Where the power comes from; when empty the panel is never powered.
    Ref<FuseBoxManager> fuseBox;
    /// The plug sockets switched with the power; empty entries are skipped.
    RefList<SocketInteractor> plugSockets;

    /// The panel's power flag as of its last frame tick.
    bool IsPowered() const { return isPowered_; }

    void OnFrameTick() override;

private:
    bool isPowered_ = false;
    bool lastPoweredState = false;
};

}  // namespace keyhole
