/*
 * Implements the component side of a rigid body. Setters and move requests store values and
 * invalidate the world, while velocity, force and torque calls act on the Bullet body directly.
 * Those direct calls go through Ready, which syncs pending changes first, then activate the body
 * and report it with Woken so the world does not treat it as asleep. Enabling registers the body
 * with the world; disabling, destruction or the destructor takes it out, whichever comes first.
 */
#include "engine/SceneObject.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsLimits.h"

namespace keyhole {

using namespace physics;

RigidBody::Impl::Impl(RigidBody& b)
    : self(b), serial(NextSerial()), compound(std::make_unique<btCompoundShape>()) {}

RigidBody::Impl::~Impl() = default;

btRigidBody& RigidBody::Impl::Body() {
    if (!body) {
        // Mass and inertia are only starting values; registering marks the settings dirty so that
        // the real ones can follow.
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, compound.get(), btVector3(1, 1, 1));
        body = std::make_unique<btRigidBody>(info);
        body->setUserIndex(kBodyObject);
        body->setUserPointer(this);
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        const Transform& t = self.GetTransform();
        body->setWorldTransform(ToBt(t.Position(), t.Rotation()));
        // The interpolation pose is set too, as it would otherwise keep the identity pose from
        // construction.
        body->setInterpolationWorldTransform(body->getWorldTransform());
    }
    return *body;
}

RigidBody::RigidBody() : impl_(std::make_unique<Impl>(*this)) {}

RigidBody::~RigidBody() {
    if (impl_ && impl_->world && impl_->registered)
        impl_->world->Unregister(*impl_);
}

namespace {

// Brings a registered body's Bullet state up to date before code acts on it directly.
btRigidBody* Ready(RigidBody::Impl& i) {
    // Outside a world there is nothing to sync. The result can be null before the first
    // registration, so callers test it.
    if (!i.registered)
        return i.body.get();
    // Pending changes go in first, so a shape or mode change made just before a force already
    // counts for it.
    if (i.structureDirty || i.settingsDirty || i.world->attachmentsDirty)
        i.world->Sync(false);
    return i.body.get();
}

// Code pushed or woke the body: the next step reads the world's bodies back again.
void Woken(RigidBody::Impl& i) {
    if (i.world)
        i.world->allAsleep = false;
}

}  // namespace

// The dirty flag alone is not enough: OnFieldWritten also invalidates the world, which may skip a
// step when nothing seems to have changed. The other three setters work the same way.
void RigidBody::SetKinematic(bool k) {
    isKinematic_ = k;
    impl_->settingsDirty = true;
    OnFieldWritten();
}

void RigidBody::SetUseGravity(bool g) {
    useGravity_ = g;
    impl_->settingsDirty = true;
    OnFieldWritten();
}

void RigidBody::SetDetectCollisions(bool d) {
    detectCollisions_ = d;
    impl_->settingsDirty = true;
    OnFieldWritten();
}

void RigidBody::SetCollisionDetectionMode(CollisionDetectionMode m) {
    mode_ = m;
    impl_->settingsDirty = true;
    OnFieldWritten();
}

Vec3 RigidBody::Velocity() const {
    return impl_->body ? FromBt(impl_->body->getLinearVelocity()) : Vec3(0.0f);
}

void RigidBody::SetVelocity(const Vec3& v) {
    btRigidBody* b = Ready(*impl_);
    if (!b || isKinematic_)
        return;
    b->setLinearVelocity(ToBt(v));
    // Bullet does not move a sleeping body, so the new velocity takes effect only once the body is
    // awake.
    b->activate(true);
    Woken(*impl_);
}

Vec3 RigidBody::AngularVelocity() const {
    return impl_->body ? FromBt(impl_->body->getAngularVelocity()) : Vec3(0.0f);
}

void RigidBody::SetAngularVelocity(const Vec3& w) {
    btRigidBody* b = Ready(*impl_);
    if (!b || isKinematic_)
        return;
    b->setAngularVelocity(ToBt(w));
    b->activate(true);
    Woken(*impl_);
}

void RigidBody::AddForce(const Vec3& force, ForceMode mode) {
    btRigidBody* b = Ready(*impl_);
    if (!b || isKinematic_)
        return;
    const btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force:
            b->applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            // Bullet divides a force by mass, so multiplying first cancels that: with mass 2, an
            // acceleration of 3 becomes a force of 6.
            b->applyCentralForce(f * mass);
            break;
        case ForceMode::Impulse:
            b->applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            b->setLinearVelocity(b->getLinearVelocity() + f);
            break;
    }
    b->activate(true);
    Woken(*impl_);
}

void RigidBody::AddRelativeForce(const Vec3& force, ForceMode mode) {
    // Turns the vector from the object's frame to world axes: after a quarter turn about y, local
    // +z pushes along world +x.
    AddForce(GetTransform().Rotation() * force, mode);
}

void RigidBody::AddTorque(const Vec3& torque, ForceMode mode) {
    btRigidBody* b = Ready(*impl_);
    if (!b || isKinematic_)
        return;
    const btVector3 t = ToBt(torque);
    // Torque that gives the angular acceleration `t` (inertia in the body's principal frame).
    auto scaled = [&]() {
        const btMatrix3x3& r = b->getWorldTransform().getBasis();
        // The work is done in the body frame, where inertia is one number per axis. An inverse
        // inertia of 0.5 and a wanted acceleration of 3 give a torque of 6; an inverse of 0 marks
        // an axis that cannot turn and yields 0 instead of a division by zero.
        btVector3 local = r.transpose() * t;
        const btVector3 inv = b->getInvInertiaDiagLocal();
        for (int i = 0; i < 3; ++i)
            local[i] = inv[i] != 0 ? local[i] / inv[i] : 0;
        return r * local;
    };
    switch (mode) {
        case ForceMode::Force:
            b->applyTorque(t);
            break;
        case ForceMode::Acceleration:
            b->applyTorque(scaled());
            break;
        case ForceMode::Impulse:
            b->applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            b->setAngularVelocity(b->getAngularVelocity() + t);
            break;
    }
    b->activate(true);
    Woken(*impl_);
}

void RigidBody::AddRelativeTorque(const Vec3& torque, ForceMode mode) {
    AddTorque(GetTransform().Rotation() * torque, mode);
}

void RigidBody::AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
    btRigidBody* b = Ready(*impl_);
    if (!b || isKinematic_)
        return;
    // Bullet takes the point as an offset from the body's origin in world axes; a force not in
    // line with that offset also adds spin.
    const btVector3 rel = ToBt(worldPoint - GetTransform().Position());
    const btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force:
            b->applyForce(f, rel);
            break;
        case ForceMode::Acceleration:
            b->applyForce(f * mass, rel);
            break;
        case ForceMode::Impulse:
            b->applyImpulse(f, rel);
            break;
        case ForceMode::VelocityChange:
            // An impulse is used instead of a direct velocity write because spin must change too.
            // With mass 2 and a change of 3 the impulse is 6, which Bullet divides back to 3.
            b->applyImpulse(f * mass, rel);
            break;
    }
    b->activate(true);
    Woken(*impl_);
}

void RigidBody::OnFieldWritten() {
    if (impl_->world)
        impl_->world->Invalidate();
}

void RigidBody::MovePosition(const Vec3& p) {
    // There is one slot per body, so a second call before the next step replaces the first.
    impl_->hasMovePosition = true;
    impl_->movePosition = p;
    if (impl_->world)
        impl_->world->Invalidate();
}

void RigidBody::MoveRotation(const Quat& q) {
    impl_->hasMoveRotation = true;
    impl_->moveRotation = glm::normalize(q);
    if (impl_->world)
        impl_->world->Invalidate();
}

bool RigidBody::IsSleeping() const {
    // A kinematic body is never reported as sleeping, whatever Bullet's activation state says.
    return impl_->registered && impl_->body && !isKinematic_ && !impl_->body->isActive();
}

void RigidBody::WakeUp() {
    if (impl_->body)
        impl_->body->activate(true);
    Woken(*impl_);
}

void RigidBody::OnEnabled() {
    // If no physics system is found the body stays unregistered, and the setters only store their
    // values.
    if (PhysicsWorld* w = GetEngine().FindSystemFor<PhysicsWorld>(*this, "PhysicsWorld"))
        w->impl_->Register(*impl_);
}

void RigidBody::OnDisabled() {
    if (impl_->world && impl_->registered)
        impl_->world->Unregister(*impl_);
}

void RigidBody::OnDestroyed() {
    // If disabling came first, the world pointer is already null and this does nothing; the
    // destructor relies on the same test.
    if (impl_->world && impl_->registered)
        impl_->world->Unregister(*impl_);
}

void RigidBody::Describe(TypeBuilder<RigidBody>& type) {
    type.Purpose("Lets physics move its object: mass, gravity, kinematic mode, velocity and forces.");
    type.Field("mass", &RigidBody::mass).Tooltip("Mass in kilograms").Range(0.0, kMaxPhysicsMass);
    type.Field("drag", &RigidBody::drag).Tooltip("Linear damping per second");
    type.Field("angularDrag", &RigidBody::angularDrag).Tooltip("Angular damping per second");
    // Bound to the member and not to SetKinematic, so the world hears of a registry write through
    // OnFieldWritten.
    type.Field("isKinematic", &RigidBody::isKinematic_)
        .Tooltip("Moved only by code; contacts do not move it");
    type.Field("useGravity", &RigidBody::useGravity_);
    type.Field("detectCollisions", &RigidBody::detectCollisions_)
        .Tooltip("Off: collides with nothing and triggers nothing");
    // The names must keep the order of the CollisionDetectionMode enumerators.
    type.Field("collisionDetectionMode", &RigidBody::mode_)
        .Enum({"Discrete", "Continuous", "ContinuousDynamic", "ContinuousSpeculative"})
        .Tooltip(
            "Continuous modes sweep a step's motion once the body moves more than half its thickness: "
            "a small fast prop (a key, a fuse) then does not pass through a thin floor");
    type.Operation("WakeUp", &RigidBody::WakeUp);
    type.Operation("SetKinematic", &RigidBody::SetKinematic);
    type.Operation("SetUseGravity", &RigidBody::SetUseGravity);
    type.Operation("SetDetectCollisions", &RigidBody::SetDetectCollisions);
}

}  // namespace keyhole
