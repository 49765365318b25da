/*
 * Steps a 64-bit state and scrambles it into 32-bit draws, from which the integer and float ranges
 * are derived; the same seed and call order repeat the sequence.
 */
#include "engine/Random.h"

namespace keyhole {

void Random::Seed(uint64_t seed) {
    state_ = 0;
    // The increment must be odd for the state to run through its full period.
    inc_ = (seed << 1u) | 1u;
    NextU32();
    state_ += seed;
    NextU32();
}

uint32_t Random::NextU32() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<uint32_t>(old >> 59u);
    // The mask turns a shift by 32, undefined when rot is 0, into a shift by 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive)
        return minInclusive;
    // Widened first, since the difference can overflow int. A span of 10 gives limit 4294967290,
    // so the top six draws are retried.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Rejection sampling keeps the distribution unbiased.
    const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
    uint64_t r;
    do {
        r = NextU32();
    } while (r >= limit);
    return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(r % span));
}

float Random::Value() {
    return static_cast<float>(static_cast<double>(NextU32()) / 4294967295.0);
}

float Random::Range(float a, float b) {
    const double t = static_cast<double>(NextU32()) / 4294967295.0;
    return static_cast<float>(static_cast<double>(a) + (static_cast<double>(b) - a) * t);
}

}  // namespace keyhole
