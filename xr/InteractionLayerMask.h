#pragma once
// Interaction layers: which interactors may take which interactables.
#include <cstdint>

namespace keyhole {

/// 32 interaction layers, independent of physics layers. An interactor and an interactable
/// can interact when their masks share a bit. Scene data gives the mask as an integer
/// (bit i = layer i; -1 = every layer).
struct InteractionLayerMask {
    static constexpr bool kReflectAsInteger = true;
    uint32_t bits = 1u;  // layer 0, "Default"
    static InteractionLayerMask Everything() { return {0xffffffffu}; }
    static InteractionLayerMask Nothing() { return {0u}; }
    static InteractionLayerMask Layer(int i) { return {i >= 0 && i < 32 ? 1u << i : 0u}; }
    friend bool operator==(const InteractionLayerMask&, const InteractionLayerMask&) = default;
    bool Overlaps(const InteractionLayerMask& o) const { return (bits & o.bits) != 0; }
};

}  // namespace keyhole
