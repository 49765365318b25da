/*
 * Keeps the lock as nothing more than the enabled flag of the handle's grab interactable, so other
 * code can tell whether the door is unlocked by reading that flag.
 */
#include "game/power/DoorLock.h"

#include "engine/Reflection.h"

namespace keyhole {

void DoorLock::Describe(TypeBuilder<DoorLock>& type) {
    type.Purpose("The exit door: its handle cannot be grabbed until UnlockDoor is called.");
    type.Field("doorHandle", &DoorLock::doorHandle).Required();
    type.Operation("UnlockDoor", &DoorLock::UnlockDoor);
}

void DoorLock::OnStarted() {
    doorHandle->SetEnabled(false);
    LogInfo("Door locked");
}

void DoorLock::UnlockDoor() {
    LogInfo("UNLOCK DOOR CALLED");
    doorHandle->SetEnabled(true);
}

}  // namespace keyhole
