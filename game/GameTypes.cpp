/*
 * Adds the component types from the game folders to a registry owned by the caller, with one
 * Register call per type. Each call names its class as a template argument, so the class's header
 * has to be included above. The includes are sorted by folder while the calls are grouped by
 * purpose, so a type's group need not match its folder: ApplyPhysics comes from game/actions but
 * is listed under interaction. Nothing ties the two lists together, and a header included without
 * a Register call still compiles, leaving its type out of what this function adds.
 */
#include "game/GameTypes.h"

#include "engine/Reflection.h"
#include "game/actions/ApplyPhysics.h"
#include "game/actions/ChangeMaterial.h"
#include "game/actions/ConvertValueToHue.h"
#include "game/actions/CreateTrail.h"
#include "game/actions/DestroyObject.h"
#include "game/actions/FadeCanvas.h"
#include "game/actions/FadeCanvasOnOverlap.h"
#include "game/actions/LaunchProjectile.h"
#include "game/actions/LoadScene.h"
#include "game/actions/LookAtPlayer.h"
#include "game/actions/ManuallySelectObject.h"
#include "game/actions/MatchRotation.h"
#include "game/actions/MoveWithVelocity.h"
#include "game/actions/PlayAnimation.h"
#include "game/actions/PlayContinuousSound.h"
#include "game/actions/PlayQuickSound.h"
#include "game/actions/PlaySoundsFromList.h"
#include "game/actions/PlayVideo.h"
#include "game/actions/RemoveObjectsWithTag.h"
#include "game/actions/RotateObject.h"
#include "game/actions/ScaleObject.h"
#include "game/actions/SetInteractionLayer.h"
#include "game/actions/SetLightColor.h"
#include "game/actions/SetLightIntensity.h"
#include "game/actions/SetMaterialColor.h"
#include "game/actions/SetParticleRate.h"
#include "game/actions/SetVolume.h"
#include "game/actions/ShowMessageFromList.h"
#include "game/actions/SpawnFromList.h"
#include "game/actions/SpawnObject.h"
#include "game/actions/StickToObject.h"
#include "game/actions/TeleportAnchorWithFade.h"
#include "game/actions/TeleportAreaWithFade.h"
#include "game/actions/TeleportPlayer.h"
#include "game/actions/ToggleInterface.h"
#include "game/actions/ToggleLight.h"
#include "game/actions/ToggleParticle.h"
#include "game/actions/ToggleRay.h"
#include "game/actions/ToggleVisibility.h"
#include "game/actions/TranslateObject.h"
#include "game/actions/VibrateController.h"
#include "game/conditions/OnButtonPress.h"
#include "game/conditions/OnCollision.h"
#include "game/conditions/OnJoystickMove.h"
#include "game/conditions/OnLightLevel.h"
#include "game/conditions/OnPull.h"
#include "game/conditions/OnSceneLoad.h"
#include "game/conditions/OnTilt.h"
#include "game/conditions/OnTimedInterval.h"
#include "game/conditions/OnTrigger.h"
#include "game/conditions/OnVelocity.h"
#include "game/controls/XRButton.h"
#include "game/controls/XRJoystick.h"
#include "game/controls/XRKnob.h"
#include "game/controls/XRLever.h"
#include "game/controls/XRSlider.h"
#include "game/diagnostics/DisplayFPS.h"
#include "game/diagnostics/Notes.h"
#include "game/keys/DrawerKeySocket.h"
#include "game/keys/KeySocketUnlocker.h"
#include "game/keys/KeySocketUnlockerMulti.h"
#include "game/keys/LockableObject.h"
#include "game/keys/VRKey.h"
#include "game/keys/VRLockableDrawer.h"
#include "game/player/ComfortMenu.h"
#include "game/player/GameStartManager.h"
#include "game/player/HideControllerModelOnGrab.h"
#include "game/player/HoldButtonEnableRay.h"
#include "game/player/RayModeManager.h"
#include "game/player/RayToggle.h"
#include "game/player/SimulatorRayToggle.h"
#include "game/player/XRGrabCollisionControl.h"
#include "game/player/XRGrabIgnoreEnvironment.h"
#include "game/player/XRGrabNoPush.h"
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
#include "game/props/flashlight/BatteryPowerPickup.h"
#include "game/props/flashlight/ChooseLightCookie.h"
#include "game/props/flashlight/ElectricTorchOnOff.h"
#include "game/props/flashlight/EmissionMaterialGlassTorchFadeOut.h"
#include "game/props/monitor/ExampleBullet.h"
#include "game/props/monitor/ExplodableMonitor.h"
#include "game/props/turntable/RotatingObject.h"

namespace keyhole {

// Called last by RegisterAllTypes, after the engine, physics and XR types. There are no conditions
// here, so each call adds the same set in the same order, and each class is listed once. A new
// component needs two edits: its include above and a Register line in the group that fits its
// purpose.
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
    registry.Register<ComfortMenu>();
    registry.Register<RayModeManager>();
    registry.Register<RayToggle>();
    registry.Register<SimulatorRayToggle>();
    registry.Register<HoldButtonEnableRay>();
    registry.Register<XRGrabCollisionControl>();
    registry.Register<XRGrabIgnoreEnvironment>();
    registry.Register<XRGrabNoPush>();
    // No header carries this class's name. HideControllerModelOnGrab.h is the one include above
    // without a registered class of the same name, so a search by file name will not lead to this
    // line.
    registry.Register<HandModelHider>();

    // Interaction and interface.
    registry.Register<ApplyPhysics>();
    registry.Register<ManuallySelectObject>();
    registry.Register<SetInteractionLayer>();
    // A different class from RayToggle and SimulatorRayToggle in the player group, despite the
    // similar name.
    registry.Register<ToggleRay>();
    registry.Register<ToggleInterface>();
    registry.Register<ShowMessageFromList>();
    registry.Register<PlayAnimation>();
    registry.Register<LoadScene>();
    registry.Register<VibrateController>();

    // Input and scene conditions.
    registry.Register<OnButtonPress>();
    // The types from game/conditions are split over two groups: four here, and the six physical
    // ones in the next group.
    registry.Register<OnJoystickMove>();
    registry.Register<OnSceneLoad>();
    registry.Register<OnTimedInterval>();

    // Physical conditions.
    registry.Register<OnCollision>();
    registry.Register<OnTrigger>();
    registry.Register<OnPull>();
    registry.Register<OnTilt>();
    registry.Register<OnVelocity>();
    registry.Register<OnLightLevel>();

    // Diagnostics.
    registry.Register<DisplayFPS>();
    registry.Register<Notes>();

    // Props.
    registry.Register<ElectricTorchOnOff>();
    // The props come from three folders: the first four types from flashlight, the next two from
    // monitor and the last from turntable.
    registry.Register<EmissionMaterialGlassTorchFadeOut>();
    registry.Register<BatteryPowerPickup>();
    registry.Register<ChooseLightCookie>();
    registry.Register<ExplodableMonitor>();
    registry.Register<ExampleBullet>();
    // Not to be confused with RotateObject, which comes from game/actions and is registered with
    // the motion types.
    registry.Register<RotatingObject>();

    // Screen fade and teleport.
    registry.Register<FadeCanvas>();
    registry.Register<FadeCanvasOnOverlap>();
    registry.Register<TeleportAnchorWithFade>();
    registry.Register<TeleportAreaWithFade>();
    registry.Register<TeleportPlayer>();

    // Controls.
    registry.Register<XRButton>();
    registry.Register<XRKnob>();
    registry.Register<XRLever>();
    registry.Register<XRSlider>();
    registry.Register<XRJoystick>();

    // Sound and video.
    registry.Register<PlayContinuousSound>();
    registry.Register<PlayQuickSound>();
    registry.Register<PlaySoundsFromList>();
    registry.Register<PlayVideo>();
    registry.Register<SetVolume>();

    // Light, colour and particles.
    registry.Register<ChangeMaterial>();
    // Produces a colour and hands it to the listeners of its OnColorChange event. The colour
    // setters registered next to it are typical receivers, but the link between them is made by
    // that event and not by this list.
    registry.Register<ConvertValueToHue>();
    registry.Register<SetLightColor>();
    registry.Register<SetLightIntensity>();
    registry.Register<SetMaterialColor>();
    registry.Register<SetParticleRate>();
    registry.Register<ToggleLight>();
    registry.Register<ToggleParticle>();
    registry.Register<ToggleVisibility>();

    // Spawning and lifetime.
    registry.Register<SpawnFromList>();
    registry.Register<SpawnObject>();
    registry.Register<LaunchProjectile>();
    // CreateTrail detaches a finished trail and never destroys it, so trails stay in the world
    // unless something else removes them.
    registry.Register<CreateTrail>();
    // Placed on a template, this gives each copy its own lifetime, 5 seconds by default. The time
    // runs from the start of the copy, so on a trail template it would count from when the trail
    // starts, not from when it is left behind.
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
