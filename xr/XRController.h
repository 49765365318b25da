#pragma once
// A hand controller component.
#include <string>

#include "engine/Math.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRFeatures.h"
#include "xr/XRNode.h"

namespace keyhole {

/// A hand controller: its pose follows the hand device, and interactors read its select
/// (grip), activate (trigger) and interface-press (trigger) input through it.
class XRController : public TrackedPoseDriver {
    KEYHOLE_COMPONENT(XRController)
public:
    XRController() { trackedNode = XRNode::LeftHand; }
    /// Boolean features that mean select, activate and interface press.
    std::string selectUsage = XRFeatures::kGripButton;
    std::string activateUsage = XRFeatures::kTriggerButton;
    std::string uiPressUsage = XRFeatures::kTriggerButton;

    bool SelectPressed();
    bool ActivatePressed();
    bool UIPressPressed();
    float GripValue();
    float TriggerValue();
    Vec2 Thumbstick();
    /// Vibrates the hand: records a "haptic" trace entry; false when no device is connected.
    bool SendHapticImpulse(float amplitude, float durationSeconds);

private:
    bool ReadBool(const std::string& feature);
};

}  // namespace keyhole
