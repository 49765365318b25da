/*
 * Offers an inserted key to a list of locks and accepts it if at least one opens. The walk does
 * not stop at the first match, so one insertion can open several locks. Success sets both flags,
 * fires a single event, and then destroys the key or starts a routine that fixes it in place at
 * the end of the frame through LockKeyIn. Failure leaves the flags unset, so the next key is
 * judged afresh.
 */
#include "game/keys/KeySocketUnlockerMulti.h"

#include "engine/EmptyReference.h"
#include "engine/FieldHints.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "game/keys/KeySocketUnlocker.h"
#include "game/keys/VRKey.h"

namespace keyhole {

void KeySocketUnlockerMulti::Describe(TypeBuilder<KeySocketUnlockerMulti>& type) {
    type.Purpose("A key socket that offers each inserted key to a list of lockables.");
    type.Field("socket", &KeySocketUnlockerMulti::socket).Group("References").Required();
    type.Field("lockables", &KeySocketUnlockerMulti::lockables).Group("References");
    type.Field("followLockable", &KeySocketUnlockerMulti::followLockable)
        .Group("References")
        .Tooltip("Optional: choose which lockable the key should follow after unlocking.");
    type.Field("destroyKeyAfterUnlock", &KeySocketUnlockerMulti::destroyKeyAfterUnlock).Group("Behavior");
    type.Field("onCorrectKeyInserted", &KeySocketUnlockerMulti::onCorrectKeyInserted).Group("Events");
    type.Field("onWrongKeyInserted", &KeySocketUnlockerMulti::onWrongKeyInserted).Group("Events");
    type.Field("onKeyRemoved", &KeySocketUnlockerMulti::onKeyRemoved).Group("Events");
    type.Field("unlocked", &KeySocketUnlockerMulti::unlocked).ReadOnly();
    type.Field("ignoreAllRemovals", &KeySocketUnlockerMulti::ignoreAllRemovals).ReadOnly();
}

void KeySocketUnlockerMulti::OnEnabled() {
    socketWatcher_.Watch(
        *socket, *this, [this](const SelectEnterEventArgs& a) { OnKeyInserted(a); }, "OnKeyInserted",
        [this](const SelectExitEventArgs& a) { OnKeyRemoved(a); }, "OnKeyRemoved");
}

void KeySocketUnlockerMulti::OnDisabled() {
    socketWatcher_.Stop();
}

void KeySocketUnlockerMulti::OnKeyInserted(const SelectEnterEventArgs& args) {
    if (unlocked)
        return;
    VRKey* key = InsertedKey(args);
    if (!key)
        return;
    const Ref<Interactable> keyInteractable(args.interactableObject);
    const Ref<VRKey> keyRef(key);
    std::vector<Ref<LockableObject>> opened;
    // Index loop: an OnUnlocked subscriber may edit the list while it is walked.
    for (size_t i = 0; i < lockables.size(); ++i) {
        LockableObject* lock = lockables[i].TryGet();
        if (!lock)
            continue;
        // The key is looked up again for each lock, since a listener of an earlier one may have
        // destroyed it; Unlock accepts null. A lock that is already open returns false, so one
        // listed twice is recorded once.
        if (lock->Unlock(keyRef.TryGet()))
            opened.emplace_back(lock);
    }
    if (opened.empty()) {
        onWrongKeyInserted.Invoke();
        return;
    }
    unlocked = true;
    ignoreAllRemovals = true;
    onCorrectKeyInserted.Invoke();
    if (destroyKeyAfterUnlock) {
        if (VRKey* k = keyRef.TryGet())
            GetScene().Destroy(k->Owner());
        return;
    }
    // If the key opened the second and third locks of a list, it rides with the second, unless
    // followLockable is set. It is read after the event, so a listener can still change it.
    const Ref<LockableObject> parent = followLockable ? followLockable : opened.front();
    StartRoutine("LockKeyProperly", LockKeyProperly(keyInteractable, parent));
}

void KeySocketUnlockerMulti::OnKeyRemoved(const SelectExitEventArgs&) {
    if (ignoreAllRemovals)
        return;
    onKeyRemoved.Invoke();
}

// Both references are copied into the routine, which resumes after its caller has returned. The
// lambda can capture parentLockable by reference because LockKeyIn calls it before returning.
Routine KeySocketUnlockerMulti::LockKeyProperly(Ref<Interactable> keyInteractable,
                                                Ref<LockableObject> parentLockable) {
    co_await EndOfFrame{};
    LockKeyIn(*keyInteractable, socket,
              [&parentLockable]() -> Transform& { return parentLockable->GetTransform(); });
}

}  // namespace keyhole
