/*
 * Turns the knob in small steps that follow the selecting hand's rotation. While held, each
 * dynamic phase measures the hand's turn since the last sample, adds it to the knob's local
 * rotation within the limits, reports the resulting angle as a value and takes a new sample.
 * OnStarted sends the default through the same ApplyRotation and SetValue pair, so a value is
 * fired without a hand.
 */
#include "game/controls/XRKnob.h"

#include <algorithm>

#include "engine/Reflection.h"
#include "engine/Transform.h"

namespace keyhole {

void XRKnob::Describe(TypeBuilder<XRKnob>& type) {
    type.Purpose("A knob that a hand selects and turns, reporting its value.");
    type.Usage(
        "The knob turns with the hand's own turn about the knob's up axis (in a playthrough: `orbit`, not a "
        "move), between `minimum` and `maximum` degrees of local y rotation; `Value` and `OnValueChange` "
        "give the angle as 0 (at `minimum`) to 1 (at `maximum`).");
    type.Base<Interactable>();
    type.Field("knobTransform", &XRKnob::knobTransform)
        .Tooltip("The transform of the visual component of the knob")
        .Required();
    type.Field("minimum", &XRKnob::minimum)
        .AuthoringRange(-180.0, 0.0)
        .Tooltip("The minimum range the knob can rotate");
    type.Field("maximum", &XRKnob::maximum)
        .AuthoringRange(0.0, 180.0)
        .Tooltip("The maximum range the knob can rotate");
    type.Field("defaultValue", &XRKnob::defaultValue)
        .AuthoringRange(0.0, 1.0)
        .Tooltip("The initial value of the knob");
    type.Field("OnValueChange", &XRKnob::OnValueChange);
    type.Field("Value", &XRKnob::value_).ReadOnly();
    type.Field("Angle", &XRKnob::angle_).ReadOnly();
    type.Field("selectInteractor", &XRKnob::selectInteractor).ReadOnly();
    type.Field("selectRotation", &XRKnob::selectRotation)
        .Units("world rotation of the hand when it took the knob")
        .ReadOnly();
}

void XRKnob::OnEnabled() {
    Interactable::OnEnabled();
    selectEnteredConnection_ =
        selectEntered.Connect([this](const SelectEnterEventArgs& a) { StartTurn(a); }, this, "StartTurn");
    selectExitedConnection_ =
        selectExited.Connect([this](const SelectExitEventArgs& a) { EndTurn(a); }, this, "EndTurn");
}

// The base class runs before the connections are dropped, so an exit event raised during that call
// would still reach EndTurn.
void XRKnob::OnDisabled() {
    Interactable::OnDisabled();
    selectEnteredConnection_.Disconnect();
    selectExitedConnection_.Disconnect();
}

void XRKnob::OnStarted() {
    Interactable::OnStarted();
    const float d = std::clamp(defaultValue, 0.0f, 1.0f);
    // With limits of -90 and 90, a default of 0.25 gives -90 + 180 * 0.25 = -45.
    const float a = minimum + (maximum - minimum) * d;
    // The angle is applied as a turn on top of the knob's authored rotation, not as an absolute
    // setting.
    ApplyRotation(a);
    SetValue(a);
}

void XRKnob::ProcessInteractable(UpdatePhase phase) {
    Interactable::ProcessInteractable(phase);
    if (phase != UpdatePhase::Dynamic || !IsSelected() || !selectInteractor)
        return;
    const float t = FindRotationValue();
    // Keeps the measured step before clamping, so it can be non-zero while the knob rests against
    // a limit.
    angle_ = t;
    const float k = ApplyRotation(t);
    SetValue(k);
    // Sampled after the turn is measured, and also when the knob is at a limit. Turning beyond a
    // limit is therefore not stored up, and the knob moves back as soon as the hand reverses.
    selectRotation = selectInteractor->GetTransform().Rotation();
}

float XRKnob::FindRotationValue() const {
    // The world-space rotation that takes the previous hand orientation to the current one.
    const Quat turn = selectInteractor->GetTransform().Rotation() * glm::inverse(selectRotation);
    // The knob's forward axis serves as a probe: the angle between it and its turned copy,
    // measured about this object's up axis, is the step.
    const Vec3 f = knobTransform->Forward();
    const Vec3 g = turn * f;
    return SignedAngle(f, g, GetTransform().Up());
}

float XRKnob::ApplyRotation(float turn) {
    Transform& knob = *knobTransform;
    const Quat q = glm::angleAxis(glm::radians(turn), kVecUp);
    // Multiplying on the left applies the turn in the parent's frame, so a knob tilted in its
    // local rotation still turns about the parent's y axis.
    const Vec3 e = QuatToEuler(q * knob.LocalRotation());
    // A knob at 80 degrees turned by 20 reaches 100 and is held at a maximum of 90.
    const float y = ClampAngle(e.y);
    knob.SetLocalEulerAngles({e.x, y, e.z});
    return y;
}

float XRKnob::ClampAngle(float angle) const {
    // An Euler angle of 350 becomes -10 here; without the wrap it would be taken as above the
    // maximum and the knob would jump there.
    if (angle > 180.0f)
        angle -= 360.0f;
    if (angle < minimum)
        return minimum;
    if (angle > maximum)
        return maximum;
    return angle;
}

void XRKnob::SetValue(float angle) {
    float v = 0.0f;
    // Equal limits would divide by zero, so the value stays 0 in that case.
    if (minimum != maximum)
        v = std::clamp((angle - minimum) / (maximum - minimum), 0.0f, 1.0f);
    value_ = v;
    OnValueChange.Invoke(v);
}

void XRKnob::StartTurn(const SelectEnterEventArgs& args) {
    selectInteractor.Reset(args.interactorObject);
    // Sampling at the grab makes the first step count only rotation since then, so the knob does
    // not jump to the hand's orientation.
    selectRotation = args.interactorObject->GetTransform().Rotation();
}

void XRKnob::EndTurn(const SelectExitEventArgs&) {
    // Only the hand's record is cleared: the knob keeps its angle and value, and no event fires on
    // release.
    selectInteractor.Reset();
    selectRotation = kQuatIdentity;
}

}  // namespace keyhole
