/*
 * Passes the fuse box's power on to the plug sockets. Each tick copies the flag, and only a
 * difference from lastPoweredState reaches the sockets and the log. If this component ticks before
 * the fuse box, it sees a change one frame later.
 */
#include "game/power/ElectricPanelManager.h"

#include "engine/Reflection.h"

namespace keyhole {

void ElectricPanelManager::Describe(TypeBuilder<ElectricPanelManager>& type) {
    type.Purpose("The electric panel: follows the fuse box's power and switches the plug sockets with it.");
    type.Field("fuseBox", &ElectricPanelManager::fuseBox).Group("Power Source");
    type.Field("plugSockets", &ElectricPanelManager::plugSockets).Group("Plug Sockets");
    type.Field("IsPowered", &ElectricPanelManager::isPowered_).ReadOnly();
    type.Field("lastPoweredState", &ElectricPanelManager::lastPoweredState).ReadOnly();
}

void ElectricPanelManager::OnFrameTick() {
    const bool powered = fuseBox && fuseBox->isPowered;
    // Written before the sockets are switched, so listeners that run during the loop already read
    // the new state from IsPowered.
    isPowered_ = powered;
    if (powered == lastPoweredState)
        return;
    // Index loop: disabling a socket releases its plug, and listeners run meanwhile.
    for (size_t i = 0; i < plugSockets.size(); ++i) {
        if (SocketInteractor* s = plugSockets[i].TryGet())
            s->SetEnabled(powered);
    }
    LogInfo(powered ? "🔌 ELECTRIC PANEL POWERED" : "🔌 ELECTRIC PANEL UNPOWERED");
    lastPoweredState = powered;
}

}  // namespace keyhole
