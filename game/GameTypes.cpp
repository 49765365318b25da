#include "game/GameTypes.h"

#include "engine/Reflection.h"
#include "game/controls/XRButton.h"
#include "game/controls/XRJoystick.h"
#include "game/controls/XRKnob.h"
#include "game/controls/XRLever.h"
#include "game/controls/XRSlider.h"
#include "game/keys/DrawerKeySocket.h"
#include "game/keys/KeySocketUnlocker.h"
#include "game/keys/KeySocketUnlockerMulti.h"
#include "game/keys/LockableObject.h"
#include "game/keys/VRKey.h"
#include "game/keys/VRLockableDrawer.h"
#include "game/player/GameStartManager.h"
#include "game/power/DoorLock.h"
#include "game/power/DoorUnlockListener.h"
#include "game/power/ElectricPanelManager.h"
#include "game/power/FuseBoxManager.h"
#include "game/power/FuseBoxSlot.h"
#include "game/power/FuseID.h"
#include "game/power/PlugID.h"
#include "game/power/PlugPuzzleManager.h"
#include "game/power/PuzzleFeedbackManager.h"
#include "game/power/SocketPuzzleSlot.h"

namespace keyhole {

void RegisterGameTypes(TypeRegistry& registry) {
    // Keys and locks.
    registry.Register<VRKey>();
    registry.Register<LockableObject>();
    registry.Register<KeySocketUnlocker>();
    registry.Register<KeySocketUnlockerMulti>();
    registry.Register<VRLockableDrawer>();
    registry.Register<DrawerKeySocket>();

    // Power and door puzzle.
    registry.Register<FuseID>();
    registry.Register<FuseBoxSlot>();
    registry.Register<FuseBoxManager>();
    registry.Register<ElectricPanelManager>();
    registry.Register<PlugID>();
    registry.Register<SocketPuzzleSlot>();
    registry.Register<PlugPuzzleManager>();
    registry.Register<DoorLock>();
    registry.Register<DoorUnlockListener>();
    registry.Register<PuzzleFeedbackManager>();

    // Player set-up.
    registry.Register<GameStartManager>();

    // Controls.
    registry.Register<XRButton>();
    registry.Register<XRKnob>();
    registry.Register<XRLever>();
    registry.Register<XRSlider>();
    registry.Register<XRJoystick>();
}

}  // namespace keyhole
