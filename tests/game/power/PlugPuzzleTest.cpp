/*
 * Follows power and plugs to an unlocked door. The panel takes over the fuse box's state and
 * switches its plug sockets on a change, while each slot compares the inserted plug's ID with its
 * own. Once the panel is powered and all slots are correct, the puzzle unlocks the door a single
 * time. A listener on the door's object watches the handle tick by tick and raises its event when
 * the handle becomes enabled. Tests change power or plugs, Step to let the change travel, then
 * read flags, log lines and the journal.
 */
#include <gtest/gtest.h>

#include "game/power/DoorLock.h"
#include "game/power/DoorUnlockListener.h"
#include "game/power/ElectricPanelManager.h"
#include "game/power/FuseBoxManager.h"
#include "game/power/PlugID.h"
#include "game/power/PlugPuzzleManager.h"
#include "game/power/SocketPuzzleSlot.h"
#include "tests/game/GameWorld.h"

namespace keyhole::testing {
namespace {

// The second half of the chain: a fuse box whose power the test switches (no slots, the
// requirement 0 powers it and 1 does not), the panel, two plug sockets, the puzzle and the door.
class PlugPuzzleTest : public GameWorld {
protected:
    // The closing Step runs the start callbacks, so a test begins with "Door locked" already
    // logged and the handle disabled. Sockets start disabled unless asked otherwise; tests that
    // insert plugs before there is power pass true.
    void Build(std::vector<std::string> expected = {"P1", "P2"}, bool socketsStartEnabled = false) {
        Batch([&] {
            box = Make("Fuse Box").AddComponent<FuseBoxManager>();
            box->requiredWorkingFuses = 1;
            panel = Make("Electric Panel").AddComponent<ElectricPanelManager>();
            panel->fuseBox = box;
            doorHandle = &Grabbable("Door Handle");
            SceneObject& doorObject = Make("Exit Door");
            door = doorObject.AddComponent<DoorLock>();
            door->doorHandle = doorHandle;
            listener = doorObject.AddComponent<DoorUnlockListener>();
            puzzle = Make("Plug Puzzle").AddComponent<PlugPuzzleManager>();
            puzzle->electricPanel = panel;
            puzzle->doorLock = door;
            for (size_t i = 0; i < expected.size(); ++i) {
                // The sum of a char and a size_t is an integer, so the cast is what makes it a
                // letter: i = 0 gives "SocketA", i = 1 gives "SocketB".
                SocketInteractor& s = Socket(std::string("Socket") + static_cast<char>('A' + i));
                s.SetEnabled(socketsStartEnabled);
                SocketPuzzleSlot* slot = s.Owner().AddComponent<SocketPuzzleSlot>();
                slot->socket = &s;
                slot->correctPlugID = expected[i];
                sockets.push_back(&s);
                slots.push_back(slot);
                panel->plugSockets.emplace_back(&s);
                puzzle->slots.emplace_back(slot);
            }
        });
        // Subscribed before the first Step, so an event raised in the very first tick would be in
        // the journal too.
        listener->OnDoorUnlocked.Subscribe(journal.Noter("OnDoorUnlocked"));
        Step();
    }

    // The box has no slots, so its count stays 0: a requirement of 0 is met and 1 is not. The box
    // notices in its next tick, so a Step must follow before the result is read.
    void SetPower(bool on) { box->requiredWorkingFuses = on ? 0 : 1; }

    GrabInteractable& Plug(const std::string& id) {
        GrabInteractable& g = Grabbable("Plug " + id);
        With<PlugID>(g).plugID = id;
        return g;
    }

    FuseBoxManager* box = nullptr;
    ElectricPanelManager* panel = nullptr;
    GrabInteractable* doorHandle = nullptr;
    DoorLock* door = nullptr;
    DoorUnlockListener* listener = nullptr;
    PlugPuzzleManager* puzzle = nullptr;
    std::vector<SocketInteractor*> sockets;
    std::vector<SocketPuzzleSlot*> slots;
};

// Shared by the tests that count this line and the one that searches the log for its position, so
// the text has to match the puzzle's line exactly.
constexpr const char* kUnlockLine = "🔓 ALL PLUGS CORRECT AND PANEL POWERED — UNLOCKING DOOR";

TEST_F(PlugPuzzleTest, AtStartTheDoorIsLockedOnceAndNothingElseHappens) {
    Build();
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Door locked"}));
    EXPECT_FALSE(doorHandle->IsEnabled());
    Step(3);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Door locked"}));
    EXPECT_FALSE(panel->IsPowered());
    for (SocketInteractor* s : sockets)
        EXPECT_FALSE(s->IsEnabled()) << "the panel leaves the sockets as the scene set them";
    EXPECT_EQ(journal.Count("OnDoorUnlocked"), 0);
}

TEST_F(PlugPuzzleTest, PanelSwitchesItsSocketsOncePerChangeWithinOneTick) {
    Build({"P1", "P2"});
    // Placed between the two real sockets, so SocketB is reached only if the loop carries on past
    // the empty entry.
    panel->plugSockets.insert(panel->plugSockets.begin() + 1,
                              Ref<SocketInteractor>());  // an empty entry is skipped
    log.Clear();
    SetPower(true);
    // One Step has to carry the change through the box, the panel and the sockets.
    Step();
    EXPECT_TRUE(panel->IsPowered()) << "the panel follows the box within one frame tick";
    for (SocketInteractor* s : sockets)
        EXPECT_TRUE(s->IsEnabled());
    Step(3);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"⚡ FUSE BOX POWER ON", "🔌 ELECTRIC PANEL POWERED"}));

    // Losing power disables every socket; the framework releases the plugs they held.
    Insert(*sockets[0], Plug("P1"));
    // SocketA holds the right plug and SocketB a wrong one, so the release is checked for both
    // kinds.
    Insert(*sockets[1], Plug("X"));
    log.Clear();
    SetPower(false);
    Step(3);
    for (SocketInteractor* s : sockets) {
        EXPECT_FALSE(s->IsEnabled());
        EXPECT_FALSE(s->HasSelection());
    }
    for (SocketPuzzleSlot* slot : slots)
        EXPECT_FALSE(slot->isCorrect);
    EXPECT_FALSE(panel->IsPowered());
    // One removal line for each socket, although three ticks ran without power.
    EXPECT_EQ(Count("SocketA: 🔌 PLUG REMOVED"), 1);
    EXPECT_EQ(Count("SocketB: 🔌 PLUG REMOVED"), 1);
    EXPECT_EQ(Count("🔌 ELECTRIC PANEL UNPOWERED"), 1);
    EXPECT_EQ(Count("⚡ FUSE BOX POWER OFF"), 1);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PlugPuzzleTest, PanelWithoutFuseBoxNeverLogsNorTouchesItsSockets) {
    Build({"P1"}, /*socketsStartEnabled=*/true);
    // The socket was enabled by the scene. A panel that took a missing box for "no power" would
    // switch it off, so its enabled state is the real check here.
    panel->fuseBox = nullptr;
    SetPower(true);
    Step(3);
    EXPECT_FALSE(panel->IsPowered());
    EXPECT_TRUE(sockets[0]->IsEnabled());
    EXPECT_EQ(Count("🔌 ELECTRIC PANEL POWERED"), 0);
}

TEST_F(PlugPuzzleTest, SlotReportsNonPlugsAndRemovals) {
    // The slot expects "p1" and is given "P1": IDs are compared with regard to case, and the log
    // shows the ID of the plug, not the expected one.
    Build({"p1"}, true);
    GrabInteractable& wrong = Plug("P1");
    Insert(*sockets[0], wrong);
    EXPECT_FALSE(slots[0]->isCorrect);
    Remove(*sockets[0], wrong);
    GrabInteractable& box2 = Grabbable("Crate");
    Insert(*sockets[0], box2);
    EXPECT_FALSE(slots[0]->isCorrect);
    Remove(*sockets[0], box2);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                               "Door locked", "SocketA: ❌ WRONG PLUG (P1)", "SocketA: 🔌 PLUG REMOVED",
                               "SocketA: ❌ NON-PLUG INSERTED", "SocketA: 🔌 PLUG REMOVED"}));
}

TEST_F(PlugPuzzleTest, AllPlugsRightWaitForPowerThenTheDoorUnlocksOnce) {
    Build({"P1", "P2"}, true);
    // Both plugs are right, but the panel has no power yet. The slots keep their result, so the
    // later power change alone completes the puzzle.
    Insert(*sockets[0], Plug("P1"));
    Insert(*sockets[1], Plug("P2"));
    Step(3);
    EXPECT_FALSE(doorHandle->IsEnabled());
    EXPECT_EQ(Count(kUnlockLine), 0);

    SetPower(true);
    Step(3);
    EXPECT_TRUE(doorHandle->IsEnabled());
    EXPECT_TRUE(puzzle->Unlocked());
    EXPECT_EQ(Count(kUnlockLine), 1);
    EXPECT_EQ(Count("UNLOCK DOOR CALLED"), 1);
}

TEST_F(PlugPuzzleTest, LastRightPlugUnlocksThenNothingLocksAgain) {
    Build({"P1", "P2"});
    SetPower(true);
    Step(2);
    Insert(*sockets[0], Plug("P1"));
    GrabInteractable& last = Plug("P2");
    Insert(*sockets[1], last);
    Step(2);
    // Kept in a local vector so that both iterators below refer to the same list.
    const std::vector<std::string> texts = log.Texts();
    const auto unlock = std::find(texts.begin(), texts.end(), kUnlockLine);
    ASSERT_NE(unlock, texts.end());
    // An ASSERT leaves the test here, so the dereference below never touches the end of the list.
    ASSERT_NE(unlock + 1, texts.end());
    EXPECT_EQ(*(unlock + 1), "UNLOCK DOOR CALLED");
    EXPECT_TRUE(doorHandle->IsEnabled());

    // The listener raises OnDoorUnlocked once and not again while the handle stays enabled.
    Step(3);
    EXPECT_EQ(journal.Count("OnDoorUnlocked"), 1);

    // Undoes both conditions and then restores them. The panel is free to switch off and on again,
    // but the puzzle has finished and neither locks nor unlocks the door a second time.
    Remove(*sockets[1], last);
    SetPower(false);
    Step(3);
    SetPower(true);
    Insert(*sockets[1], Plug("P2"));
    Step(3);
    // This is the line from the Remove above; SocketB is already empty when the power goes, so the
    // panel's switch-off adds none.
    EXPECT_EQ(Count("SocketB: 🔌 PLUG REMOVED"), 1);
    EXPECT_EQ(Count("🔌 ELECTRIC PANEL UNPOWERED"), 1);
    EXPECT_EQ(Count("🔌 ELECTRIC PANEL POWERED"), 2);
    EXPECT_EQ(Count(kUnlockLine), 1);
    EXPECT_EQ(Count("UNLOCK DOOR CALLED"), 1);
    EXPECT_TRUE(doorHandle->IsEnabled());
    EXPECT_EQ(journal.Count("OnDoorUnlocked"), 1);
}

TEST_F(PlugPuzzleTest, NoSlotsCountsAsAllCorrect) {
    // With no slot to be wrong, power is the one condition left. Later tests build this way when
    // plugs do not matter.
    Build({});
    SetPower(true);
    Step(3);
    EXPECT_EQ(Count(kUnlockLine), 1);
    EXPECT_TRUE(doorHandle->IsEnabled());
}

TEST_F(PlugPuzzleTest, PuzzleWithoutPanelNeverUnlocks) {
    Build({});
    // A missing panel counts as no power and is not reported, unlike a missing doorLock, which is
    // logged as an error.
    puzzle->electricPanel = nullptr;
    SetPower(true);
    Step(3);
    EXPECT_EQ(Count(kUnlockLine), 0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PlugPuzzleTest, OnDoorUnlockedFiresInTheListenersNextTickAndOnEveryRise) {
    Build({});
    door->UnlockDoor();
    // The handle is enabled by now, but the listener has not ticked since, so the event is still
    // to come.
    EXPECT_EQ(journal.Count("OnDoorUnlocked"), 0);
    Step();
    EXPECT_EQ(journal.Count("OnDoorUnlocked"), 1);
    doorHandle->SetEnabled(false);
    // The listener must see the handle disabled in a tick of its own. Without this Step it would
    // find the handle enabled both before and after, and raise nothing.
    Step();
    doorHandle->SetEnabled(true);
    Step(2);
    EXPECT_EQ(journal.Count("OnDoorUnlocked"), 2);
}

TEST_F(PlugPuzzleTest, ListenerSeesAnAlreadyEnabledHandleAtItsFirstTick) {
    Build({});
    door->UnlockDoor();
    Step();
    // Joins the object after the handle was enabled. Its first tick treats the handle as newly
    // enabled, so it raises its event once, independently of the first listener's.
    DoorUnlockListener* late = door->Owner().AddComponent<DoorUnlockListener>();
    late->OnDoorUnlocked.Subscribe(journal.Noter("late"));
    Step();
    EXPECT_EQ(journal.Count("late"), 1);
    Step(2);
    EXPECT_EQ(journal.Count("late"), 1);

    // Without a DoorLock on its own object the listener does nothing.
    DoorUnlockListener* lonely = Make("No Door").AddComponent<DoorUnlockListener>();
    lonely->OnDoorUnlocked.Subscribe(journal.Noter("lonely"));
    Step(2);
    EXPECT_EQ(journal.Count("lonely"), 0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PlugPuzzleTest, UnlockDoorFromASceneEventFirstThenThePuzzleCallsItAgain) {
    Build({"P1"}, true);
    // Wired as scene data does it: a persistent listener resolved through the registry.
    SceneEvent<> pressed;
    PersistentListener wire;
    wire.target = RefBase(door);
    // The operation is looked up by its registered name, so a renamed or unregistered UnlockDoor
    // fails at the assertion below and not inside Invoke.
    wire.operation = Registry().Find("DoorLock")->FindOperation("UnlockDoor");
    ASSERT_NE(wire.operation, nullptr);
    pressed.AddPersistentListener(wire);
    pressed.Invoke();
    EXPECT_TRUE(doorHandle->IsEnabled());
    EXPECT_EQ(Count("UNLOCK DOOR CALLED"), 1);
    Step(2);
    EXPECT_EQ(journal.Count("OnDoorUnlocked"), 1);

    SetPower(true);
    // The event call did not mark the puzzle as solved, so solving it calls UnlockDoor a second
    // time. The handle is already enabled, so there is no new rise and OnDoorUnlocked stays at 1.
    Insert(*sockets[0], Plug("P1"));
    Step(3);
    EXPECT_EQ(Count(kUnlockLine), 1);
    EXPECT_EQ(Count("UNLOCK DOOR CALLED"), 2);
    EXPECT_TRUE(puzzle->Unlocked());
    EXPECT_EQ(journal.Count("OnDoorUnlocked"), 1);
}

TEST_F(PlugPuzzleTest, EmptyDoorLockIsLoggedNamingTheFieldAfterTheUnlockLine) {
    Build({});
    puzzle->doorLock = nullptr;
    SetPower(true);
    Step(2);
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors()[0],
              "PlugPuzzleManager on 'Plug Puzzle': required reference 'doorLock' (DoorLock) is empty in "
              "OnFrameTick");
    // The puzzle logs the line before it meets the empty reference and does not become unlocked,
    // so further ticks may try again. Hence a lower bound here, and a check of just the first
    // error above.
    EXPECT_GE(Count(kUnlockLine), 1);
    EXPECT_FALSE(puzzle->Unlocked());
}

TEST_F(PlugPuzzleTest, DoorWithoutHandleLogsTheFieldAndNotDoorLocked) {
    // Stands alone without Build, whose own door would add a "Door locked" line to the log.
    Batch([&] { Make("Broken Door").AddComponent<DoorLock>(); });
    Step();
    EXPECT_EQ(Count("Door locked"), 0);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"DoorLock on 'Broken Door': required reference "
                                                  "'doorHandle' (GrabInteractable) is empty in OnStarted"}));
}

}  // namespace
}  // namespace keyhole::testing
