/*
 * Answers sphere and ray queries against the Bullet world. Each query first lets SyncForQuery push
 * pending scene changes, then hands Bullet a callback struct that turns a Bullet object and child
 * index back into a collider through ColliderAt and filters it with QueryAccepts. OverlapSphere
 * and RaycastAll collect and sort what is reported, while Raycast uses Bullet's broadphase only to
 * gather candidates and then tests their shapes itself. Sorting by collider serial keeps the
 * results independent of the order in which Bullet visits objects.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/ShapeRay.h"

namespace keyhole {

using namespace physics;

// ---------------------------------------------------------------------------------------
// Queries

bool PhysicsWorld::Impl::QueryAccepts(const Collider::Impl& c, uint32_t mask, bool includeTriggers) const {
    if (!c.registered)
        return false;
    if (c.key.isTrigger && !includeTriggers)
        return false;
    // Bit n of the mask stands for layer n: with mask 0b101, layers 0 and 2 pass and layer 1 does
    // not. The shift needs a layer from 0 to 31.
    return (mask >> c.layer) & 1u;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                                   bool includeTriggers) {
    impl_->SyncForQuery();
    // A zero or negative radius becomes 1e-5, so such a call tests roughly a point instead of
    // handing Bullet a degenerate shape.
    btSphereShape sphere(std::max(radius, 1e-5f));
    // The probe never joins the world; contactTest takes it directly, so it and its sphere can
    // live on the stack for the length of the call.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    struct Callback : btCollisionWorld::ContactResultCallback {
        const Impl* w = nullptr;
        const btCollisionObject* probe = nullptr;
        uint32_t mask = 0;
        bool triggers = false;
        std::vector<Collider::Impl*> found;
        // Replaces Bullet's own group and mask test. Layers are left to addSingleResult, because
        // one body may carry colliders on different layers and only the contact tells which of
        // them was touched.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex() !=
                   kForeignObject;
        }
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            // Bullet may put the probe on either side of the pair, so the other object and its
            // child index are picked by comparison.
            const bool probeFirst = w0->getCollisionObject() == probe;
            const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
            Collider::Impl* c = w->ColliderAt(other, probeFirst ? index1 : index0);
            if (c && w->QueryAccepts(*c, mask, triggers))
                found.push_back(c);
            return 0;
        }
    } cb;
    cb.w = impl_.get();
    cb.probe = &probe;
    cb.mask = layerMask;
    cb.triggers = includeTriggers;
    impl_->world.contactTest(&probe, cb);
    // One collider can be found once per contact point. Sorting puts the repeats side by side, as
    // unique needs: serials 3, 1, 3 become 1, 3, 3 and then 1, 3.
    std::sort(cb.found.begin(), cb.found.end(), [](auto* x, auto* y) { return x->serial < y->serial; });
    cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
    std::vector<Collider*> out;
    out.reserve(cb.found.size());
    for (Collider::Impl* c : cb.found)
        out.push_back(&c->self);
    return out;
}

namespace {

// The hit a ray query reports for one accepted shape along the ray from `from` to `to`
// (`distance` long).
RaycastHit RayHit(Collider::Impl& c, const btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace,
                  const btVector3& from, const btVector3& to, float distance) {
    RaycastHit h;
    h.collider = &c.self;
    // A local normal is turned by the object's rotation alone; its position must not affect a
    // direction.
    const btVector3 n = normalInWorldSpace
                            ? r.m_hitNormalLocal
                            : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    h.normal = glm::normalize(FromBt(n));
    // With `from` at the origin, `to` at (0, 0, 20) and a hit fraction of 0.25, the point is (0,
    // 0, 5) and the distance 5.
    h.point = FromBt(from.lerp(to, r.m_hitFraction));
    h.distance = static_cast<float>(r.m_hitFraction) * distance;
    return h;
}

}  // namespace

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 uint32_t layerMask, bool includeTriggers) {
    std::vector<RaycastHit> hits;
    const float len = glm::length(direction);
    // The negated comparisons refuse NaN as well as zero and negative values, before the division
    // by len.
    if (!(len > 0.0f) || !(maxDistance > 0.0f))
        return hits;
    impl_->SyncForQuery();
    const Vec3 dir = direction / len;
    // The cap keeps the end point finite even for an infinite maxDistance. Hit fractions refer to
    // this capped length, so the same value goes to the callback.
    const float distance = std::min(maxDistance, 1e6f);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * distance);
    struct Callback : btCollisionWorld::RayResultCallback {
        const Impl* w = nullptr;
        uint32_t mask = 0;
        bool triggers = false;
        btVector3 from, to;
        float distance = 0;
        // The serial travels along only to break ties in the sort after the ray test.
        std::vector<std::pair<RaycastHit, uint64_t>> hits;
        // Shapes the exact tests cover are tested here; Bullet tests the others.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o->getUserIndex() == kForeignObject)
                return false;
            // needsCollision is const in Bullet's interface while the exact test takes a mutable
            // callback, hence the cast; cb itself is not const.
            return !ExactRayTest(*o, from, to, *const_cast<Callback*>(this));
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            // For a child of a compound Bullet reports the child's number in m_triangleIndex.
            // ColliderAt needs it to tell the colliders of one body apart; a result without shape
            // info passes -1.
            const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider::Impl* c = w->ColliderAt(r.m_collisionObject, index);
            if (!c || !w->QueryAccepts(*c, mask, triggers))
                return m_closestHitFraction;
            hits.emplace_back(RayHit(*c, r, normalInWorldSpace, from, to, distance), c->serial);
            // The limit is handed back as it was, so a hit does not shorten the ray and those
            // behind it are still reported.
            return m_closestHitFraction;
        }
    } cb;
    cb.w = impl_.get();
    cb.mask = layerMask;
    cb.triggers = includeTriggers;
    cb.from = from;
    cb.to = to;
    cb.distance = distance;
    impl_->world.rayTest(from, to, cb);
    std::sort(cb.hits.begin(), cb.hits.end(), [](const auto& x, const auto& y) {
        return x.first.distance != y.first.distance ? x.first.distance < y.first.distance
                                                    : x.second < y.second;
    });
    hits.reserve(cb.hits.size());
    for (auto& h : cb.hits)
        hits.push_back(h.first);
    return hits;
}

// How far a ray may pass beside an object's bounds and still be tested against its shape.
constexpr btScalar kBoundsSlack = btScalar(1e-3);

// Works in two passes: rayTest fills cb.candidates and reports no hit, then the loop at the end
// runs the shape tests and leaves the winner in cb.best. The result is empty for a degenerate ray
// or when nothing accepted is hit.
std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                uint32_t layerMask, bool includeTriggers) {
    // The same hit RaycastAll puts first (nearest distance, then lowest collider serial), found
    // without collecting the others: objects no collider of which the query accepts are left out
    // before their shapes are tested, and shapes are tested nearest bounds first, stopping at
    // bounds that begin behind the nearest hit so far.
    const float len = glm::length(direction);
    if (!(len > 0.0f) || !(maxDistance > 0.0f))
        return std::nullopt;
    impl_->SyncForQuery();
    const Vec3 dir = direction / len;
    const float distance = std::min(maxDistance, 1e6f);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * distance);
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
        Callback(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
        const Impl* w = nullptr;
        uint32_t mask = 0;
        bool triggers = false;
        float distance = 0;
        std::optional<RaycastHit> best;
        uint64_t bestSerial = 0;
        // Where the ray (as a fraction of its length) enters the object's bounds, a little
        // grown, or a negative value when it passes them by.
        btScalar BoundsEntry(const btBroadphaseProxy& proxy) const {
            // Slab test: the ray is inside the bounds where its three per-axis intervals overlap.
            // Slack aside, a ray from x = 0 to x = 10 against bounds from 4 to 6 has the interval
            // 0.4 to 0.6. As enter starts at 0, a ray beginning inside the bounds gets 0, which
            // still counts as a hit.
            const btVector3 d = m_rayToWorld - m_rayFromWorld;
            btScalar enter = 0, exit = 1;
            for (int i = 0; i < 3; ++i) {
                const btScalar lo = proxy.m_aabbMin[i] - kBoundsSlack, hi = proxy.m_aabbMax[i] + kBoundsSlack;
                const btScalar o = m_rayFromWorld[i];
                // A ray parallel to this pair of planes would divide by zero; it lies between them
                // for its whole length or misses the bounds.
                if (d[i] == btScalar(0)) {
                    if (o < lo || o > hi)
                        return -1;
                    continue;
                }
                btScalar t0 = (lo - o) / d[i], t1 = (hi - o) / d[i];
                if (t0 > t1)
                    std::swap(t0, t1);
                enter = std::max(enter, t0);
                exit = std::min(exit, t1);
                if (enter > exit)
                    return -1;
            }
            return enter;
        }
        // Judges the object as a whole: one accepted collider is enough to keep a body. The
        // collider actually hit is filtered again in addSingleResult.
        bool Accepts(const btCollisionObject* o) const {
            const int kind = o->getUserIndex();
            if (kind == kColliderObject)
                return w->QueryAccepts(*static_cast<const Collider::Impl*>(o->getUserPointer()), mask,
                                       triggers);
            if (kind != kBodyObject)
                return false;
            const auto* b = static_cast<const RigidBody::Impl*>(o->getUserPointer());
            if (b->solids.empty())
                return false;
            if (!b->usesCompound)
                return w->QueryAccepts(*b->solids[0], mask, triggers);
            for (const Collider::Impl* c : b->solids) {
                if (w->QueryAccepts(*c, mask, triggers))
                    return true;
            }
            return false;
        }
        // The broadphase only gathers the objects worth testing; they are tested afterwards,
        // nearest bounds first, so that a near hit spares testing the shapes behind it.
        mutable std::vector<std::pair<btScalar, btCollisionObject*>> candidates;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (!Accepts(o))
                return false;
            const btScalar entry = BoundsEntry(*proxy);
            if (entry >= 0)
                candidates.emplace_back(entry, o);
            // False for gathered objects too, so Bullet runs no shape test of its own during
            // rayTest.
            return false;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider::Impl* c = w->ColliderAt(r.m_collisionObject, index);
            if (!c || !w->QueryAccepts(*c, mask, triggers))
                return m_closestHitFraction;
            // The same expression as in RayHit, so the equality test below compares values
            // computed alike.
            const float d = static_cast<float>(r.m_hitFraction) * distance;
            // With the best hit at distance 5 and serial 7, a hit at 5 from serial 3 replaces it
            // and one from serial 9 does not.
            if (best && (d > best->distance || (d == best->distance && c->serial >= bestSerial)))
                return m_closestHitFraction;
            best = RayHit(*c, r, normalInWorldSpace, m_rayFromWorld, m_rayToWorld, distance);
            bestSerial = c->serial;
            // Shapes are tested only for hits strictly nearer than this fraction: leave room above
            // the best hit so one at an equal distance (lower serial wins) is still reported, and
            // never reach zero, which would end the query.
            const btScalar f = r.m_hitFraction;
            // For f = 0.5 the product gives 0.50005. For f = 0 it stays 0, and nextafter supplies
            // the smallest value above it.
            const btScalar room = std::max(f * btScalar(1.0001), std::nextafter(f, btScalar(1)));
            // The limit may only shrink; for f = 1 the room would otherwise reach past the end of
            // the ray.
            m_closestHitFraction = std::min(room, m_closestHitFraction);
            return m_closestHitFraction;
        }
    } cb(from, to);
    cb.w = impl_.get();
    cb.mask = layerMask;
    cb.triggers = includeTriggers;
    cb.distance = distance;
    impl_->world.rayTest(from, to, cb);
    std::sort(cb.candidates.begin(), cb.candidates.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    btTransform fromPose, toPose;
    fromPose.setIdentity();
    fromPose.setOrigin(from);
    toPose.setIdentity();
    toPose.setOrigin(to);
    for (const auto& [entry, o] : cb.candidates) {
        // Since candidates are sorted by entry, all later ones can be skipped too. With the limit
        // at 0.3, an entry of 0.4 ends the loop while one of exactly 0.3 is still tested.
        if (entry > cb.m_closestHitFraction)
            break;
        if (!ExactRayTest(*o, from, to, cb))
            btCollisionWorld::rayTestSingle(fromPose, toPose, o, o->getCollisionShape(),
                                            o->getWorldTransform(), cb);
    }
    return cb.best;
}

}  // namespace keyhole
