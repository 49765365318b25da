/*
 * Maps tracking-space poses to a recentred origin: At records the head's floor position and the
 * inverse of its yaw, and Apply uses both while active.
 */
#include "xr/Comfort.h"

#include <cmath>

namespace keyhole {

const char* TurnName(ComfortSettings::Turn turn) {
    switch (turn) {
        case ComfortSettings::Turn::Smooth:
            return "smooth";
        case ComfortSettings::Turn::Off:
            return "off";
        case ComfortSettings::Turn::Snap:
            break;
    }
    return "snap";
}

void Recentre::At(const Vec3& headPosition, const Quat& headRotation) {
    const Vec3 forward = headRotation * kVecForward;
    // A head facing +X gives 90 degrees, so the inverse turns by -90 and brings +X back to +Z.
    const float yaw = std::atan2(forward.x, forward.z);  // about +Y, from +Z towards +X
    inverseHeading_ = glm::angleAxis(-yaw, kVecUp);
    // Zero height keeps the head's height above the floor.
    origin_ = Vec3(headPosition.x, 0.0f, headPosition.z);
    active_ = true;
}

void Recentre::Apply(Vec3& position, Quat& rotation) const {
    if (!active_)
        return;
    position = inverseHeading_ * (position - origin_);
    rotation = glm::normalize(inverseHeading_ * rotation);
}

}  // namespace keyhole
