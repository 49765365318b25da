#pragma once
// A component that follows a tracked device's pose.
#include "engine/Component.h"
#include "engine/Connection.h"
#include "xr/InputDevice.h"
#include "xr/InputSystem.h"
#include "xr/XRNode.h"

namespace keyhole {

/// Moves its object to the pose of the device at `trackedNode` (tracking space, that is
/// the parent's frame) after every input update.
class TrackedPoseDriver : public Component {
    KEYHOLE_COMPONENT(TrackedPoseDriver)
public:
    XRNode trackedNode = XRNode::Head;
    bool trackPosition = true;
    bool trackRotation = true;
    /// The device at the node; refreshed whenever it is no longer valid.
    InputDevice Device();
    void OnEnabled() override;
    void OnDisabled() override;
    /// Applies the device's pose now (also done after every input update).
    void ApplyPose();

private:
    InputDevice device_;
    ScopedConnection poseUpdates_;
    InputSystem* input_ = nullptr;
};

}  // namespace keyhole
