/*
 * Sends haptic impulses through the XRController that OnCreated finds on the same object.
 * VibrateWeak and VibrateStrong take only a duration, choose the amplitude and share Vibrate for
 * the sending. The controller is looked up once, so it must be present at creation.
 */
#include "game/actions/VibrateController.h"

#include "engine/Reflection.h"
#include "engine/SceneObject.h"

namespace keyhole {

void VibrateController::Describe(TypeBuilder<VibrateController>& type) {
    type.Purpose("Makes the hand controller on its object vibrate.");
    type.Field("strongVibrate", &VibrateController::strongVibrate);
    type.Field("weakVibrate", &VibrateController::weakVibrate);
    type.Field("controller", &VibrateController::controller).ReadOnly();
    type.Operation("VibrateWeak", &VibrateController::VibrateWeak);
    type.Operation("VibrateStrong", &VibrateController::VibrateStrong);
}

void VibrateController::OnCreated() {
    controller = GetComponent<XRController>();
}

void VibrateController::Vibrate(float amplitude, float duration) {
    controller->SendHapticImpulse(amplitude, duration);
}

void VibrateController::VibrateWeak(float duration) {
    // The amplitude is read at the call, so an edited field counts from the next impulse.
    Vibrate(weakVibrate, duration);
}

void VibrateController::VibrateStrong(float duration) {
    Vibrate(strongVibrate, duration);
}

}  // namespace keyhole
