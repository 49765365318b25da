#pragma once
// Seeded random numbers that are the same on every platform (no std distributions).
#include <cstdint>

namespace keyhole {

class Random {
public:
    explicit Random(uint64_t seed = 0x6b6579686f6c65ULL) { Seed(seed); }
    void Seed(uint64_t seed);
    /// Next raw 32-bit value (PCG32).
    uint32_t NextU32();
    /// Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    /// Float in [minInclusive, maxInclusive]; the arguments may come in either order.
    float Range(float minInclusive, float maxInclusive);
    /// Float in [0, 1], both ends included.
    float Value();

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

}  // namespace keyhole
