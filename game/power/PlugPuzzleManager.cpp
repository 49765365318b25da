/*
 * Checks two conditions on each tick, the panel's power and every slot's isCorrect, and calls the
 * door lock when both hold.
 */
#include "game/power/PlugPuzzleManager.h"

#include "engine/Reflection.h"

namespace keyhole {

void PlugPuzzleManager::Describe(TypeBuilder<PlugPuzzleManager>& type) {
    type.Purpose(
        "The plug puzzle: once the panel is powered and every slot holds its right plug, it unlocks the "
        "door.");
    type.Field("electricPanel", &PlugPuzzleManager::electricPanel).Group("Power Dependency");
    type.Field("slots", &PlugPuzzleManager::slots).Group("Plug Puzzle").Required();
    type.Field("doorLock", &PlugPuzzleManager::doorLock).Group("Plug Puzzle").Required();
    type.Field("unlocked", &PlugPuzzleManager::unlocked).ReadOnly();
}

void PlugPuzzleManager::OnFrameTick() {
    if (!electricPanel || !electricPanel->IsPowered())
        return;
    // One incorrect slot ends the tick; an empty list passes at once, leaving power as the only
    // condition.
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]->isCorrect)
            return;
    }
    // Once set, the flag is never cleared, so pulling a plug and putting it back does not call
    // UnlockDoor again.
    if (unlocked)
        return;
    LogInfo("🔓 ALL PLUGS CORRECT AND PANEL POWERED — UNLOCKING DOOR");
    doorLock->UnlockDoor();
    unlocked = true;
}

}  // namespace keyhole
