#include "game/GameTypes.h"

#include "engine/Reflection.h"
#include "game/actions/CreateTrail.h"
#include "game/actions/DestroyObject.h"
#include "game/actions/LaunchProjectile.h"
#include "game/actions/LookAtPlayer.h"
#include "game/actions/MatchRotation.h"
#include "game/actions/MoveWithVelocity.h"
#include "game/actions/RemoveObjectsWithTag.h"
#include "game/actions/RotateObject.h"
#include "game/actions/ScaleObject.h"
#include "game/actions/SpawnFromList.h"
#include "game/actions/SpawnObject.h"
#include "game/actions/StickToObject.h"
#include "game/actions/TranslateObject.h"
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

    // Spawning and lifetime.
    registry.Register<SpawnFromList>();
    registry.Register<SpawnObject>();
    registry.Register<LaunchProjectile>();
    registry.Register<CreateTrail>();
    registry.Register<DestroyObject>();
    registry.Register<RemoveObjectsWithTag>();

    // Motion.
    registry.Register<LookAtPlayer>();
    registry.Register<MatchRotation>();
    registry.Register<MoveWithVelocity>();
    registry.Register<RotateObject>();
    registry.Register<ScaleObject>();
    registry.Register<TranslateObject>();
    registry.Register<StickToObject>();
}

}  // namespace keyhole
