#pragma once
#include <vector>

#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/RefList.h"
#include "engine/Rendering.h"
#include "engine/Routine.h"
#include "game/power/DoorLock.h"
#include "game/power/ElectricPanelManager.h"
#include "game/power/FuseBoxManager.h"
#include "game/power/FuseBoxSlot.h"
#include "game/power/SocketPuzzleSlot.h"
#include "xr/SocketWatcher.h"

namespace keyhole {

/// Indicator lights and sounds of the power puzzle. Every frame tick it paints the glass
/// material (position 1 of a renderer's list) of the fuse box, panel, fuse slot and door
/// lights, plays the power-on sound on each rise of the fuse box's power and the door sound
/// once; one frame after its start it attaches insert and remove sounds to the fuse and plug
/// sockets (never detached). It only reads the puzzle's state and never changes it. Every
/// reference, material and clip is optional; nothing is logged.
class PuzzleFeedbackManager : public Component {
    KEYHOLE_COMPONENT(PuzzleFeedbackManager)
public:
    /// The fuse box watched.
    Ref<FuseBoxManager> fuseBox;
    /// The fuse box's indicator light.
    Ref<Renderer> fuseBoxLightRenderer;
    /// Glass material while the box is unpowered.
    MaterialRef fuseBoxOffMaterial;
    /// Glass material while the box is powered.
    MaterialRef fuseBoxOnMaterial;
    /// Played on every rise of the box's power (only while the box light is set).
    AudioClipRef fuseBoxPowerOnSound;

    /// The panel watched.
    Ref<ElectricPanelManager> electricPanel;
    /// The panel's indicator light.
    Ref<Renderer> electricPanelLightRenderer;
    /// Glass material while the panel's fuse box is unpowered.
    MaterialRef electricPanelOffMaterial;
    /// Glass material while the panel's fuse box is powered.
    MaterialRef electricPanelOnMaterial;

    /// The fuse slots watched (independent of the fuse box's own list).
    RefList<FuseBoxSlot> fuseSlots;
    /// One light per fuse slot, paired by position; a different count updates none of them.
    RefList<Renderer> fuseSlotLightRenderers;
    /// Glass material of a slot light while its slot is unpowered.
    MaterialRef fuseSlotOffMaterial;
    /// Glass material of a slot light while its slot is powered.
    MaterialRef fuseSlotOnMaterial;
    /// Played when any listed fuse socket takes an object.
    AudioClipRef fuseInsertSound;
    /// Played when any listed fuse socket lets go of an object.
    AudioClipRef fuseRemoveSound;

    /// The plug slots whose sockets are listened to.
    RefList<SocketPuzzleSlot> plugSlots;
    /// Played when any listed plug socket takes an object.
    AudioClipRef plugInsertSound;
    /// Played when any listed plug socket lets go of an object.
    AudioClipRef plugRemoveSound;

    /// The door watched.
    Ref<DoorLock> door;
    /// Played once, when the door handle first is grabbable.
    AudioClipRef doorUnlockSound;

    /// The door's indicator light.
    Ref<Renderer> doorUnlockLightRenderer;
    /// Glass material while the door handle is not grabbable.
    MaterialRef doorLightOffMaterial;
    /// Glass material while the door handle is grabbable.
    MaterialRef doorLightOnMaterial;

    /// Played by PlayKeyWrongSound.
    AudioClipRef keyWrongSound;
    /// Played by PlayKeyUnlockSound.
    AudioClipRef keyUnlockSound;
    /// Played by PlayKeyRemoveSound.
    AudioClipRef keyRemoveSound;

    /// Plays keyWrongSound once (nothing when empty).
    void PlayKeyWrongSound();
    /// Plays keyUnlockSound once (nothing when empty).
    void PlayKeyUnlockSound();
    /// Plays keyRemoveSound once (nothing when empty).
    void PlayKeyRemoveSound();

    /// The audio source added at creation that plays every sound of this component.
    AudioSource* GetAudioSource() const { return audioSource.TryGet(); }

    void OnCreated() override;
    void OnStarted() override;
    void OnFrameTick() override;

private:
    Routine StartFeedback();
    void UpdateFuseBoxLight();
    void UpdateElectricPanelLight();
    void UpdateFuseSlotLights();
    void UpdateDoorSound();
    void UpdateDoorUnlockLight();
    void SetupSocketSounds();
    void ListenToSocket(SocketInteractor& socket, const AudioClipRef* insertSound,
                        const AudioClipRef* removeSound);
    static void SetGlassMaterial(Renderer* renderer, const MaterialRef& glassMaterial);
    void PlaySound(const AudioClipRef& clip);

    Ref<AudioSource> audioSource;
    bool doorSoundPlayed = false;
    bool socketsReady = false;
    bool fuseBoxWasPowered = false;
    std::vector<SocketWatcher> socketWatchers_;
};

}  // namespace keyhole
