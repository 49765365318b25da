/*
 * Turns the distance to the nearest collider into a value from 0 to 1 on every frame tick. A
 * sphere query collects colliders, each is reduced to the closest point of its world box, and the
 * smallest distance is mapped linearly and sent to the event. No state is kept between ticks.
 */
#include "game/actions/FadeCanvasOnOverlap.h"

#include <algorithm>
#include <limits>

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace keyhole {

void FadeCanvasOnOverlap::Describe(TypeBuilder<FadeCanvasOnOverlap>& type) {
    type.Purpose(
        "Fires OnValueChange with a value from 0 to 1 that rises as colliders of overlapMask come near.");
    type.Field("checkDistance", &FadeCanvasOnOverlap::checkDistance)
        .Group("Overlap")
        .Range(0.0, 1000.0)
        .Tooltip("Radius of the overlap sphere (world units)");
    type.Field("overlapMask", &FadeCanvasOnOverlap::overlapMask)
        .Group("Overlap")
        .Tooltip("The physics layers whose colliders count");
    type.Field("OnValueChange", &FadeCanvasOnOverlap::OnValueChange)
        .Group("Events")
        .Tooltip("Receives the nearness value (0..1) every frame tick");
    type.Guide(GuideKind::WireSphere, "checkDistance");
}

float FadeCanvasOnOverlap::Nearness(float d, float checkDistance) {
    const float h = checkDistance * 0.5f;
    // A zero radius would make the division below 0 / 0 at distance 0, so it reports "nothing
    // near" instead.
    if (h == 0.0f)
        return 0.0f;
    // With checkDistance 0.5, h is 0.25: d = 0.25 or more gives 0, d = 0.1 gives 0.6, d = 0 gives
    // 1.
    return std::max(std::min((d - h) / (0.0f - h), 1.0f), 0.0f);
}

void FadeCanvasOnOverlap::OnFrameTick() {
    CheckOverlap();
}

void FadeCanvasOnOverlap::CheckOverlap() {
    const Vec3 p = GetTransform().Position();
    std::vector<Collider*> colliders;
    // Without a physics system the list stays empty and the event still fires, with 0.
    if (auto* physics = GetEngine().GetSystem<PhysicsWorld>())
        colliders = physics->OverlapSphere(p, checkDistance, overlapMask.bits, false);
    const float d = FindClosestPoint(GetColliderBounds(colliders, p));
    OnValueChange.Invoke(Nearness(d, checkDistance));
}

std::vector<Vec3> FadeCanvasOnOverlap::GetColliderBounds(const std::vector<Collider*>& colliders,
                                                         const Vec3& p) const {
    std::vector<Vec3> points;
    points.reserve(colliders.size());
    for (const Collider* c : colliders)
        points.push_back(c->WorldBounds().ClosestPoint(p));
    return points;
}

float FadeCanvasOnOverlap::FindClosestPoint(const std::vector<Vec3>& points) const {
    const Vec3 p = GetTransform().Position();
    // With no points this maximum is returned, and the clamp in Nearness turns it into 0.
    float d = std::numeric_limits<float>::max();
    for (const Vec3& point : points) {
        const float distance = glm::length(point - p);
        if (distance < d)
            d = distance;
    }
    return d;
}

}  // namespace keyhole
