/*
 * Exercises a drawer lock driven by its own socket component, which, unlike the chest and
 * multi-door unlockers, leaves the key free after unlocking. Build creates the handle, drawer and
 * socket in one Batch and can leave out parts of the wiring. The tests insert keys and check the
 * drawer's lock, the handle and the log. DrawerKeySocket also remembers whether it did the
 * unlocking itself, which is separate from whether the drawer is open.
 */
#include <gtest/gtest.h>

#include "game/keys/DrawerKeySocket.h"
#include "game/keys/VRKey.h"
#include "game/keys/VRLockableDrawer.h"
#include "tests/game/GameWorld.h"

namespace keyhole::testing {
namespace {

class LockableDrawerTest : public GameWorld {
protected:
    // The switches give a drawer that starts open, one without its handle reference, and a socket
    // component that starts disabled. The handle object is created in each case; withHandle
    // decides just whether the drawer knows it.
    void Build(bool startLocked = true, bool withHandle = true, bool socketComponentEnabled = true) {
        Batch([&] {
            handle = &Grabbable("Drawer Handle");
            drawer = Make("Desk Drawer").AddComponent<VRLockableDrawer>();
            drawer->requiredKeyID = "desk";
            drawer->isLocked = startLocked;
            if (withHandle)
                drawer->handleGrab = handle;
            socket = &Socket("Drawer Keyhole");
            keySocket = socket->Owner().AddComponent<DrawerKeySocket>();
            keySocket->socket = socket;
            keySocket->drawer = drawer;
            keySocket->SetEnabled(socketComponentEnabled);
        });
        Step();
    }

    GrabInteractable& Key(const std::string& id) {
        GrabInteractable& g = Grabbable("Key " + id);
        With<VRKey>(g).keyID = id;
        return g;
    }

    GrabInteractable* handle = nullptr;
    VRLockableDrawer* drawer = nullptr;
    SocketInteractor* socket = nullptr;
    DrawerKeySocket* keySocket = nullptr;
};

TEST_F(LockableDrawerTest, FittingKeyOpensOnceAndStaysAnOrdinaryGrabbable) {
    Build();
    EXPECT_FALSE(handle->IsEnabled());
    GrabInteractable& key = Key("desk");
    Insert(*socket, key);
    EXPECT_TRUE(handle->IsEnabled());
    EXPECT_FALSE(drawer->isLocked);
    EXPECT_TRUE(keySocket->Unlocked());
    // Further frames show that nothing happens to the key later: it stays enabled, has no parent,
    // and the socket keeps working.
    Step(3);
    EXPECT_TRUE(key.IsEnabled());
    EXPECT_TRUE(socket->IsEnabled());
    EXPECT_EQ(key.GetTransform().Parent(), nullptr);

    Remove(*socket, key);
    // The same key goes in again after the unlock. The journal still holds a single log line, so
    // the drawer is not unlocked twice.
    Insert(*socket, key);
    Remove(*socket, key);
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"log: 🔓 Drawer unlocked"}));
}

TEST_F(LockableDrawerTest, WrongKeyAndNonKeyDoNothingThenTheFittingKeyOpens) {
    Build();
    // "Desk" differs from the required "desk" in case alone, so the comparison of IDs must be
    // case-sensitive.
    GrabInteractable& wrong = Key("Desk");
    GrabInteractable& box = Grabbable("Box");
    Insert(*socket, wrong);
    Remove(*socket, wrong);
    Insert(*socket, box);
    Remove(*socket, box);
    EXPECT_TRUE(drawer->isLocked);
    EXPECT_TRUE(log.lines.empty());
    Insert(*socket, Key("desk"));
    EXPECT_EQ(Count("🔓 Drawer unlocked"), 1);
}

TEST_F(LockableDrawerTest, DrawerOpenInTheSceneDataHasAGrabbableHandleAndIgnoresKeys) {
    Build(/*startLocked=*/false);
    EXPECT_TRUE(handle->IsEnabled());
    Insert(*socket, Key("desk"));
    EXPECT_TRUE(log.lines.empty());
    // Unlocked() stays false although the drawer is open, because no key in this socket opened it.
    EXPECT_FALSE(keySocket->Unlocked());
}

TEST_F(LockableDrawerTest, KeyAlreadyHeldWhenTheSocketComponentIsEnabledOpensTheDrawer) {
    Build(true, true, /*socketComponentEnabled=*/false);
    Insert(*socket, Key("desk"));
    EXPECT_TRUE(drawer->isLocked);
    // Enabling the component looks at what the socket already holds, so a key inserted earlier is
    // not missed.
    keySocket->SetEnabled(true);
    EXPECT_FALSE(drawer->isLocked);
    EXPECT_EQ(Count("🔓 Drawer unlocked"), 1);
}

// An empty drawer reference is accepted silently here, with no error logged, and the real drawer
// stays locked.
TEST_F(LockableDrawerTest, SocketWithoutDrawerIgnoresEveryInsertion) {
    Build();
    keySocket->drawer = nullptr;
    Insert(*socket, Key("desk"));
    EXPECT_TRUE(drawer->isLocked);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(LockableDrawerTest, RemovingTheKeyDoesNothing) {
    Build();
    GrabInteractable& key = Key("desk");
    // The key comes and goes while the component is off. On enabling, the socket is empty, so no
    // trace of the earlier visit may open the drawer.
    keySocket->SetEnabled(false);
    Insert(*socket, key);
    Remove(*socket, key);
    keySocket->SetEnabled(true);
    EXPECT_TRUE(drawer->isLocked);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(LockableDrawerTest, MissingHandleIsReportedOnceAtCreation) {
    Build(true, /*withHandle=*/false);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, LogLevel::Error);
    EXPECT_EQ(log.lines[0].text, "Handle Gripper not assigned!");

    // An Unlock that meets the missing handle has already cleared isLocked; it writes no
    // unlock line and the drawer socket stays ready.
    Insert(*socket, Key("desk"));
    EXPECT_FALSE(drawer->isLocked);
    EXPECT_EQ(Count("🔓 Drawer unlocked"), 0);
    EXPECT_FALSE(keySocket->Unlocked());
    // The first error comes from the drawer's creation, the second from the insertion that tried
    // to unlock it. The second names the drawer's object as well as the socket's, since the empty
    // field belongs to the drawer.
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(
        Errors()[1],
        "DrawerKeySocket on 'Drawer Keyhole': required reference 'handleGrab' of VRLockableDrawer on '" +
            drawer->Owner().Name() + "' (GrabInteractable) is empty in OnKeyInserted");
}

// The reference is cleared while the component is off, because OnEnabled is where it is checked.
TEST_F(LockableDrawerTest, EmptySocketIsLoggedNamingTheField) {
    Build();
    keySocket->SetEnabled(false);
    keySocket->socket = nullptr;
    keySocket->SetEnabled(true);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"DrawerKeySocket on 'Drawer Keyhole': required reference "
                                                  "'socket' (SocketInteractor) is empty in OnEnabled"}));
}

}  // namespace
}  // namespace keyhole::testing
