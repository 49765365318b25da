#pragma once
// The broad phase of the touch tests: a grid of the interactables' reach, built once per
// resolution and kept while nothing in the scene moves or switches.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/Math.h"

namespace keyhole {

class Interactable;

/// Bounds of every registered interactable's reach (its active colliders' world bounds and
/// its own position, padded), hashed into a uniform grid. A query returns, in registration
/// order, every interactable whose reach may overlap a box: a superset of those that touch
/// it, so the exact test on the candidates finds exactly what a test of all would. The
/// index is rebuilt on the first query after the interactable list or the scene changed
/// (ChangeCount) and at the start of every resolution.
class TouchIndex {
public:
    /// Drops what was built (the next query rebuilds).
    void Invalidate() { built_ = false; }
    /// Positions in `list` of the interactables whose reach may overlap [lo, hi], ascending.
    /// A box that is not finite or very large returns every position.
    void Query(const std::vector<Interactable*>& list, const Vec3& lo, const Vec3& hi);
    /// Adds the position of `i` in the list last queried to the result of the last query
    /// (kept ascending and free of repeats); nothing when `i` is not in the list.
    void AddToResult(const Interactable& i);
    const std::vector<uint32_t>& Result() const { return result_; }

private:
    void Build(const std::vector<Interactable*>& list);
    void AddCandidate(uint32_t k);
    void AddCell(uint64_t key);

    bool built_ = false;
    uint64_t changeCount_ = 0;
    const Interactable* const* data_ = nullptr;
    size_t size_ = 0;
    std::vector<std::pair<uint64_t, uint32_t>> cells_;  ///< (cell key, position), sorted
    /// Open-addressed table from a cell key to its run [begin, end) in cells_.
    struct Slot {
        uint64_t key = 0;
        uint32_t begin = 0, end = 0;  ///< end == 0: empty slot
    };
    std::vector<Slot> table_;
    std::vector<uint32_t> always_;                                     ///< reach too large or not finite
    std::vector<std::pair<const Interactable*, uint32_t>> byPointer_;  ///< built on first use
    std::vector<uint32_t> stamps_;
    uint32_t stamp_ = 0;
    std::vector<uint32_t> result_;
};

}  // namespace keyhole
