/*
 * Turns its object a little on each frame tick while `isRotating` is set. The switch operations
 * change only that flag, whereas SetSpeed changes the rate and derives the flag from it.
 */
#include "game/actions/RotateObject.h"

#include <algorithm>

#include "engine/FieldHints.h"
#include "engine/Math.h"
#include "engine/Reflection.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace keyhole {

void RotateObject::Describe(TypeBuilder<RotateObject>& type) {
    type.Purpose("Spins its object about its up axis while switched on.");
    type.Field("sensitivity", &RotateObject::sensitivity)
        .AuthoringRange(0, 1)
        .Tooltip("The value at which the speed is applied");
    type.Field("speed", &RotateObject::speed).Tooltip("The max speed of the rotation");
    type.Field("isRotating", &RotateObject::isRotating).ReadOnly();
    type.Operation("SetIsRotating", &RotateObject::SetIsRotating);
    type.Operation("Begin", &RotateObject::Begin);
    type.Operation("End", &RotateObject::End);
    type.Operation("ToggleRotate", &RotateObject::ToggleRotate);
    type.Operation("SetSpeed", &RotateObject::SetSpeed);
}

void RotateObject::SetIsRotating(bool value) {
    isRotating = value;
}

void RotateObject::Begin() {
    isRotating = true;
}

void RotateObject::End() {
    isRotating = false;
}

void RotateObject::ToggleRotate() {
    isRotating = !isRotating;
}

void RotateObject::SetSpeed(float value) {
    // The argument is a share of `speed`, not a rate in degrees: with a `speed` of 10, 0.5 gives 5
    // degrees per second, 3 is cut to 1 and gives 10, and -2 becomes 0 and switches the turning
    // off.
    sensitivity = std::clamp(value, 0.0f, 1.0f);
    isRotating = sensitivity * speed != 0.0f;
}

void RotateObject::OnFrameTick() {
    if (!isRotating)
        return;
    // Scaling by the frame time keeps the rate independent of the frame rate: 5 degrees per second
    // over a 0.02 second frame is 0.1 degrees.
    const float angle = sensitivity * speed * GetTime().deltaTime;
    Transform& t = GetTransform();
    // The world up's components read as a direction in the object's own frame.
    const Vec3 axis = t.Up();
    // The step is multiplied on the right, so its axis is taken in the object's local frame.
    // angleAxis expects radians and a unit axis, hence the conversion and the normalising.
    t.SetLocalRotation(t.LocalRotation() * glm::angleAxis(glm::radians(angle), glm::normalize(axis)));
}

}  // namespace keyhole
