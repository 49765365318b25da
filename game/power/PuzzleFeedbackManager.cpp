/*
 * Turns the state of the power puzzle into indicator materials and one-shot sounds. OnCreated adds
 * the audio source, OnStarted launches StartFeedback, and that routine attaches the socket
 * listeners one frame later. Lights are polled: each tick reads the fuse box, the slots and the
 * door handle and writes the matching material. Sounds come by three routes: changes noticed while
 * polling, socket events, and the key operations called from outside. All sounds go through
 * PlaySound and all lights through SetGlassMaterial.
 */
#include "game/power/PuzzleFeedbackManager.h"

#include "engine/Reflection.h"
#include "engine/SceneObject.h"

namespace keyhole {

void PuzzleFeedbackManager::Describe(TypeBuilder<PuzzleFeedbackManager>& type) {
    type.Purpose("The indicator lights and sounds of the power puzzle.");
    using P = PuzzleFeedbackManager;
    type.Field("fuseBox", &P::fuseBox).Group("Fuse Box Feedback");
    type.Field("fuseBoxLightRenderer", &P::fuseBoxLightRenderer).Group("Fuse Box Feedback");
    type.Field("fuseBoxOffMaterial", &P::fuseBoxOffMaterial).Group("Fuse Box Feedback");
    type.Field("fuseBoxOnMaterial", &P::fuseBoxOnMaterial).Group("Fuse Box Feedback");
    type.Field("fuseBoxPowerOnSound", &P::fuseBoxPowerOnSound).Group("Fuse Box Feedback");
    type.Field("electricPanel", &P::electricPanel).Group("Electric Panel Feedback");
    type.Field("electricPanelLightRenderer", &P::electricPanelLightRenderer).Group("Electric Panel Feedback");
    type.Field("electricPanelOffMaterial", &P::electricPanelOffMaterial).Group("Electric Panel Feedback");
    type.Field("electricPanelOnMaterial", &P::electricPanelOnMaterial).Group("Electric Panel Feedback");
    type.Field("fuseSlots", &P::fuseSlots).Group("Fuse Socket Feedback");
    type.Field("fuseSlotLightRenderers", &P::fuseSlotLightRenderers).Group("Fuse Socket Feedback");
    type.Field("fuseSlotOffMaterial", &P::fuseSlotOffMaterial).Group("Fuse Socket Feedback");
    type.Field("fuseSlotOnMaterial", &P::fuseSlotOnMaterial).Group("Fuse Socket Feedback");
    type.Field("fuseInsertSound", &P::fuseInsertSound).Group("Fuse Socket Feedback");
    type.Field("fuseRemoveSound", &P::fuseRemoveSound).Group("Fuse Socket Feedback");
    type.Field("plugSlots", &P::plugSlots).Group("Plug Socket Sounds (No Lights)");
    type.Field("plugInsertSound", &P::plugInsertSound).Group("Plug Socket Sounds (No Lights)");
    type.Field("plugRemoveSound", &P::plugRemoveSound).Group("Plug Socket Sounds (No Lights)");
    type.Field("door", &P::door).Group("Door Feedback");
    type.Field("doorUnlockSound", &P::doorUnlockSound).Group("Door Feedback");
    type.Field("doorUnlockLightRenderer", &P::doorUnlockLightRenderer).Group("Door Unlock Indicator Light");
    type.Field("doorLightOffMaterial", &P::doorLightOffMaterial).Group("Door Unlock Indicator Light");
    type.Field("doorLightOnMaterial", &P::doorLightOnMaterial).Group("Door Unlock Indicator Light");
    type.Field("keyWrongSound", &P::keyWrongSound).Group("Key Socket Feedback");
    type.Field("keyUnlockSound", &P::keyUnlockSound).Group("Key Socket Feedback");
    type.Field("keyRemoveSound", &P::keyRemoveSound).Group("Key Socket Feedback");
    type.Field("audioSource", &P::audioSource).ReadOnly();
    type.Field("doorSoundPlayed", &P::doorSoundPlayed).ReadOnly();
    type.Field("socketsReady", &P::socketsReady).ReadOnly();
    type.Field("fuseBoxWasPowered", &P::fuseBoxWasPowered).ReadOnly();
    type.Operation("PlayKeyWrongSound", &P::PlayKeyWrongSound);
    type.Operation("PlayKeyUnlockSound", &P::PlayKeyUnlockSound);
    type.Operation("PlayKeyRemoveSound", &P::PlayKeyRemoveSound);
}

void PuzzleFeedbackManager::OnCreated() {
    // PlaySound dereferences audioSource without a check, so this has to happen before any sound
    // is requested.
    audioSource = Owner().AddComponent<AudioSource>();
}

void PuzzleFeedbackManager::OnStarted() {
    StartRoutine("StartFeedback", StartFeedback());
}

Routine PuzzleFeedbackManager::StartFeedback() {
    // Selections that sockets make during this frame pass before the listeners exist, so objects
    // that start out in a socket then do not sound as if just inserted.
    co_await NextFrame{};
    SetupSocketSounds();
    // Set only after the listeners are attached; until then their callbacks stay silent.
    socketsReady = true;
    UpdateFuseBoxLight();
    UpdateElectricPanelLight();
    UpdateFuseSlotLights();
    UpdateDoorUnlockLight();
    // UpdateFuseBoxLight returns early when there is no light renderer, so the power state is
    // recorded here as well.
    if (fuseBox)
        fuseBoxWasPowered = fuseBox->isPowered;
}

void PuzzleFeedbackManager::OnFrameTick() {
    UpdateFuseBoxLight();
    UpdateElectricPanelLight();
    UpdateFuseSlotLights();
    UpdateDoorSound();
    UpdateDoorUnlockLight();
}

// Replaces the material at index 1 and leaves index 0 alone. A renderer with a single material has
// only index 0 and is skipped, and an empty material reference changes nothing.
void PuzzleFeedbackManager::SetGlassMaterial(Renderer* renderer, const MaterialRef& glassMaterial) {
    if (!renderer || !glassMaterial)
        return;
    // Checked before taking the renderer's own copies, so that a renderer without a glass
    // slot is left exactly as it is.
    if (renderer->SharedMaterials().size() < 2)
        return;
    renderer->SetMaterialAt(1, glassMaterial);
}

void PuzzleFeedbackManager::PlaySound(const AudioClipRef& clip) {
    if (!clip)
        return;
    audioSource->PlayOneShot(clip);
}

void PuzzleFeedbackManager::PlayKeyWrongSound() {
    PlaySound(keyWrongSound);
}

void PuzzleFeedbackManager::PlayKeyUnlockSound() {
    PlaySound(keyUnlockSound);
}

void PuzzleFeedbackManager::PlayKeyRemoveSound() {
    PlaySound(keyRemoveSound);
}

// The light and the power-on sound share this method, so without a renderer neither happens. The
// material is written on every call, while the sound plays only on a change from off to on.
void PuzzleFeedbackManager::UpdateFuseBoxLight() {
    if (!fuseBox || !fuseBoxLightRenderer)
        return;
    const bool powered = fuseBox->isPowered;
    SetGlassMaterial(fuseBoxLightRenderer.TryGet(), powered ? fuseBoxOnMaterial : fuseBoxOffMaterial);
    if (powered && !fuseBoxWasPowered)
        PlaySound(fuseBoxPowerOnSound);
    // Has to follow the comparison above, or a rise could not be seen.
    fuseBoxWasPowered = powered;
}

void PuzzleFeedbackManager::UpdateElectricPanelLight() {
    if (!electricPanel || !electricPanel->fuseBox || !electricPanelLightRenderer)
        return;
    // Reads the fuse box behind the panel and not IsPowered, so the light does not wait for the
    // panel's own tick.
    const bool powered = electricPanel->fuseBox->isPowered;
    SetGlassMaterial(electricPanelLightRenderer.TryGet(),
                     powered ? electricPanelOnMaterial : electricPanelOffMaterial);
}

void PuzzleFeedbackManager::UpdateFuseSlotLights() {
    // Slots and renderers are paired by index and the lengths must match: with 3 slots and 2
    // renderers no light is updated at all.
    if (fuseSlots.size() != fuseSlotLightRenderers.size())
        return;
    for (size_t i = 0; i < fuseSlots.size(); ++i) {
        FuseBoxSlot* slot = fuseSlots[i].TryGet();
        Renderer* light = fuseSlotLightRenderers[i].TryGet();
        if (!slot || !light)
            continue;
        SetGlassMaterial(light, slot->isPowered ? fuseSlotOnMaterial : fuseSlotOffMaterial);
    }
}

// doorSoundPlayed is set on the first tick that sees the handle enabled, even if the clip is
// empty. Nothing here resets it, so a handle that is disabled and enabled again stays silent.
void PuzzleFeedbackManager::UpdateDoorSound() {
    if (!door || doorSoundPlayed)
        return;
    GrabInteractable* handle = door->doorHandle.TryGet();
    if (!handle || !handle->IsEnabled())
        return;
    PlaySound(doorUnlockSound);
    doorSoundPlayed = true;
}

void PuzzleFeedbackManager::UpdateDoorUnlockLight() {
    if (!door || !doorUnlockLightRenderer)
        return;
    GrabInteractable* handle = door->doorHandle.TryGet();
    // A missing handle counts as locked and shows the off material. Unlike the sound, the light
    // follows the handle in both directions.
    const bool open = handle && handle->IsEnabled();
    SetGlassMaterial(doorUnlockLightRenderer.TryGet(), open ? doorLightOnMaterial : doorLightOffMaterial);
}

// Slots that are empty or have no socket are skipped. A socket listed twice gets two watchers, and
// so plays its sound twice.
void PuzzleFeedbackManager::SetupSocketSounds() {
    for (size_t i = 0; i < fuseSlots.size(); ++i) {
        FuseBoxSlot* slot = fuseSlots[i].TryGet();
        if (!slot || !slot->socket)
            continue;
        ListenToSocket(*slot->socket, &fuseInsertSound, &fuseRemoveSound);
    }
    for (size_t i = 0; i < plugSlots.size(); ++i) {
        SocketPuzzleSlot* slot = plugSlots[i].TryGet();
        if (!slot || !slot->socket)
            continue;
        ListenToSocket(*slot->socket, &plugInsertSound, &plugRemoveSound);
    }
}

// Both pointers must outlive the listeners, which holds for the calls above because they point at
// members of this component.
void PuzzleFeedbackManager::ListenToSocket(SocketInteractor& socket, const AudioClipRef* insertSound,
                                           const AudioClipRef* removeSound) {
    // The clip fields are read when a sound plays, so later edits of a clip are heard. The
    // listeners are never stopped; they end with this component.
    socketWatchers_.emplace_back().Watch(
        socket, *this,
        [this, insertSound](const SelectEnterEventArgs&) {
            if (socketsReady)
                PlaySound(*insertSound);
        },
        "OnSocketSelectEntered",
        [this, removeSound](const SelectExitEventArgs&) {
            if (socketsReady)
                PlaySound(*removeSound);
        },
        "OnSocketSelectExited");
}

}  // namespace keyhole
