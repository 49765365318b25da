/*
 * Turns the hand's position into a handle direction while the lever is held, and into an on/off
 * state when it is let go. The select events record and clear the hand in selectInteractor, which
 * the dynamic update reads to aim the handle. On release the hand is taken from the event instead;
 * its side of this object decides the state, which first snaps the handle and then changes the
 * value. The default at start-up takes the same snap-then-set path.
 */
#include "game/controls/XRLever.h"

#include <algorithm>

#include "engine/Reflection.h"
#include "engine/Transform.h"

namespace keyhole {

void XRLever::Describe(TypeBuilder<XRLever>& type) {
    type.Purpose("A two-way lever that a hand pulls up or down.");
    type.Usage(
        "While grabbed the handle points from its pivot towards the hand, in the lever's local y-z plane "
        "(never below the pivot); when the hand lets go the lever is on (`OnLeverActivate`) if the hand was "
        "forward of the pivot (local +z) and off (`OnLeverDeactivate`) if behind it, and the handle snaps to "
        "point forward or back.");
    type.Base<Interactable>();
    type.Field("handle", &XRLever::handle).Tooltip("The object that's grabbed and manipulated").Required();
    type.Field("defaultValue", &XRLever::defaultValue).Tooltip("The initial value of the lever");
    type.Field("OnLeverActivate", &XRLever::OnLeverActivate);
    type.Field("OnLeverDeactivate", &XRLever::OnLeverDeactivate);
    type.Field("Value", &XRLever::value_).ReadOnly();
    type.Field("selectInteractor", &XRLever::selectInteractor).ReadOnly();
}

void XRLever::OnEnabled() {
    Interactable::OnEnabled();
    selectEnteredConnection_ =
        selectEntered.Connect([this](const SelectEnterEventArgs& a) { StartGrab(a); }, this, "StartGrab");
    endGrabConnection_ =
        selectExited.Connect([this](const SelectExitEventArgs& a) { EndGrab(a); }, this, "EndGrab");
    // Listens to the same event as EndGrab, but takes the hand from the event's arguments, so it
    // does not matter whether EndGrab has already cleared selectInteractor.
    applyValueConnection_ =
        selectExited.Connect([this](const SelectExitEventArgs& a) { ApplyValue(a); }, this, "ApplyValue");
}

void XRLever::OnDisabled() {
    Interactable::OnDisabled();
    selectEnteredConnection_.Disconnect();
    endGrabConnection_.Disconnect();
    applyValueConnection_.Disconnect();
}

void XRLever::OnStarted() {
    Interactable::OnStarted();
    // The handle turns before the event fires, so listeners find it in its new direction.
    FindSnapDirection(defaultValue);
    SetValue(defaultValue);
}

void XRLever::ProcessInteractable(UpdatePhase phase) {
    Interactable::ProcessInteractable(phase);
    if (phase != UpdatePhase::Dynamic || !IsSelected() || !selectInteractor)
        return;
    const Vec3 l = GetLookDirection();
    const Vec3 world = GetTransform().TransformDirection({0.0f, l.y, l.z});
    // Hand level with (or below) the pivot and right above or below it: no direction to
    // point in, so the handle keeps its orientation.
    if (glm::dot(world, world) < 1e-12f)
        return;
    handle->SetForward(world);
}

// Only rotation is undone, so lengths stay in world units. With the hand 0.3 below and 0.4 ahead
// of the pivot, y clamps to 0 and the result is (0, 0, 0.4): the handle lies level, pointing
// forward.
Vec3 XRLever::GetLookDirection() const {
    const Vec3 d = selectInteractor->GetTransform().Position() - handle->Position();
    const Vec3 l = GetTransform().InverseTransformDirection(d);
    return {0.0f, std::clamp(l.y, 0.0f, 1.0f), l.z};
}

bool XRLever::InOnPosition(const Vec3& worldPosition) const {
    // Measured from this object's origin, not from the handle's position; a z of exactly 0 counts
    // as off.
    return GetTransform().InverseTransformPoint(worldPosition).z > 0.0f;
}

void XRLever::FindSnapDirection(bool on) {
    const Vec3 forward = GetTransform().Forward();
    handle->SetForward(on ? forward : -forward);
}

void XRLever::SetValue(bool on) {
    // Stored first, so that listeners reading Value() get the new state.
    value_ = on;
    if (on)
        OnLeverActivate.Invoke();
    else
        OnLeverDeactivate.Invoke();
}

void XRLever::StartGrab(const SelectEnterEventArgs& args) {
    selectInteractor.Reset(args.interactorObject);
}

void XRLever::EndGrab(const SelectExitEventArgs&) {
    selectInteractor.Reset();
}

void XRLever::ApplyValue(const SelectExitEventArgs& args) {
    const bool on = InOnPosition(args.interactorObject->GetTransform().Position());
    FindSnapDirection(on);
    SetValue(on);
}

}  // namespace keyhole
