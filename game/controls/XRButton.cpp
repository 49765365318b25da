/*
 * Turns a hovering hand's height into cap travel and press events. OnStarted records the cap's
 * rest height, and the start of a hover records where hand and cap were. Each dynamic phase then
 * moves the cap by the hand's change in height, and the end of the hover sends it back to rest.
 * Both the following and the return go through ApplyHeight, so the press state is tested after
 * each of these moves.
 */
#include "game/controls/XRButton.h"

#include "engine/Reflection.h"
#include "engine/Transform.h"

namespace keyhole {

void XRButton::Describe(TypeBuilder<XRButton>& type) {
    type.Purpose("A push button for the hands.");
    type.Usage(
        "It is pressed from above: a hand that enters its trigger collider pushes the cap "
        "(`buttonTransform`) down its object's local y axis with it, at most `pressDistance` metres below "
        "where the cap starts; past half that travel it is pressed (`OnPress`), and back above half it is "
        "released (`OnRelease`).");
    type.Base<Interactable>();
    type.Field("buttonTransform", &XRButton::buttonTransform)
        .Tooltip("The transform of the visual component of the button")
        .Required();
    type.Field("pressDistance", &XRButton::pressDistance).Tooltip("The distance the button can be pressed");
    type.Field("OnPress", &XRButton::OnPress);
    type.Field("OnRelease", &XRButton::OnRelease);
    type.Field("yMin", &XRButton::yMin).ReadOnly();
    type.Field("yMax", &XRButton::yMax).ReadOnly();
    type.Field("hoverInteractor", &XRButton::hoverInteractor).ReadOnly();
    type.Field("hoverHeight", &XRButton::hoverHeight).ReadOnly();
    type.Field("startHeight", &XRButton::startHeight).ReadOnly();
    type.Field("previousPress", &XRButton::previousPress).ReadOnly();
}

void XRButton::OnEnabled() {
    Interactable::OnEnabled();
    // The handlers capture this, so their connections are held in members and dropped in
    // OnDisabled.
    hoverEnteredConnection_ =
        hoverEntered.Connect([this](const HoverEnterEventArgs& a) { StartPress(a); }, this, "StartPress");
    hoverExitedConnection_ =
        hoverExited.Connect([this](const HoverExitEventArgs& a) { EndPress(a); }, this, "EndPress");
}

void XRButton::OnDisabled() {
    Interactable::OnDisabled();
    hoverEnteredConnection_.Disconnect();
    hoverExitedConnection_.Disconnect();
}

void XRButton::ProcessInteractable(UpdatePhase phase) {
    Interactable::ProcessInteractable(phase);
    // The recorded hand is set by StartPress and cleared by EndPress; the heights used below
    // belong to that same span.
    if (phase != UpdatePhase::Dynamic || !IsHovered() || !hoverInteractor)
        return;
    ApplyHeight(FindButtonHeight());
}

bool XRButton::IsSelectableBy(const Interactor&) const {
    return false;
}

void XRButton::OnStarted() {
    Interactable::OnStarted();
    SetMinMax();
}

void XRButton::SetMinMax() {
    // Must run while the cap is at rest, since a pushed-in height would become the new top. A rest
    // height of 0.05 with a pressDistance of 0.1 gives a yMin of -0.05.
    yMax = buttonTransform->LocalPosition().y;
    yMin = yMax - pressDistance;
}

float XRButton::GetLocalYPosition(const Vec3& worldPosition) const {
    return GetTransform().InverseTransformPoint(worldPosition).y;
}

float XRButton::FindButtonHeight() const {
    const float h = GetLocalYPosition(hoverInteractor->GetTransform().Position());
    // If the hover began with the hand at 0.30 and the cap at 0.05, a hand now at 0.24 gives 0.05
    // - 0.06 = -0.01.
    return startHeight - (hoverHeight - h);
}

void XRButton::ApplyHeight(float height) {
    SetButtonPosition(height);
    CheckPress();
}

void XRButton::SetButtonPosition(float height) {
    Transform& cap = *buttonTransform;
    Vec3 p = cap.LocalPosition();
    p.y = height < yMin ? yMin : height > yMax ? yMax : height;
    cap.SetLocalPosition(p);
}

void XRButton::CheckPress() {
    const bool pressed = InPosition();
    if (pressed == previousPress)
        return;
    // Updated before the events, so a listener that triggers another check at the same height gets
    // no repeat.
    previousPress = pressed;
    if (pressed)
        OnPress.Invoke();
    else
        OnRelease.Invoke();
}

bool XRButton::InPosition() const {
    // Reads the cap's clamped position, not the requested height. With yMin -0.05 and
    // pressDistance 0.1 the mark is at 0, so -0.01 counts as pressed.
    return buttonTransform->LocalPosition().y < yMin + pressDistance * 0.5f;
}

void XRButton::StartPress(const HoverEnterEventArgs& args) {
    hoverInteractor.Reset(args.interactorObject);
    hoverHeight = GetLocalYPosition(args.interactorObject->GetTransform().Position());
    // Starting from the cap's current height rather than yMax keeps it from jumping if a hover
    // begins while it is pushed in.
    startHeight = buttonTransform->LocalPosition().y;
}

void XRButton::EndPress(const HoverExitEventArgs&) {
    hoverInteractor.Reset();
    hoverHeight = 0.0f;
    startHeight = 0.0f;
    // With a positive pressDistance the rest height lies above the mark, so this fires OnRelease
    // if the button was pressed.
    ApplyHeight(yMax);
}

}  // namespace keyhole
