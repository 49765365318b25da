/*
 * Exercises one keyhole socket that can unlock several lockables with a single key. Build creates
 * the doors, the box and the socket in one Batch, hooks the lock events and key events to the
 * shared journal and steps the world. The tests then insert and remove keys and compare the
 * journal's exact order, the lock states and the key's parent. Tests that loop over cases must
 * call Reset, clear doors and Build again for each one.
 */
#include <gtest/gtest.h>

#include "game/keys/KeySocketUnlockerMulti.h"
#include "game/keys/LockableObject.h"
#include "game/keys/VRKey.h"
#include "tests/game/GameWorld.h"

namespace keyhole::testing {
namespace {

// One keyhole in front of three cabinet doors (A, B, C) and a separate box that is not listed.
class KeySocketUnlockerMultiTest : public GameWorld {
protected:
    // Door names follow the index, so the default list gives Door A and Door C the ID "master" and
    // Door B the ID "other". Each call appends to doors; without clearing it first, doors[0] would
    // still be a door of an earlier scene.
    void Build(const std::vector<std::string>& required = {"master", "other", "master"}) {
        Batch([&] {
            for (size_t i = 0; i < required.size(); ++i) {
                const std::string name = std::string("Door ") + static_cast<char>('A' + i);
                LockableObject* l = Make(name).AddComponent<LockableObject>();
                l->requiredKeyID = required[i];
                doors.push_back(l);
            }
            unlisted = Make("Box").AddComponent<LockableObject>();
            unlisted->requiredKeyID = "master";
            socket = &Socket("Multi Keyhole");
            // The socket and the list are filled in after AddComponent but inside the Batch. The
            // test for an empty socket expects exactly one error, so enabling the component here
            // must already find its socket set.
            multi = socket->Owner().AddComponent<KeySocketUnlockerMulti>();
            multi->socket = socket;
            for (LockableObject* l : doors)
                multi->lockables.emplace_back(l);
        });
        // Each door notes its own name, which lets the journal show both which lock opened and in
        // what order.
        for (LockableObject* l : doors)
            l->OnUnlocked.Subscribe(journal.Noter(l->Owner().Name() + ".OnUnlocked"));
        multi->onCorrectKeyInserted.AddListener(journal.Noter("onCorrectKeyInserted"));
        multi->onWrongKeyInserted.AddListener(journal.Noter("onWrongKeyInserted"));
        multi->onKeyRemoved.AddListener(journal.Noter("onKeyRemoved"));
        Step();
    }

    GrabInteractable& Key(const std::string& id) {
        GrabInteractable& g = Grabbable("Key " + id);
        With<VRKey>(g).keyID = id;
        return g;
    }

    std::vector<LockableObject*> doors;
    LockableObject* unlisted = nullptr;
    SocketInteractor* socket = nullptr;
    KeySocketUnlockerMulti* multi = nullptr;
};

TEST_F(KeySocketUnlockerMultiTest, KeyOpensEveryFittingLockableInListOrderThenFiresOnce) {
    Build();
    GrabInteractable& key = Key("master");
    // InFrame carries the insertion through to the end of the frame, where the key is fixed and
    // the socket switched off; the checks below need both.
    InFrame([&] { Insert(*socket, key); });
    // "master" is tried on A, B and C in turn: A and C each write their log line and then raise
    // OnUnlocked, B stays shut, and the success event follows once after the whole list.
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"log: Door A: 🔓 Unlocked", "Door A.OnUnlocked",
                                                         "log: Door C: 🔓 Unlocked", "Door C.OnUnlocked",
                                                         "onCorrectKeyInserted"}));
    EXPECT_TRUE(doors[1]->isLocked);
    EXPECT_FALSE(socket->IsEnabled());

    // Done for good: nothing reacts any more, not even to a key for the door still locked.
    socket->SetEnabled(true);
    // Emptied so that the check below sees just what the second key causes.
    journal.entries.clear();
    GrabInteractable& other = Key("other");
    Insert(*socket, other);
    Remove(*socket, other);
    EXPECT_TRUE(journal.entries.empty());
    EXPECT_TRUE(doors[1]->isLocked);
}

// The key's parent is followLockable if that is set, otherwise the first lockable this key opened.
// The followed object needs neither to have been opened by the key nor to be in the list.
TEST_F(KeySocketUnlockerMultiTest, FixedKeyRidesWithTheChosenLockable) {
    struct Case {
        const char* name;
        int follow;  // -1 none, 0..2 a listed door, 3 the unlisted box
        const char* expectedParent;
    };
    for (const Case c :
         {Case{"no follow: first opened", -1, "Door A"}, Case{"follow the third", 2, "Door C"},
          Case{"follow an unopened listed one", 1, "Door B"}, Case{"follow an unlisted one", 3, "Box"}}) {
        SCOPED_TRACE(c.name);
        Reset(c.name);
        // Reset replaces the world but not this vector, and the doors[c.follow] lookup needs index
        // 0 to be the new Door A.
        doors.clear();
        Build();
        if (c.follow >= 0)
            multi->followLockable = c.follow == 3 ? unlisted : doors[static_cast<size_t>(c.follow)];
        GrabInteractable& key = Key("master");
        InFrame([&] { Insert(*socket, key); });
        ASSERT_NE(key.GetTransform().Parent(), nullptr);
        EXPECT_EQ(key.GetTransform().Parent()->Owner().Name(), c.expectedParent);
        EXPECT_FALSE(key.IsEnabled());
        // Fixing the key takes it out of the player's use, yet it must not be reported as a
        // removal.
        EXPECT_EQ(journal.Count("onKeyRemoved"), 0);
    }
}

// Door A is opened beforehand with a spare key, so the inserted key opens just Door B. The parent
// is therefore the first lockable opened by this insertion, not the first open one in the list.
TEST_F(KeySocketUnlockerMultiTest, FirstOpenedIsTheParentEvenWhenAnEarlierEntryWasAlreadyOpen) {
    Build({"master", "master"});
    VRKey& spare = *Make("Spare").AddComponent<VRKey>();
    spare.keyID = "master";
    ASSERT_TRUE(doors[0]->Unlock(&spare));
    GrabInteractable& key = Key("master");
    InFrame([&] { Insert(*socket, key); });
    EXPECT_EQ(key.GetTransform().Parent(), &doors[1]->GetTransform());
}

// A key counts as wrong when the insertion opens no lock at all, whether the IDs differ, the locks
// are open already or there is nothing to try.
TEST_F(KeySocketUnlockerMultiTest, KeyThatOpensNothingIsWrong) {
    struct Case {
        const char* name;
        std::vector<std::string> required;
        bool openAllFirst;
        bool emptyList;
    };
    for (const Case& c : {Case{"no entry fits", {"a", "b"}, false, false},
                          Case{"all already open", {"master", "master"}, true, false},
                          Case{"empty list", {"master"}, false, true}}) {
        SCOPED_TRACE(c.name);
        Reset(c.name);
        doors.clear();
        Build(c.required);
        if (c.openAllFirst) {
            VRKey& spare = *Make("Spare").AddComponent<VRKey>();
            spare.keyID = "master";
            for (LockableObject* l : doors)
                ASSERT_TRUE(l->Unlock(&spare));
        }
        // The door itself still exists and is still locked; just the unlocker's list is emptied.
        if (c.emptyList)
            multi->lockables.clear();
        // Drops the log lines and OnUnlocked notes left by the spare key in the "all already open"
        // case.
        journal.entries.clear();
        GrabInteractable& key = Key("master");
        Insert(*socket, key);
        // Two more frames show that the event is not repeated while the wrong key stays in the
        // socket.
        Step(2);
        EXPECT_EQ(journal.entries, (std::vector<std::string>{"onWrongKeyInserted"}));
        EXPECT_TRUE(socket->HasSelection());

        // Pulling it out fires onKeyRemoved; the socket is still waiting.
        Remove(*socket, key);
        EXPECT_EQ(journal.Count("onKeyRemoved"), 1);
    }
}

TEST_F(KeySocketUnlockerMultiTest, DuplicateAndEmptyEntries) {
    Build({"master"});
    // Null entries are passed over without an error. The second mention of Door A finds it open
    // already, so it adds no unlock and does not turn the key into a wrong one.
    multi->lockables = {nullptr, doors[0], doors[0], nullptr};
    GrabInteractable& key = Key("master");
    Insert(*socket, key);
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"log: Door A: 🔓 Unlocked", "Door A.OnUnlocked",
                                                         "onCorrectKeyInserted"}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(KeySocketUnlockerMultiTest, DestroyKeyAfterUnlockLeavesTheSocketEnabledButInert) {
    Build();
    multi->destroyKeyAfterUnlock = true;
    GrabInteractable& key = Key("master");
    // The Ref turns false once the object is destroyed, which the plain reference key could not
    // show. After the frame below, key must not be used.
    Ref<SceneObject> keyObject(&key.Owner());
    InFrame([&] { Insert(*socket, key); });
    EXPECT_FALSE(keyObject);
    EXPECT_TRUE(socket->IsEnabled());
    EXPECT_EQ(journal.Count("onKeyRemoved"), 0);
    journal.entries.clear();
    // Door B is still locked and this key would fit it, so the silence shows that the unlocker has
    // finished, even though the socket still accepts objects.
    GrabInteractable& other = Key("other");
    Insert(*socket, other);
    Remove(*socket, other);
    EXPECT_TRUE(journal.entries.empty());
}

// A wrong key does not use up the unlocker. "other" fits Door B alone, and one opened door is
// enough for the success event.
TEST_F(KeySocketUnlockerMultiTest, WrongKeyOutThenFittingKeyIn) {
    Build();
    GrabInteractable& wrong = Key("nope");
    Insert(*socket, wrong);
    Remove(*socket, wrong);
    GrabInteractable& key = Key("other");
    Insert(*socket, key);
    EXPECT_EQ(journal.entries,
              (std::vector<std::string>{"onWrongKeyInserted", "onKeyRemoved", "log: Door B: 🔓 Unlocked",
                                        "Door B.OnUnlocked", "onCorrectKeyInserted"}));
}

TEST_F(KeySocketUnlockerMultiTest, EmptySocketIsLoggedNamingTheField) {
    Build();
    // Build has already enabled the component with a valid socket, so it is switched off, robbed
    // of the reference and switched on again to run OnEnabled with a null socket.
    multi->SetEnabled(false);
    multi->socket = nullptr;
    multi->SetEnabled(true);
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "KeySocketUnlockerMulti on 'Multi Keyhole': required reference 'socket' "
                            "(SocketInteractor) is empty in OnEnabled"}));
}

}  // namespace
}  // namespace keyhole::testing
