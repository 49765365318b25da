/*
 * Judges what a fuse socket holds and publishes the result as isPowered. Socket events drive it:
 * an insertion leads to EvaluateSocket, which asks the socket itself what it holds, while a
 * removal clears the flag directly. OnEnabled attaches the watcher and OnDisabled stops it.
 */
#include "game/power/FuseBoxSlot.h"

#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "game/power/FuseID.h"

namespace keyhole {

void FuseBoxSlot::Describe(TypeBuilder<FuseBoxSlot>& type) {
    type.Purpose(
        "One fuse socket of the fuse box: keeps isPowered true while its socket holds a working fuse.");
    type.Field("socket", &FuseBoxSlot::socket).Group("XR Socket").Required();
    type.Field("isPowered", &FuseBoxSlot::isPowered).Group("State");
}

void FuseBoxSlot::OnEnabled() {
    socketWatcher_.Watch(
        *socket, *this, [this](const SelectEnterEventArgs& a) { OnFuseInserted(a); }, "OnFuseInserted",
        [this](const SelectExitEventArgs& a) { OnFuseRemoved(a); }, "OnFuseRemoved");
    // Something already held may have been inserted before the watcher was attached, so it is
    // judged here once.
    if (socket->HasSelection())
        EvaluateSocket();
}

void FuseBoxSlot::OnDisabled() {
    socketWatcher_.Stop();
}

void FuseBoxSlot::OnFuseInserted(const SelectEnterEventArgs&) {
    EvaluateSocket();
}

void FuseBoxSlot::OnFuseRemoved(const SelectExitEventArgs&) {
    isPowered = false;
    LogInfo(Owner().Name() + ": 🔌 FUSE REMOVED");
}

void FuseBoxSlot::EvaluateSocket() {
    Interactable* held = socket->FirstInteractableSelected();
    if (!held) {
        isPowered = false;
        return;
    }
    // The held object counts as a fuse only if it carries a FuseID itself; anything else leaves
    // the slot unpowered.
    FuseID* fuse = held->Owner().GetComponent<FuseID>();
    if (!fuse) {
        isPowered = false;
        LogInfo(Owner().Name() + ": ❌ NON-FUSE INSERTED");
        return;
    }
    isPowered = fuse->isWorkingFuse;
    LogInfo(Owner().Name() +
            (fuse->isWorkingFuse ? ": ✅ WORKING FUSE INSERTED" : ": ❌ BROKEN FUSE INSERTED"));
}

}  // namespace keyhole
