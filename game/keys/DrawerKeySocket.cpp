/*
 * Passes the identifier of a socketed key to a drawer and remembers whether that opened it. Insert
 * events and the check made on enabling both end in EvaluateSocket, which asks the socket what it
 * holds and ignores the event's arguments.
 */
#include "game/keys/DrawerKeySocket.h"

#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "game/keys/VRKey.h"

namespace keyhole {

void DrawerKeySocket::Describe(TypeBuilder<DrawerKeySocket>& type) {
    type.Purpose("A key socket that hands the identifier of the key it holds to a drawer.");
    type.Field("drawer", &DrawerKeySocket::drawer).Group("References");
    type.Field("socket", &DrawerKeySocket::socket).Group("References").Required();
    type.Field("unlocked", &DrawerKeySocket::unlocked).ReadOnly();
}

void DrawerKeySocket::OnEnabled() {
    socketWatcher_.Watch(
        *socket, *this, [this](const SelectEnterEventArgs& a) { OnKeyInserted(a); }, "OnKeyInserted", nullptr,
        nullptr);
    if (socket->HasSelection())
        EvaluateSocket();
}

void DrawerKeySocket::OnDisabled() {
    socketWatcher_.Stop();
}

void DrawerKeySocket::OnKeyInserted(const SelectEnterEventArgs&) {
    EvaluateSocket();
}

void DrawerKeySocket::EvaluateSocket() {
    if (unlocked || !drawer)
        return;
    Interactable* held = socket->FirstInteractableSelected();
    if (!held)
        return;
    VRKey* key = held->Owner().GetComponent<VRKey>();
    if (!key)
        return;
    // A refusal leaves the flag clear, so the next insertion tries again. A drawer that is already
    // open also answers false.
    unlocked = drawer->Unlock(key->keyID);
}

}  // namespace keyhole
