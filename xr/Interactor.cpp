/*
 * Gives interactors their default behaviour and ties them to an InteractionManager. Enabling
 * registers the object, while disabling or destroying it takes it out again. The code here only
 * reads manager_, selected_ and hovered_; the manager is a friend of the class and can write them
 * directly. The hover and select handlers pass each change on as a signal and then a scene event,
 * and the virtual target and layer checks are defaults for derived classes to replace.
 */
#include "xr/Interactor.h"

#include <algorithm>

#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/physics/Collider.h"
#include "xr/InteractionManager.h"

namespace keyhole {

namespace {

template <class T>
bool Contains(const std::vector<T*>& v, const T* x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

}  // namespace

void Interactor::Describe(TypeBuilder<Interactor>& type) {
    type.Purpose("The base of hands, rays and sockets.");
    type.Field("interactionLayers", &Interactor::interactionLayers)
        .Group("Interaction")
        .Tooltip("Interaction layers as a bit mask (bit i = layer i; -1 = every layer)");
    type.Field("attachTransform", &Interactor::attachTransform)
        .Group("Interaction")
        .Tooltip("Where held objects are placed; empty means this object's transform");
    type.Field("keepSelectedTargetValid", &Interactor::keepSelectedTargetValid)
        .Group("Interaction")
        .Tooltip("Keep selecting an object after it is no longer a valid target");
    // Only the scene events are registered here; the four Signal members are for code and stay out
    // of the description.
    type.Field("onHoverEntered", &Interactor::onHoverEntered).Group("Interactor Events");
    type.Field("onHoverExited", &Interactor::onHoverExited).Group("Interactor Events");
    type.Field("onSelectEntered", &Interactor::onSelectEntered).Group("Interactor Events");
    type.Field("onSelectExited", &Interactor::onSelectExited).Group("Interactor Events");
}

Interactor::~Interactor() {
    if (manager_)
        manager_->Forget(*this);
}

bool Interactor::IsSelecting(const Interactable& i) const {
    return Contains(selected_, &i);
}
bool Interactor::IsHovering(const Interactable& i) const {
    return Contains(hovered_, &i);
}

Transform& Interactor::GetAttachTransform() {
    if (Transform* t = attachTransform.TryGet())
        return *t;
    return GetTransform();
}

InteractionManager& Interactor::Manager() {
    // An interactor that is not registered still gets a manager, looked up through its engine, so
    // callers need no null check.
    return manager_ ? *manager_ : InteractionManager::Of(GetEngine());
}

void Interactor::GetValidTargets(std::vector<Interactable*>& out) {
    out.clear();
}

bool Interactor::CanSelect(const Interactable& i) const {
    // One shared layer is enough: an interactor on layers 0 and 1 matches an interactable on
    // layers 1 and 2 through layer 1.
    return interactionLayers.Overlaps(i.interactionLayers);
}
bool Interactor::CanHover(const Interactable& i) const {
    return interactionLayers.Overlaps(i.interactionLayers);
}

void Interactor::ProcessInteractor(UpdatePhase) {}

Collider* Interactor::OwnTrigger() const {
    const uint64_t version = GetScene().ComponentSetVersion();
    // The version starts with all bits set, so the first call fills the list.
    if (version != ownCollidersVersion_) {
        ownColliders_.clear();
        for (const auto& comp : Owner().Components()) {
            if (Collider* col = comp->As<Collider>())
                ownColliders_.emplace_back(col);
        }
        ownCollidersVersion_ = version;
    }
    for (const Ref<Collider>& ref : ownColliders_) {
        Collider* col = ref.TryGet();
        // Trigger flag, active state and destruction are tested on every call, because the cached
        // list only records which colliders the object has.
        if (col && !col->IsBeingDestroyed() && col->isTrigger && col->IsActiveAndEnabled())
            return col;
    }
    return nullptr;
}

void Interactor::OnHoverEntered(const HoverEnterEventArgs& args) {
    // Code listeners run before the scene event, which carries no arguments. An override that
    // skips the base silences both.
    hoverEntered.Raise(args);
    onHoverEntered.Invoke();
}
void Interactor::OnHoverExited(const HoverExitEventArgs& args) {
    hoverExited.Raise(args);
    onHoverExited.Invoke();
}
void Interactor::OnSelectEntered(const SelectEnterEventArgs& args) {
    selectEntered.Raise(args);
    onSelectEntered.Invoke();
}
void Interactor::OnSelectExited(const SelectExitEventArgs& args) {
    selectExited.Raise(args);
    onSelectExited.Invoke();
}

void Interactor::OnEnabled() {
    if (auto* m = GetEngine().FindSystemFor<InteractionManager>(*this, "InteractionManager"))
        m->RegisterInteractor(*this);
}

void Interactor::OnDisabled() {
    // The manager that holds the registration comes first; the engine's system is asked only when
    // manager_ is null.
    if (auto* m = manager_ ? manager_ : GetEngine().GetSystem<InteractionManager>())
        m->UnregisterInteractor(*this);
}

}  // namespace keyhole
