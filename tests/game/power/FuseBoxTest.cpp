/*
 * Follows power from a socket up to the fuse box. A slot judges whatever its socket selects and
 * sets its own isPowered during that selection, so slot results are read right after Insert or
 * Remove. The box compares the powered slots with its requirement in a frame tick, so box results
 * are read after a Step. The log serves as a second witness: exact lists and counts show that a
 * change is announced once and not repeated on later ticks.
 */
#include <gtest/gtest.h>

#include "game/power/FuseBoxManager.h"
#include "game/power/FuseBoxSlot.h"
#include "game/power/FuseID.h"
#include "tests/game/GameWorld.h"

namespace keyhole::testing {
namespace {

class FuseBoxTest : public GameWorld {
protected:
    // Sets the socket references in the same batch that adds the slots, since a slot needs its
    // socket as soon as it is enabled. Both vectors are appended to, so a test that builds again
    // must clear them first, or index 0 would still mean the earlier scene's socket.
    void Build(int slotCount = 3, int required = 3) {
        Batch([&] {
            box = Make("Fuse Box").AddComponent<FuseBoxManager>();
            box->requiredWorkingFuses = required;
            for (int i = 0; i < slotCount; ++i) {
                // Names count from 1 while the vectors count from 0: sockets[0] logs as "Fuse Slot
                // 1".
                SocketInteractor& s = Socket("Fuse Slot " + std::to_string(i + 1));
                FuseBoxSlot* slot = s.Owner().AddComponent<FuseBoxSlot>();
                slot->socket = &s;
                sockets.push_back(&s);
                slots.push_back(slot);
                box->fuseSlots.emplace_back(slot);
            }
        });
    }

    GrabInteractable& Fuse(const std::string& name, bool working) {
        GrabInteractable& g = Grabbable(name);
        With<FuseID>(g).isWorkingFuse = working;
        return g;
    }

    FuseBoxManager* box = nullptr;
    // Filled in step by Build, so sockets[i] and slots[i] sit on the same scene object.
    std::vector<SocketInteractor*> sockets;
    std::vector<FuseBoxSlot*> slots;
};

TEST_F(FuseBoxTest, SlotJudgesWhatItsSocketHolds) {
    struct Case {
        const char* name;
        int kind;  // 0 working, 1 broken, 2 FuseID left at its default, 3 not a fuse
        bool powered;
        const char* line;
    };
    for (const Case c : {Case{"working", 0, true, "Fuse Slot 1: ✅ WORKING FUSE INSERTED"},
                         Case{"broken", 1, false, "Fuse Slot 1: ❌ BROKEN FUSE INSERTED"},
                         Case{"flag not set", 2, false, "Fuse Slot 1: ❌ BROKEN FUSE INSERTED"},
                         Case{"not a fuse", 3, false, "Fuse Slot 1: ❌ NON-FUSE INSERTED"}}) {
        SCOPED_TRACE(c.name);
        Reset(c.name);
        sockets.clear();
        slots.clear();
        Build(1, 1);
        GrabInteractable& thing = Grabbable("Thing");
        if (c.kind == 0)
            With<FuseID>(thing).isWorkingFuse = true;
        if (c.kind == 1)
            With<FuseID>(thing).isWorkingFuse = false;
        // Adds the FuseID without writing its flag, so the default itself is under test: it must
        // judge like a broken fuse.
        if (c.kind == 2)
            With<FuseID>(thing);
        Insert(*sockets[0], thing);
        // Read without a Step, which pins the judgement to the selection itself and not to a later
        // tick.
        EXPECT_EQ(slots[0]->isPowered, c.powered);
        EXPECT_EQ(log.Texts(), (std::vector<std::string>{c.line}));
        Step(2);
        EXPECT_TRUE(sockets[0]->HasSelection()) << "the socket keeps holding it";

        log.Clear();
        Remove(*sockets[0], thing);
        EXPECT_FALSE(slots[0]->isPowered);
        EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Fuse Slot 1: 🔌 FUSE REMOVED"}));
    }
}

TEST_F(FuseBoxTest, PowerFollowsTheCountWithOneLinePerChange) {
    Build();
    GrabInteractable& a = Fuse("Fuse A", true);
    GrabInteractable& b = Fuse("Fuse B", true);
    GrabInteractable& broken = Fuse("Fuse Broken", false);
    Insert(*sockets[0], a);
    Insert(*sockets[1], b);
    // Three slots are filled but two fuses work, and 2 is below the required 3, so neither power
    // line may appear.
    Insert(*sockets[2], broken);
    Step(3);
    EXPECT_FALSE(box->isPowered);
    EXPECT_EQ(Count("⚡ FUSE BOX POWER ON") + Count("⚡ FUSE BOX POWER OFF"), 0);

    // Replace the broken fuse: powered by the box's next frame tick.
    Remove(*sockets[2], broken);
    Insert(*sockets[2], Fuse("Fuse C", true));
    Step();
    EXPECT_TRUE(box->isPowered);
    Step(3);
    EXPECT_EQ(Count("⚡ FUSE BOX POWER ON"), 1);

    // Take one out of a box with exactly the required number.
    log.Clear();
    Remove(*sockets[0], a);
    // The count falls from 3 to 2. The slot logs its removal at once and the box logs in this
    // tick, which fixes the order of the two lines expected below.
    Step();
    EXPECT_FALSE(box->isPowered);
    Step(3);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Fuse Slot 1: 🔌 FUSE REMOVED", "⚡ FUSE BOX POWER OFF"}));

    // And back on: power can come and go any number of times.
    Insert(*sockets[0], Fuse("Fuse D", true));
    Step(2);
    // The log was last cleared before the removal, so this counts the second rise alone, and the
    // OFF line below is the one from that fall.
    EXPECT_EQ(Count("⚡ FUSE BOX POWER ON"), 1);
    EXPECT_EQ(Count("⚡ FUSE BOX POWER OFF"), 1);
    EXPECT_TRUE(box->isPowered);
}

TEST_F(FuseBoxTest, WhichSlotsHoldTheFusesDoesNotMatterAndExtraFusesChangeNothing) {
    Build(4, 2);
    Insert(*sockets[3], Fuse("F1", true));
    Insert(*sockets[1], Fuse("F2", true));
    Step();
    EXPECT_TRUE(box->isPowered);
    // Now 3 working fuses against a requirement of 2: still powered, with no second line.
    Insert(*sockets[0], Fuse("F3", true));
    Step(2);
    EXPECT_EQ(Count("⚡ FUSE BOX POWER ON"), 1);
}

TEST_F(FuseBoxTest, RequirementAtOrBelowZeroPowersAtTheFirstTickAndTooLargeNeverDoes) {
    struct Case {
        int required;
        bool powered;
    };
    // With three working fuses, 4 is the smallest requirement out of reach. The INT32 limits call
    // for a plain comparison: 3 - INT32_MIN would overflow an int.
    for (const Case c :
         {Case{0, true}, Case{-1, true}, Case{INT32_MIN, true}, Case{4, false}, Case{INT32_MAX, false}}) {
        SCOPED_TRACE(c.required);
        Reset("requirement");
        sockets.clear();
        slots.clear();
        Build(3, c.required);
        for (size_t i = 0; i < sockets.size(); ++i)
            Insert(*sockets[i], Fuse("F" + std::to_string(i), true));
        log.Clear();
        Step();
        EXPECT_EQ(box->isPowered, c.powered);
        Step(2);
        EXPECT_EQ(Count("⚡ FUSE BOX POWER ON"), c.powered ? 1 : 0);
    }
}

TEST_F(FuseBoxTest, EmptyBoxWithRequirementZeroIsPowered) {
    Build(0, 0);
    Step();
    EXPECT_TRUE(box->isPowered);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"⚡ FUSE BOX POWER ON"}));
}

TEST_F(FuseBoxTest, SlotEnabledWithAFuseAlreadyInItsSocketReportsPowered) {
    SocketInteractor& s = Socket("Fuse Slot 1");
    // The fuse goes in before the slot exists, so no insertion event can reach it; it has to look
    // into the socket when it is enabled.
    Insert(s, Fuse("Preset Fuse", true));
    FuseBoxSlot* slot = nullptr;
    Batch([&] {
        slot = s.Owner().AddComponent<FuseBoxSlot>();
        slot->socket = &s;
    });
    EXPECT_TRUE(slot->isPowered);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Fuse Slot 1: ✅ WORKING FUSE INSERTED"}));

    // Disabling keeps the flag; removal while disabled is not heard.
    slot->SetEnabled(false);
    interaction->SelectExit(s, *s.FirstInteractableSelected());
    EXPECT_TRUE(slot->isPowered);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(FuseBoxTest, EmptySlotEntryIsLoggedNamingTheField) {
    Build(3, 1);
    // Emptied after Build, so the gap is met in the box's tick. Using the middle of three entries
    // shows that the message carries the real index.
    box->fuseSlots[1] = nullptr;
    Step();
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors()[0],
              "FuseBoxManager on 'Fuse Box': required reference 'fuseSlots[1]' (FuseBoxSlot) is empty in "
              "OnFrameTick");
}

TEST_F(FuseBoxTest, EmptySlotSocketIsLoggedNamingTheField) {
    Build(1, 1);
    slots[0]->SetEnabled(false);
    slots[0]->socket = nullptr;
    // Switching the slot off and on runs OnEnabled again, this time with the reference empty; no
    // Step is needed for the error.
    slots[0]->SetEnabled(true);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"FuseBoxSlot on 'Fuse Slot 1': required reference 'socket' "
                                                  "(SocketInteractor) is empty in OnEnabled"}));
}

}  // namespace
}  // namespace keyhole::testing
