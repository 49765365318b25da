/*
 * Measures the rigid body's speed each frame tick and turns it into begin and end events through
 * one flag, hasBegun. The begin test runs first and its result is stored before the end test,
 * which reads the flag. With endThreshold below beginThreshold, a speed wavering between the two
 * fires nothing.
 */
#include "game/conditions/OnVelocity.h"

#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "engine/physics/RigidBody.h"

namespace keyhole {

void OnVelocity::Describe(TypeBuilder<OnVelocity>& type) {
    type.Purpose(
        "Reports when its object's rigid body speeds up past beginThreshold and slows down below "
        "endThreshold.");
    type.Field("beginThreshold", &OnVelocity::beginThreshold).Tooltip("The speed calls the begin event");
    type.Field("endThreshold", &OnVelocity::endThreshold).Tooltip("The speed calls the end event");
    type.Field("OnBegin", &OnVelocity::OnBegin);
    type.Field("OnEnd", &OnVelocity::OnEnd);
    type.Field("rigidBody", &OnVelocity::rigidBody).ReadOnly();
    type.Field("hasBegun", &OnVelocity::hasBegun).ReadOnly();
    type.Operation("CheckVelocity", &OnVelocity::CheckVelocity);
    type.Operation("Reset", &OnVelocity::Reset);
    type.Requires<RigidBody>();
    type.OnReset(&OnVelocity::Reset);
}

void OnVelocity::OnCreated() {
    rigidBody = Ref<RigidBody>(GetComponent<RigidBody>());
    if (!rigidBody)
        LogError("OnVelocity on '" + Owner().Name() + "' needs a RigidBody on its scene object");
}

void OnVelocity::OnFrameTick() {
    // Without a body the creation error said so once; the check has nothing to measure.
    if (rigidBody)
        CheckVelocity();
}

void OnVelocity::CheckVelocity() {
    const float speed = glm::length(rigidBody->Velocity());
    // With thresholds 1.25 and 0.25, the speeds 1.0, 1.3, 0.5 and 0.2 fire OnBegin at 1.3 and
    // OnEnd at 0.2.
    hasBegun = HasVelocityBegun(speed);
    if (HasVelcoityEnded(speed))
        hasBegun = false;
}

bool OnVelocity::HasVelocityBegun(float speed) {
    if (hasBegun)
        return true;
    if (speed > beginThreshold) {
        // Listeners run before CheckVelocity stores the result, so hasBegun is still false while
        // they do.
        OnBegin.Invoke(this);
        return true;
    }
    return false;
}

bool OnVelocity::HasVelcoityEnded(float speed) {
    if (hasBegun && speed < endThreshold) {
        OnEnd.Invoke(this);
        return true;
    }
    return false;
}

void OnVelocity::Reset() {
    // If the body is still faster than beginThreshold, the next check fires OnBegin again.
    hasBegun = false;
}

}  // namespace keyhole
