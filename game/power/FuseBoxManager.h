#pragma once
#include <cstdint>

#include "engine/Component.h"
#include "engine/RefList.h"
#include "game/power/FuseBoxSlot.h"

namespace keyhole {

/// The fuse box: every frame tick it counts its powered slots and is powered when at least
/// `requiredWorkingFuses` are; each change of power writes one log line.
class FuseBoxManager : public Component {
    KEYHOLE_COMPONENT(FuseBoxManager)
public:
    /// The slots counted; every entry is required.
    RefList<FuseBoxSlot> fuseSlots;
    /// How many powered slots make the box powered (0 or less: always powered).
    int32_t requiredWorkingFuses = 3;
    /// The box's power flag, rewritten every frame tick.
    bool isPowered = false;

    void OnFrameTick() override;

private:
    bool lastState = false;
};

}  // namespace keyhole
