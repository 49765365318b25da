/*
 * Checks that a key socket, a lockable drawer and a plug slot accept an identifier only when it
 * equals the required one exactly. One table of carried and required strings feeds three
 * parameterised tests, so each row runs against all three. The socket and slot tests build their
 * scene in a batch, put the identifier on a grabbable and then insert it, reading the outcome from
 * events, a flag or the log. The drawer test passes the string straight to Unlock.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "game/keys/DrawerKeySocket.h"
#include "game/keys/KeySocketUnlocker.h"
#include "game/keys/LockableObject.h"
#include "game/keys/VRKey.h"
#include "game/keys/VRLockableDrawer.h"
#include "game/power/PlugID.h"
#include "game/power/SocketPuzzleSlot.h"
#include "tests/game/GameWorld.h"

namespace keyhole::testing {
namespace {

// Keys, drawer keys and plugs share one rule: whole strings, case-sensitive, no trimming.
struct IdCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters and
    // digits.
    const char* name;
    const char* carried;
    const char* required;
    bool fits;
};

// GoogleTest calls this to show the parameter; the quotes make leading and trailing spaces
// visible.
void PrintTo(const IdCase& c, std::ostream* os) {
    *os << '"' << c.carried << "\" for \"" << c.required << '"';
}

const IdCase kIdCases[] = {
    {"Same", "A", "A", true},
    {"CaseDiffers", "A", "a", false},
    {"TrailingSpace", "A", "A ", false},
    {"LeadingSpace", " A", "A", false},
    {"BothEmpty", "", "", true},
    {"EmptyKey", "", "A", false},
    {"EmptyRequirement", "A", "", false},
    {"Punctuation", "key-1", "key-1", true},
    {"NonAsciiCase", "ÄÖ", "äö", false},
    {"TrailingNewline", "P1", "P1\n", false},
};

class IdentifierRuleTest : public GameWorld, public ::testing::WithParamInterface<IdCase> {};

TEST_P(IdentifierRuleTest, KeySocketOpensOnlyOnAnExactMatch) {
    const IdCase c = GetParam();
    SocketInteractor* socket = nullptr;
    KeySocketUnlocker* unlocker = nullptr;
    Batch([&] {
        LockableObject* lock = Make("Lock").AddComponent<LockableObject>();
        lock->requiredKeyID = c.required;
        socket = &Socket("Keyhole");
        unlocker = socket->Owner().AddComponent<KeySocketUnlocker>();
        unlocker->socket = socket;
        unlocker->lockable = lock;
    });
    unlocker->onCorrectKeyInserted.AddListener(journal.Noter("correct"));
    unlocker->onWrongKeyInserted.AddListener(journal.Noter("wrong"));
    GrabInteractable& key = Grabbable("Key");
    // The identifier must be in place before Insert, which sets off the comparison.
    With<VRKey>(key).keyID = c.carried;
    Insert(*socket, key);
    // Counting both events shows that one insertion fires exactly one of them, once: CaseDiffers
    // gives no "correct" and one "wrong".
    EXPECT_EQ(journal.Count("correct"), c.fits ? 1 : 0);
    EXPECT_EQ(journal.Count("wrong"), c.fits ? 0 : 1);
}

TEST_P(IdentifierRuleTest, DrawerOpensOnlyOnAnExactMatch) {
    const IdCase c = GetParam();
    VRLockableDrawer* drawer = nullptr;
    Batch([&] {
        drawer = Make("Drawer").AddComponent<VRLockableDrawer>();
        drawer->requiredKeyID = c.required;
        drawer->handleGrab = &Grabbable("Handle");
    });
    // The return value and the lock state must agree: a refused key returns false and leaves the
    // drawer locked.
    EXPECT_EQ(drawer->Unlock(c.carried), c.fits);
    EXPECT_EQ(drawer->isLocked, !c.fits);
}

TEST_P(IdentifierRuleTest, PlugSlotIsCorrectOnlyOnAnExactMatch) {
    const IdCase c = GetParam();
    SocketInteractor* socket = nullptr;
    SocketPuzzleSlot* slot = nullptr;
    Batch([&] {
        socket = &Socket("SocketA");
        slot = socket->Owner().AddComponent<SocketPuzzleSlot>();
        slot->socket = socket;
        slot->correctPlugID = c.required;
    });
    GrabInteractable& plug = Grabbable("Plug");
    With<PlugID>(plug).plugID = c.carried;
    Insert(*socket, plug);
    EXPECT_EQ(slot->isCorrect, c.fits);
    // The message carries the plug's own identifier, not the required one: CaseDiffers logs "A"
    // although the slot wants "a". It must also be the only line logged.
    const std::string expected =
        std::string("SocketA: ") + (c.fits ? "✅ CORRECT PLUG (" : "❌ WRONG PLUG (") + c.carried + ")";
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{expected}));
}

INSTANTIATE_TEST_SUITE_P(Cases, IdentifierRuleTest, ::testing::ValuesIn(kIdCases),
                         [](const ::testing::TestParamInfo<IdCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace keyhole::testing
