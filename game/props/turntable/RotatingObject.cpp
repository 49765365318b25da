/*
 * Turns the object by an angle scaled with frame time, so its speed does not depend on the frame
 * rate.
 */
#include "game/props/turntable/RotatingObject.h"

#include "engine/Reflection.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace keyhole {

void RotatingObject::Describe(TypeBuilder<RotatingObject>& type) {
    type.Purpose("A turntable that turns its object about its up axis.");
    type.Field("rotationSpeed", &RotatingObject::rotationSpeed);
}

void RotatingObject::OnFrameTick() {
    // At a rotationSpeed of 90 and a deltaTime of 0.02, one tick turns it by 1.8 degrees.
    GetTransform().Rotate(Vec3(0.0f, GetTime().deltaTime * rotationSpeed, 0.0f));
}

}  // namespace keyhole
