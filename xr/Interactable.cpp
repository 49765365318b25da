/*
 * Supplies the default behaviour of hoverable and selectable objects: reflected fields, collider
 * lookup, distance and eligibility queries, and event raising. OnCreated fills the collider list,
 * OnEnabled asks the manager to register the object and OnDisabled asks it to unregister. In
 * between, the manager writes manager_ and the two interactor lists, which the queries here read.
 * Its calls to the handlers ending in "-ed" are turned into a code-level signal followed by a
 * scene event.
 */
#include "xr/Interactable.h"

#include <algorithm>
#include <limits>

#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "xr/InteractionManager.h"

namespace keyhole {

namespace {

// Walks the hierarchy depth first. The starting object carries an Interactable itself, so without
// the root exemption the walk would stop at once with nothing. For a door whose handle child is
// also interactable, the door gets its own colliders and none from the handle's subtree.
void GatherColliders(SceneObject& o, bool root, RefList<Collider>& out) {
    if (!root && o.GetComponent<Interactable>())
        return;  // a nested interactable keeps its own
    for (Collider* c : o.GetComponents<Collider>())
        out.emplace_back(c);
    for (Transform* child : o.GetTransform().Children())
        GatherColliders(child->Owner(), false, out);
}

}  // namespace

void Interactable::Describe(TypeBuilder<Interactable>& type) {
    type.Purpose("The base of everything that can be hovered and selected.");
    type.Field("interactionLayers", &Interactable::interactionLayers)
        .Group("Interaction")
        .Tooltip("Interaction layers as a bit mask (bit i = layer i; -1 = every layer)");
    // The labels are listed in the order of the SelectMode enumerators, so the two must change
    // together.
    type.Field("selectMode", &Interactable::selectMode)
        .Group("Interaction")
        .Enum({"Single", "Multiple"})
        .Tooltip("Single hands the object over between interactors; Multiple lets several hold it");
    type.Field("attachTransform", &Interactable::attachTransform)
        .Group("Interaction")
        .Tooltip("Where interactors hold this; empty means the object's own transform");
    type.Field("colliders", &Interactable::colliders)
        .Group("Interaction")
        .Tooltip("Colliders used for touching and pointing; empty means every collider below this object");
    type.Field("onHoverEntered", &Interactable::onHoverEntered).Group("Interactable Events");
    type.Field("onHoverExited", &Interactable::onHoverExited).Group("Interactable Events");
    type.Field("onSelectEntered", &Interactable::onSelectEntered).Group("Interactable Events");
    type.Field("onSelectExited", &Interactable::onSelectExited).Group("Interactable Events");
    type.Field("onActivated", &Interactable::onActivated).Group("Interactable Events");
    type.Field("onDeactivated", &Interactable::onDeactivated).Group("Interactable Events");
}

// Uses Forget rather than UnregisterInteractable because the derived part is already gone and no
// handler may run. It takes this object's raw pointer out of the manager and of the interactors
// holding it. A manager destroyed earlier has already set manager_ to null.
Interactable::~Interactable() {
    if (manager_)
        manager_->Forget(*this);
}

Interactor* Interactable::FirstInteractorSelecting() const {
    // SelectEnter appends and exits erase in place, so the front is the longest-standing holder.
    // If A and then B select, A's exit makes B the first.
    return selectingInteractors_.empty() ? nullptr : selectingInteractors_.front();
}

Transform& Interactable::GetAttachTransform() {
    if (Transform* t = attachTransform.TryGet())
        return *t;
    return GetTransform();
}

float Interactable::DistanceTo(const Vec3& p) const {
    float best = std::numeric_limits<float>::max();
    bool any = false;
    for (const Ref<Collider>& r : colliders) {
        Collider* c = r.TryGet();
        if (!c || !c->IsActiveAndEnabled())
            continue;
        // Tracked apart from the list's size: when every listed collider is destroyed or disabled,
        // the result falls back to the object's position instead of the float maximum.
        any = true;
        best = std::min(best, glm::length(c->ClosestPoint(p) - p));
    }
    return any ? best : glm::length(GetTransform().Position() - p);
}

// While the manager is locked, a disabled object keeps manager_ until the queue is applied, so the
// active test is needed beside IsRegistered. Masks 3 and 6 share bit 1 and overlap; masks 1 and 2
// do not.
bool Interactable::IsSelectableBy(const Interactor& interactor) const {
    return IsRegistered() && IsActiveAndEnabled() && interactionLayers.Overlaps(interactor.interactionLayers);
}

bool Interactable::IsHoverableBy(const Interactor& interactor) const {
    return IsRegistered() && IsActiveAndEnabled() && interactionLayers.Overlaps(interactor.interactionLayers);
}

void Interactable::ProcessInteractable(UpdatePhase) {}

void Interactable::OnHoverEntering(const HoverEnterEventArgs&) {}
void Interactable::OnHoverEntered(const HoverEnterEventArgs& args) {
    hoverEntered.Raise(args);
    onHoverEntered.Invoke();
}
void Interactable::OnHoverExiting(const HoverExitEventArgs&) {}
void Interactable::OnHoverExited(const HoverExitEventArgs& args) {
    hoverExited.Raise(args);
    onHoverExited.Invoke();
}
void Interactable::OnSelectEntering(const SelectEnterEventArgs&) {}
void Interactable::OnSelectEntered(const SelectEnterEventArgs& args) {
    selectEntered.Raise(args);
    onSelectEntered.Invoke();
}
void Interactable::OnSelectExiting(const SelectExitEventArgs&) {}
void Interactable::OnSelectExited(const SelectExitEventArgs& args) {
    selectExited.Raise(args);
    onSelectExited.Invoke();
}
void Interactable::OnActivated(const ActivateEventArgs& args) {
    activated.Raise(args);
    onActivated.Invoke();
}
void Interactable::OnDeactivated(const DeactivateEventArgs& args) {
    deactivated.Raise(args);
    onDeactivated.Invoke();
}

// Runs the search once, at creation, and leaves a list that already has entries alone. Colliders
// added below the object later are not in the list; InteractableForCollider finds those through
// the parents.
void Interactable::OnCreated() {
    if (colliders.empty())
        GatherColliders(Owner(), true, colliders);
}

// With no manager found the object stays unregistered, and both eligibility queries return false.
// If the manager is locked, the registration is queued and manager_ is still null on return.
void Interactable::OnEnabled() {
    if (auto* m = GetEngine().FindSystemFor<InteractionManager>(*this, "InteractionManager"))
        m->RegisterInteractable(*this);
}

void Interactable::OnDisabled() {
    // A registration made while the manager was locked may still be waiting: tell it too.
    if (auto* m = manager_ ? manager_ : GetEngine().GetSystem<InteractionManager>())
        m->UnregisterInteractable(*this);
}

}  // namespace keyhole
