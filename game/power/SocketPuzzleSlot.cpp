/*
 * Judges what a plug socket holds and keeps the verdict in isCorrect. Between OnEnabled and
 * OnDisabled the watcher forwards the socket's events: an insertion leads to EvaluateSocket, which
 * reads the held object afresh from the socket, while a removal clears the verdict directly.
 */
#include "game/power/SocketPuzzleSlot.h"

#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "game/power/PlugID.h"

namespace keyhole {

void SocketPuzzleSlot::Describe(TypeBuilder<SocketPuzzleSlot>& type) {
    type.Purpose(
        "One plug socket of the puzzle: keeps isCorrect true while its socket holds the plug it expects.");
    type.Field("socket", &SocketPuzzleSlot::socket).Group("XR Socket").Required();
    type.Field("correctPlugID", &SocketPuzzleSlot::correctPlugID).Group("Correct Plug");
    type.Field("isCorrect", &SocketPuzzleSlot::isCorrect).Group("State");
}

void SocketPuzzleSlot::OnEnabled() {
    socketWatcher_.Watch(
        *socket, *this, [this](const SelectEnterEventArgs& a) { OnPlugInserted(a); }, "OnPlugInserted",
        [this](const SelectExitEventArgs& a) { OnPlugRemoved(a); }, "OnPlugRemoved");
    // An object held before watching began is judged here, so isCorrect need not wait for the next
    // insertion.
    if (socket->HasSelection())
        EvaluateSocket();
}

void SocketPuzzleSlot::OnDisabled() {
    socketWatcher_.Stop();
}

void SocketPuzzleSlot::OnPlugInserted(const SelectEnterEventArgs&) {
    EvaluateSocket();
}

void SocketPuzzleSlot::OnPlugRemoved(const SelectExitEventArgs&) {
    isCorrect = false;
    LogInfo(Owner().Name() + ": 🔌 PLUG REMOVED");
}

void SocketPuzzleSlot::EvaluateSocket() {
    Interactable* held = socket->FirstInteractableSelected();
    if (!held) {
        isCorrect = false;
        return;
    }
    PlugID* plug = held->Owner().GetComponent<PlugID>();
    if (!plug) {
        isCorrect = false;
        LogInfo(Owner().Name() + ": ❌ NON-PLUG INSERTED");
        return;
    }
    // The comparison is exact: with correctPlugID "A", a plug "A" gives true and a plug "a" gives
    // false.
    isCorrect = plug->plugID == correctPlugID;
    LogInfo(Owner().Name() + (isCorrect ? ": ✅ CORRECT PLUG (" : ": ❌ WRONG PLUG (") + plug->plugID + ")");
}

}  // namespace keyhole
