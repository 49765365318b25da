/*
 * Decides what a socket may hover and hold, and remembers the last object that left it.
 * GetValidTargets offers candidates, CanHover and CanSelect filter them, and OnSelectExited starts
 * the delay that IsRefusing tests. Once something is held, it is the sole candidate until it
 * leaves.
 */
#include "xr/SocketInteractor.h"

#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "xr/GrabInteractable.h"
#include "xr/InteractorTouch.h"

namespace keyhole {

void SocketInteractor::Describe(TypeBuilder<SocketInteractor>& type) {
    type.Purpose("Holds one interactable at its attach point.");
    type.Base<Interactor>();
    type.Field("startingSelectedInteractable", &SocketInteractor::startingSelectedInteractable)
        .Group("Socket")
        .Tooltip("Held from the start");
    type.Field("socketActive", &SocketInteractor::socketActive)
        .Group("Socket")
        .Tooltip("Whether the socket takes objects");
    type.Field("recycleDelayTime", &SocketInteractor::recycleDelayTime)
        .Group("Socket")
        .Range(0.0, 60.0)
        .Tooltip("Seconds an object just taken out is refused");
    type.Field("socketRadius", &SocketInteractor::socketRadius)
        .Group("Socket")
        .Range(0.0, 10.0)
        .Tooltip("Reach of the socket when it has no trigger collider (m)");
}

bool SocketInteractor::IsSelectActive() const {
    return socketActive && IsActiveAndEnabled();
}

bool SocketInteractor::IsRefusing(const Interactable& i) const {
    // Only the latest object is refused: with a delay of 1, one removed at time 10 is accepted
    // again from 11 on. Another removal replaces it, ending its refusal early.
    return lastRemoved_.TryGet() == &i &&
           GetTime().time - lastRemoveTime_ < static_cast<double>(recycleDelayTime);
}

bool SocketInteractor::CanSelect(const Interactable& i) const {
    if (!Interactor::CanSelect(i))
        return false;
    // The held object must pass here, since the next test fails for anything when the socket is
    // full.
    if (IsSelecting(i))
        return true;
    // An object still in a hand is selected, so it can't be taken until the hand lets go.
    return !HasSelection() && !i.IsSelected() && !IsRefusing(i);
}

bool SocketInteractor::CanHover(const Interactable& i) const {
    if (!Interactor::CanHover(i))
        return false;
    if (IsSelecting(i))
        return true;
    if (HasSelection() || IsRefusing(i) || !socketActive)
        return false;
    // Something other than a socket must be holding the object. One lying free, or held just by
    // sockets, is not hovered.
    for (const Interactor* holder : i.InteractorsSelecting()) {
        if (!holder->As<SocketInteractor>())
            return true;
    }
    return false;
}

void SocketInteractor::GetValidTargets(std::vector<Interactable*>& out) {
    out.clear();
    // An unregistered socket offers nothing, and the manager is not asked for contacts.
    if (!IsRegistered())
        return;
    if (HasSelection()) {
        // A full socket neither hovers nor takes anything else: only what it holds is valid.
        for (Interactable* i : InteractablesSelected())
            out.push_back(i);
        return;
    }
    CollectTouching(*this, Manager(), GetAttachTransform().Position(), socketRadius, true, out);
}

void SocketInteractor::OnSelectExited(const SelectExitEventArgs& args) {
    Interactor::OnSelectExited(args);
    // Recorded for every exit, whatever ended the hold, so each one restarts the delay.
    lastRemoved_.Reset(args.interactableObject);
    lastRemoveTime_ = GetTime().time;
}

void SocketInteractor::OnStarted() {
    Interactor::OnStarted();
    GrabInteractable* g = startingSelectedInteractable.TryGet();
    // Both sides must be registered by now; otherwise the socket starts empty.
    if (g && IsRegistered() && g->IsRegistered())
        Manager().SelectEnter(*this, *g);
}

}  // namespace keyhole
