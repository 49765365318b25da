#pragma once
#include <cstdint>

namespace keyhole {

/// A 32-bit physics layer mask.
struct LayerMask {
    uint32_t bits = 0xffffffffu;
    friend bool operator==(const LayerMask&, const LayerMask&) = default;
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
};

}  // namespace keyhole
