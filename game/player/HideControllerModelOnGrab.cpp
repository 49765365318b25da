/*
 * Switches a hand model's active flag from the select events of the interactor beside it: off at
 * each enter, on at each exit. OnCreated finds the interactor and makes both connections, and
 * OnDestroyed drops them.
 */
#include "game/player/HideControllerModelOnGrab.h"

#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "xr/DirectInteractor.h"

namespace keyhole {

void HandModelHider::Describe(TypeBuilder<HandModelHider>& type) {
    type.Purpose("Hides a hand's model while the hand holds something.");
    type.Field("handModel", &HandModelHider::handModel);
    type.Field("interactor", &HandModelHider::interactor).ReadOnly();
    // Any interactor will do; a hand's direct interactor is what the tools add.
    type.RequiresQuietly<Interactor, DirectInteractor>("never hides the hand model");
}

void HandModelHider::OnCreated() {
    interactor = GetComponent<Interactor>();
    Interactor* i = interactor.TryGet();
    // With no interactor nothing is connected, so neither handler runs.
    if (!i || Owner().IsTemplate())
        return;
    entered_ = i->selectEntered.Connect([this](const SelectEnterEventArgs&) { OnGrab(); }, this, "OnGrab");
    exited_ = i->selectExited.Connect([this](const SelectExitEventArgs&) { OnRelease(); }, this, "OnRelease");
}

void HandModelHider::OnDestroyed() {
    entered_.Disconnect();
    exited_.Disconnect();
}

void HandModelHider::OnGrab() {
    // The reference is resolved at each event, so an empty one makes the event do nothing.
    if (SceneObject* model = handModel.TryGet())
        model->SetActive(false);
}

void HandModelHider::OnRelease() {
    if (SceneObject* model = handModel.TryGet())
        model->SetActive(true);
}

}  // namespace keyhole
