/*
 * Copies a tracked device's pose onto its object's local transform whenever the input system
 * signals an update. Enabling finds the input system and connects ApplyPose; disabling disconnects
 * it. Pose reads go through Device(), which keeps a handle and looks it up again once it turns
 * invalid.
 */
#include "xr/TrackedPoseDriver.h"

#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "xr/XRFeatures.h"
#include "xr/XRNode.h"

namespace keyhole {

void TrackedPoseDriver::Describe(TypeBuilder<TrackedPoseDriver>& type) {
    type.Purpose("Moves its object to the pose of a tracked device after every input update.");
    type.Field("trackedNode", &TrackedPoseDriver::trackedNode)
        .Enum(XRNodeNameList())
        .Tooltip("The tracked device whose pose this object follows");
    type.Field("trackPosition", &TrackedPoseDriver::trackPosition);
    type.Field("trackRotation", &TrackedPoseDriver::trackRotation);
}

InputDevice TrackedPoseDriver::Device() {
    if (!device_.IsValid()) {
        if (!input_)
            input_ = GetEngine().FindSystemFor<InputSystem>(*this, "InputSystem");
        if (!input_)
            return device_;
        // Reached only when the kept handle is invalid, so a changed trackedNode has no effect
        // while the old device stays valid.
        device_ = input_->DeviceAtNode(trackedNode);
    }
    return device_;
}

void TrackedPoseDriver::OnEnabled() {
    input_ = GetEngine().FindSystemFor<InputSystem>(*this, "InputSystem");
    if (!input_)
        return;
    poseUpdates_ = input_->afterUpdate.Connect([this] { ApplyPose(); }, this, "ApplyPose");
}

void TrackedPoseDriver::OnDisabled() {
    poseUpdates_.Disconnect();
}

void TrackedPoseDriver::ApplyPose() {
    InputDevice d = Device();
    Vec3 p;
    Quat q;
    // A failed read skips the setter, so the object keeps its last position.
    if (trackPosition && d.TryGetFeatureValue(XRFeatures::kDevicePosition, p))
        GetTransform().SetLocalPosition(p);
    if (trackRotation && d.TryGetFeatureValue(XRFeatures::kDeviceRotation, q))
        GetTransform().SetLocalRotation(q);
}

}  // namespace keyhole
