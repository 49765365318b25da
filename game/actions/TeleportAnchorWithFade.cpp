#include "game/actions/TeleportAnchorWithFade.h"

#include "engine/Reflection.h"
#include "game/actions/FadeTeleportSequence.h"

namespace keyhole {

void TeleportAnchorWithFade::Describe(TypeBuilder<TeleportAnchorWithFade>& type) {
    type.Base<TeleportationAnchor>();
    type.Field("fadeCanvas", &TeleportAnchorWithFade::fadeCanvas).ReadOnly();
}

void TeleportAnchorWithFade::OnCreated() {
    TeleportationAnchor::OnCreated();
    fadeCanvas = FindActiveFadeCanvas(GetScene());
}

void TeleportAnchorWithFade::OnSelectEntered(const SelectEnterEventArgs& args) {
    TeleportationAnchor::OnSelectEntered(args);
    if (teleportTrigger != TeleportTrigger::OnSelectEntered)
        return;
    StartRoutine(
        "FadeSequence",
        FadeSequence<SelectEnterEventArgs>(
            fadeCanvas, [this](const SelectEnterEventArgs& a) { TeleportationAnchor::OnSelectEntered(a); },
            HeldEventArgs(args)));
}

void TeleportAnchorWithFade::OnSelectExited(const SelectExitEventArgs& args) {
    if (teleportTrigger != TeleportTrigger::OnSelectExited)
        return;
    StartRoutine(
        "FadeSequence",
        FadeSequence<SelectExitEventArgs>(
            fadeCanvas, [this](const SelectExitEventArgs& a) { TeleportationAnchor::OnSelectExited(a); },
            HeldEventArgs(args)));
}

void TeleportAnchorWithFade::OnActivated(const ActivateEventArgs& args) {
    if (teleportTrigger != TeleportTrigger::OnActivated)
        return;
    StartRoutine("FadeSequence",
                 FadeSequence<ActivateEventArgs>(
                     fadeCanvas, [this](const ActivateEventArgs& a) { TeleportationAnchor::OnActivated(a); },
                     HeldEventArgs(args)));
}

void TeleportAnchorWithFade::OnDeactivated(const DeactivateEventArgs& args) {
    if (teleportTrigger != TeleportTrigger::OnDeactivated)
        return;
    StartRoutine(
        "FadeSequence",
        FadeSequence<DeactivateEventArgs>(
            fadeCanvas, [this](const DeactivateEventArgs& a) { TeleportationAnchor::OnDeactivated(a); },
            HeldEventArgs(args)));
}

}  // namespace keyhole
