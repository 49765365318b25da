/*
 * Recounts the powered slots on each tick and writes a log line only when the result changes.
 */
#include "game/power/FuseBoxManager.h"

#include "engine/Reflection.h"

namespace keyhole {

void FuseBoxManager::Describe(TypeBuilder<FuseBoxManager>& type) {
    type.Purpose(
        "The fuse box: powered while at least requiredWorkingFuses of its slots hold working fuses.");
    type.Field("fuseSlots", &FuseBoxManager::fuseSlots).Group("Fuse Slots").Required();
    type.Field("requiredWorkingFuses", &FuseBoxManager::requiredWorkingFuses).Group("Requirements");
    type.Field("isPowered", &FuseBoxManager::isPowered).Group("State");
    type.Field("lastState", &FuseBoxManager::lastState).ReadOnly();
}

void FuseBoxManager::OnFrameTick() {
    int64_t count = 0;
    for (size_t i = 0; i < fuseSlots.size(); ++i) {
        if (fuseSlots[i]->isPowered)
            ++count;
    }
    // The comparison is signed, so a negative requirement is met even by a count of 0. With the
    // default of 3, two powered slots give false, and so does an empty slot list.
    isPowered = count >= static_cast<int64_t>(requiredWorkingFuses);
    if (isPowered != lastState) {
        LogInfo(isPowered ? "⚡ FUSE BOX POWER ON" : "⚡ FUSE BOX POWER OFF");
        lastState = isPowered;
    }
}

}  // namespace keyhole
