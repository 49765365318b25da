#pragma once
#include "engine/physics/RigidBody.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"
#include "xr/XrTypes.h"

namespace keyhole {

/// An object that hands and sockets pick up. While selected it follows its first selector's
/// attach point in every phase, with its own attach point (attachTransform) on it, and its
/// rigid body is kinematic (gravity off for velocity tracking). When the last selector lets
/// go the body gets its previous settings back and, when a hand (not a socket) lets go with
/// throwOnDetach, the velocity the object had in the last frame. A disabled grab interactable
/// cannot be selected, and disabling it ends its selection (cancelled).
class GrabInteractable : public Interactable {
    KEYHOLE_COMPONENT(GrabInteractable)
public:
    /// Instantaneous: the transform is set in the dynamic and before-render phases.
    /// Kinematic: as Instantaneous, and the body is also moved with MovePosition in the fixed
    /// phase. VelocityTracking: the body stays dynamic without gravity and gets the velocity
    /// that reaches the target in each fixed step.
    enum class MovementType { VelocityTracking, Kinematic, Instantaneous };
    MovementType movementType = MovementType::Instantaneous;
    bool trackPosition = true;
    bool trackRotation = true;
    bool throwOnDetach = true;
    /// Follow speed while held (1/s); 0 snaps at once.
    float smoothing = 0.0f;

    /// The rigid body on this object, or nullptr.
    RigidBody* Body() const;
    /// The pose this object takes to sit on its selector's attach point now.
    void TargetPose(Vec3& position, Quat& rotation);
    /// Velocity measured over the last dynamic phase while held (m/s).
    Vec3 TrackedVelocity() const { return velocity_; }

    void ProcessInteractable(UpdatePhase phase) override;
    void OnSelectEntering(const SelectEnterEventArgs& args) override;
    void OnSelectExiting(const SelectExitEventArgs& args) override;

private:
    void Follow(bool snap);
    struct SavedBody {
        bool valid = false;
        bool kinematic = false;
        bool gravity = true;
    } saved_;
    Vec3 lastPosition_{0.0f};
    Vec3 velocity_{0.0f};
};

}  // namespace keyhole
