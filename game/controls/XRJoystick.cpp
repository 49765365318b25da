/*
 * Converts the offset of a selecting hand into handle tilt and a pair of values. StartGrab records
 * the hand's local position; while held, each dynamic phase runs FindJoystickRotation,
 * ApplyRotation and SetValue in turn, and EndGrab clears the hand and returns the stick to zero.
 * The rotation vectors passed between these steps hold degrees, with x for front-back and z for
 * left-right, so CalculateValue swaps the two.
 */
#include "game/controls/XRJoystick.h"

#include <algorithm>
#include <cmath>

#include "engine/Reflection.h"
#include "engine/Transform.h"

namespace keyhole {

void XRJoystick::Describe(TypeBuilder<XRJoystick>& type) {
    type.Purpose("A stick that a hand selects and tilts, reporting its two axes.");
    type.Usage(
        "The hand's position relative to where it took the stick, in the stick's local frame, tilts it: "
        "local +x (right) is `OnXValueChange` towards 1, local +z (forward) is `OnYValueChange` towards 1, "
        "each from -1 to 1 (0 upright, the ends at the stick's tilt limits of -30 and 30 degrees); the tilt "
        "is the angle of the hand's offset (metres) seen from `rateOfChange` metres below it.");
    type.Base<Interactable>();
    type.Field("rateOfChange", &XRJoystick::rateOfChange).Tooltip("Joystick sensitivity");
    type.Field("leverType", &XRJoystick::leverType)
        .Enum({"None", "Both", "FrontBack", "LeftRight"})
        .Tooltip("Contols how the joystick behaves ");
    type.Field("handle", &XRJoystick::handle)
        .Tooltip("The transform of the visual component of the joystick")
        .Required();
    type.Field("OnXValueChange", &XRJoystick::OnXValueChange);
    type.Field("OnYValueChange", &XRJoystick::OnYValueChange);
    type.Field("Value", &XRJoystick::value_)
        .Units("the tilt in the stick's frame: x to the right, y forward, each from -1 to 1")
        .ReadOnly();
    type.Field("selectInteractor", &XRJoystick::selectInteractor).ReadOnly();
    type.Field("initialPosition", &XRJoystick::initialPosition)
        .Units("the hand's position when it took the stick: metres in the stick's frame")
        .ReadOnly();
    type.Field("minRotation", &XRJoystick::minRotation).ReadOnly();
    type.Field("maxRotation", &XRJoystick::maxRotation).ReadOnly();
}

void XRJoystick::OnEnabled() {
    Interactable::OnEnabled();
    // Grabs reach the stick through these connections, which last from OnEnabled to OnDisabled;
    // the lambdas capture this and must not outlive it.
    selectEnteredConnection_ =
        selectEntered.Connect([this](const SelectEnterEventArgs& a) { StartGrab(a); }, this, "StartGrab");
    selectExitedConnection_ =
        selectExited.Connect([this](const SelectExitEventArgs& a) { EndGrab(a); }, this, "EndGrab");
}

void XRJoystick::OnDisabled() {
    Interactable::OnDisabled();
    selectEnteredConnection_.Disconnect();
    selectExitedConnection_.Disconnect();
}

void XRJoystick::ProcessInteractable(UpdatePhase phase) {
    Interactable::ProcessInteractable(phase);
    // Without a recorded hand there is no position to measure, and initialPosition is meaningful
    // only during a grab.
    if (phase != UpdatePhase::Dynamic || !IsSelected() || !selectInteractor)
        return;
    const Vec3 r = FindJoystickRotation(selectInteractor->GetTransform().Position());
    ApplyRotation(r);
    SetValue(r);
}

void XRJoystick::ResetRotation() {
    handle->SetLocalRotation(kQuatIdentity);
    initialPosition = Vec3(0.0f);
    // Zero degrees is the middle of the limits: (0 + 30) / 60 = 0.5, and -1 + 2 * 0.5 = 0. Both
    // events fire even if the values were already 0.
    SetValue(Vec3(0.0f));
}

Vec3 XRJoystick::ConvertToLocal(const Vec3& worldPosition) const {
    return GetTransform().InverseTransformPoint(worldPosition);
}

Vec3 XRJoystick::FindJoystickRotation(const Vec3& worldPosition) const {
    const Vec3 l = ConvertToLocal(worldPosition);
    // An axis that leverType leaves out keeps 0 degrees, and its event still fires with 0 every
    // frame while held.
    Vec3 r{0.0f};
    // Movement along local z becomes a turn about x, and movement along local x a turn about z.
    if (leverType == JoystickType::Both || leverType == JoystickType::FrontBack)
        r.x = GetRotationDifference(rateOfChange, l.z - initialPosition.z);
    if (leverType == JoystickType::Both || leverType == JoystickType::LeftRight)
        r.z = GetRotationDifference(rateOfChange, l.x - initialPosition.x);
    return r;
}

float XRJoystick::GetRotationDifference(float yRelative, float xRelative) const {
    // The factor converts radians to degrees. With rateOfChange 0.1, an offset of 0.05 gives about
    // 26.6 degrees; 0.1 gives 45, which is cut to 30. The limit is reached at an offset of about
    // 0.058.
    const float a = std::atan2(xRelative, yRelative) * 57.29578f;
    const float lo = static_cast<float>(minRotation);
    const float hi = static_cast<float>(maxRotation);
    return a < lo ? lo : a > hi ? hi : a;
}

void XRJoystick::ApplyRotation(const Vec3& rotation) {
    // A positive turn about z leans the up axis towards -x, so the sign is flipped to make the
    // handle follow a hand moving towards +x.
    handle->SetLocalEulerAngles({rotation.x, rotation.y, -rotation.z});
}

void XRJoystick::SetValue(const Vec3& rotation) {
    // Both values are stored before either event fires, so a listener to the x event already reads
    // the new y through Value().
    value_ = CalculateValue(rotation);
    OnXValueChange.Invoke(value_.x);
    OnYValueChange.Invoke(value_.y);
}

Vec2 XRJoystick::CalculateValue(const Vec3& rotation) const {
    return {Normalize(rotation.z), Normalize(rotation.x)};
}

float XRJoystick::Normalize(float angle) const {
    float t = 0.0f;
    if (minRotation != maxRotation) {
        const float lo = static_cast<float>(minRotation);
        const float hi = static_cast<float>(maxRotation);
        // With limits of -30 and 30, an angle of 15 gives 45 / 60 = 0.75, which the return line
        // turns into 0.5.
        t = std::clamp((angle - lo) / (hi - lo), 0.0f, 1.0f);
    }
    return -1.0f + 2.0f * t;
}

void XRJoystick::StartGrab(const SelectEnterEventArgs& args) {
    selectInteractor.Reset(args.interactorObject);
    // Kept in the stick's local frame, so moving or turning the whole object together with the
    // hand does not count as tilt.
    initialPosition = ConvertToLocal(args.interactorObject->GetTransform().Position());
}

void XRJoystick::EndGrab(const SelectExitEventArgs&) {
    selectInteractor.Reset();
    ResetRotation();
}

}  // namespace keyhole
