/*
 * Reads one tracked device's latched state through a handle that can tell when it has gone stale.
 * Each read goes through State(), which compares the handle's serial with the input system's
 * serial for that node and gives null on a mismatch or a disconnected device; the typed overloads
 * then copy out one named feature. The haptic calls make the same check before they reach the
 * trace or the haptic output.
 */
#include "xr/InputDevice.h"

#include <cstdio>

#include "engine/Engine.h"
#include "xr/InputSystem.h"
#include "xr/XRDeviceState.h"
#include "xr/XRFeatures.h"

namespace keyhole {

const XRDeviceState* InputDevice::State() const {
    if (!system_)
        return nullptr;
    const int i = static_cast<int>(node_);
    // A reconnect gives the node a new serial: a handle made with serial 3 fails here once the
    // node has serial 4, even though a device is connected again.
    if (system_->serial_[i] != serial_ || !system_->current_[i].connected)
        return nullptr;
    return &system_->current_[i];
}

bool InputDevice::IsValid() const {
    return State() != nullptr;
}

bool InputDevice::TryGetFeatureValue(std::string_view f, bool& value) const {
    const XRDeviceState* d = State();
    if (!d)
        return false;
    // Trigger and grip are analog, so their button forms compare with kPressPoint; a value exactly
    // at it counts as pressed. An unknown name leaves value untouched.
    if (f == XRFeatures::kPrimaryButton)
        value = d->primaryButton;
    else if (f == XRFeatures::kSecondaryButton)
        value = d->secondaryButton;
    else if (f == XRFeatures::kMenuButton)
        value = d->menuButton;
    else if (f == XRFeatures::kPrimary2DAxisClick)
        value = d->primary2DAxisClick;
    else if (f == XRFeatures::kTriggerButton)
        value = d->trigger >= kPressPoint;
    else if (f == XRFeatures::kGripButton)
        value = d->grip >= kPressPoint;
    else if (f == XRFeatures::kIsTracked)
        value = d->tracked;
    else
        return false;
    return true;
}

bool InputDevice::TryGetFeatureValue(std::string_view f, float& value) const {
    const XRDeviceState* d = State();
    if (!d)
        return false;
    if (f == XRFeatures::kTrigger)
        value = d->trigger;
    else if (f == XRFeatures::kGrip)
        value = d->grip;
    else
        return false;
    return true;
}

bool InputDevice::TryGetFeatureValue(std::string_view f, Vec2& value) const {
    const XRDeviceState* d = State();
    if (!d || f != XRFeatures::kPrimary2DAxis)
        return false;
    value = d->primary2DAxis;
    return true;
}

bool InputDevice::TryGetFeatureValue(std::string_view f, Vec3& value) const {
    const XRDeviceState* d = State();
    if (!d || f != XRFeatures::kDevicePosition)
        return false;
    value = d->position;
    return true;
}

bool InputDevice::TryGetFeatureValue(std::string_view f, Quat& value) const {
    const XRDeviceState* d = State();
    if (!d || f != XRFeatures::kDeviceRotation)
        return false;
    value = d->rotation;
    return true;
}

bool InputDevice::SendHapticImpulse(float amplitude, float durationSeconds) const {
    if (!IsValid())
        return false;
    char text[96];
    // Amplitude 0.5 and duration 0.1 give "impulse amplitude 0.50 duration 0.10"; snprintf cuts
    // longer text to the buffer.
    std::snprintf(text, sizeof text, "impulse amplitude %.2f duration %.2f", amplitude, durationSeconds);
    const char* who = node_ == XRNode::LeftHand || node_ == XRNode::RightHand ? XRNodeName(node_) : "Device";
    system_->engine_.trace.Record("haptic", who, text);
    return DeliverHapticImpulse(amplitude, durationSeconds);
}

bool InputDevice::DeliverHapticImpulse(float amplitude, float durationSeconds) const {
    if (!IsValid())
        return false;
    // The result reports a valid handle, not a delivered impulse: with no output set, or at a node
    // other than a hand, the call still returns true.
    if (system_->haptics_ && (node_ == XRNode::LeftHand || node_ == XRNode::RightHand))
        system_->haptics_->Impulse(node_, amplitude, durationSeconds);
    return true;
}

}  // namespace keyhole
