#pragma once

#include "engine/Component.h"
#include "engine/RefList.h"
#include "game/power/DoorLock.h"
#include "game/power/ElectricPanelManager.h"
#include "game/power/SocketPuzzleSlot.h"

namespace keyhole {

/// The plug puzzle: in the first frame tick in which the panel is powered and every slot
/// holds its right plug, it logs its unlock line and calls UnlockDoor, once for its life.
class PlugPuzzleManager : public Component {
    KEYHOLE_COMPONENT(PlugPuzzleManager)
public:
    /// The power condition; when empty the door never unlocks.
    Ref<ElectricPanelManager> electricPanel;
    /// The slots that must all be correct; every entry is required.
    RefList<SocketPuzzleSlot> slots;
    /// The door to unlock; required.
    Ref<DoorLock> doorLock;

    /// True once this manager unlocked the door.
    bool Unlocked() const { return unlocked; }

    void OnFrameTick() override;

private:
    bool unlocked = false;
};

}  // namespace keyhole
