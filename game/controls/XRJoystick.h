#pragma once
#include <cstdint>

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/EmptyReference.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/SceneEvent.h"
#include "engine/Transform.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/Interactor.h"

namespace keyhole {

/// Which axes of a joystick tilt. Stored as a 32-bit integer.
enum class JoystickType : int32_t {
    /// None tilts: while held the handle is upright and both values are 0.
    None = 0,
    /// Front-back and left-right.
    Both = 1,
    FrontBack = 2,
    LeftRight = 3,
};

/// A stick that a hand selects and tilts. While held (dynamic interaction phase, every
/// frame) the hand's offset from where it grabbed, in this object's local frame, tilts the
/// handle by up to 30 degrees each way about local x (front-back) and z (left-right), and
/// OnXValueChange (left-right) then OnYValueChange (front-back) fire with values in
/// [-1, 1]. Letting go puts the handle upright and fires both with 0.
class XRJoystick : public Interactable {
    KEYHOLE_COMPONENT(XRJoystick)
public:
    /// The scene event type of the joystick's values: one float.
    using ValueChangeEvent = SceneEvent<float>;

    /// The hand offset (local units) against which tilt angles are measured; smaller is
    /// more sensitive.
    float rateOfChange = 0.1f;
    /// Which axes tilt.
    JoystickType leverType = JoystickType::Both;
    /// The part that tilts; required.
    Ref<Transform> handle;
    /// Fired with the left-right value.
    ValueChangeEvent OnXValueChange;
    /// Fired with the front-back value.
    ValueChangeEvent OnYValueChange;

    /// The pair last fired: x left-right, y front-back.
    Vec2 Value() const { return value_; }

    void OnEnabled() override;
    void OnDisabled() override;
    void ProcessInteractable(UpdatePhase phase) override;

    /// Puts the handle upright, forgets the grab position and fires both values as 0.
    void ResetRotation();
    /// A world position in this object's local frame, as a point.
    Vec3 ConvertToLocal(const Vec3& worldPosition) const;
    /// The tilt (x front-back, z left-right, degrees; y is 0) for a hand at that position.
    Vec3 FindJoystickRotation(const Vec3& worldPosition) const;
    /// atan2(xRelative, yRelative) in degrees, clamped to [minRotation, maxRotation].
    float GetRotationDifference(float yRelative, float xRelative) const;
    /// Sets the handle's local rotation to the Euler angles (r.x, r.y, -r.z).
    void ApplyRotation(const Vec3& rotation);
    /// Stores CalculateValue of the rotation in Value and fires x, then y.
    void SetValue(const Vec3& rotation);
    /// (Normalize(r.z), Normalize(r.x)).
    Vec2 CalculateValue(const Vec3& rotation) const;
    /// Maps [minRotation, maxRotation] onto [-1, 1] (clamped); 0 when the two are equal.
    float Normalize(float angle) const;

private:
    void StartGrab(const SelectEnterEventArgs& args);
    void EndGrab(const SelectExitEventArgs& args);

    Vec2 value_{0.0f};
    Ref<Interactor> selectInteractor;
    Vec3 initialPosition{0.0f};
    int32_t minRotation = -30;
    int32_t maxRotation = 30;
    ScopedConnection selectEnteredConnection_;
    ScopedConnection selectExitedConnection_;
};

}  // namespace keyhole
