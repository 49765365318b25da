/*
 * Tracks the live colliders and bodies of one Bullet world and decides which of them may touch.
 * Components enter and leave through Register and Unregister, which mostly set dirty flags for a
 * later sync to work off. Filtering happens at two levels: ShouldPair accepts or drops whole
 * objects in the broadphase, then ChildPairAllowed tests single shapes inside compounds, and both
 * end in CollidersMayTouch. The lists hold raw pointers to state the components own, so that state
 * must be unregistered, or the world cleared, before it is freed.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <cstring>

#include "engine/SceneObject.h"
#include "engine/physics/PhysicsInternal.h"

namespace keyhole {

using namespace physics;

namespace {

// Compound children are filtered pair by pair: the shapes carry their collider.
bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
    const auto* c0 = static_cast<const Collider::Impl*>(s0->getUserPointer());
    const auto* c1 = static_cast<const Collider::Impl*>(s1->getUserPointer());
    // A shape without a collider, or two colliders not in one shared world, give no rule to apply,
    // so the pair is let through.
    if (!c0 || !c1 || !c0->world || c0->world != c1->world)
        return true;
    return c0->world->CollidersMayTouch(*c0, *c1);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// World set-up and registration

PhysicsWorld::Impl::Impl(PhysicsWorld& o, Engine& e) : owner(o), engine(e) {
    filter.impl = this;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0, 0, 0));
    // Bullet recomputes the bounds of awake objects each step; whatever the sync moves while
    // asleep or static gets its bounds recomputed there.
    world.setForceUpdateAllAabbs(false);
    // These callbacks are Bullet globals shared by every world in the process, so the function
    // finds its world through the collider.
    gCompoundChildShapePairCallback = &ChildPairAllowed;
    gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
    std::memcpy(appliedLayers, engine.settings.ignoreLayers, sizeof(appliedLayers));
    // Reading the owner this early works because gravity is declared before impl_ in PhysicsWorld
    // and already has its default.
    appliedGravity = owner.gravity;
}

// Clearing resets the world pointer of every listed component, so a RigidBody that outlives this
// world does not call into it from its destructor.
PhysicsWorld::Impl::~Impl() {
    Clear();
}

bool PhysicsWorld::Impl::Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    return impl->ShouldPair(static_cast<const btCollisionObject*>(p0->m_clientObject),
                            static_cast<const btCollisionObject*>(p1->m_clientObject));
}

void PhysicsWorld::Impl::Register(Collider::Impl& c) {
    if (c.registered)
        return;
    c.world = this;
    c.registered = true;
    c.layer = c.self.Owner().Layer();
    c.seenVersion = c.self.GetTransform().Version();
    c.chainSignature = ChainSignature(c.self.GetTransform());
    c.shapeDirty = true;
    colliders.push_back(&c);
    shapeWatch.clear();  // rebuilt by the next sync (an entry may stand for a freed collider)
    posesSynced = false;
    c.body = FindBody(c);
    if (c.body)
        c.body->structureDirty = true;
    structureChanged = true;
}

void PhysicsWorld::Impl::Unregister(Collider::Impl& c) {
    if (!c.registered)
        return;
    EndContactsOf(c);
    // Ending contacts may itself lead to this collider being unregistered, so the flag is tested
    // again before detaching and erasing.
    if (!c.registered)
        return;
    Detach(c);
    std::erase(colliders, &c);
    shapeWatch.clear();
    posesSynced = false;
    c.registered = false;
    c.world = nullptr;
    structureChanged = true;
}

void PhysicsWorld::Impl::Register(RigidBody::Impl& b) {
    if (b.registered)
        return;
    b.world = this;
    b.registered = true;
    b.Body();
    b.structureDirty = true;
    b.settingsDirty = true;
    b.seenVersion = ~0ull;
    bodies.push_back(&b);
    posesSynced = false;
    allAsleep = false;
    settled = false;
    attachmentsDirty = true;
    structureChanged = true;
}

void PhysicsWorld::Impl::Unregister(RigidBody::Impl& b) {
    if (!b.registered)
        return;
    if (b.inWorld) {
        // Neighbours are woken while the body is still in the world; otherwise something asleep on
        // top of it could stay hanging in the air.
        WakeTouching(b.body.get());
        RemoveBody(b);
    }
    for (Collider::Impl* c : b.triggers) {
        if (c->objectInWorld)
            RemoveObject(*c);
    }
    // The colliders stay registered without their body: the null pointer stops use of the leaving
    // body, and the dirty flags ask for shape and attachment to be worked out again.
    for (auto* list : {&b.solids, &b.triggers}) {
        for (Collider::Impl* c : *list) {
            c->body = nullptr;
            c->shapeDirty = true;
        }
        list->clear();
    }
    std::erase(bodies, &b);
    bodyWatch.clear();
    posesSynced = false;
    b.registered = false;
    b.world = nullptr;
    attachmentsDirty = true;
    structureChanged = true;
}

void PhysicsWorld::Impl::Clear() {
    ++generation;
    posesSynced = false;
    allAsleep = false;
    settled = false;
    for (Collider::Impl* c : colliders) {
        if (c->objectInWorld)
            world.removeCollisionObject(c->object.get());
        c->objectInWorld = false;
        // With flag and pointer reset, a later Unregister returns at once instead of searching
        // lists already emptied.
        c->registered = false;
        c->world = nullptr;
        c->body = nullptr;
    }
    for (RigidBody::Impl* b : bodies) {
        if (b->inWorld)
            world.removeRigidBody(b->body.get());
        b->inWorld = false;
        b->registered = false;
        b->world = nullptr;
        b->solids.clear();
        b->triggers.clear();
    }
    colliders.clear();
    bodies.clear();
    shapeWatch.clear();
    bodyWatch.clear();
    ignoredPairs.clear();
    current.clear();
    next.clear();
    currentPoints.clear();
    nextPoints.clear();
    // While events are being delivered the list is in use, so it is left in place.
    if (!delivering)
        events.clear();
    attachmentsDirty = false;
    structureChanged = true;
}

// ---------------------------------------------------------------------------------------
// Filters

bool PhysicsWorld::Impl::PairIgnored(const Collider::Impl& a, const Collider::Impl& b) const {
    return !ignoredPairs.empty() && ignoredPairs.count(PairKey(a.serial, b.serial)) > 0;
}

bool PhysicsWorld::Impl::CollidersMayTouch(const Collider::Impl& a, const Collider::Impl& b) const {
    return !LayersIgnored(a.layer, b.layer) && !PairIgnored(a, b);
}

bool PhysicsWorld::Impl::ShouldPair(const btCollisionObject* o0, const btCollisionObject* o1) const {
    const Collider::Impl* c[2] = {nullptr, nullptr};
    const RigidBody::Impl* b[2] = {nullptr, nullptr};
    const btCollisionObject* o[2] = {o0, o1};
    for (int i = 0; i < 2; ++i) {
        const int kind = o[i]->getUserIndex();
        if (kind == kColliderObject) {
            c[i] = static_cast<const Collider::Impl*>(o[i]->getUserPointer());
            b[i] = c[i]->body;
        } else if (kind == kBodyObject) {
            b[i] = static_cast<const RigidBody::Impl*>(o[i]->getUserPointer());
        } else {
            return false;
        }
    }
    // Parts of one body do not collide with each other. The null test matters: two colliders
    // without a body would also compare equal, and they are dropped next as both static.
    if (b[0] && b[0] == b[1])
        return false;
    if (!b[0] && !b[1])
        return false;
    if ((b[0] && !b[0]->detect) || (b[1] && !b[1]->detect))
        return false;
    // A pair needs a trigger or a dynamic body. A kinematic door against a static wall has neither
    // and is dropped; the same door against a static trigger goes on to the layer test.
    const bool trigger = (c[0] && c[0]->key.isTrigger) || (c[1] && c[1]->key.isTrigger);
    const bool dynamic = (b[0] && !b[0]->kinematic) || (b[1] && !b[1]->kinematic);
    if (!trigger && !dynamic)
        return false;
    // A body stands for its solid colliders and passes as soon as one combination is allowed: 2
    // solids against 3 take up to 6 tests. Forbidden combinations inside an accepted compound pair
    // are left to ChildPairAllowed. A body without solids gets no pair.
    auto each = [&](int i, auto&& fn) {
        if (c[i])
            return fn(c[i]);
        for (const Collider::Impl* s : b[i]->solids) {
            if (fn(s))
                return true;
        }
        return false;
    };
    return each(0, [&](const Collider::Impl* x) {
        return each(1, [&](const Collider::Impl* y) { return CollidersMayTouch(*x, *y); });
    });
}

Collider::Impl* PhysicsWorld::Impl::ColliderAt(const btCollisionObject* o, int index) const {
    const int kind = o->getUserIndex();
    if (kind == kColliderObject)
        return static_cast<Collider::Impl*>(o->getUserPointer());
    if (kind != kBodyObject)
        return nullptr;
    const auto* b = static_cast<const RigidBody::Impl*>(o->getUserPointer());
    if (b->solids.empty())
        return nullptr;
    if (!b->usesCompound)
        return b->solids[0];
    // The child index is used directly, so compound children must keep the order of solids: with 3
    // solids, index 2 gives the last, while -1 and 3 give null.
    if (index >= 0 && static_cast<size_t>(index) < b->solids.size())
        return b->solids[static_cast<size_t>(index)];
    return nullptr;
}

void PhysicsWorld::Impl::MarkRefresh(Collider::Impl& c) {
    Invalidate();
    // A solid collider is part of its body's collision object, so the body is refreshed; a trigger
    // or a collider without a body has an object of its own.
    if (c.body && !c.key.isTrigger) {
        c.body->refresh = true;
    } else {
        c.refresh = true;
    }
}

// ---------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>(*this, engine)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::OnStage(FrameStage stage) {
    if (stage == FrameStage::PhysicsStep)
        StepOnce(engine_.time.fixedDeltaTime);
}

void PhysicsWorld::OnSceneUnloading(Scene&) {
    impl_->Clear();
}

void PhysicsWorld::StepOnce(float seconds) {
    if (seconds <= 0.0f)
        return;
    impl_->Step(seconds);
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    const uint64_t key = PairKey(a.Serial(), b.Serial());
    // Insert and erase report whether the set changed, so repeating a call does not refresh a body
    // for nothing.
    const bool changed = ignore ? impl_->ignoredPairs.insert(key).second : impl_->ignoredPairs.erase(key) > 0;
    if (!changed)
        return;
    // Re-entering the broadphase with one side is enough to drop or find the pair again; the
    // side that moves takes it, so a static wall does not leave and wake all that rests on it.
    Collider::Impl* sides[2] = {a.GetImpl(), b.GetImpl()};
    for (Collider::Impl*& c : sides) {
        // A side outside this world has nothing to refresh; the stored pair is enough, as the
        // filters read it once the collider enters.
        if (!c->registered || c->world != impl_.get())
            c = nullptr;
    }
    for (Collider::Impl* c : sides) {
        if (c && c->body) {
            impl_->MarkRefresh(*c);
            return;
        }
    }
    for (Collider::Impl* c : sides) {
        if (c)
            impl_->MarkRefresh(*c);
    }
}

bool PhysicsWorld::IsCollisionIgnored(const Collider& a, const Collider& b) const {
    return impl_->ignoredPairs.count(PairKey(a.Serial(), b.Serial())) > 0;
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    engine_.settings.SetLayersIgnored(layerA, layerB, ignore);
}

bool PhysicsWorld::IsLayerCollisionIgnored(int layerA, int layerB) const {
    return engine_.settings.LayersIgnored(layerA, layerB);
}

size_t PhysicsWorld::BodyCount() const {
    // Counts registered bodies, whether or not they are at present added to the Bullet world.
    return impl_->bodies.size();
}

uint64_t PhysicsWorld::BulletSteps() const {
    return impl_->bulletSteps;
}

}  // namespace keyhole
