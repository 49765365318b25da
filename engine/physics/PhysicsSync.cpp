// Keeping Bullet in step with the scene: registering shapes and bodies with their
// objects, pushing transforms and settings before a step and pulling poses after it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ChangeCount.h"
#include "engine/SceneObject.h"
#include "engine/physics/PhysicsInternal.h"

namespace keyhole {

using namespace physics;

namespace {

// Requests the object's own bytes in steps of 64, not what it points to. A prefetch is a hint: it
// changes timing, never results.
void PrefetchObject(const SceneObject& o) {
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

}  // namespace

// ---------------------------------------------------------------------------------------
// Structure

RigidBody::Impl* PhysicsWorld::Impl::FindBody(const Collider::Impl& c) const {
    // The climb starts at the collider's own object, so a body there wins over one on an ancestor.
    // Bodies that are unregistered or belong to another world are passed over. A null result makes
    // the collider static.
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

// Cuts the collider's ties to the world and to its body, and leaves c.body null for the caller to
// set. The old body is marked for a rebuild because its Bullet shape may still refer to this
// collider's shape.
void PhysicsWorld::Impl::Detach(Collider::Impl& c) {
    if (c.objectInWorld) {
        // Bodies asleep on a static shape would stay hanging in the air once it is gone, so they
        // are woken. A body's trigger has no contact response, so nothing rests on it.
        if (!c.body)
            WakeTouching(c.object.get());
        RemoveObject(c);
    }
    if (c.body) {
        std::erase(c.body->solids, &c);
        std::erase(c.body->triggers, &c);
        c.body->structureDirty = true;
        c.body = nullptr;
    }
}

void PhysicsWorld::Impl::RecomputeAttachments() {
    attachmentsDirty = false;
    for (Collider::Impl* c : colliders) {
        RigidBody::Impl* nb = FindBody(*c);
        // Stored so that Sync can tell an unchanged parent chain from a changed one without
        // calling FindBody again.
        c->chainSignature = ChainSignature(c->self.GetTransform());
        if (nb == c->body)
            continue;
        Detach(*c);
        c->body = nb;
        // Makes Sync build the collider anew in its new role: as a static object when nb is null,
        // otherwise as part of nb.
        c->shapeDirty = true;
        if (nb)
            nb->structureDirty = true;
        structureChanged = true;
    }
}

// The scene pose as a rigid transform. Scale has no place in it, which is why Sync treats a
// changed scale as a changed shape.
btTransform PhysicsWorld::Impl::BodyPose(const RigidBody::Impl& b) const {
    const Transform& t = b.self.GetTransform();
    return ToBt(t.Position(), t.Rotation());
}

void PhysicsWorld::Impl::AddObject(Collider::Impl& c) {
    // Repeated calls do nothing, and structureChanged is raised only by a real change, so a call
    // without effect does not make Step gather contacts. RemoveObject, AddBody and RemoveBody keep
    // the same rule.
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
    // A lost body must stay out, and callers such as RebuildBody rely on this check instead of
    // making their own.
    if (b.inWorld || b.lost)
        return;
    world.addRigidBody(b.body.get());
    b.inWorld = true;
    // Recorded on the first entry only. Later rebuilds take the body out and put it back, and must
    // not shift the place ReturnFallen returns it to.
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

// Finds neighbours through the contact manifolds of the last collision pass. Bullet drops an
// object's manifolds when the object leaves the world, so this has to run before the removal.
void PhysicsWorld::Impl::WakeTouching(const btCollisionObject* o) {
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
    // Neighbours are woken while the manifolds still exist, and the object is out of the world
    // before its shape is replaced.
    if (c.objectInWorld) {
        WakeTouching(c.object.get());
        RemoveObject(c);
    }
    if (c.shapeDirty || !c.shape)
        c.BuildShape();
    if (!c.object) {
        // The object outlives later rebuilds, so index and pointer are set once. Queries read them
        // to get from a Bullet object back to its collider.
        c.object = std::make_unique<btCollisionObject>();
        c.object->setUserIndex(kColliderObject);
        c.object->setUserPointer(&c);
    }
    c.object->setCollisionShape(c.shape.get());
    // Set on each rebuild, because isTrigger may have changed. CF_NO_CONTACT_RESPONSE lets Bullet
    // detect overlaps with a trigger without pushing anything away.
    c.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                (c.key.isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    c.object->forceActivationState(ISLAND_SLEEPING);
    const ShapeFrame f = c.Frame();
    c.object->setWorldTransform(ToBt(f.position, f.rotation));
    c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
    c.refresh = false;
    // Comes last because Bullet computes the broadphase bounds from the shape and pose the object
    // has when it is added.
    AddObject(c);
}

void PhysicsWorld::Impl::UpdateChildLocal(Collider::Impl& c) {
    RigidBody::Impl& b = *c.body;
    const ShapeFrame f = c.Frame();
    // The collider's pose as seen from the body: with no rotation, a body at x = 10 and a collider
    // at x = 12 give a local x of 2.
    c.local = BodyPose(b).inverse() * ToBt(f.position, f.rotation);
    if (c.key.isTrigger) {
        // Placed from the body's pose in Bullet, so the trigger sits where the simulation has the
        // body.
        if (c.object)
            c.object->setWorldTransform(b.Body().getWorldTransform() * c.local);
        return;
    }
    if (b.usesCompound) {
        const auto it = std::find(b.solids.begin(), b.solids.end(), &c);
        if (it != b.solids.end()) {
            // RebuildBody adds children in the order of b.solids, so a collider's position in that
            // list is its child index. Reordering the list without a rebuild would move the wrong
            // child.
            b.compound->updateChildTransform(static_cast<int>(it - b.solids.begin()), c.local, true);
            if (b.inWorld)
                world.updateSingleAabb(b.body.get());
        }
    }
}

// Compares the values last applied with those the scene asks for now. settingsDirty covers changes
// that do not show on the body itself, such as new world gravity.
bool PhysicsWorld::Impl::BodySettingsChanged(const RigidBody::Impl& b) const {
    const RigidBody& s = b.self;
    return b.mass != s.mass || b.drag != s.drag || b.angularDrag != s.angularDrag ||
           b.kinematic != b.WantsKinematic() || b.useGravity != b.WantsGravity() ||
           b.detect != b.WantsDetect() || b.mode != b.WantsMode() || b.settingsDirty;
}

void PhysicsWorld::Impl::ApplyBodySettings(RigidBody::Impl& b) {
    btRigidBody& rb = b.Body();
    const RigidBody& s = b.self;
    // Read before b.kinematic is overwritten, since both branches below need to know whether the
    // body is switching.
    const bool wasKinematic = b.kinematic;
    b.mass = s.mass;
    b.drag = s.drag;
    b.angularDrag = s.angularDrag;
    b.kinematic = b.WantsKinematic();
    b.useGravity = b.WantsGravity();
    b.detect = b.WantsDetect();
    b.mode = b.WantsMode();
    b.settingsDirty = false;
    int flags = rb.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (b.kinematic) {
        // Mass 0 tells Bullet that forces cannot move the body. Deactivation is disabled because
        // the scene moves it, and it must not be asleep when that happens.
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.forceActivationState(DISABLE_DEACTIVATION);
        // Leftover velocity is cleared only on the switch; another settings change on a body that
        // was already kinematic leaves it alone.
        if (!wasKinematic) {
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
        }
    } else {
        // Bullet reads mass 0 as immovable, so a dynamic body gets at least 1e-6 kg.
        const btScalar m = std::max(b.mass, 1e-6f);
        // Used when the body has no solids and its empty compound offers nothing to compute
        // inertia from: 2 kg gives 0.2 on each axis.
        btVector3 inertia(m * 0.1f, m * 0.1f, m * 0.1f);
        if (!b.solids.empty())
            rb.getCollisionShape()->calculateLocalInertia(m, inertia);
        rb.setMassProps(m, inertia);
        rb.setCollisionFlags(flags);
        // activate does not lift DISABLE_DEACTIVATION, so without forcing the state a formerly
        // kinematic body could never fall asleep.
        if (wasKinematic || rb.getActivationState() == DISABLE_DEACTIVATION)
            rb.forceActivationState(ACTIVE_TAG);
        rb.activate(true);
    }
    rb.updateInertiaTensor();
    auto damping = [](float perSecond) {
        // Turns a decay rate into the fraction of velocity Bullet removes per second: drag 0 gives
        // 0, drag 1 about 0.632, and large values approach 1. Negative drag counts as 0.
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
        // Half the thinnest side of the bounds. Margins aside, a box of 1 x 0.2 x 2 gives 0.1, so
        // Bullet sweeps a sphere of radius 0.08 once a step moves the body farther than 0.1.
        btScalar r = std::min({half.x(), half.y(), half.z()});
        // An empty compound has no extent, and a threshold of 0 would switch continuous detection
        // off.
        if (!(r > 0))
            r = 0.05f;
        rb.setCcdMotionThreshold(r);
        rb.setCcdSweptSphereRadius(r * 0.8f);
    }
}

// Builds the Bullet side of a body from b.solids and b.triggers, which Sync must have filled and
// sorted beforehand. The body and its triggers leave the world first, because their shapes are
// about to be replaced.
void PhysicsWorld::Impl::RebuildBody(RigidBody::Impl& b) {
    // Kept before RemoveBody clears inWorld; it decides below whether the scene pose replaces the
    // one Bullet holds.
    const bool wasIn = b.inWorld;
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
    // A shape can serve the body directly only if both share one frame: a single solid, on the
    // body's own object, with its centre at zero. A centre of (0, 1, 0) needs a compound to carry
    // the offset. No solids also means a compound, so solids[0] is read only when it exists.
    b.usesCompound = !(b.solids.size() == 1 && &b.solids[0]->self.Owner() == &b.self.Owner() &&
                       b.solids[0]->key.center == Vec3(0.0f));
    if (b.usesCompound) {
        // Bullet keeps a tree over the children only from nine solids on; up to eight are tested
        // one by one.
        auto compound = std::make_unique<btCompoundShape>(b.solids.size() > 8);
        for (Collider::Impl* c : b.solids)
            compound->addChildShape(c->local, c->shape.get());
        // The body receives the new compound before the move assignment frees the old one, so it
        // never points to a freed shape.
        rb.setCollisionShape(compound.get());
        b.compound = std::move(compound);
    } else {
        rb.setCollisionShape(b.solids[0]->shape.get());
    }
    // A body that was being simulated keeps its Bullet pose; a scene move is left to the version
    // check in Sync. One that was out of the world is placed here, and recording the version keeps
    // Sync from placing it a second time.
    if (!wasIn) {
        rb.setWorldTransform(pose);
        rb.setInterpolationWorldTransform(pose);
        b.seenVersion = b.self.GetTransform().Version();
    }
    // Has to follow the choice of shape, because inertia and the swept sphere radius are computed
    // from it.
    ApplyBodySettings(b);
    for (Collider::Impl* c : b.triggers) {
        if (!c->object) {
            c->object = std::make_unique<btCollisionObject>();
            c->object->setUserIndex(kColliderObject);
            c->object->setUserPointer(c);
        }
        c->object->setCollisionShape(c->shape.get());
        // Triggers are objects of their own instead of children of the body's shape, so they add
        // nothing to its inertia and push nothing. Being separate, they must be moved whenever the
        // body moves.
        c->object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                     btCollisionObject::CF_NO_CONTACT_RESPONSE);
        c->object->forceActivationState(DISABLE_DEACTIVATION);
        c->object->setWorldTransform(rb.getWorldTransform() * c->local);
        c->object->setInterpolationWorldTransform(c->object->getWorldTransform());
        AddObject(*c);
    }
    // Follows ApplyBodySettings because Bullet looks at the kinematic flag when it sorts an added
    // body into a collision group.
    AddBody(b);
    b.structureDirty = false;
    b.refresh = false;
}

// ---------------------------------------------------------------------------------------
// Stepping

bool PhysicsWorld::Impl::Quiet(uint64_t changes, bool checkBodies) const {
    // posesSyncedAt is the change count at the start of the last full sync, so an equal count
    // means that nothing counted has changed since. posesSynced is false if that sync moved
    // something itself.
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

// Stands in for the end of Sync's body loop when the rest is skipped: it records the velocities
// before the step and notes whether a dynamic body is awake.
void PhysicsWorld::Impl::QuietStepPass() {
    for (RigidBody::Impl* b : bodies) {
        const btRigidBody& rb = *b->body;
        b->preVelocity = FromBt(rb.getLinearVelocity());
        if (!b->kinematic && rb.isActive())
            anyAwake = true;
    }
}

// Returns true when there was nothing to push and false after a full pass. The stages build on one
// another: attachments, layers and gravity, colliders, static objects, body lists, then bodies,
// each acting on flags raised earlier. Without forStep, pending move targets and the awake flag
// are left for the next step.
bool PhysicsWorld::Impl::Sync(bool forStep) {
    // Read before any work, so that a transform written during this sync shows up at the end as a
    // differing count.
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
            // Collects both sides of a changed pair: if bit 5 of row 2 flips, bits 2 and 5 are
            // set, and colliders on either layer are refreshed.
            changedLayers |= (1u << i) | (matrix[i] ^ appliedLayers[i]);
            appliedLayers[i] = matrix[i];
        }
    }
    if (owner.gravity != appliedGravity) {
        appliedGravity = owner.gravity;
        for (RigidBody::Impl* b : bodies)
            b->settingsDirty = true;
    }

    posesUnchanged = posesUnchanged && changedLayers == 0;
    const size_t nc = colliders.size();
    shapeWatch.resize(nc);
    for (size_t ci = 0; ci < nc; ++ci) {
        Collider::Impl* c = colliders[ci];
        ShapeWatch& watch = shapeWatch[ci];
        // Watches are matched by position, and a slot may now belong to a different collider, so
        // the pointer is compared before the key.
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
            // The signature detects a changed parent chain, so the climb in FindBody is spared for
            // colliders that merely moved.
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
            if (t.LossyScale() != c->scale)
                c->shapeDirty = true;
            if (c->shapeDirty) {
                // rebuilt below
            } else if (c->body) {
                // A collider on the body's own object moves with it, so its local pose cannot
                // change this way. A body due for a rebuild gets its local poses computed there.
                if (!c->body->structureDirty && &c->self.Owner() != &c->body->self.Owner())
                    UpdateChildLocal(*c);
            } else if (c->objectInWorld) {
                // The static object moves in place. Its bounds are updated by hand, resting
                // neighbours are woken, and staticMoved makes Step gather contacts even if no body
                // is awake.
                const ShapeFrame f = c->Frame();
                c->object->setWorldTransform(ToBt(f.position, f.rotation));
                world.updateSingleAabb(c->object.get());
                WakeTouching(c->object.get());
                staticMoved = true;
            }
        }
        // The shape is held by the body or its compound, so only a rebuild of the body can
        // exchange it.
        if (c->shapeDirty && c->body)
            c->body->structureDirty = true;
    }

    for (Collider::Impl* c : colliders) {
        if (c->body)
            continue;
        // A refresh alone takes the same path: the shape is kept, but the object leaves the world
        // and enters it again.
        if (c->shapeDirty || !c->objectInWorld || c->refresh)
            RebuildStatic(*c);
    }

    bool dirtyBodies = false;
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
            // c->key may still describe the old shape, as it is rebuilt only in RebuildBody;
            // CurrentKey gives the role the collider has now.
            if (c->body && c->body->structureDirty)
                (c->CurrentKey().isTrigger ? c->body->triggers : c->body->solids).push_back(c);
        }
        auto bySerial = [](const Collider::Impl* x, const Collider::Impl* y) {
            return x->serial < y->serial;
        };
        for (RigidBody::Impl* b : bodies) {
            if (!b->structureDirty)
                continue;
            // Makes the child order of the compound independent of the order in which colliders
            // are listed.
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
        // The values the next Quiet call compares against.
        bodyWatch[bi] = {&b->self, b->self.mass, b->self.drag, b->self.angularDrag};
        if (b->structureDirty) {
            RebuildBody(*b);
        } else if (BodySettingsChanged(*b)) {
            // Both settings affect which pairs Bullet forms, so a change takes the body and its
            // triggers out and back in. It must be read before ApplyBodySettings, which makes the
            // two sides equal.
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
        // A differing version means the scene moved the body: Pull and the move below record the
        // versions they cause themselves.
        if (!posesUnchanged && t.Version() != b->seenVersion) {
            const btTransform pose = BodyPose(*b);
            rb.setWorldTransform(pose);
            // For a kinematic body the old interpolation pose is kept, because Bullet derives its
            // velocity from the difference between that pose and the new one.
            if (!b->kinematic) {
                rb.setInterpolationWorldTransform(pose);
                rb.activate(true);
            }
            b->seenVersion = t.Version();
            moved = true;
        }
        // Only a step consumes the move targets. If just one of the two was given, the other part
        // keeps its current scene value.
        if (forStep && (b->hasMovePosition || b->hasMoveRotation)) {
            const Vec3 p = b->hasMovePosition ? b->movePosition : t.Position();
            const Quat q = b->hasMoveRotation ? b->moveRotation : t.Rotation();
            b->hasMovePosition = b->hasMoveRotation = false;
            // Writing an unchanged pose would be a needless change to the scene.
            if (t.Position() != p || t.Rotation() != glm::normalize(q))
                t.SetPositionAndRotation(p, q);
            const btTransform pose = ToBt(p, q);
            rb.setWorldTransform(pose);
            if (!b->kinematic) {
                rb.setInterpolationWorldTransform(pose);
                rb.activate(true);
            }
            b->seenVersion = t.Version();
            // Moving the body also moves the colliders on objects below it. Recording their
            // versions stops the next sync from treating them as shifted against the body.
            for (auto* list : {&b->solids, &b->triggers}) {
                for (Collider::Impl* c : *list)
                    c->seenVersion = c->self.GetTransform().Version();
            }
            moved = true;
        }
        if (moved) {
            for (Collider::Impl* c : b->triggers)
                c->object->setWorldTransform(rb.getWorldTransform() * c->local);
            // A step refreshes the bounds itself, but a query reads the broadphase right after
            // this sync.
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

// Copies Bullet's results back for awake dynamic bodies. Sleeping ones have not moved, and
// kinematic ones are led by the scene. Lost and fallen bodies are only queued here, their bad pose
// never reaching the scene; ReportLost and ReturnFallen deal with them afterwards.
void PhysicsWorld::Impl::Pull() {
    for (RigidBody::Impl* b : bodies) {
        if (!b->inWorld || b->kinematic)
            continue;
        btRigidBody& rb = *b->body;
        if (!rb.isActive())
            continue;
        anyAwake = true;
        const btTransform& w = rb.getWorldTransform();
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
        // Without this the next sync would push the pose back to Bullet as though the scene had
        // changed it, waking the body each time.
        b->seenVersion = t.Version();
        for (Collider::Impl* c : b->solids)
            c->seenVersion = c->self.GetTransform().Version();
        for (Collider::Impl* c : b->triggers) {
            c->seenVersion = c->self.GetTransform().Version();
            c->object->setWorldTransform(w * c->local);
        }
    }
}

// One NaN or infinity anywhere in position, rotation or the two velocities is enough to fail.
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

// Puts bodies queued by Pull back at the pose they had when they first entered the world. They
// restart at rest; with the velocity kept, they would go on at the speed of their fall.
void PhysicsWorld::Impl::ReturnFallen() {
    for (RigidBody::Impl* b : fallenBodies) {
        // The new pose reaches Bullet at the next sync (the transform's version moved).
        b->body->setLinearVelocity(btVector3(0, 0, 0));
        b->body->setAngularVelocity(btVector3(0, 0, 0));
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
        // Pull has set lost already, so AddBody will refuse this body from now on.
        RemoveBody(*b);
        // Replaces values that may be NaN, so later reads of the velocity get finite numbers.
        b->body->setLinearVelocity(btVector3(0, 0, 0));
        b->body->setAngularVelocity(btVector3(0, 0, 0));
        engine.log.Error("RigidBody on '" + b->self.Owner().Name() +
                         "': its pose or velocity is no longer finite; it is taken out of the simulation");
    }
    lostBodies.clear();
}

// Kinematic bodies and triggers that follow a body can start or end an overlap without a dynamic
// body being awake, so their mere presence is reason enough to look again.
bool PhysicsWorld::Impl::ContactsMayChange() const {
    return structureChanged || staticMoved || anyAwake || kinematicCount > 0 || followerCount > 0;
}

// Pushes the scene into Bullet, steps, pulls the poses back, and only then compares contacts and
// delivers events. Each later stage is skipped when the flags show that it could find nothing new.
void PhysicsWorld::Impl::Step(float seconds) {
    anyAwake = false;
    const bool quiet = Sync(true);
    const bool awakeAtStart = anyAwake;
    // The previous step was just as quiet and left nothing awake, so its poses and contacts still
    // stand.
    if (quiet && settled && !awakeAtStart)
        return;
    ++bulletSteps;
    // With zero substeps allowed, Bullet advances once by exactly the given time instead of saving
    // up remainders.
    world.stepSimulation(seconds, 0, seconds);
    // Nothing was awake and nothing woke anything: Bullet moved no body.
    if (!(quiet && allAsleep))
        Pull();
    ReportLost();
    ReturnFallen();
    // A body that falls asleep during this step was awake at its start and may have moved, so a
    // further step has to pass before all count as asleep.
    allAsleep = !awakeAtStart && !anyAwake && kinematicCount == 0;
    // Unlike allAsleep this ignores kinematicCount: a scene with a resting kinematic body can
    // settle, provided the sync had nothing to push.
    settled = quiet && !awakeAtStart && !anyAwake;
    // Evaluated before the two flags it depends on are cleared for the next step.
    const bool gather = ContactsMayChange();
    structureChanged = false;
    staticMoved = false;
    if (!gather)
        return;
    GatherContacts();
    DiffContacts();
    DeliverEvents();
}

}  // namespace keyhole
