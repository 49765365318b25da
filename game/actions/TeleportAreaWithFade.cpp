/*
 * Puts the base area's handling of one event, the one teleportTrigger names, behind a fade of the
 * view. A matching handler does not call the base directly but passes it as a callback to a
 * FadeSequence routine, together with the canvas found in OnCreated. The sequences of all four
 * handlers share interrupted_, which OnDisabled uses after the base's own disabling to reveal a
 * view left hidden.
 */
#include "game/actions/TeleportAreaWithFade.h"

#include "engine/Reflection.h"

namespace keyhole {

void TeleportAreaWithFade::Describe(TypeBuilder<TeleportAreaWithFade>& type) {
    type.Purpose("A teleport area that hides its teleport behind a quick fade of the view.");
    type.Base<TeleportationArea>();
    type.Field("fadeCanvas", &TeleportAreaWithFade::fadeCanvas).ReadOnly();
}

void TeleportAreaWithFade::OnCreated() {
    TeleportationArea::OnCreated();
    fadeCanvas = FindActiveFadeCanvas(GetScene());
}

void TeleportAreaWithFade::OnDisabled() {
    TeleportationArea::OnDisabled();
    RevealAfterInterruptedSequences(interrupted_, fadeCanvas);
}

void TeleportAreaWithFade::OnSelectEntered(const SelectEnterEventArgs& args) {
    // This call comes before the trigger test, so the base sees every select entered at once, and
    // a second time through the sequence when this event is the trigger.
    TeleportationArea::OnSelectEntered(args);
    if (teleportTrigger != TeleportTrigger::OnSelectEntered)
        return;
    StartRoutine("FadeSequence",
                 FadeSequence<SelectEnterEventArgs>(
                     fadeCanvas, interrupted_,
                     [this](const SelectEnterEventArgs& a) { TeleportationArea::OnSelectEntered(a); },
                     HeldEventArgs(args)));
}

// Unlike select entered, this event reaches the base only through the fade, so it is dropped when
// another trigger is set; activated and deactivated behave the same way.
void TeleportAreaWithFade::OnSelectExited(const SelectExitEventArgs& args) {
    if (teleportTrigger != TeleportTrigger::OnSelectExited)
        return;
    StartRoutine("FadeSequence",
                 FadeSequence<SelectExitEventArgs>(
                     fadeCanvas, interrupted_,
                     [this](const SelectExitEventArgs& a) { TeleportationArea::OnSelectExited(a); },
                     HeldEventArgs(args)));
}

void TeleportAreaWithFade::OnActivated(const ActivateEventArgs& args) {
    if (teleportTrigger != TeleportTrigger::OnActivated)
        return;
    StartRoutine(
        "FadeSequence",
        FadeSequence<ActivateEventArgs>(
            fadeCanvas, interrupted_,
            [this](const ActivateEventArgs& a) { TeleportationArea::OnActivated(a); }, HeldEventArgs(args)));
}

void TeleportAreaWithFade::OnDeactivated(const DeactivateEventArgs& args) {
    if (teleportTrigger != TeleportTrigger::OnDeactivated)
        return;
    StartRoutine("FadeSequence",
                 FadeSequence<DeactivateEventArgs>(
                     fadeCanvas, interrupted_,
                     [this](const DeactivateEventArgs& a) { TeleportationArea::OnDeactivated(a); },
                     HeldEventArgs(args)));
}

}  // namespace keyhole
