// The playlist cursor rule shared by the sound list, the video list and the message list:
// one table of step sequences, and the components that follow it.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/Random.h"
#include "game/actions/PlaylistCursor.h"

namespace keyhole {
namespace {

// 'n' forward, 'p' back; each step gives the cursor and the entry it uses.
struct CursorCase {
    const char* name;
    int32_t start;
    size_t count;
    // One character per step, applied in order; each step starts from the cursor the one before it
    // produced.
    const char* steps;
    // The signed cursor after each step, which may be negative. The list below is the position it
    // refers to, the cursor without its sign.
    std::vector<int32_t> cursors;
    std::vector<size_t> entries;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CursorCase. Without it, a failing case would be printed as raw bytes.
void PrintTo(const CursorCase& c, std::ostream* os) {
    *os << c.name;
}

// The cursor moves by one and keeps the remainder with its sign: from 0 back in a list of 3 it
// runs -1, -2, then -3 % 3 = 0. An empty list leaves it alone, as a remainder by zero is
// undefined.
const CursorCase kCursorCases[] = {
    {"ForwardWrapsAtTheEnd", 0, 3, "nnnn", {1, 2, 0, 1}, {1, 2, 0, 1}},
    {"BackFromZeroRunsThroughNegatives", 0, 3, "ppp", {-1, -2, 0}, {1, 2, 0}},
    {"ForwardFromNegativeMovesTowardsZero", 0, 3, "ppn", {-1, -2, -1}, {1, 2, 1}},
    {"BackThenForwardComesBack", 0, 3, "pn", {-1, 0}, {1, 0}},
    {"OneEntryAlwaysUsesIt", 0, 1, "npnp", {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"TwoEntries", 0, 2, "nnppp", {1, 0, -1, 0, -1}, {1, 0, 1, 0, 1}},
    {"EmptyListKeepsTheCursor", 0, 0, "np", {0, 0}, {0, 0}},
    {"EmptyListKeepsANegativeCursor", -2, 0, "n", {-2}, {2}},
    {"FromTheLastEntryForward", 2, 3, "n", {0}, {0}},
    {"FromMinusLastBack", -2, 3, "p", {0}, {0}},
};

class PlaylistCursor : public ::testing::TestWithParam<CursorCase> {};

TEST_P(PlaylistCursor, StepsFollowTheRemainderRule) {
    const CursorCase& c = GetParam();
    int32_t index = c.start;
    std::vector<int32_t> cursors;
    std::vector<size_t> entries;
    for (const char* s = c.steps; *s; ++s) {
        index = *s == 'n' ? playlist::Forward(index, c.count) : playlist::Back(index, c.count);
        cursors.push_back(index);
        entries.push_back(playlist::Entry(index));
    }
    EXPECT_EQ(cursors, c.cursors);
    EXPECT_EQ(entries, c.entries);
    for (size_t e : entries) {
        // Empty lists are left out because a kept cursor of -2 still gives entry 2, which names
        // nothing.
        if (c.count > 0) {
            EXPECT_LT(e, c.count) << "a stepped cursor always names an entry";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaylistCursor, ::testing::ValuesIn(kCursorCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClampCase {
    int32_t value;
    size_t count;
    int32_t want;
};

// A suite name of its own is needed: GoogleTest does not let plain tests share a suite with tests
// built on another fixture.
TEST(PlaylistCursorPosition, ArgumentsAreClampedIntoTheList) {
    const ClampCase cases[] = {{-5, 3, 0}, {0, 3, 0},         {1, 3, 1},         {2, 3, 2}, {3, 3, 2},
                               {99, 3, 2}, {INT32_MIN, 3, 0}, {INT32_MAX, 3, 2}, {7, 1, 0}, {7, 0, 0}};
    for (const ClampCase& c : cases)
        EXPECT_EQ(playlist::Clamped(c.value, c.count), c.want) << c.value << " in " << c.count;
}

TEST(PlaylistCursorPosition, RandomPositionsCoverTheListAndStayInside) {
    // The fixed seed makes the 200 draws repeatable, so reaching all three positions does not
    // depend on luck from run to run.
    Random random(42);
    std::set<int32_t> seen;
    for (int i = 0; i < 200; ++i) {
        const int32_t p = playlist::RandomPosition(random, 3);
        ASSERT_GE(p, 0);
        ASSERT_LT(p, 3);
        seen.insert(p);
    }
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2}));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(playlist::RandomPosition(random, 1), 0);
    EXPECT_EQ(playlist::RandomPosition(random, 0), 0);
    Random a(9), b(9);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(playlist::RandomPosition(a, 5), playlist::RandomPosition(b, 5))
            << "the same seed picks the same";
}

}  // namespace
}  // namespace keyhole
