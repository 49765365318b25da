#pragma once
// A process-wide count of scene changes that caches built from scene state check against.
#include <cstdint>

namespace keyhole {

/// Counts changes that can move, switch or remove what is in a scene: pose changes (every
/// transform setter), enabling and disabling components, activating objects, layers,
/// destroying.
/// A cache of world-space state (the interaction layer's touch index, the physics sync's
/// seen poses) built at one count still holds while the count is unchanged.
class ChangeCount {
public:
    static uint64_t Now() { return count_; }
    static void Note() { ++count_; }

private:
    static inline uint64_t count_ = 0;
};

}  // namespace keyhole
