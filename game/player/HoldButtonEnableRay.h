#pragma once
#include "engine/Component.h"
#include "xr/InputDevice.h"
#include "xr/XRNode.h"

namespace keyhole {

/// Mirrors a controller's primary button into the active flag of its own scene object (the
/// ray's): before the first frame tick the object is deactivated; every frame tick while it is
/// active, it stays active while the button reads as held. A missing or lost controller is
/// looked up again every frame tick and reads as no input.
class HoldButtonEnableRay : public Component {
    KEYHOLE_COMPONENT(HoldButtonEnableRay)
public:
    /// Which tracked device to read.
    XRNode controllerNode = XRNode::LeftHand;

    void OnStarted() override;
    void OnFrameTick() override;

private:
    InputDevice FindDevice() const;

    InputDevice device;
};

}  // namespace keyhole
