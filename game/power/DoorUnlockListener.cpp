/*
 * Detects the unlocking by polling the handle's enabled flag and comparing it with the previous
 * tick's value.
 */
#include "game/power/DoorUnlockListener.h"

#include "engine/Reflection.h"

namespace keyhole {

void DoorUnlockListener::Describe(TypeBuilder<DoorUnlockListener>& type) {
    type.Purpose("Raises OnDoorUnlocked when the door's handle becomes grabbable.");
    type.Field("door", &DoorUnlockListener::door).ReadOnly();
    type.Field("lastState", &DoorUnlockListener::lastState).ReadOnly();
    type.Callback("OnDoorUnlocked", &DoorUnlockListener::OnDoorUnlocked);
}

void DoorUnlockListener::OnCreated() {
    door = GetComponent<DoorLock>();
}

void DoorUnlockListener::OnFrameTick() {
    if (!door)
        return;
    const bool enabled = door->doorHandle->IsEnabled();
    // Raises on a rise only: readings of off, on, on, off, on raise at the second and the fifth
    // tick.
    if (enabled && !lastState)
        OnDoorUnlocked.Raise();
    lastState = enabled;
}

}  // namespace keyhole
