/*
 * Turns the object's up axis into a tilt fraction each frame tick and fires an event only when
 * that fraction crosses the threshold; a stored flag remembers the side last reported.
 */
#include "game/conditions/OnTilt.h"

#include <algorithm>

#include "engine/Reflection.h"
#include "engine/Transform.h"

namespace keyhole {

float TiltOf(const Vec3& up) {
    // The result follows the cosine, not the angle: 60 degrees from upright gives (1 - 0.5) * 0.5
    // = 0.25, not a third.
    return std::clamp((1.0f - glm::dot(up, kVecUp)) * 0.5f, 0.0f, 1.0f);
}

void OnTilt::Describe(TypeBuilder<OnTilt>& type) {
    type.Purpose("Reports when its object tilts to threshold or beyond and when it falls back below.");
    type.Field("threshold", &OnTilt::threshold)
        .AuthoringRange(0.0, 1.0)
        .Tooltip("Tilt range, 0 - 180 degrees");
    type.Field("OnBegin", &OnTilt::OnBegin);
    type.Field("OnEnd", &OnTilt::OnEnd);
    type.Field("withinThreshold", &OnTilt::withinThreshold).ReadOnly();
    type.Operation("CheckOrientation", &OnTilt::CheckOrientation);
}

void OnTilt::OnFrameTick() {
    CheckOrientation();
}

void OnTilt::CheckOrientation() {
    const float tilt = TiltOf(GetTransform().Up());
    const bool within = tilt >= threshold;
    if (within == withinThreshold)
        return;
    // Stored before the event fires, so a listener that runs the check again at the same tilt
    // causes no second event.
    withinThreshold = within;
    if (tilt < threshold)
        OnEnd.Invoke(this);
    else
        OnBegin.Invoke(this);
}

}  // namespace keyhole
