// Seeded random numbers: the same sequence on every run and platform, and the range rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Random.h"

namespace keyhole {
namespace {

// Golden values from an independent PCG32 (XSH RR 64/32) with the seed as both state and stream.
TEST(RandomTest, SeededSequenceMatchesGoldenValues) {
    Random r(42);
    const std::vector<uint32_t> expected{1085446021u, 176895750u, 789123591u, 1684778745u, 4229066268u};
    for (uint32_t e : expected)
        EXPECT_EQ(r.NextU32(), e);
    Random byDefault;
    EXPECT_EQ(byDefault.NextU32(), 2079338929u);
    EXPECT_EQ(byDefault.NextU32(), 658172598u);
}

TEST(RandomTest, IntegerRangeGoldenValuesAndReseeding) {
    Random r(42);
    std::vector<int> got;
    for (int i = 0; i < 10; ++i)
        got.push_back(r.Range(0, 10));
    EXPECT_EQ(got, (std::vector<int>{1, 0, 1, 5, 8, 5, 5, 6, 9, 9}));
    r.Seed(7);
    got.clear();
    for (int i = 0; i < 10; ++i)
        got.push_back(r.Range(-3, 4));
    EXPECT_EQ(got, (std::vector<int>{-1, -1, 3, -3, -1, 2, 2, 3, -3, 3}));
}

TEST(RandomTest, IntegerRangeExcludesTheUpperBoundAndCoversTheRest) {
    Random r(1);
    int seen[5] = {};
    for (int i = 0; i < 2000; ++i) {
        const int v = r.Range(10, 15);
        ASSERT_GE(v, 10);
        ASSERT_LT(v, 15);
        ++seen[v - 10];
    }
    for (int n : seen)
        EXPECT_GT(n, 300);
    EXPECT_EQ(r.Range(3, 3), 3);  // empty range
    EXPECT_EQ(r.Range(5, 2), 5);
    for (int i = 0; i < 200; ++i) {
        const int v = r.Range(INT32_MIN, INT32_MAX);
        ASSERT_LT(v, INT32_MAX);
    }
}

TEST(RandomTest, FloatRangeIncludesBothEnds) {
    Random r(3);
    // Between two neighbouring floats every draw rounds to one of the ends: both must occur.
    const float lo = 1.0f, hi = std::nextafter(1.0f, 2.0f);
    bool sawLo = false, sawHi = false;
    for (int i = 0; i < 200; ++i) {
        const float v = r.Range(lo, hi);
        ASSERT_TRUE(v == lo || v == hi);
        sawLo |= v == lo;
        sawHi |= v == hi;
    }
    EXPECT_TRUE(sawLo);
    EXPECT_TRUE(sawHi);
    for (int i = 0; i < 2000; ++i) {
        const float v = r.Range(-2.5f, 4.0f);
        ASSERT_GE(v, -2.5f);
        ASSERT_LE(v, 4.0f);
        const float w = r.Range(4.0f, -2.5f);  // either order
        ASSERT_GE(w, -2.5f);
        ASSERT_LE(w, 4.0f);
        const float u = r.Value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
    EXPECT_EQ(r.Range(2.0f, 2.0f), 2.0f);
}

TEST(RandomTest, SameSeedSameNumbers) {
    Random a(99), b(99), c(100);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const uint32_t x = a.NextU32();
        EXPECT_EQ(x, b.NextU32());
        differs |= x != c.NextU32();
    }
    EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace keyhole
