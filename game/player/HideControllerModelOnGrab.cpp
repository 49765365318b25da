#include "game/player/HideControllerModelOnGrab.h"

#include "engine/Reflection.h"
#include "engine/SceneObject.h"

namespace keyhole {

void HandModelHider::Describe(TypeBuilder<HandModelHider>& type) {
    type.Purpose("Hides a hand's model while the hand holds something.");
    type.Field("handModel", &HandModelHider::handModel);
    type.Field("interactor", &HandModelHider::interactor).ReadOnly();
}

void HandModelHider::OnCreated() {
    interactor = GetComponent<Interactor>();
    Interactor* i = interactor.TryGet();
    if (!i || Owner().IsTemplate())
        return;
    entered_ = i->selectEntered.Subscribe([this](const SelectEnterEventArgs&) { OnGrab(); }, this, "OnGrab");
    exited_ =
        i->selectExited.Subscribe([this](const SelectExitEventArgs&) { OnRelease(); }, this, "OnRelease");
}

void HandModelHider::OnDestroyed() {
    if (Interactor* i = interactor.TryGet()) {
        i->selectEntered.Unsubscribe(entered_);
        i->selectExited.Unsubscribe(exited_);
    }
    entered_ = exited_ = 0;
}

void HandModelHider::OnGrab() {
    if (SceneObject* model = handModel.TryGet())
        model->SetActive(false);
}

void HandModelHider::OnRelease() {
    if (SceneObject* model = handModel.TryGet())
        model->SetActive(true);
}

}  // namespace keyhole
