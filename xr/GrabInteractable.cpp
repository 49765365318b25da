/*
 * Moves a held object so that its own attach point meets that of its first selector, and lends its
 * rigid body to the grab for that time. OnSelectEntering saves the body's settings and starts the
 * velocity measurement, ProcessInteractable follows the hand phase by phase through TargetPose,
 * and OnSelectExiting restores the settings and applies the throw. saved_, lastPosition_ and
 * velocity_ carry the state between these calls.
 */
#include "xr/GrabInteractable.h"

#include <cmath>

#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "xr/SocketInteractor.h"

namespace keyhole {

void GrabInteractable::Describe(TypeBuilder<GrabInteractable>& type) {
    type.Purpose("An object that hands and sockets pick up.");
    type.Base<Interactable>();
    type.Field("movementType", &GrabInteractable::movementType)
        .Group("Grab")
        .Enum({"VelocityTracking", "Kinematic", "Instantaneous"})
        .Tooltip("How the object follows the hand");
    type.Field("trackPosition", &GrabInteractable::trackPosition).Group("Grab");
    type.Field("trackRotation", &GrabInteractable::trackRotation).Group("Grab");
    type.Field("throwOnDetach", &GrabInteractable::throwOnDetach)
        .Group("Grab")
        .Tooltip("Keep the hand's velocity when let go");
    type.Field("smoothing", &GrabInteractable::smoothing)
        .Group("Grab")
        .Range(0.0, 100.0)
        .Tooltip("Follow speed while held (1/s); 0 snaps at once");
}

RigidBody* GrabInteractable::Body() const {
    return GetComponent<RigidBody>();
}

// Without a selector the result is the current pose, and an untracked part also keeps its current
// value.
void GrabInteractable::TargetPose(Vec3& position, Quat& rotation) {
    Transform& self = GetTransform();
    position = self.Position();
    rotation = self.Rotation();
    Interactor* selector = FirstInteractorSelecting();
    if (!selector)
        return;
    Transform& attach = selector->GetAttachTransform();
    Transform& own = GetAttachTransform();
    // The object's attach point is expressed in the object's own frame, so the offset stays valid
    // once the object turns.
    const Quat inv = glm::inverse(rotation);
    const Vec3 offsetPos = inv * (own.Position() - position);
    const Quat offsetRot = inv * own.Rotation();
    if (trackRotation)
        rotation = attach.Rotation() * glm::inverse(offsetRot);
    // Uses the rotation chosen just above, so the order matters. With no rotation and an offset of
    // (0, 0, 0.1), a hand at (1, 1, 1) puts the object at (1, 1, 0.9).
    if (trackPosition)
        position = attach.Position() - rotation * offsetPos;
}

void GrabInteractable::Follow(bool snap) {
    Vec3 p;
    Quat q;
    TargetPose(p, q);
    Transform& t = GetTransform();
    if (!snap && smoothing > 0.0f) {
        // Exponential easing makes the speed independent of frame rate. With smoothing 10 and a
        // 0.1 s frame, k is 1 - e^-1, so about 63% of the gap is closed.
        const float k = 1.0f - std::exp(-smoothing * GetTime().deltaTime);
        p = glm::mix(t.Position(), p, k);
        q = glm::slerp(t.Rotation(), q, k);
    }
    // Held still (in a socket, say), the object is already there: setting the same pose
    // again would only mark it moved for physics and the touch tests.
    if (t.Position() == p && t.Rotation() == glm::normalize(q))
        return;
    t.SetPositionAndRotation(p, q);
}

void GrabInteractable::ProcessInteractable(UpdatePhase phase) {
    Interactable::ProcessInteractable(phase);
    if (!IsSelected())
        return;
    RigidBody* body = Body();
    switch (phase) {
        case UpdatePhase::Fixed: {
            if (!body)
                break;
            Vec3 p;
            Quat q;
            TargetPose(p, q);
            if (movementType == MovementType::VelocityTracking) {
                const float dt = GetTime().deltaTime;
                // Velocity that covers the gap in one step: 0.1 m in 0.02 s gives 5 m/s. A zero
                // step would divide by zero, so the old velocity stays.
                if (dt > 0.0f)
                    body->SetVelocity((p - GetTransform().Position()) / dt);
                if (trackRotation)
                    GetTransform().SetRotation(q);
            } else if (movementType == MovementType::Kinematic) {
                body->MovePosition(p);
                body->MoveRotation(q);
            }
            break;
        }
        case UpdatePhase::Dynamic: {
            if (movementType != MovementType::VelocityTracking)
                Follow(false);
            const Vec3 now = GetTransform().Position();
            const float dt = GetTime().deltaTime;
            // Measured from the pose reached in this phase, after any follow, and used as the
            // throw velocity on release.
            velocity_ = dt > 0.0f ? (now - lastPosition_) / dt : Vec3{0.0f};
            lastPosition_ = now;
            break;
        }
        case UpdatePhase::OnBeforeRender:
            if (movementType != MovementType::VelocityTracking)
                Follow(smoothing <= 0.0f);
            break;
        case UpdatePhase::Late:
            break;
    }
}

void GrabInteractable::OnSelectEntering(const SelectEnterEventArgs& args) {
    Interactable::OnSelectEntering(args);
    // The new selector is expected to be in the list already, so a size of one means the first
    // grab. A second hand must not save the settings the grab itself has changed.
    if (InteractorsSelecting().size() != 1)
        return;
    if (RigidBody* body = Body(); body && !saved_.valid) {
        saved_ = {true, body->IsKinematic(), body->UseGravity()};
        if (movementType == MovementType::VelocityTracking) {
            body->SetUseGravity(false);
        } else {
            body->SetVelocity(Vec3{0.0f});
            body->SetAngularVelocity(Vec3{0.0f});
            body->SetKinematic(true);
        }
    }
    if (movementType != MovementType::VelocityTracking && smoothing <= 0.0f)
        Follow(true);
    // Taken after the snap, so the jump to the hand does not count as movement in the first
    // measured velocity.
    lastPosition_ = GetTransform().Position();
    velocity_ = Vec3{0.0f};
}

void GrabInteractable::OnSelectExiting(const SelectExitEventArgs& args) {
    Interactable::OnSelectExiting(args);
    // The leaving selector is expected to be still listed, so one means the last to let go; before
    // that the body stays as the grab set it.
    if (InteractorsSelecting().size() != 1)
        return;
    RigidBody* body = Body();
    if (body && saved_.valid) {
        body->SetKinematic(saved_.kinematic);
        body->SetUseGravity(saved_.gravity);
        const bool fromSocket = dynamic_cast<SocketInteractor*>(args.interactorObject) != nullptr;
        // A body that was kinematic before the grab gets no throw. Otherwise velocity is set
        // either way, to zero after a socket or with throwOnDetach off, which discards what
        // tracking left on the body.
        if (!saved_.kinematic) {
            body->SetVelocity(throwOnDetach && !fromSocket ? velocity_ : Vec3{0.0f});
            body->SetAngularVelocity(Vec3{0.0f});
        }
    }
    // Clearing valid lets the next first grab save the body's settings afresh.
    saved_ = {};
    velocity_ = Vec3{0.0f};
}

}  // namespace keyhole
