/*
 * Offers the keys a socket selects to one lock and, once it opens, either destroys the key or
 * fixes it in place. Listening lasts from enable to disable. A successful insertion sets both
 * flags, fires the event and then takes one of the two endings; fixing waits in a routine until
 * the end of the frame and is done by LockKeyIn. A failed insertion changes no state, so another
 * key can be tried.
 */
#include "game/keys/KeySocketUnlocker.h"

#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/physics/RigidBody.h"
#include "game/keys/VRKey.h"

namespace keyhole {

void LockKeyIn(Interactable& key, const Ref<SocketInteractor>& socket,
               const std::function<Transform&()>& parent) {
    Transform& point = socket->GetAttachTransform();
    Transform& keyTransform = key.GetTransform();
    keyTransform.SetPositionAndRotation(point.Position(), point.Rotation());
    key.SetEnabled(false);
    if (auto* body = key.Owner().GetComponent<RigidBody>()) {
        body->SetKinematic(true);
        body->SetDetectCollisions(false);
    }
    // The key already sits at the attach point, and re-parenting keeps its world pose, so it stays
    // there and from now on moves with the new parent.
    keyTransform.SetParent(&parent(), true);
    socket->SetEnabled(false);
}

VRKey* InsertedKey(const SelectEnterEventArgs& args) {
    return args.interactableObject ? args.interactableObject->Owner().GetComponent<VRKey>() : nullptr;
}

void KeySocketUnlocker::Describe(TypeBuilder<KeySocketUnlocker>& type) {
    type.Purpose("A key socket that opens one lockable.");
    type.Field("socket", &KeySocketUnlocker::socket).Group("References").Required();
    type.Field("lockable", &KeySocketUnlocker::lockable).Group("References").Required();
    type.Field("destroyKeyAfterUnlock", &KeySocketUnlocker::destroyKeyAfterUnlock).Group("Behavior");
    type.Field("onCorrectKeyInserted", &KeySocketUnlocker::onCorrectKeyInserted).Group("Events");
    type.Field("onWrongKeyInserted", &KeySocketUnlocker::onWrongKeyInserted).Group("Events");
    type.Field("onKeyRemoved", &KeySocketUnlocker::onKeyRemoved).Group("Events");
    type.Field("unlocked", &KeySocketUnlocker::unlocked).ReadOnly();
    type.Field("ignoreAllRemovals", &KeySocketUnlocker::ignoreAllRemovals).ReadOnly();
}

void KeySocketUnlocker::OnEnabled() {
    socketWatcher_.Watch(
        *socket, *this, [this](const SelectEnterEventArgs& a) { OnKeyInserted(a); }, "OnKeyInserted",
        [this](const SelectExitEventArgs& a) { OnKeyRemoved(a); }, "OnKeyRemoved");
}

void KeySocketUnlocker::OnDisabled() {
    socketWatcher_.Stop();
}

void KeySocketUnlocker::OnKeyInserted(const SelectEnterEventArgs& args) {
    if (unlocked)
        return;
    VRKey* key = InsertedKey(args);
    // An object that is not a key does not count as a wrong key, so no event fires for it.
    if (!key)
        return;
    // Held as references because Unlock and the event below can run listeners that destroy the
    // key; the raw pointer is not used after Unlock.
    const Ref<Interactable> keyInteractable(args.interactableObject);
    const Ref<VRKey> keyRef(key);
    if (lockable->Unlock(key)) {
        // Both flags are set before the event and the endings, so a release caused by destroying
        // or fixing the key does not fire onKeyRemoved.
        unlocked = true;
        ignoreAllRemovals = true;
        onCorrectKeyInserted.Invoke();
        if (destroyKeyAfterUnlock) {
            if (VRKey* k = keyRef.TryGet())
                GetScene().Destroy(k->Owner());
            return;
        }
        StartRoutine("LockKeyProperly", LockKeyProperly(keyInteractable));
    } else {
        onWrongKeyInserted.Invoke();
    }
}

void KeySocketUnlocker::OnKeyRemoved(const SelectExitEventArgs&) {
    if (ignoreAllRemovals)
        return;
    onKeyRemoved.Invoke();
}

// Takes the reference by value because the body resumes after OnKeyInserted has returned and its
// locals are gone.
Routine KeySocketUnlocker::LockKeyProperly(Ref<Interactable> keyInteractable) {
    co_await EndOfFrame{};
    LockKeyIn(*keyInteractable, socket, [this]() -> Transform& { return lockable->GetTransform(); });
}

}  // namespace keyhole
