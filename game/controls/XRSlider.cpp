/*
 * Turns the hand's movement since the grab into a value and places the handle at that fraction of
 * the track. Grabbing records the hand, its world position and the value at that moment. Each
 * dynamic update while held works from that record and the hand's present position rather than
 * adding up per-frame steps, so no error builds up. The result goes to value_ first, then to the
 * handle, then to listeners. Letting go clears the grab record but leaves value_ and the handle as
 * they are.
 */
#include "game/controls/XRSlider.h"

#include <algorithm>

#include "engine/Reflection.h"
#include "engine/Transform.h"

namespace keyhole {

namespace {
constexpr float kShortestTrack = 0.00001f;
}  // namespace

void XRSlider::Describe(TypeBuilder<XRSlider>& type) {
    type.Purpose("A handle that slides along a straight track from start (value 0) to end (value 1).");
    type.Usage(
        "The hand's movement along the track (world positions of `start` and `end`) moves the handle by the "
        "same distance; `OnValueChange` gives the value from 0 to 1.");
    type.Base<Interactable>();
    type.Field("handle", &XRSlider::handle).Tooltip("The object that's grabbed and manipulated").Required();
    type.Field("start", &XRSlider::start).Tooltip("The start point of the track").Required();
    type.Field("end", &XRSlider::end).Tooltip("The end point of the track").Required();
    type.Field("defaultValue", &XRSlider::defaultValue)
        .AuthoringRange(0.0, 1.0)
        .Tooltip("The initial value of the slider");
    type.Field("OnValueChange", &XRSlider::OnValueChange);
    type.Field("Value", &XRSlider::value_).ReadOnly();
    type.Field("selectInteractor", &XRSlider::selectInteractor).ReadOnly();
    type.Field("selectPosition", &XRSlider::selectPosition)
        .Units("world position of the hand when it took the handle, metres")
        .ReadOnly();
    type.Field("startingValue", &XRSlider::startingValue).ReadOnly();
}

void XRSlider::OnEnabled() {
    Interactable::OnEnabled();
    selectEnteredConnection_ =
        selectEntered.Connect([this](const SelectEnterEventArgs& a) { StartGrab(a); }, this, "StartGrab");
    selectExitedConnection_ =
        selectExited.Connect([this](const SelectExitEventArgs& a) { EndGrab(a); }, this, "EndGrab");
}

void XRSlider::OnDisabled() {
    Interactable::OnDisabled();
    selectEnteredConnection_.Disconnect();
    selectExitedConnection_.Disconnect();
}

void XRSlider::OnStarted() {
    Interactable::OnStarted();
    // Must be set before ApplyValue, which fires value_ and not its argument. A default of 1.5 is
    // kept and fired as 1.5, while the handle stops at the end point.
    value_ = defaultValue;
    ApplyValue(defaultValue);
}

void XRSlider::ProcessInteractable(UpdatePhase phase) {
    Interactable::ProcessInteractable(phase);
    if (phase != UpdatePhase::Dynamic || !IsSelected() || !selectInteractor)
        return;
    value_ = FindPullValue();
    ApplyValue(value_);
}

float XRSlider::FindPullValue() const {
    const Vec3 p = selectInteractor->GetTransform().Position() - selectPosition;
    const Vec3 t = end->Position() - start->Position();
    const float length = glm::length(t);
    // A track of (nearly) no length gives no direction: the hand's movement counts as none
    // (dividing by its length would give no number at all).
    if (!(length > kShortestTrack))
        return std::clamp(startingValue, 0.0f, 1.0f);
    const Vec3 u = t / length;
    // The dot product is the distance moved along the track, and dividing by the length makes it a
    // share of the track. On a track 0.5 long, a hand moved 0.1 towards the end from a starting
    // value of 0.3 gives 0.3 + 0.1 / 0.5 = 0.5. Sideways movement adds nothing.
    return std::clamp(startingValue + glm::dot(p, u) / length, 0.0f, 1.0f);
}

void XRSlider::ApplyValue(float value) {
    SetHandlePosition(value);
    OnValueChange.Invoke(value_);
}

void XRSlider::SetHandlePosition(float blend) {
    const float b = std::clamp(blend, 0.0f, 1.0f);
    const Vec3 s = start->Position();
    const Vec3 e = end->Position();
    handle->SetPosition(s + (e - s) * b);
}

void XRSlider::StartGrab(const SelectEnterEventArgs& args) {
    selectInteractor.Reset(args.interactorObject);
    selectPosition = args.interactorObject->GetTransform().Position();
    // Later movement is added to this value, so a handle grabbed off-centre does not jump to the
    // hand.
    startingValue = value_;
}

void XRSlider::EndGrab(const SelectExitEventArgs&) {
    selectInteractor.Reset();
    selectPosition = Vec3(0.0f);
    startingValue = 0.0f;
}

}  // namespace keyhole
