#pragma once
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Signal.h"
#include "game/power/DoorLock.h"

namespace keyhole {

/// Watches the handle of the DoorLock on its own scene object and raises OnDoorUnlocked in
/// the frame tick that first sees it enabled after a tick that saw it disabled (or at its
/// first tick when it is enabled already).
class DoorUnlockListener : public Component {
    KEYHOLE_COMPONENT(DoorUnlockListener)
public:
    /// Raised on every rise of the door handle's enabled flag.
    Callback OnDoorUnlocked;

    void OnCreated() override;
    void OnFrameTick() override;

private:
    Ref<DoorLock> door;
    bool lastState = false;
};

}  // namespace keyhole
