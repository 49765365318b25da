/*
 * Finds the interactables within an interactor's reach and orders them by distance.
 * CollectTouching picks the volume, lets the manager's TouchIndex narrow the candidates when one
 * is available, and runs the exact Touches test on what remains. SortNearest then orders the
 * result by distance from the given centre, which need not be the centre of the trigger volume.
 */
#include "xr/InteractorTouch.h"

#include <algorithm>
#include <utility>

#include "engine/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/SphereCollider.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"
#include "xr/TouchIndex.h"
#include "xr/XrTypes.h"

namespace keyhole {

namespace {

// Tolerance for "inside": a point counts as inside a volume when the volume's closest point to it
// is no farther away than this.
constexpr float kInsideEpsilon = 1e-4f;

float MaxScale(const Transform& t) {
    // The absolute value handles mirrored objects: a scale of (1, -3, 2) gives 3, so a sphere
    // radius of 0.1 becomes 0.3 in world space.
    const Vec3 s = glm::abs(t.LossyScale());
    return std::max(s.x, std::max(s.y, s.z));
}

// Whether an interactable's colliders reach into a volume: a trigger collider, or (without
// one) a sphere around `center`.
bool Touches(const Collider* volume, const Vec3& center, float radius, const Interactable& target) {
    const auto* sphere = volume ? volume->As<SphereCollider>() : nullptr;
    Vec3 c = center;
    float r = radius;
    if (sphere) {
        c = sphere->GetTransform().TransformPoint(sphere->center);
        r = sphere->radius * MaxScale(sphere->GetTransform());
    }
    // A sphere trigger and the fallback sphere share the plain distance test on c and r. Any other
    // trigger shape is probed from the centre of its bounds.
    const Vec3 volumeCenter = volume && !sphere ? volume->WorldBounds().Center() : c;
    bool any = false;
    for (const Ref<Collider>& ref : target.colliders) {
        Collider* other = ref.TryGet();
        if (!other || other == volume || !other->IsActiveAndEnabled())
            continue;
        any = true;
        if (volume && !sphere) {
            // Takes the point of the target nearest the volume's centre and asks whether that
            // point lies inside the volume.
            const Vec3 q = other->ClosestPoint(volumeCenter);
            if (glm::length(volume->ClosestPoint(q) - q) <= kInsideEpsilon)
                return true;
        } else if (glm::length(other->ClosestPoint(c) - c) <= r) {
            return true;
        }
    }
    // Once one usable collider was tested, the colliders alone decide. The position test below
    // serves targets with no active collider other than the volume itself.
    if (any)
        return false;
    const Vec3 p = target.GetTransform().Position();
    if (volume && !sphere)
        return glm::length(volume->ClosestPoint(p) - p) <= kInsideEpsilon;
    return glm::length(p - c) <= r;
}

void SortNearest(std::vector<Interactable*>& out, const Vec3& from) {
    std::vector<std::pair<float, Interactable*>> d;
    d.reserve(out.size());
    for (Interactable* i : out)
        d.emplace_back(i->DistanceTo(from), i);
    // Compares distances only, so interactables at equal distance keep the order in which they
    // were collected.
    std::stable_sort(d.begin(), d.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 0; k < d.size(); ++k)
        out[k] = d[k].second;
}

}  // namespace

void CollectTouching(const Interactor& self, InteractionManager& manager, const Vec3& center, float radius,
                     bool keepSelected, std::vector<Interactable*>& out) {
    const Collider* volume = self.OwnTrigger();
    const std::vector<Interactable*>& all = manager.Interactables();
    auto consider = [&](Interactable* i) {
        // Skips interactables on the interactor's own object, even when they are selected.
        if (&i->Owner() == &self.Owner())
            return;
        if ((keepSelected && self.IsSelecting(*i)) || Touches(volume, center, radius, *i))
            out.push_back(i);
    };
    TouchIndex* index = manager.ResolvingTouchIndex();
    if (!index) {
        for (Interactable* i : all)
            consider(i);
    } else {
        // The broad phase narrows the interactables to those whose reach overlaps the
        // volume's bounds; they come in registration order, as from the whole list.
        Vec3 lo = center - Vec3(radius), hi = center + Vec3(radius);
        // These bounds must enclose the volume that Touches uses, chosen in the same order: sphere
        // trigger, other trigger, fallback sphere. Bounds that are too small would drop targets
        // before the exact test sees them.
        if (const auto* sphere = volume ? volume->As<SphereCollider>() : nullptr) {
            const Vec3 c = sphere->GetTransform().TransformPoint(sphere->center);
            const float r = sphere->radius * MaxScale(sphere->GetTransform());
            lo = c - Vec3(r);
            hi = c + Vec3(r);
        } else if (volume) {
            const Collider::Bounds b = volume->WorldBounds();
            lo = b.min - Vec3(kInsideEpsilon);
            hi = b.max + Vec3(kInsideEpsilon);
        }
        index->Query(all, lo, hi);
        if (keepSelected) {
            // A held object may have left the bounds, so it is added by hand; otherwise consider
            // would never get to keep it.
            for (const Interactable* s : self.InteractablesSelected())
                index->AddToResult(*s);
        }
        // The result holds positions in the manager's list, so it is only meaningful together with
        // the same `all` that was passed to Query.
        for (uint32_t k : index->Result())
            consider(all[k]);
    }
    SortNearest(out, center);
}

}  // namespace keyhole
