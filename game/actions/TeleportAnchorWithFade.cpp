/*
 * Wraps the base anchor's event handlers so that the event chosen by teleportTrigger runs inside a
 * fade sequence. Each handler compares the trigger with its own event and, on a match, starts a
 * routine with the canvas, the shared interrupted_ state, a callback into the base handler and the
 * event arguments. OnCreated has to find the canvas before the first sequence starts, and
 * OnDisabled reads the same interrupted_ state to reveal the view after a fade was cut off.
 */
#include "game/actions/TeleportAnchorWithFade.h"

#include "engine/Reflection.h"

namespace keyhole {

void TeleportAnchorWithFade::Describe(TypeBuilder<TeleportAnchorWithFade>& type) {
    type.Purpose("A teleport anchor that hides its teleport behind a quick fade of the view.");
    type.Base<TeleportationAnchor>();
    type.Field("fadeCanvas", &TeleportAnchorWithFade::fadeCanvas).ReadOnly();
}

void TeleportAnchorWithFade::OnCreated() {
    TeleportationAnchor::OnCreated();
    fadeCanvas = FindActiveFadeCanvas(GetScene());
}

void TeleportAnchorWithFade::OnDisabled() {
    TeleportationAnchor::OnDisabled();
    RevealAfterInterruptedSequences(interrupted_, fadeCanvas);
}

void TeleportAnchorWithFade::OnSelectEntered(const SelectEnterEventArgs& args) {
    // Runs whatever the trigger is, so with select entered as the trigger the base handling
    // happens twice: here, and again from the sequence's callback.
    TeleportationAnchor::OnSelectEntered(args);
    if (teleportTrigger != TeleportTrigger::OnSelectEntered)
        return;
    StartRoutine("FadeSequence",
                 FadeSequence<SelectEnterEventArgs>(
                     fadeCanvas, interrupted_,
                     [this](const SelectEnterEventArgs& a) { TeleportationAnchor::OnSelectEntered(a); },
                     HeldEventArgs(args)));
}

void TeleportAnchorWithFade::OnSelectExited(const SelectExitEventArgs& args) {
    if (teleportTrigger != TeleportTrigger::OnSelectExited)
        return;
    // The callback names the base class explicitly; a plain virtual call would come back to this
    // override and start another fade.
    StartRoutine("FadeSequence",
                 FadeSequence<SelectExitEventArgs>(
                     fadeCanvas, interrupted_,
                     [this](const SelectExitEventArgs& a) { TeleportationAnchor::OnSelectExited(a); },
                     HeldEventArgs(args)));
}

void TeleportAnchorWithFade::OnActivated(const ActivateEventArgs& args) {
    if (teleportTrigger != TeleportTrigger::OnActivated)
        return;
    StartRoutine("FadeSequence",
                 FadeSequence<ActivateEventArgs>(
                     fadeCanvas, interrupted_,
                     [this](const ActivateEventArgs& a) { TeleportationAnchor::OnActivated(a); },
                     HeldEventArgs(args)));
}

void TeleportAnchorWithFade::OnDeactivated(const DeactivateEventArgs& args) {
    if (teleportTrigger != TeleportTrigger::OnDeactivated)
        return;
    StartRoutine("FadeSequence",
                 FadeSequence<DeactivateEventArgs>(
                     fadeCanvas, interrupted_,
                     [this](const DeactivateEventArgs& a) { TeleportationAnchor::OnDeactivated(a); },
                     HeldEventArgs(args)));
}

}  // namespace keyhole
