#pragma once
#include "engine/Component.h"
#include "xr/GrabInteractable.h"

namespace keyhole {

/// The exit door: its handle is made ungrabbable before the first frame tick ("Door locked")
/// and grabbable by UnlockDoor; nothing locks it again.
class DoorLock : public Component {
    KEYHOLE_COMPONENT(DoorLock)
public:
    /// The door's handle; required.
    Ref<GrabInteractable> doorHandle;

    /// Logs "UNLOCK DOOR CALLED", then makes the handle grabbable; may be called any number of times.
    void UnlockDoor();

    /// Disables the handle, then logs "Door locked".
    void OnStarted() override;
};

}  // namespace keyhole
