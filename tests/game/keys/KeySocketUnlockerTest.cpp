/*
 * Exercises a keyhole socket that opens a single lockable, and what becomes of the key afterwards.
 * Build wires a chest, its handle, the lock and the socket together and routes their events into
 * the journal; Key makes keys with an offset grip. Events and lock state change during the
 * insertion itself, while fixing or destroying the key waits for the end of the frame. Tests that
 * check the second part therefore insert through InFrame, and the others can call Insert directly.
 */
#include <gtest/gtest.h>

#include "game/keys/KeySocketUnlocker.h"
#include "game/keys/LockableObject.h"
#include "game/keys/VRKey.h"
#include "tests/game/GameWorld.h"

namespace keyhole::testing {
namespace {

// A chest whose lid handle is locked by a keyhole socket. The socket has a turned and
// shifted attach point; the key has its own attach point, so that a key merely held by the
// socket does not stand at the socket's attach point.
class KeySocketUnlockerTest : public GameWorld {
protected:
    // With startLocked false the lock is open from the start, as if saved that way in the scene,
    // and the handle can then be grabbed without a key.
    void Build(const std::string& requiredKeyID = "gold", bool startLocked = true) {
        Batch([&] {
            chest = &Make("Chest");
            handle = &Grabbable("Chest Lid Handle");
            lockable = chest->AddComponent<LockableObject>();
            lockable->requiredKeyID = requiredKeyID;
            lockable->isLocked = startLocked;
            lockable->handleGrab = handle;

            socket = &Socket("Keyhole");
            SceneObject& attach = Make("Keyhole Attach", &socket->GetTransform());
            attach.GetTransform().SetLocalPosition({0.0f, 0.1f, 0.2f});
            attach.GetTransform().SetLocalRotation(EulerToQuat({0.0f, 90.0f, 30.0f}));
            socket->attachTransform = &attach.GetTransform();
            unlocker = socket->Owner().AddComponent<KeySocketUnlocker>();
            unlocker->socket = socket;
            unlocker->lockable = lockable;
        });
        // Subscribed before any test adds its own OnUnlocked listener, so in the journal
        // "OnUnlocked" stands ahead of what such a listener notes.
        lockable->OnUnlocked.Subscribe(journal.Noter("OnUnlocked"));
        unlocker->onCorrectKeyInserted.AddListener(journal.Noter("onCorrectKeyInserted"));
        unlocker->onWrongKeyInserted.AddListener(journal.Noter("onWrongKeyInserted"));
        unlocker->onKeyRemoved.AddListener(journal.Noter("onKeyRemoved"));
        Step();
    }

    // The grip sits 0.07 behind the key's origin. A key aligned by its grip and a key whose origin
    // is at the socket's attach point thus end up in measurably different places.
    GrabInteractable& Key(const std::string& name, const std::string& id, bool withBody = true) {
        GrabInteractable& g = Grabbable(name, withBody);
        With<VRKey>(g).keyID = id;
        SceneObject& grip = Make(name + " Grip", &g.GetTransform());
        grip.GetTransform().SetLocalPosition({0.0f, 0.0f, -0.07f});
        g.attachTransform = &grip.GetTransform();
        return g;
    }

    SceneObject* chest = nullptr;
    GrabInteractable* handle = nullptr;
    LockableObject* lockable = nullptr;
    SocketInteractor* socket = nullptr;
    KeySocketUnlocker* unlocker = nullptr;
};

void ExpectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// A quaternion and its negative describe the same rotation, and their dot product is then -1
// instead of 1. Taking the absolute value accepts both.
void ExpectSameRotation(const Quat& a, const Quat& b) {
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f);
}

// The handle is enabled again within the insertion, so no further frame is needed before checking
// it.
TEST_F(KeySocketUnlockerTest, LockedHandleCannotBeGrabbedUntilTheFittingKeyOpensIt) {
    Build();
    EXPECT_FALSE(handle->IsEnabled());
    GrabInteractable& key = Key("Gold Key", "gold");
    Insert(*socket, key);
    EXPECT_FALSE(lockable->isLocked);
    EXPECT_TRUE(handle->IsEnabled());
    EXPECT_EQ(Count("Chest: 🔓 Unlocked"), 1);
}

TEST_F(KeySocketUnlockerTest, FittingKeyFiresInOrderAndIsLockedInAtTheEndOfThatFrame) {
    Build();
    GrabInteractable& key = Key("Gold Key", "gold");
    // Records the handle's state at the moment the event fires. Listeners of OnUnlocked may rely
    // on the handle being grabbable already.
    lockable->OnUnlocked.Subscribe(
        [&] { journal.Note(handle->IsEnabled() ? "handle enabled" : "handle disabled"); });
    // Both flags start at the opposite of the expected value, so the test fails if the late
    // callback never runs.
    bool enabledInLateTick = false;
    bool parentedInLateTick = true;
    // The first callback inserts the key during the frame; the second looks at it later in the
    // same frame, before the end-of-frame work fixes it.
    InFrame([&] { Insert(*socket, key); },
            [&] {
                enabledInLateTick = key.IsEnabled();
                parentedInLateTick = key.GetTransform().Parent() != nullptr;
            });

    EXPECT_EQ(journal.entries, (std::vector<std::string>{"log: Chest: 🔓 Unlocked", "OnUnlocked",
                                                         "handle enabled", "onCorrectKeyInserted"}));
    // Later in the frame the key is still an ordinary held object; at the end it is fixed.
    EXPECT_TRUE(enabledInLateTick);
    EXPECT_FALSE(parentedInLateTick);

    Transform& attach = *socket->attachTransform;
    // The key's own origin has moved to the attach point, so its grip offset no longer plays a
    // part.
    ExpectNear(key.GetTransform().Position(), attach.Position());
    ExpectSameRotation(key.GetTransform().Rotation(), attach.Rotation());
    // The key is now scenery: not enabled, not selected, and refused even by the socket that held
    // it. Its body is kinematic and without collisions, so physics can neither move it nor let it
    // push the chest.
    EXPECT_FALSE(key.IsEnabled());
    EXPECT_FALSE(key.IsSelected());
    EXPECT_FALSE(key.IsSelectableBy(*socket));
    RigidBody* body = key.Owner().GetComponent<RigidBody>();
    EXPECT_TRUE(body->IsKinematic());
    EXPECT_FALSE(body->DetectCollisions());
    EXPECT_EQ(key.GetTransform().Parent(), &chest->GetTransform());
    EXPECT_FALSE(socket->IsEnabled());
    EXPECT_EQ(journal.Count("onKeyRemoved"), 0);

    // It stays put (the framework gave the body nothing back) and rides with the chest.
    Step(5);
    EXPECT_TRUE(body->IsKinematic());
    EXPECT_FALSE(body->DetectCollisions());
    ExpectNear(key.GetTransform().Position(), attach.Position());
    const Vec3 before = key.GetTransform().Position();
    // The chest is the key's parent, so raising the chest by 1 must raise the key by 1 as well.
    chest->GetTransform().Translate({0.0f, 1.0f, 0.0f}, true);
    Step();
    ExpectNear(key.GetTransform().Position(), before + Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(journal.Count("onKeyRemoved"), 0);
    EXPECT_EQ(journal.Count("onCorrectKeyInserted"), 1);
}

// Both optional parts are absent. Without an attach point the socket's own transform is the
// target, and without a body the physics settings are skipped without an error.
TEST_F(KeySocketUnlockerTest, KeyWithoutRigidBodyAndSocketWithoutAttachPointUseTheSocketOrigin) {
    Build();
    socket->attachTransform = nullptr;
    GrabInteractable& key = Key("Bare Key", "gold", /*withBody=*/false);
    InFrame([&] { Insert(*socket, key); });
    ExpectNear(key.GetTransform().Position(), socket->GetTransform().Position());
    EXPECT_EQ(key.GetTransform().Parent(), &chest->GetTransform());
    EXPECT_FALSE(socket->IsEnabled());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(KeySocketUnlockerTest, DestroyKeyAfterUnlockDestroysTheKeyAndLeavesAnInertSocket) {
    Build();
    unlocker->destroyKeyAfterUnlock = true;
    GrabInteractable& key = Key("Gold Key", "gold");
    // Watches the key's object across its destruction; the reference key is no longer usable after
    // the frame below.
    Ref<SceneObject> keyObject(&key.Owner());
    InFrame([&] { Insert(*socket, key); });
    EXPECT_FALSE(keyObject);
    EXPECT_TRUE(socket->IsEnabled());
    EXPECT_EQ(journal.Count("onCorrectKeyInserted"), 1);
    EXPECT_EQ(journal.Count("onKeyRemoved"), 0);

    // A second fitting key must get no reaction at all, neither correct nor wrong nor removed. It
    // also stays enabled, which shows that it was not fixed in place.
    GrabInteractable& spare = Key("Spare Key", "gold");
    Insert(*socket, spare);
    Remove(*socket, spare);
    Step(2);
    EXPECT_EQ(journal.Count("onCorrectKeyInserted"), 1);
    EXPECT_EQ(journal.Count("onWrongKeyInserted"), 0);
    EXPECT_EQ(journal.Count("onKeyRemoved"), 0);
    EXPECT_TRUE(spare.IsEnabled());
}

TEST_F(KeySocketUnlockerTest, WrongKeyFiresOncePerInsertionAndAFittingKeyStillOpensAfterIt) {
    Build();
    GrabInteractable& wrong = Key("Iron Key", "iron");
    // Two rounds with the same key give two wrong events and two removals. The extra frames in
    // each round would expose an event that repeats while the key is held or after it has gone.
    for (int i = 0; i < 2; ++i) {
        Insert(*socket, wrong);
        Step(2);
        EXPECT_TRUE(socket->HasSelection()) << "the socket keeps holding a wrong key";
        Remove(*socket, wrong);
        Step(2);
    }
    EXPECT_EQ(journal.Count("onWrongKeyInserted"), 2);
    EXPECT_EQ(journal.Count("onKeyRemoved"), 2);
    // A wrong key is announced through the event alone and writes nothing to the log.
    EXPECT_EQ(log.lines.size(), 0u);
    EXPECT_TRUE(lockable->isLocked);

    GrabInteractable& key = Key("Gold Key", "gold");
    Insert(*socket, key);
    EXPECT_EQ(journal.Count("onCorrectKeyInserted"), 1);
    EXPECT_FALSE(lockable->isLocked);
}

// An object without VRKey is neither a correct nor a wrong key, so its insertion is silent.
// Removal is reported without regard to what was in the socket.
TEST_F(KeySocketUnlockerTest, NonKeyFiresNothingButItsRemovalFiresOnKeyRemoved) {
    Build();
    GrabInteractable& fuse = Grabbable("Fuse");
    Insert(*socket, fuse);
    Step(2);
    EXPECT_TRUE(journal.entries.empty());
    Remove(*socket, fuse);
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"onKeyRemoved"}));
}

// Wrong means that the key unlocked nothing, even if its ID matches. The outcome is the same
// whether another key opened the lock earlier or the scene began with it open.
TEST_F(KeySocketUnlockerTest, FittingKeyCountsAsWrongWhenTheLockIsAlreadyOpen) {
    struct Case {
        const char* name;
        bool openedBySceneData;
    };
    for (const Case c : {Case{"opened elsewhere", false}, Case{"open in the scene data", true}}) {
        SCOPED_TRACE(c.name);
        Reset(c.name);
        Build("gold", /*startLocked=*/!c.openedBySceneData);
        if (!c.openedBySceneData) {
            VRKey& other = *Make("Other Key").AddComponent<VRKey>();
            other.keyID = "gold";
            ASSERT_TRUE(lockable->Unlock(&other));
            // The direct Unlock has written its log line and raised OnUnlocked; both records are
            // emptied so that what follows comes from the insertion alone.
            journal.entries.clear();
            log.Clear();
        }
        EXPECT_TRUE(handle->IsEnabled());
        GrabInteractable& key = Key("Gold Key", "gold");
        Insert(*socket, key);
        Step(2);
        EXPECT_EQ(journal.entries, (std::vector<std::string>{"onWrongKeyInserted"}));
        EXPECT_TRUE(socket->HasSelection());
        EXPECT_TRUE(key.IsEnabled());
        // A key that opened nothing is not fixed to the chest: it remains a root object that can
        // be taken out again.
        EXPECT_EQ(key.GetTransform().Parent(), nullptr);
    }
}

// A null key is turned down with false before any state changes, so neither the lock nor the
// journal shows a trace of the call.
TEST_F(KeySocketUnlockerTest, UnlockRefusesAnEmptyKeyWithoutChangingAnything) {
    Build("");
    EXPECT_FALSE(lockable->Unlock(nullptr));
    EXPECT_TRUE(lockable->isLocked);
    EXPECT_TRUE(journal.entries.empty());
}

TEST_F(KeySocketUnlockerTest, DisablingRemovesTheListenersAndReEnablingDoesNotReset) {
    Build();
    GrabInteractable& wrong = Key("Iron Key", "iron");
    // While the unlocker is off the socket still takes the key, but nobody listens to it, so even
    // the removal goes unreported.
    unlocker->SetEnabled(false);
    Insert(*socket, wrong);
    Remove(*socket, wrong);
    EXPECT_TRUE(journal.entries.empty());

    unlocker->SetEnabled(true);
    Insert(*socket, wrong);
    EXPECT_EQ(journal.Count("onWrongKeyInserted"), 1) << "listeners are added once per enable";
    Remove(*socket, wrong);

    GrabInteractable& key = Key("Gold Key", "gold");
    InFrame([&] { Insert(*socket, key); });
    // Switching the unlocker off and on after a successful unlock must not arm it again.
    unlocker->SetEnabled(false);
    unlocker->SetEnabled(true);
    // The unlock has switched the socket off. It is enabled again here so that the silence below
    // comes from the finished unlocker and not from a socket that accepts nothing.
    socket->SetEnabled(true);
    journal.entries.clear();
    GrabInteractable& spare = Key("Spare Key", "gold");
    Insert(*socket, spare);
    Remove(*socket, spare);
    EXPECT_TRUE(journal.entries.empty());
}

// The lock reference is not needed until a key arrives, so the error names OnKeyInserted. With no
// lock to ask, the key is judged neither correct nor wrong.
TEST_F(KeySocketUnlockerTest, EmptyLockableIsLoggedNamingTheFieldAndFiresNothing) {
    Build();
    unlocker->lockable = nullptr;
    GrabInteractable& key = Key("Gold Key", "gold");
    Insert(*socket, key);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"KeySocketUnlocker on 'Keyhole': required reference "
                                                  "'lockable' (LockableObject) is empty in OnKeyInserted"}));
    EXPECT_EQ(journal.Count("onCorrectKeyInserted") + journal.Count("onWrongKeyInserted"), 0);
}

// The socket is needed as soon as the component is enabled, so clearing it while disabled and
// enabling again produces the error without any key.
TEST_F(KeySocketUnlockerTest, EmptySocketIsLoggedWhenTheComponentIsEnabled) {
    Build();
    unlocker->SetEnabled(false);
    unlocker->socket = nullptr;
    unlocker->SetEnabled(true);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"KeySocketUnlocker on 'Keyhole': required reference "
                                                  "'socket' (SocketInteractor) is empty in OnEnabled"}));
}

}  // namespace
}  // namespace keyhole::testing
