// Contacts: gathered from Bullet's manifolds after a step, compared with the last step's,
// and delivered as enter/stay/leave events once the step is over.
#include <algorithm>
#include <vector>

#include "engine/CallInto.h"
#include "engine/SceneObject.h"
#include "engine/physics/PhysicsInternal.h"

namespace keyhole {

using namespace physics;

// ---------------------------------------------------------------------------------------
// Contacts

void PhysicsWorld::Impl::GatherContacts() {
    // Groups each manifold's points by collider pair, one Record per pair holding a range into
    // nextPoints, then sorts and dedupes the records by key for DiffContacts.
    next.clear();
    nextPoints.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        if (np == 0)
            continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // Either body can be a compound, so the points of one manifold may belong to different
        // collider pairs. A null entry means the point was skipped or already taken.
        Collider::Impl* side0[MANIFOLD_CACHE_SIZE] = {};
        Collider::Impl* side1[MANIFOLD_CACHE_SIZE] = {};
        for (int j = 0; j < np; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // A gap of 0.02 is dropped, while one of 0.005 still counts as contact; a negative
            // distance is penetration.
            if (pt.getDistance() > kContactOffset)
                continue;
            side0[j] = ColliderAt(o0, pt.m_index0);
            side1[j] = ColliderAt(o1, pt.m_index1);
        }
        // If four points resolve to pairs PQ, PQ, PR, PQ, j=0 collects points 0, 1 and 3, j=2
        // makes a second record, and j=1 and j=3 find nulls.
        for (int j = 0; j < np; ++j) {
            if (!side0[j] || !side1[j])
                continue;
            Collider::Impl* c0 = side0[j];
            Collider::Impl* c1 = side1[j];
            // The lower serial becomes `a` whichever side Bullet put it on, so serials 7 and 3
            // always give the key 3<<32 | 7 and compare equal across steps.
            const bool swap = c0->serial > c1->serial;
            Record r;
            r.a = swap ? c1 : c0;
            r.b = swap ? c0 : c1;
            r.key = PairKey(c0->serial, c1->serial);
            r.trigger = c0->key.isTrigger || c1->key.isTrigger;
            // An index rather than a pointer, because nextPoints may reallocate as it grows.
            r.first = static_cast<uint32_t>(nextPoints.size());
            for (int k = j; k < np; ++k) {
                if (side0[k] != c0 || side1[k] != c1)
                    continue;
                const btManifoldPoint& pt = m->getContactPoint(k);
                ContactPoint cp;
                cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                // Bullet's normal points from body 1 towards body 0.
                cp.normal = FromBt(swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB);
                cp.separation = static_cast<float>(pt.getDistance());
                nextPoints.push_back(cp);
                side0[k] = side1[k] = nullptr;
            }
            r.count = static_cast<uint32_t>(nextPoints.size()) - r.first;
            next.push_back(r);
        }
    }
    auto byKey = [](const Record& x, const Record& y) { return x.key < y.key; };
    if (!std::is_sorted(next.begin(), next.end(), byKey))
        std::stable_sort(next.begin(), next.end(), byKey);
    // Two manifolds can yield the same pair. The first record wins; the points of the others stay
    // in the pool, unreferenced.
    next.erase(std::unique(next.begin(), next.end(),
                           [](const Record& x, const Record& y) { return x.key == y.key; }),
               next.end());
}

// Merges two lists sorted by key: with current {A, B} and next {B, C}, A ends, C begins and B
// produces no event. Records hold raw pointers that are dereferenced here, so a collider's records
// must leave `current` before it dies; EndContactsOf removes them.
void PhysicsWorld::Impl::DiffContacts() {
    events.clear();
    auto velocityOf = [](const Collider::Impl* c) { return c->body ? c->body->preVelocity : Vec3(0.0f); };
    auto makeEvent = [&](const Record& r, bool began, const std::vector<ContactPoint>& pool) {
        Event e;
        e.began = began;
        e.trigger = r.trigger;
        e.key = r.key;
        e.a = &r.a->self;
        e.b = &r.b->self;
        e.velocityA = velocityOf(r.a);
        e.velocityB = velocityOf(r.b);
        // Only a solid contact that begins carries points; ended and trigger events leave them
        // empty.
        if (began && !r.trigger)
            e.points.assign(pool.begin() + r.first, pool.begin() + r.first + r.count);
        events.push_back(std::move(e));
    };
    size_t i = 0, j = 0;
    while (i < current.size() || j < next.size()) {
        // The end-of-list tests come first so that neither list is indexed past its end.
        if (j == next.size() || (i < current.size() && current[i].key < next[j].key)) {
            makeEvent(current[i++], false, currentPoints);
        } else if (i == current.size() || next[j].key < current[i].key) {
            makeEvent(next[j++], true, nextPoints);
        } else {
            ++i;
            ++j;
        }
    }
    current.swap(next);
    currentPoints.swap(nextPoints);
}

void PhysicsWorld::Impl::DeliverEvents() {
    if (events.empty())
        return;
    const uint64_t gen = generation;
    delivering = true;
    // The cursor is a member so that EndContactsOf, when reached from a callback, can tell pending
    // events from those already handled.
    for (deliverCursor = 0; deliverCursor < events.size(); ++deliverCursor) {
        Event& e = events[deliverCursor];
        if (e.cancelled)
            continue;
        Deliver(e);
        // Breaks instead of returning so that `delivering` is still reset and the events dropped.
        if (generation != gen)
            break;
    }
    delivering = false;
    events.clear();
}

void PhysicsWorld::Impl::Deliver(Event& e) {
    Collider* ca = e.a.TryGet();
    Collider* cb = e.b.TryGet();
    if (!ca || !cb)
        return;
    Collider::Impl& ia = *ca->GetImpl();
    Collider::Impl& ib = *cb->GetImpl();
    // An earlier callback may have unregistered a collider, which voids a begin. An end still goes
    // out, as long as both colliders exist.
    if (e.began && (!ia.registered || !ib.registered))
        return;
    const uint64_t gen = generation;
    DeliverSide(ia, ib, e, true);
    if (generation != gen)
        return;
    if (e.began && !ib.registered)
        return;
    DeliverSide(ib, ia, e, false);
}

void PhysicsWorld::Impl::DeliverSide(Collider::Impl& self, Collider::Impl& other, const Event& e,
                                     bool selfIsA) {
    // Copied first, since a callback may add or remove components during the walk.
    std::vector<Component*> targets;
    SceneObject& so = self.self.Owner();
    for (const auto& c : so.Components())
        targets.push_back(c.get());
    // A body on another object has its components told too; the owner test keeps a shared object
    // from being told twice.
    if (self.body && &self.body->self.Owner() != &so) {
        for (const auto& c : self.body->self.Owner().Components())
            targets.push_back(c.get());
    }
    Collision col;
    if (!e.trigger) {
        col.collider = &other.self;
        col.object = &other.self.Owner();
        col.rigidBody = other.body ? &other.body->self : nullptr;
        col.contacts = e.points;
        // Stored normals point towards `a`, so side b flips its own copy.
        if (!selfIsA) {
            for (ContactPoint& p : col.contacts)
                p.normal = -p.normal;
        }
        // Other minus self: with A at 2 m/s along x and B at rest, A sees -2 and B sees +2.
        col.relativeVelocity = selfIsA ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
    }
    const uint64_t gen = generation;
    for (Component* comp : targets) {
        if (!comp->IsActiveAndEnabled())
            continue;
        if (e.trigger) {
            Collider& o = other.self;
            if (e.began) {
                CallInto(comp, "OnTriggerEntered", [&] { comp->OnTriggerEntered(o); });
            } else {
                CallInto(comp, "OnTriggerLeft", [&] { comp->OnTriggerLeft(o); });
            }
        } else if (e.began) {
            CallInto(comp, "OnCollisionBegan", [&] { comp->OnCollisionBegan(col); });
        } else {
            CallInto(comp, "OnCollisionEnded", [&] { comp->OnCollisionEnded(col); });
        }
        if (generation != gen)
            return;
    }
}

void PhysicsWorld::Impl::EndContactsOf(Collider::Impl& c) {
    std::vector<Record> ended;
    for (const Record& r : current) {
        if (r.a == &c || r.b == &c)
            ended.push_back(r);
    }
    if (ended.empty())
        return;
    // Removed before any callback runs, so a nested call for the same collider doesn't find these
    // records again.
    std::erase_if(current, [&c](const Record& r) { return r.a == &c || r.b == &c; });
    for (const Record& r : ended) {
        bool pendingBegan = false;
        if (delivering) {
            // DiffContacts has already put new pairs in `current`, so a record may exist whose
            // begin is still queued. That begin is cancelled and no end is sent, so listeners
            // don't hear of an end without a begin.
            for (size_t k = deliverCursor + 1; k < events.size(); ++k) {
                if (events[k].key == r.key && events[k].began && !events[k].cancelled) {
                    events[k].cancelled = true;
                    pendingBegan = true;
                }
            }
        }
        if (pendingBegan)
            continue;
        Event e;
        e.began = false;
        e.trigger = r.trigger;
        e.key = r.key;
        e.a = &r.a->self;
        e.b = &r.b->self;
        e.velocityA = r.a->body ? r.a->body->preVelocity : Vec3(0.0f);
        e.velocityB = r.b->body ? r.b->body->preVelocity : Vec3(0.0f);
        const uint64_t gen = generation;
        // Delivered at once rather than queued, so it also works when no event loop is running.
        Deliver(e);
        if (generation != gen)
            return;
    }
}

}  // namespace keyhole
