#pragma once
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

/// A knob that a hand selects and turns. Every frame while held (dynamic interaction phase)
/// the knob turns about its parent's y axis by the angle the hand turned since the previous
/// frame (measured about this object's up axis), stays within [minimum, maximum] degrees and
/// fires OnValueChange with its place between the limits, 0 to 1. Also fired once before
/// the first frame tick, from `defaultValue`.
class XRKnob : public Interactable {
    KEYHOLE_COMPONENT(XRKnob)
public:
    /// The scene event type of the knob's value: one float.
    using ValueChangeEvent = SceneEvent<float>;

    /// The part that turns; required. Its local Euler y (in (-180, 180]) is the knob's angle.
    Ref<Transform> knobTransform;
    /// Lowest knob angle, degrees.
    float minimum = -90.0f;
    /// Highest knob angle, degrees.
    float maximum = 90.0f;
    /// Value (clamped to [0, 1]) that sets the knob's starting turn.
    float defaultValue = 0.0f;
    /// Fired with the knob's value, 0 to 1, every frame while held.
    ValueChangeEvent OnValueChange;

    /// The value last fired through OnValueChange.
    float Value() const { return value_; }
    /// The turn in degrees found in the most recent frame (a step, not the knob's position).
    float Angle() const { return angle_; }

    void OnEnabled() override;
    void OnDisabled() override;
    void ProcessInteractable(UpdatePhase phase) override;
    void OnStarted() override;

    /// Degrees the recorded hand turned since the previous sample, about this object's up axis.
    float FindRotationValue() const;
    /// Turns the knob by `turn` degrees about its parent's y axis, clamps its angle and
    /// returns the new angle.
    float ApplyRotation(float turn);
    /// Brings an angle into (-180, 180] (one wrap) and clamps it to [minimum, maximum].
    float ClampAngle(float angle) const;
    /// Turns an angle into a value in [0, 1] (0 when minimum equals maximum), stores it in
    /// Value and fires OnValueChange.
    void SetValue(float angle);

private:
    void StartTurn(const SelectEnterEventArgs& args);
    void EndTurn(const SelectExitEventArgs& args);

    float value_ = 0.0f;
    float angle_ = 0.0f;
    Ref<Interactor> selectInteractor;
    Quat selectRotation{1.0f, 0.0f, 0.0f, 0.0f};
    ScopedConnection selectEnteredConnection_;
    ScopedConnection selectExitedConnection_;
};

}  // namespace keyhole
