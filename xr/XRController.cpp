/*
 * Reads a hand device's buttons and axes at the moment of the call and sends vibration to the same
 * device. Every call goes through the inherited Device(), so input values are never stored here.
 * Button queries take their feature names from the usage fields; analog reads use fixed names.
 */
#include "xr/XRController.h"
#include "xr/InputDevice.h"
#include "xr/XRFeatures.h"

#include <cstdio>

#include "engine/Reflection.h"
#include "engine/SceneObject.h"

namespace keyhole {

void XRController::Describe(TypeBuilder<XRController>& type) {
    type.Purpose(
        "A hand controller: its pose follows the hand device and its grip and trigger drive the hand's "
        "interactors.");
    type.Base<TrackedPoseDriver>();
    type.Field("selectUsage", &XRController::selectUsage).Tooltip("Boolean device feature that selects");
    type.Field("activateUsage", &XRController::activateUsage)
        .Tooltip("Boolean device feature that activates");
    type.Field("uiPressUsage", &XRController::uiPressUsage)
        .Tooltip("Boolean device feature that presses interface buttons");
}

bool XRController::ReadBool(const std::string& feature) {
    bool v = false;
    // A feature that can't be read counts as not pressed.
    return Device().TryGetFeatureValue(feature, v) && v;
}
bool XRController::SelectPressed() {
    return ReadBool(selectUsage);
}
bool XRController::ActivatePressed() {
    return ReadBool(activateUsage);
}
bool XRController::UIPressPressed() {
    return ReadBool(uiPressUsage);
}
float XRController::GripValue() {
    float v = 0.0f;
    // The explicit 0 makes the result independent of what a failed read leaves in v.
    return Device().TryGetFeatureValue(XRFeatures::kGrip, v) ? v : 0.0f;
}
float XRController::TriggerValue() {
    float v = 0.0f;
    return Device().TryGetFeatureValue(XRFeatures::kTrigger, v) ? v : 0.0f;
}
Vec2 XRController::Thumbstick() {
    Vec2 v{0.0f};
    return Device().TryGetFeatureValue(XRFeatures::kPrimary2DAxis, v) ? v : Vec2{0.0f};
}
bool XRController::SendHapticImpulse(float amplitude, float durationSeconds) {
    InputDevice d = Device();
    if (!d.IsValid())
        return false;
    char text[96];
    std::snprintf(text, sizeof text, "impulse amplitude %.2f duration %.2f", amplitude, durationSeconds);
    // Recorded before delivery, so the trace shows the attempt even if the device refuses it;
    // amplitude 0.5 for 0.1 seconds reads "impulse amplitude 0.50 duration 0.10".
    GetEngine().trace.Record("haptic", Owner().Name(), text);
    return d.DeliverHapticImpulse(amplitude, durationSeconds);
}

}  // namespace keyhole
