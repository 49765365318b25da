/*
 * Keeps a Bullet world in line with the scene, steps it, and reports contacts and query hits back.
 * Step runs Sync to push poses, fields and layer rules into Bullet, then the simulation, then Pull
 * to write poses back; GatherContacts, DiffContacts and DeliverEvents turn manifolds into begin
 * and end calls. Registration only marks things dirty, and the next Sync builds the Bullet
 * objects. Queries sync first too. Flags and change counts let unchanged frames skip work, so code
 * that alters state here must also set the matching flag.
 */
#include "engine/physics/Physics.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/CallInto.h"
#include "engine/ChangeCount.h"
#include "engine/Connection.h"
#include "engine/SceneEvent.h"
#include "engine/SceneObject.h"
#include "engine/Signal.h"
#include "engine/physics/PhysicsInternal.h"

namespace keyhole {

using namespace physics;

namespace {

uint64_t PairKey(uint64_t a, uint64_t b) {
    // Sorting the serials makes the key the same for (a, b) and (b, a). Serials 7 and 3 both ways
    // give 3 in the upper 32 bits and 7 in the lower.
    if (a > b)
        std::swap(a, b);
    return (a << 32) | (b & 0xffffffffull);
}

// Compound children are filtered pair by pair: the shapes carry their collider.
bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
    const auto* c0 = static_cast<const Collider::Impl*>(s0->getUserPointer());
    const auto* c1 = static_cast<const Collider::Impl*>(s1->getUserPointer());
    // A shape without a collider, or a pair that does not share one world, is not ours to judge,
    // so Bullet goes on with it.
    if (!c0 || !c1 || !c0->world || c0->world != c1->world)
        return true;
    return c0->world->CollidersMayTouch(*c0, *c1);
}

void PrefetchObject(const SceneObject& o) {
    // A hint to the processor only: it asks for one address in every 64 bytes of the object and
    // does not affect results.
    const char* p = reinterpret_cast<const char*>(&o);
    for (size_t off = 0; off < sizeof(SceneObject); off += 64)
        __builtin_prefetch(p + off);
}

void Prefetch(const Collider::Impl& c) {
    __builtin_prefetch(&c.self);
    __builtin_prefetch(reinterpret_cast<const char*>(&c.self) + 64);
    PrefetchObject(c.self.Owner());
}

void Prefetch(const RigidBody::Impl& b) {
    __builtin_prefetch(&b.self);
    __builtin_prefetch(reinterpret_cast<const char*>(&b.self) + 64);
    if (b.body)
        __builtin_prefetch(&b.body->getLinearVelocity());
    PrefetchObject(b.self.Owner());
}

uintptr_t ChainSignature(const Transform& t) {
    // Folds the addresses of all ancestors, in order, into one number; a root object gives 0. Sync
    // compares it to tell a new parent from plain movement and so avoids searching for the body
    // each time something moves. A RigidBody added to an ancestor leaves it unchanged, which is
    // why registering bodies sets attachmentsDirty.
    uintptr_t sig = 0;
    for (const Transform* p = t.Parent(); p; p = p->Parent())
        sig = sig * 31u + reinterpret_cast<uintptr_t>(p);
    return sig;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// World set-up and registration

PhysicsWorld::Impl::Impl(PhysicsWorld& o, Engine& e) : owner(o), engine(e) {
    filter.impl = this;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Gravity is set per body in ApplyBodySettings, because each body can switch it off, so the
    // world's own is zero.
    world.setGravity(btVector3(0, 0, 0));
    // Bullet recomputes the bounds of awake objects each step; whatever the sync moves while
    // asleep or static gets its bounds recomputed there.
    world.setForceUpdateAllAabbs(false);
    // Bullet keeps these callbacks in globals that all worlds in the process share.
    // ChildPairAllowed therefore finds the world through the colliders and not through this
    // object.
    gCompoundChildShapePairCallback = &ChildPairAllowed;
    gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
    // Sync finds changed layers and gravity by comparing with these copies, so they start out
    // equal to the current settings.
    std::memcpy(appliedLayers, engine.settings.ignoreLayers, sizeof(appliedLayers));
    appliedGravity = owner.gravity;
}

PhysicsWorld::Impl::~Impl() {
    // Takes all objects out of Bullet and clears the colliders' and bodies' pointers to this
    // world, so that those which outlive it do not call into it.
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
    // No Bullet object is made here. The dirty shape leads the next sync to RebuildStatic, or
    // through the body's structureDirty to RebuildBody.
    c.shapeDirty = true;
    colliders.push_back(&c);
    shapeWatch.clear();  // rebuilt by the next sync (an entry may stand for a freed collider)
    posesSynced = false;
    // Finds only bodies that are registered already. One that registers later sets
    // attachmentsDirty, so colliders and bodies may be enabled in any order.
    c.body = FindBody(c);
    if (c.body)
        c.body->structureDirty = true;
    structureChanged = true;
}

void PhysicsWorld::Impl::Unregister(Collider::Impl& c) {
    if (!c.registered)
        return;
    // Runs first, while the collider still has its body, whose velocity goes into the end events.
    // It calls component handlers, and one of them may unregister this collider or clear the
    // world, hence the second check of registered.
    EndContactsOf(c);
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
    // Meant to match no transform version. RebuildBody stores the real one when the body enters
    // the world.
    b.seenVersion = ~0ull;
    bodies.push_back(&b);
    posesSynced = false;
    allAsleep = false;
    settled = false;
    // Colliders registered earlier on this object or below it may now belong to this body; the
    // next sync searches again for each collider.
    attachmentsDirty = true;
    structureChanged = true;
}

void PhysicsWorld::Impl::Unregister(RigidBody::Impl& b) {
    if (!b.registered)
        return;
    if (b.inWorld) {
        // Must come before the removal, because the manifolds that tell what touches the body go
        // away with it.
        WakeTouching(b.body.get());
        RemoveBody(b);
    }
    for (Collider::Impl* c : b.triggers) {
        if (c->objectInWorld)
            RemoveObject(*c);
    }
    for (auto* list : {&b.solids, &b.triggers}) {
        for (Collider::Impl* c : *list) {
            // The colliders stay registered without a body. attachmentsDirty makes the next sync
            // attach them to a body further up, or build them as static objects.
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
    // Delivery loops compare this number after each handler call and stop when it has changed,
    // since the contacts and colliders they were working on are no longer registered. No end
    // events are sent for the contacts dropped here.
    ++generation;
    posesSynced = false;
    allAsleep = false;
    settled = false;
    for (Collider::Impl* c : colliders) {
        if (c->objectInWorld)
            world.removeCollisionObject(c->object.get());
        c->objectInWorld = false;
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
    // During delivery DeliverEvents still holds a reference into this list, so it is left alone
    // here; DeliverEvents empties it once its loop has ended.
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
            // For a collider object, c is the collider and b the body it follows, or null when it
            // is static. For a body object only b is set, and its solids stand for it.
            b[i] = c[i]->body;
        } else if (kind == kBodyObject) {
            b[i] = static_cast<const RigidBody::Impl*>(o[i]->getUserPointer());
        } else {
            return false;
        }
    }
    // A body does not meet its own triggers, and two objects that both lack a body do not meet at
    // all.
    if (b[0] && b[0] == b[1])
        return false;
    if (!b[0] && !b[1])
        return false;
    if ((b[0] && !b[0]->detect) || (b[1] && !b[1]->detect))
        return false;
    const bool trigger = (c[0] && c[0]->key.isTrigger) || (c[1] && c[1]->key.isTrigger);
    const bool dynamic = (b[0] && !b[0]->kinematic) || (b[1] && !b[1]->kinematic);
    // Kinematic bodies are not pushed, so a solid pair needs at least one dynamic body. A trigger
    // needs only some body on either side, kinematic or not.
    if (!trigger && !dynamic)
        return false;
    // One allowed combination of colliders is enough to keep the pair; ChildPairAllowed later
    // sorts out the single children of a compound. A body without solids offers nothing to try, so
    // it yields no pair.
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
    // The index matters only for a compound. RebuildBody adds children in the order of solids, so
    // child 2 is solids[2]; code that reorders solids has to rebuild the compound as well. An
    // index of -1 or past the end gives null.
    if (!b->usesCompound)
        return b->solids[0];
    if (index >= 0 && static_cast<size_t>(index) < b->solids.size())
        return b->solids[static_cast<size_t>(index)];
    return nullptr;
}

void PhysicsWorld::Impl::MarkRefresh(Collider::Impl& c) {
    // Bullet asks the overlap filter when a pair forms, not again for pairs it already holds. The
    // refresh flag makes the next sync take the object out and put it back, so the filter is asked
    // afresh. A solid on a body has no object of its own, so its body is refreshed instead.
    Invalidate();
    if (c.body && !c.key.isTrigger) {
        c.body->refresh = true;
    } else {
        c.refresh = true;
    }
}

// ---------------------------------------------------------------------------------------
// Structure

RigidBody::Impl* PhysicsWorld::Impl::FindBody(const Collider::Impl& c) const {
    // Starts at the collider's own object and goes up, so the nearest body wins. Bodies not
    // registered with this world are passed over, which lets a collider below a disabled body
    // attach to one higher up.
    for (const Transform* t = &c.self.GetTransform(); t; t = t->Parent()) {
        for (const auto& comp : t->Owner().Components()) {
            if (auto* rb = dynamic_cast<RigidBody*>(comp.get())) {
                if (rb->GetImpl()->registered && rb->GetImpl()->world == this)
                    return rb->GetImpl();
            }
        }
    }
    return nullptr;
}

void PhysicsWorld::Impl::Detach(Collider::Impl& c) {
    if (c.objectInWorld) {
        // A static collider may have sleeping bodies resting on it. They are woken while its
        // manifolds still exist, or they would stay hanging in the air.
        if (!c.body)
            WakeTouching(c.object.get());
        RemoveObject(c);
    }
    if (c.body) {
        std::erase(c.body->solids, &c);
        std::erase(c.body->triggers, &c);
        // Makes the next sync rebuild the body's shape from the colliders that are left.
        c.body->structureDirty = true;
        c.body = nullptr;
    }
}

void PhysicsWorld::Impl::RecomputeAttachments() {
    attachmentsDirty = false;
    for (Collider::Impl* c : colliders) {
        RigidBody::Impl* nb = FindBody(*c);
        c->chainSignature = ChainSignature(c->self.GetTransform());
        if (nb == c->body)
            continue;
        Detach(*c);
        c->body = nb;
        // A static object and a part of a body are set up in different ways, so the collider is
        // built again after its body changes.
        c->shapeDirty = true;
        if (nb)
            nb->structureDirty = true;
        structureChanged = true;
    }
}

btTransform PhysicsWorld::Impl::BodyPose(const RigidBody::Impl& b) const {
    // Scale is left out on purpose: Bullet poses carry none, and BuildShape puts it into the
    // shapes.
    const Transform& t = b.self.GetTransform();
    return ToBt(t.Position(), t.Rotation());
}

void PhysicsWorld::Impl::AddObject(Collider::Impl& c) {
    if (c.objectInWorld)
        return;
    world.addCollisionObject(c.object.get());
    c.objectInWorld = true;
    structureChanged = true;
}

void PhysicsWorld::Impl::RemoveObject(Collider::Impl& c) {
    if (!c.objectInWorld)
        return;
    world.removeCollisionObject(c.object.get());
    c.objectInWorld = false;
    structureChanged = true;
}

void PhysicsWorld::Impl::AddBody(RigidBody::Impl& b) {
    // A body marked lost is refused here, so the rebuilds and refreshes of later syncs do not
    // bring it back.
    if (b.inWorld || b.lost)
        return;
    world.addRigidBody(b.body.get());
    b.inWorld = true;
    // The home is the pose at the first entry. Leaving and re-entering the world keeps it, so a
    // refresh in the middle of a fall does not move the place ReturnFallen uses.
    if (!b.hasHome) {
        const Transform& t = b.self.GetTransform();
        b.homePosition = t.Position();
        b.homeRotation = t.Rotation();
        b.hasHome = true;
    }
    b.body->activate(true);
    structureChanged = true;
}

void PhysicsWorld::Impl::RemoveBody(RigidBody::Impl& b) {
    if (!b.inWorld)
        return;
    world.removeRigidBody(b.body.get());
    b.inWorld = false;
    structureChanged = true;
}

void PhysicsWorld::Impl::WakeTouching(const btCollisionObject* o) {
    // Works only while the object is in the world, since removing it drops its manifolds. Bullet
    // also keeps manifolds for pairs that are close but not touching, so a near neighbour may be
    // woken as well.
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* other = m->getBody0() == o   ? m->getBody1()
                                         : m->getBody1() == o ? m->getBody0()
                                                              : nullptr;
        if (other)
            const_cast<btCollisionObject*>(other)->activate(true);
    }
}

void PhysicsWorld::Impl::RebuildStatic(Collider::Impl& c) {
    if (c.objectInWorld) {
        WakeTouching(c.object.get());
        RemoveObject(c);
    }
    if (c.shapeDirty || !c.shape)
        c.BuildShape();
    if (!c.object) {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setUserIndex(kColliderObject);
        c.object->setUserPointer(&c);
    }
    c.object->setCollisionShape(c.shape.get());
    // A trigger still produces contact points, which GatherContacts needs, but Bullet does not
    // push anything with it.
    c.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                (c.key.isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    c.object->forceActivationState(ISLAND_SLEEPING);
    const ShapeFrame f = c.Frame();
    c.object->setWorldTransform(ToBt(f.position, f.rotation));
    c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
    c.refresh = false;
    // Comes last, because Bullet works out the bounds from shape and pose on entry and does not
    // update them by itself for an object that sleeps.
    AddObject(c);
}

void PhysicsWorld::Impl::UpdateChildLocal(Collider::Impl& c) {
    RigidBody::Impl& b = *c.body;
    const ShapeFrame f = c.Frame();
    // The shape's pose as seen from the body: with the body at x = 2 and the shape at x = 5, both
    // unrotated, the local x is 3. Triggers and compound children are both placed from this value.
    c.local = BodyPose(b).inverse() * ToBt(f.position, f.rotation);
    if (c.key.isTrigger) {
        if (c.object)
            c.object->setWorldTransform(b.Body().getWorldTransform() * c.local);
        return;
    }
    if (b.usesCompound) {
        // The position in solids is also the child's index in the compound, so no separate index
        // is stored. Without a compound there is nothing to update here.
        const auto it = std::find(b.solids.begin(), b.solids.end(), &c);
        if (it != b.solids.end()) {
            b.compound->updateChildTransform(static_cast<int>(it - b.solids.begin()), c.local, true);
            // A sleeping body's bounds are not refreshed by the step, so the broadphase is told
            // about the new extent here.
            if (b.inWorld)
                world.updateSingleAabb(b.body.get());
        }
    }
}

bool PhysicsWorld::Impl::BodySettingsChanged(const RigidBody::Impl& b) const {
    // Compares the values last applied with what the component asks for now. A setting added to
    // ApplyBodySettings has to be compared here too, or a change to it would go unnoticed.
    const RigidBody& s = b.self;
    return b.mass != s.mass || b.drag != s.drag || b.angularDrag != s.angularDrag ||
           b.kinematic != b.WantsKinematic() || b.useGravity != b.WantsGravity() ||
           b.detect != b.WantsDetect() || b.mode != b.WantsMode() || b.settingsDirty;
}

void PhysicsWorld::Impl::ApplyBodySettings(RigidBody::Impl& b) {
    btRigidBody& rb = b.Body();
    const RigidBody& s = b.self;
    const bool wasKinematic = b.kinematic;
    b.mass = s.mass;
    b.drag = s.drag;
    b.angularDrag = s.angularDrag;
    b.kinematic = b.WantsKinematic();
    b.useGravity = b.WantsGravity();
    b.detect = b.WantsDetect();
    b.mode = b.WantsMode();
    b.settingsDirty = false;
    // Taken before setMassProps, which marks a body of zero mass as static. Writing these flags
    // afterwards leaves a kinematic body marked as kinematic only.
    int flags = rb.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (b.kinematic) {
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Keeps kinematic bodies from falling asleep, so that Bullet goes on following the poses
        // Sync gives them.
        rb.forceActivationState(DISABLE_DEACTIVATION);
        if (!wasKinematic) {
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
        }
    } else {
        // Bullet reads a mass of 0 as immovable, so a dynamic body gets at least a tiny mass. The
        // inertia of a tenth of the mass is used only while the body has no solid collider to
        // compute it from.
        const btScalar m = std::max(b.mass, 1e-6f);
        btVector3 inertia(m * 0.1f, m * 0.1f, m * 0.1f);
        if (!b.solids.empty())
            rb.getCollisionShape()->calculateLocalInertia(m, inertia);
        rb.setMassProps(m, inertia);
        rb.setCollisionFlags(flags);
        // An ordinary activation does not replace the DISABLE_DEACTIVATION state, so a body that
        // has just become dynamic is forced out of it; otherwise it could not fall asleep.
        if (wasKinematic || rb.getActivationState() == DISABLE_DEACTIVATION)
            rb.forceActivationState(ACTIVE_TAG);
        rb.activate(true);
    }
    rb.updateInertiaTensor();
    auto damping = [](float perSecond) {
        // Bullet takes the share of velocity lost per second, while drag is a rate of decay. A
        // drag of 0 gives 0, a drag of 1 gives 1 - exp(-1), about 0.63, and large values approach
        // 1. Negative drag counts as 0.
        return std::clamp(1.0f - std::exp(-std::max(0.0f, perSecond)), 0.0f, 1.0f);
    };
    rb.setDamping(damping(b.drag), damping(b.angularDrag));
    rb.setGravity(b.useGravity ? ToBt(appliedGravity) : btVector3(0, 0, 0));
    if (b.mode == CollisionDetectionMode::Discrete) {
        rb.setCcdMotionThreshold(0);
        rb.setCcdSweptSphereRadius(0);
    } else {
        btVector3 mn, mx;
        rb.getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
        const btVector3 half = (mx - mn) * 0.5f;
        // The smallest half extent decides how far the body may move in one step before Bullet
        // sweeps it. A box with half extents 0.5, 0.1 and 1 is swept beyond 0.1 per step, with a
        // sphere of radius 0.08. A shape without extent falls back to 0.05.
        btScalar r = std::min({half.x(), half.y(), half.z()});
        if (!(r > 0))
            r = 0.05f;
        rb.setCcdMotionThreshold(r);
        rb.setCcdSweptSphereRadius(r * 0.8f);
    }
}

void PhysicsWorld::Impl::RebuildBody(RigidBody::Impl& b) {
    // Remembered because a body already in the world keeps Bullet's pose through the rebuild. A
    // transform moved from outside is pushed later in Sync by the version check.
    const bool wasIn = b.inWorld;
    // Body and triggers leave the world before BuildShape replaces the shapes they use.
    RemoveBody(b);
    for (Collider::Impl* c : b.triggers)
        RemoveObject(*c);
    const btTransform pose = BodyPose(b);
    const btTransform inv = pose.inverse();
    for (auto* list : {&b.solids, &b.triggers}) {
        for (Collider::Impl* c : *list) {
            if (c->shapeDirty || !c->shape)
                c->BuildShape();
            const ShapeFrame f = c->Frame();
            c->local = inv * ToBt(f.position, f.rotation);
            c->refresh = false;
        }
    }
    btRigidBody& rb = b.Body();
    // A bare shape will do only when its frame is the body's own: a single solid, on the body's
    // object, with no centre offset. All else, a body with no solids included, gets a compound, so
    // solids[0] exists in the other branch.
    b.usesCompound = !(b.solids.size() == 1 && &b.solids[0]->self.Owner() == &b.self.Owner() &&
                       b.solids[0]->key.center == Vec3(0.0f));
    if (b.usesCompound) {
        // With more than 8 children the compound keeps a bounds tree over them, which pays off
        // only for larger counts.
        auto compound = std::make_unique<btCompoundShape>(b.solids.size() > 8);
        for (Collider::Impl* c : b.solids)
            compound->addChildShape(c->local, c->shape.get());
        // Bullet gets the new compound before the assignment below destroys the old one, so the
        // body does not point at a freed shape.
        rb.setCollisionShape(compound.get());
        b.compound = std::move(compound);
    } else {
        rb.setCollisionShape(b.solids[0]->shape.get());
    }
    if (!wasIn) {
        rb.setWorldTransform(pose);
        rb.setInterpolationWorldTransform(pose);
        b.seenVersion = b.self.GetTransform().Version();
    }
    // Must follow the shape change, since inertia and sweep radius are computed from the shape.
    ApplyBodySettings(b);
    for (Collider::Impl* c : b.triggers) {
        if (!c->object) {
            c->object = std::make_unique<btCollisionObject>();
            c->object->setUserIndex(kColliderObject);
            c->object->setUserPointer(c);
        }
        c->object->setCollisionShape(c->shape.get());
        // A body's trigger is an object of its own that Sync and Pull move along with the body. It
        // has no contact response and is kept from sleeping.
        c->object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                     btCollisionObject::CF_NO_CONTACT_RESPONSE);
        c->object->forceActivationState(DISABLE_DEACTIVATION);
        c->object->setWorldTransform(rb.getWorldTransform() * c->local);
        c->object->setInterpolationWorldTransform(c->object->getWorldTransform());
        AddObject(*c);
    }
    AddBody(b);
    b.structureDirty = false;
    b.refresh = false;
}

// ---------------------------------------------------------------------------------------
// Stepping

bool PhysicsWorld::Impl::Quiet(uint64_t changes, bool checkBodies) const {
    // The checks run from cheap to costly: flags and counts first, then the layer table, then one
    // comparison for each collider and body. The watch lists hold plain pointers, which is why
    // unregistering clears them.
    if (marked || !posesSynced || changes != posesSyncedAt || attachmentsDirty ||
        owner.gravity != appliedGravity)
        return false;
    if (std::memcmp(engine.settings.ignoreLayers, appliedLayers, sizeof(appliedLayers)) != 0)
        return false;
    // Public fields code may have written directly since the last full sync.
    for (const ShapeWatch& w : shapeWatch) {
        if (!KeyHolds(*w.self, w.key))
            return false;
    }
    if (!checkBodies)
        return true;
    for (const BodyWatch& w : bodyWatch) {
        const RigidBody& s = *w.self;
        if (s.mass != w.mass || s.drag != w.drag || s.angularDrag != w.angularDrag)
            return false;
    }
    return true;
}

void PhysicsWorld::Impl::SyncForQuery() {
    // Mass and damping change no query's result; they are applied at the next step.
    if (Quiet(ChangeCount::Now(), false))
        return;
    (void)Sync(false);
}

void PhysicsWorld::Impl::QuietStepPass() {
    // Does the part of Sync's body loop that a step needs even when nothing is to be pushed: it
    // saves the velocities that contact events report and finds out whether any dynamic body is
    // awake.
    for (RigidBody::Impl* b : bodies) {
        const btRigidBody& rb = *b->body;
        b->preVelocity = FromBt(rb.getLinearVelocity());
        if (!b->kinematic && rb.isActive())
            anyAwake = true;
    }
}

bool PhysicsWorld::Impl::Sync(bool forStep) {
    // Read before any work. If this sync moves a transform itself, the count differs at the end,
    // posesSynced becomes false and the next sync looks again. The result is true only when there
    // was nothing to push.
    const uint64_t changesAtStart = ChangeCount::Now();
    lostBelow = owner.lostBelow;
    // Nothing to push: the counts, refreshes, structures and settings of the last full sync
    // still hold.
    if (Quiet(changesAtStart)) {
        if (forStep && !allAsleep)
            QuietStepPass();
        return true;
    }
    // Nothing moved, re-parented, re-layered or registered since the last sync: every seen
    // version still matches, so only the fields without setters are polled.
    bool posesUnchanged = posesSynced && changesAtStart == posesSyncedAt && !attachmentsDirty;
    if (attachmentsDirty)
        RecomputeAttachments();

    uint32_t changedLayers = 0;
    const uint32_t* matrix = engine.settings.ignoreLayers;
    for (int i = 0; i < 32; ++i) {
        if (matrix[i] != appliedLayers[i]) {
            // Collects the layers on both sides of a changed rule. If layer 3 starts to ignore
            // layer 5, row 3 differs in bit 5, so bits 3 and 5 are set and the colliders on both
            // layers are refreshed in the loop below.
            changedLayers |= (1u << i) | (matrix[i] ^ appliedLayers[i]);
            appliedLayers[i] = matrix[i];
        }
    }
    if (owner.gravity != appliedGravity) {
        appliedGravity = owner.gravity;
        // Reaches each body through ApplyBodySettings, which also wakes the dynamic ones; a
        // sleeping body would otherwise not react to the new gravity.
        for (RigidBody::Impl* b : bodies)
            b->settingsDirty = true;
    }

    posesUnchanged = posesUnchanged && changedLayers == 0;
    const size_t nc = colliders.size();
    shapeWatch.resize(nc);
    for (size_t ci = 0; ci < nc; ++ci) {
        Collider::Impl* c = colliders[ci];
        ShapeWatch& watch = shapeWatch[ci];
        // The watch keeps its own copy of the fields, which Quiet compares later without touching
        // the Impl. A new or shifted slot fails the first test and is filled again.
        if (watch.self != &c->self || !KeyHolds(c->self, watch.key)) {
            watch.self = &c->self;
            watch.key = c->CurrentKey();
        }
        const ShapeKey& now = watch.key;
        if (posesUnchanged) {
            if (!(now == c->key)) {
                if (now.isTrigger != c->key.isTrigger && c->body)
                    c->body->structureDirty = true;
                c->shapeDirty = true;
            }
            // The shapes of a body's colliders are built in RebuildBody, so a dirty one means that
            // the whole body is rebuilt. A collider without a body is picked up by the
            // RebuildStatic loop.
            if (c->shapeDirty && c->body)
                c->body->structureDirty = true;
            continue;
        }
        // The loop reads three scattered objects per collider; fetch a few ahead.
        if (ci + 8 < nc)
            Prefetch(*colliders[ci + 8]);
        const Transform& t = c->self.GetTransform();
        const int layer = t.Owner().Layer();
        if (layer != c->layer || ((changedLayers >> layer) & 1u)) {
            c->layer = layer;
            MarkRefresh(*c);
        }
        if (!(now == c->key)) {
            if (now.isTrigger != c->key.isTrigger && c->body)
                c->body->structureDirty = true;
            c->shapeDirty = true;
        }
        const uint64_t v = t.Version();
        if (v != c->seenVersion) {
            c->seenVersion = v;
            // The version changes for movement and for a new parent alike. Only a changed
            // signature calls for the slower search for a body.
            const uintptr_t sig = ChainSignature(t);
            if (sig != c->chainSignature) {
                c->chainSignature = sig;
                RigidBody::Impl* nb = FindBody(*c);
                if (nb != c->body) {
                    Detach(*c);
                    c->body = nb;
                    c->shapeDirty = true;
                    if (nb)
                        nb->structureDirty = true;
                }
            }
            // Scale is part of the built shape, so it cannot be changed by moving the object; a
            // new shape is needed.
            if (t.LossyScale() != c->scale)
                c->shapeDirty = true;
            if (c->shapeDirty) {
                // rebuilt below
            } else if (c->body) {
                // A collider on the body's own object keeps its local pose when that object moves.
                // One on a child object may have moved relative to the body, so its local pose is
                // worked out again, unless a rebuild will do that anyway.
                if (!c->body->structureDirty && &c->self.Owner() != &c->body->self.Owner())
                    UpdateChildLocal(*c);
            } else if (c->objectInWorld) {
                const ShapeFrame f = c->Frame();
                c->object->setWorldTransform(ToBt(f.position, f.rotation));
                world.updateSingleAabb(c->object.get());
                // Bodies asleep on a static collider would not notice that it moved away.
                // staticMoved also makes the step compare contacts even if no body is awake.
                WakeTouching(c->object.get());
                staticMoved = true;
            }
        }
        if (c->shapeDirty && c->body)
            c->body->structureDirty = true;
    }

    for (Collider::Impl* c : colliders) {
        if (c->body)
            continue;
        if (c->shapeDirty || !c->objectInWorld || c->refresh)
            RebuildStatic(*c);
    }

    bool dirtyBodies = false;
    // The lists of dirty bodies are emptied and then filled again from the body pointer of each
    // collider, so colliders that left or changed between solid and trigger need no separate
    // handling.
    for (RigidBody::Impl* b : bodies) {
        if (b->structureDirty) {
            // A follower that turns solid leaves the triggers: its own object must leave the
            // world now, while it still holds the shape the rebuild replaces.
            for (Collider::Impl* c : b->triggers)
                RemoveObject(*c);
            b->solids.clear();
            b->triggers.clear();
            dirtyBodies = true;
        }
    }
    if (dirtyBodies) {
        for (Collider::Impl* c : colliders) {
            if (c->body && c->body->structureDirty)
                (c->CurrentKey().isTrigger ? c->body->triggers : c->body->solids).push_back(c);
        }
        auto bySerial = [](const Collider::Impl* x, const Collider::Impl* y) {
            return x->serial < y->serial;
        };
        for (RigidBody::Impl* b : bodies) {
            if (!b->structureDirty)
                continue;
            // Order by serial makes the compound's child indices independent of the order in which
            // the colliders were registered.
            std::sort(b->solids.begin(), b->solids.end(), bySerial);
            std::sort(b->triggers.begin(), b->triggers.end(), bySerial);
        }
    }

    kinematicCount = 0;
    followerCount = 0;
    const size_t nb = bodies.size();
    bodyWatch.resize(nb);
    for (size_t bi = 0; bi < nb; ++bi) {
        RigidBody::Impl* b = bodies[bi];
        if (!posesUnchanged && bi + 8 < nb)
            Prefetch(*bodies[bi + 8]);
        bodyWatch[bi] = {&b->self, b->self.mass, b->self.drag, b->self.angularDrag};
        if (b->structureDirty) {
            RebuildBody(*b);
        } else if (BodySettingsChanged(*b)) {
            // Computed before ApplyBodySettings overwrites the old values. ShouldPair depends on
            // both settings, so the body and its triggers have to leave and re-enter the world for
            // the pairs to be filtered again.
            const bool refilter = b->kinematic != b->WantsKinematic() || b->detect != b->WantsDetect();
            if (refilter) {
                RemoveBody(*b);
                for (Collider::Impl* c : b->triggers)
                    RemoveObject(*c);
            }
            ApplyBodySettings(*b);
            if (refilter) {
                for (Collider::Impl* c : b->triggers)
                    AddObject(*c);
                AddBody(*b);
            }
        }
        if (b->refresh) {
            RemoveBody(*b);
            AddBody(*b);
            b->refresh = false;
        }
        for (Collider::Impl* c : b->triggers) {
            if (c->refresh) {
                RemoveObject(*c);
                AddObject(*c);
                c->refresh = false;
            }
        }

        btRigidBody& rb = *b->body;
        Transform& t = b->self.GetTransform();
        bool moved = false;
        // The transform was moved from outside the simulation, since poses written by Pull have
        // their version stored. For a dynamic body this is a jump: it gets the pose at once and is
        // woken.
        if (!posesUnchanged && t.Version() != b->seenVersion) {
            const btTransform pose = BodyPose(*b);
            rb.setWorldTransform(pose);
            // The interpolation pose of a kinematic body is left where it was, because Bullet
            // derives the body's velocity from the difference to the new pose.
            if (!b->kinematic) {
                rb.setInterpolationWorldTransform(pose);
                rb.activate(true);
            }
            b->seenVersion = t.Version();
            moved = true;
        }
        // Requested moves are used up only by a step; a query in between leaves them waiting. When
        // only one of position and rotation was asked for, the other is taken from the transform.
        if (forStep && (b->hasMovePosition || b->hasMoveRotation)) {
            const Vec3 p = b->hasMovePosition ? b->movePosition : t.Position();
            const Quat q = b->hasMoveRotation ? b->moveRotation : t.Rotation();
            b->hasMovePosition = b->hasMoveRotation = false;
            if (t.Position() != p || t.Rotation() != glm::normalize(q))
                t.SetPositionAndRotation(p, q);
            const btTransform pose = ToBt(p, q);
            rb.setWorldTransform(pose);
            if (!b->kinematic) {
                rb.setInterpolationWorldTransform(pose);
                rb.activate(true);
            }
            b->seenVersion = t.Version();
            // Moving the body's transform carries the child transforms along. Storing their
            // versions keeps the next sync from taking this for movement of the colliders' own.
            for (auto* list : {&b->solids, &b->triggers}) {
                for (Collider::Impl* c : *list)
                    c->seenVersion = c->self.GetTransform().Version();
            }
            moved = true;
        }
        if (moved) {
            for (Collider::Impl* c : b->triggers)
                c->object->setWorldTransform(rb.getWorldTransform() * c->local);
            // A step refreshes the bounds of awake objects itself. A query follows this sync
            // directly, so they must be right now.
            if (!forStep) {
                world.updateSingleAabb(&rb);
                for (Collider::Impl* c : b->triggers)
                    world.updateSingleAabb(c->object.get());
            }
        }
        if (b->kinematic)
            ++kinematicCount;
        followerCount += b->triggers.size();
        if (forStep) {
            b->preVelocity = FromBt(rb.getLinearVelocity());
            if (!b->kinematic && rb.isActive())
                anyAwake = true;
        }
    }
    // Every seen version matches now, unless this sync itself moved something.
    posesSynced = ChangeCount::Now() == changesAtStart;
    posesSyncedAt = changesAtStart;
    // Whatever was marked before or during this sync has been handled by it.
    marked = false;
    return false;
}

void PhysicsWorld::Impl::Pull() {
    for (RigidBody::Impl* b : bodies) {
        // Kinematic bodies get their pose from the transform, so nothing is read back for them.
        if (!b->inWorld || b->kinematic)
            continue;
        btRigidBody& rb = *b->body;
        if (!rb.isActive())
            continue;
        anyAwake = true;
        const btTransform& w = rb.getWorldTransform();
        // Tested before the height, because a comparison with a NaN height is false and the body
        // would pass as not fallen.
        if (!IsSound(rb)) {
            // The object keeps its last sound pose; the body leaves the simulation so that
            // what it has become cannot spread to its neighbours.
            b->lost = true;
            lostBodies.push_back(b);
            continue;
        }
        if (w.getOrigin().y() < lostBelow && b->hasHome) {
            fallenBodies.push_back(b);
            continue;
        }
        Transform& t = b->self.GetTransform();
        t.SetPositionAndRotation(FromBt(w.getOrigin()), FromBt(w.getRotation()));
        // The write above raises the transform's version. Storing it, and those of the colliders,
        // marks the new pose as known, so the next sync does not push it back into Bullet and wake
        // the body.
        b->seenVersion = t.Version();
        for (Collider::Impl* c : b->solids)
            c->seenVersion = c->self.GetTransform().Version();
        for (Collider::Impl* c : b->triggers) {
            c->seenVersion = c->self.GetTransform().Version();
            c->object->setWorldTransform(w * c->local);
        }
    }
}

bool PhysicsWorld::Impl::IsSound(const btRigidBody& rb) {
    const btTransform& w = rb.getWorldTransform();
    const btVector3 v = rb.getLinearVelocity();
    const btVector3 a = rb.getAngularVelocity();
    const btQuaternion q = w.getRotation();
    const btScalar values[] = {w.getOrigin().x(),
                               w.getOrigin().y(),
                               w.getOrigin().z(),
                               q.x(),
                               q.y(),
                               q.z(),
                               q.w(),
                               v.x(),
                               v.y(),
                               v.z(),
                               a.x(),
                               a.y(),
                               a.z()};
    for (btScalar x : values) {
        if (!std::isfinite(x))
            return false;
    }
    return true;
}

void PhysicsWorld::Impl::ReturnFallen() {
    for (RigidBody::Impl* b : fallenBodies) {
        // The new pose reaches Bullet at the next sync (the transform's version moved).
        b->body->setLinearVelocity(btVector3(0, 0, 0));
        b->body->setAngularVelocity(btVector3(0, 0, 0));
        // Cleared along with both velocities, so the body starts from its home at rest and not
        // with the speed of its fall.
        b->body->clearForces();
        b->self.GetTransform().SetPositionAndRotation(b->homePosition, b->homeRotation);
        char below[32];
        std::snprintf(below, sizeof below, "%g", static_cast<double>(lostBelow));
        engine.log.Info("RigidBody on '" + b->self.Owner().Name() + "': fell below the world (y < " + below +
                        " m) and is put back where it started");
    }
    fallenBodies.clear();
}

void PhysicsWorld::Impl::ReportLost() {
    for (RigidBody::Impl* b : lostBodies) {
        // Sets structureChanged, so the same step still gathers contacts and reports the end of
        // those the body had.
        RemoveBody(*b);
        b->body->setLinearVelocity(btVector3(0, 0, 0));
        b->body->setAngularVelocity(btVector3(0, 0, 0));
        engine.log.Error("RigidBody on '" + b->self.Owner().Name() +
                         "': its pose or velocity is no longer finite; it is taken out of the simulation");
    }
    lostBodies.clear();
}

bool PhysicsWorld::Impl::ContactsMayChange() const {
    // With nothing added, moved or awake the manifolds are as they were, so comparing them could
    // not produce an event. Kinematic bodies and triggers on bodies are checked in each step that
    // runs, because they can touch something without any dynamic body being awake.
    return structureChanged || staticMoved || anyAwake || kinematicCount > 0 || followerCount > 0;
}

void PhysicsWorld::Impl::Step(float seconds) {
    anyAwake = false;
    const bool quiet = Sync(true);
    const bool awakeAtStart = anyAwake;
    // After the last change, one quiet step with nothing awake still goes through Bullet and sets
    // settled. The next one returns here, until a sync has something to push again.
    if (quiet && settled && !awakeAtStart)
        return;
    ++bulletSteps;
    // With 0 as the number of substeps, Bullet takes a single step of exactly the given length and
    // keeps no time left over.
    world.stepSimulation(seconds, 0, seconds);
    // Nothing was awake and nothing woke anything: Bullet moved no body.
    if (!(quiet && allAsleep))
        Pull();
    ReportLost();
    ReturnFallen();
    // anyAwake may have been set by Pull for a body that woke during the step, so the value from
    // before the step is tested as well.
    allAsleep = !awakeAtStart && !anyAwake && kinematicCount == 0;
    settled = quiet && !awakeAtStart && !anyAwake;
    // Evaluated before the two flags are reset, and both are reset before handlers run. What a
    // handler adds, removes or moves is thus kept for the next step.
    const bool gather = ContactsMayChange();
    structureChanged = false;
    staticMoved = false;
    if (!gather)
        return;
    GatherContacts();
    DiffContacts();
    DeliverEvents();
}

// ---------------------------------------------------------------------------------------
// Contacts

void PhysicsWorld::Impl::GatherContacts() {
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
        // One manifold can hold points of several collider pairs when a body uses a compound, so
        // the colliders are looked up for each point.
        Collider::Impl* side0[MANIFOLD_CACHE_SIZE] = {};
        Collider::Impl* side1[MANIFOLD_CACHE_SIZE] = {};
        for (int j = 0; j < np; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // Bullet keeps points whose surfaces are still apart. Those farther than
            // kContactOffset do not count as touching, and their empty slots are skipped below.
            if (pt.getDistance() > kContactOffset)
                continue;
            side0[j] = ColliderAt(o0, pt.m_index0);
            side1[j] = ColliderAt(o1, pt.m_index1);
        }
        for (int j = 0; j < np; ++j) {
            if (!side0[j] || !side1[j])
                continue;
            Collider::Impl* c0 = side0[j];
            Collider::Impl* c1 = side1[j];
            // The collider with the lower serial is always a, whichever way Bullet ordered the
            // two, so a pair looks the same in each step.
            const bool swap = c0->serial > c1->serial;
            Record r;
            r.a = swap ? c1 : c0;
            r.b = swap ? c0 : c1;
            r.key = PairKey(c0->serial, c1->serial);
            r.trigger = c0->key.isTrigger || c1->key.isTrigger;
            r.first = static_cast<uint32_t>(nextPoints.size());
            // Takes all points of this pair together and clears their slots, so the outer loop
            // does not start a second record for it. Points of pairs P-Q, P-R and P-Q give one
            // record with two points and one with a single point.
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
    // DiffContacts walks two lists in key order, so sorting is required. The stable sort keeps the
    // first record of a pair that came from several manifolds, and the duplicates after it are
    // dropped.
    auto byKey = [](const Record& x, const Record& y) { return x.key < y.key; };
    if (!std::is_sorted(next.begin(), next.end(), byKey))
        std::stable_sort(next.begin(), next.end(), byKey);
    next.erase(std::unique(next.begin(), next.end(),
                           [](const Record& x, const Record& y) { return x.key == y.key; }),
               next.end());
}

void PhysicsWorld::Impl::DiffContacts() {
    events.clear();
    // Uses the velocity from before the step, because by now the solver has already slowed or
    // turned the bodies. A static collider counts as at rest.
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
        // The points are copied, so the event does not depend on the shared pools, which are
        // swapped or cleared. End events and triggers carry none.
        if (began && !r.trigger)
            e.points.assign(pool.begin() + r.first, pool.begin() + r.first + r.count);
        events.push_back(std::move(e));
    };
    size_t i = 0, j = 0;
    // Merges two lists sorted by key. A key only in current has ended, one only in next has begun,
    // and one in both is stepped over without an event: from keys 1, 4 to keys 4, 9 this reports
    // that 1 ended and 9 began.
    while (i < current.size() || j < next.size()) {
        if (j == next.size() || (i < current.size() && current[i].key < next[j].key)) {
            makeEvent(current[i++], false, currentPoints);
        } else if (i == current.size() || next[j].key < current[i].key) {
            makeEvent(next[j++], true, nextPoints);
        } else {
            ++i;
            ++j;
        }
    }
    // Done before delivery, so EndContactsOf already finds the new contacts when a handler removes
    // a collider. The old buffers are used again in the next step.
    current.swap(next);
    currentPoints.swap(nextPoints);
}

void PhysicsWorld::Impl::DeliverEvents() {
    if (events.empty())
        return;
    const uint64_t gen = generation;
    delivering = true;
    // The cursor is a member because EndContactsOf, when a handler triggers it, needs to know
    // which events are still waiting.
    for (deliverCursor = 0; deliverCursor < events.size(); ++deliverCursor) {
        Event& e = events[deliverCursor];
        if (e.cancelled)
            continue;
        Deliver(e);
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
    // A begin is dropped when either collider has been unregistered since the contact was found.
    // An end is still delivered, so that a component told of the begin also hears of the end.
    if (e.began && (!ia.registered || !ib.registered))
        return;
    const uint64_t gen = generation;
    DeliverSide(ia, ib, e, true);
    if (generation != gen)
        return;
    // Checked again, because handlers on the first side may have unregistered the second.
    if (e.began && !ib.registered)
        return;
    DeliverSide(ib, ia, e, false);
}

void PhysicsWorld::Impl::DeliverSide(Collider::Impl& self, Collider::Impl& other, const Event& e,
                                     bool selfIsA) {
    // Components are copied to a list first, since a handler may add to the object's own list.
    // Those on the collider's object come first, then those on its body's object if that is
    // another one.
    std::vector<Component*> targets;
    SceneObject& so = self.self.Owner();
    for (const auto& c : so.Components())
        targets.push_back(c.get());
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
        if (!selfIsA) {
            // GatherContacts stores normals that point towards a. They are turned round for b, so
            // each side sees normals that point towards itself.
            for (ContactPoint& p : col.contacts)
                p.normal = -p.normal;
        }
        // The other side's velocity as seen from this one: with A moving at 3 and B at -1 along an
        // axis, A is told -4 and B is told 4.
        col.relativeVelocity = selfIsA ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
    }
    const uint64_t gen = generation;
    for (Component* comp : targets) {
        // Asked right before each call, because an earlier handler may have disabled this
        // component.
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
    // The records leave current before any handler runs. A nested call for the same collider then
    // finds nothing, and the next DiffContacts does not report the end a second time.
    std::erase_if(current, [&c](const Record& r) { return r.a == &c || r.b == &c; });
    for (const Record& r : ended) {
        bool pendingBegan = false;
        if (delivering) {
            // Starts after the cursor, since the event at the cursor is already being delivered. A
            // begin that still waits is cancelled and its end is left out too, because no
            // component has heard of that contact.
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
        Deliver(e);
        if (generation != gen)
            return;
    }
}

// ---------------------------------------------------------------------------------------
// Queries

bool PhysicsWorld::Impl::QueryAccepts(const Collider::Impl& c, uint32_t mask, bool includeTriggers) const {
    if (!c.registered)
        return false;
    if (c.key.isTrigger && !includeTriggers)
        return false;
    // Bit n of the mask stands for layer n: a collider on layer 3 passes if the mask contains 8.
    return (mask >> c.layer) & 1u;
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
    // Runs without end events: contacts of an unloading scene are simply forgotten.
    impl_->Clear();
}

void PhysicsWorld::StepOnce(float seconds) {
    if (seconds <= 0.0f)
        return;
    impl_->Step(seconds);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                                   bool includeTriggers) {
    impl_->SyncForQuery();
    btSphereShape sphere(std::max(radius, 1e-5f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    struct Callback : btCollisionWorld::ContactResultCallback {
        const Impl* w = nullptr;
        const btCollisionObject* probe = nullptr;
        uint32_t mask = 0;
        bool triggers = false;
        std::vector<Collider::Impl*> found;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex() !=
                   kForeignObject;
        }
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            // Bullet may pass the probe as either of the two objects. The collider and its child
            // index are both taken from the other side.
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
    // A collider is found once per contact point. Sorting by serial puts the duplicates next to
    // each other for unique and gives the result a fixed order.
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
    // Bullet may give the normal in the hit object's own frame, in which case it is turned by that
    // object's rotation.
    const btVector3 n = normalInWorldSpace
                            ? r.m_hitNormalLocal
                            : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    h.normal = glm::normalize(FromBt(n));
    h.point = FromBt(from.lerp(to, r.m_hitFraction));
    // The fraction refers to the length of the ray after the cap: 0.25 of a ray 40 long is a
    // distance of 10.
    h.distance = static_cast<float>(r.m_hitFraction) * distance;
    return h;
}

}  // namespace

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 uint32_t layerMask, bool includeTriggers) {
    std::vector<RaycastHit> hits;
    const float len = glm::length(direction);
    // Written as a negation so that NaN is rejected along with zero and negative values.
    if (!(len > 0.0f) || !(maxDistance > 0.0f))
        return hits;
    impl_->SyncForQuery();
    const Vec3 dir = direction / len;
    // Keeps the end point finite when a caller passes infinity as the distance.
    const float distance = std::min(maxDistance, 1e6f);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * distance);
    struct Callback : btCollisionWorld::RayResultCallback {
        const Impl* w = nullptr;
        uint32_t mask = 0;
        bool triggers = false;
        btVector3 from, to;
        float distance = 0;
        std::vector<std::pair<RaycastHit, uint64_t>> hits;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex() !=
                   kForeignObject;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            // For a compound, Bullet puts the child's index here. Without shape info, -1 is passed
            // on, which ColliderAt needs only for compounds.
            const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider::Impl* c = w->ColliderAt(r.m_collisionObject, index);
            if (!c || !w->QueryAccepts(*c, mask, triggers))
                return m_closestHitFraction;
            hits.emplace_back(RayHit(*c, r, normalInWorldSpace, from, to, distance), c->serial);
            // Returning the fraction unchanged keeps Bullet from shortening the ray, so shapes
            // behind this hit are reported too.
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
    // Equal distances are ordered by serial, so the result does not depend on the order in which
    // Bullet visits the objects.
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
            const btVector3 d = m_rayToWorld - m_rayFromWorld;
            // Cuts the ray against the bounds one axis at a time, keeping the latest entry and the
            // earliest exit. A ray from x = 0 to 10 meets bounds from 4 to 6 between about 0.4 and
            // 0.6; one that starts inside gives 0.
            btScalar enter = 0, exit = 1;
            for (int i = 0; i < 3; ++i) {
                const btScalar lo = proxy.m_aabbMin[i] - kBoundsSlack, hi = proxy.m_aabbMax[i] + kBoundsSlack;
                const btScalar o = m_rayFromWorld[i];
                // A ray that does not move along this axis would divide by zero. It is either
                // between the two planes for its whole length or misses the box.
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
            // One accepted solid is enough to test the body. addSingleResult then checks the
            // collider that was actually hit, so a child the mask leaves out does not become the
            // result.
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
            // Refuses each object, so rayTest does no shape tests of its own and serves only to
            // fill candidates.
            return false;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider::Impl* c = w->ColliderAt(r.m_collisionObject, index);
            if (!c || !w->QueryAccepts(*c, mask, triggers))
                return m_closestHitFraction;
            const float d = static_cast<float>(r.m_hitFraction) * distance;
            // Keeps the nearer hit and, at equal distance, the lower serial, the same order
            // RaycastAll sorts by.
            if (best && (d > best->distance || (d == best->distance && c->serial >= bestSerial)))
                return m_closestHitFraction;
            best = RayHit(*c, r, normalInWorldSpace, m_rayFromWorld, m_rayToWorld, distance);
            bestSerial = c->serial;
            // Shapes are tested only for hits strictly nearer than this fraction: leave room above
            // the best hit so one at an equal distance (lower serial wins) is still reported, and
            // never reach zero, which would end the query.
            const btScalar f = r.m_hitFraction;
            const btScalar room = std::max(f * btScalar(1.0001), std::nextafter(f, btScalar(1)));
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
        // The list is sorted by entry, so once one object's bounds begin behind the best hit, the
        // rest do too.
        if (entry > cb.m_closestHitFraction)
            break;
        btCollisionWorld::rayTestSingle(fromPose, toPose, o, o->getCollisionShape(), o->getWorldTransform(),
                                        cb);
    }
    return cb.best;
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    const uint64_t key = PairKey(a.Serial(), b.Serial());
    // Tells whether the set really changed. Repeating a call with the same value then returns
    // early and costs no refresh.
    const bool changed = ignore ? impl_->ignoredPairs.insert(key).second : impl_->ignoredPairs.erase(key) > 0;
    if (!changed)
        return;
    // Re-entering the broadphase with one side is enough to drop or find the pair again; the
    // side that moves takes it, so a static wall does not leave and wake all that rests on it.
    Collider::Impl* sides[2] = {a.GetImpl(), b.GetImpl()};
    for (Collider::Impl*& c : sides) {
        // A collider outside this world has nothing to refresh. The pair is stored by serial all
        // the same and applies once both are registered.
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
    // Changes only the settings. The next sync notices the difference from appliedLayers and
    // refreshes the colliders on the layers concerned.
    engine_.settings.SetLayersIgnored(layerA, layerB, ignore);
}

bool PhysicsWorld::IsLayerCollisionIgnored(int layerA, int layerB) const {
    return engine_.settings.LayersIgnored(layerA, layerB);
}

size_t PhysicsWorld::BodyCount() const {
    return impl_->bodies.size();
}

uint64_t PhysicsWorld::BulletSteps() const {
    // Counts the steps Bullet actually ran; those that Step skipped because all was settled are
    // not included.
    return impl_->bulletSteps;
}

}  // namespace keyhole
