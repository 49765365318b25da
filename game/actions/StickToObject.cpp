#include "game/actions/StickToObject.h"

#include <cmath>
#include <stdexcept>

#include "engine/Math.h"
#include "engine/Reflection.h"
#include "engine/Transform.h"
#include "engine/physics/Collision.h"

namespace keyhole {

namespace {
// Shortest rotation from unit `from` onto unit `to`; opposite vectors turn half-way round
// the x axis, or round z when `from` lies along x.
Quat FromToRotation(const Vec3& from, const Vec3& to) {
    const float c = glm::dot(from, to);
    if (c < -0.999999f) {
        const Vec3 axis = std::abs(from.x) < 0.9f ? glm::normalize(glm::cross(kVecRight, from))
                                                  : glm::normalize(glm::cross(kVecForward, from));
        return glm::angleAxis(3.14159265358979323846f, axis);
    }
    const Vec3 axis = glm::cross(from, to);
    return glm::normalize(Quat(1.0f + c, axis.x, axis.y, axis.z));
}
}  // namespace

void StickToObject::Describe(TypeBuilder<StickToObject>& type) {
    type.Purpose("Stands its object on the surface it collides with.");
    type.Operation("AlignWithSurface", &StickToObject::AlignWithSurface);
}

void StickToObject::AlignWithSurface(const Collision& collision) {
    if (collision.contacts.empty())
        throw std::out_of_range("the collision has no contact points");
    const Vec3 n = collision.contacts.front().normal;
    const float length = glm::length(n);
    if (!(length > 1e-6f))
        return;
    // A record's normal points from the other collider (the surface) towards the object that
    // received it: out of the surface. Up along it stands the object on the surface.
    GetTransform().SetRotation(FromToRotation(kVecUp, n / length));
}

}  // namespace keyhole
