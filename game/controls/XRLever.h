#pragma once
#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/SceneEvent.h"
#include "engine/Transform.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/Interactor.h"

namespace keyhole {

/// A two-way lever. While a hand selects it, the handle points from its pivot (the handle's
/// position) towards the hand within this object's local y-z plane and never below its
/// horizontal plane. When the hand lets go, the lever snaps on when the hand was in front
/// of this object (local z > 0) and off otherwise, and fires OnLeverActivate or
/// OnLeverDeactivate. Snaps to `defaultValue` (firing its event) before the first frame tick.
class XRLever : public Interactable {
    KEYHOLE_COMPONENT(XRLever)
public:
    /// The part that swings; required. Its position is the pivot.
    Ref<Transform> handle;
    /// The position taken before the first frame tick.
    bool defaultValue = false;
    /// Fired whenever the lever is set to on (also when it was on already).
    SceneEvent<> OnLeverActivate;
    /// Fired whenever the lever is set to off (also when it was off already).
    SceneEvent<> OnLeverDeactivate;

    /// The position last set: true is on.
    bool Value() const { return value_; }

    void OnEnabled() override;
    void OnDisabled() override;
    void ProcessInteractable(UpdatePhase phase) override;
    void OnStarted() override;

    /// The direction from the handle to the recorded hand in this object's frame (rotation
    /// only), with x dropped and y limited to [0, 1].
    Vec3 GetLookDirection() const;
    /// Whether a world position lies strictly in front of this object (local z > 0).
    bool InOnPosition(const Vec3& worldPosition) const;
    /// Points the handle along this object's forward direction (on) or its opposite (off).
    void FindSnapDirection(bool on);
    /// Stores the position in Value and fires the matching event.
    void SetValue(bool on);

private:
    void StartGrab(const SelectEnterEventArgs& args);
    void EndGrab(const SelectExitEventArgs& args);
    void ApplyValue(const SelectExitEventArgs& args);

    bool value_ = false;
    Ref<Interactor> selectInteractor;
    ScopedConnection selectEnteredConnection_;
    ScopedConnection endGrabConnection_;
    ScopedConnection applyValueConnection_;
};

}  // namespace keyhole
