#include "game/GameTypes.h"

#include "engine/Reflection.h"
#include "game/actions/ChangeMaterial.h"
#include "game/actions/ConvertValueToHue.h"
#include "game/actions/PlayContinuousSound.h"
#include "game/actions/PlayQuickSound.h"
#include "game/actions/PlaySoundsFromList.h"
#include "game/actions/PlayVideo.h"
#include "game/actions/SetLightColor.h"
#include "game/actions/SetLightIntensity.h"
#include "game/actions/SetMaterialColor.h"
#include "game/actions/SetParticleRate.h"
#include "game/actions/SetVolume.h"
#include "game/actions/ToggleLight.h"
#include "game/actions/ToggleParticle.h"
#include "game/actions/ToggleVisibility.h"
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

    // Sound and video.
    registry.Register<PlayContinuousSound>();
    registry.Register<PlayQuickSound>();
    registry.Register<PlaySoundsFromList>();
    registry.Register<PlayVideo>();
    registry.Register<SetVolume>();

    // Light, colour and particles.
    registry.Register<ChangeMaterial>();
    registry.Register<ConvertValueToHue>();
    registry.Register<SetLightColor>();
    registry.Register<SetLightIntensity>();
    registry.Register<SetMaterialColor>();
    registry.Register<SetParticleRate>();
    registry.Register<ToggleLight>();
    registry.Register<ToggleParticle>();
    registry.Register<ToggleVisibility>();
}

}  // namespace keyhole
