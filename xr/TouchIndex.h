#pragma once
// The broad phase of the touch tests: a grid of the interactables' reach, refreshed at the
// start of each resolution and, during one, only where something moved or switched.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/Math.h"

namespace keyhole {

class Collider;
class Interactable;

/// Bounds of every registered interactable's reach (its active colliders' world bounds and
/// its own position, padded), hashed into a uniform grid. A query returns, in registration
/// order, every interactable whose reach may overlap a box: a superset of those that touch
/// it, so the exact test on the candidates finds exactly what a test of all would.
///
/// The first query after `Invalidate` (the start of every resolution) or after the list
/// changed computes again the reach of every entry whose poses, colliders or collider
/// fields (written from code, they count from then on) changed, and moves in the grid only
/// the entries whose cells changed. A query after the scene
/// changed (ChangeCount) computes again only the reach of entries whose poses or colliders
/// changed: its own transform's or a collider's version, a collider switched on or off, or
/// another collider in its list.
class TouchIndex {
public:
    /// The next query computes every entry's reach again.
    void Invalidate() { stale_ = true; }
    /// Positions in `list` of the interactables whose reach may overlap [lo, hi], ascending.
    /// A box that is not finite or very large returns every position.
    void Query(const std::vector<Interactable*>& list, const Vec3& lo, const Vec3& hi);
    /// Adds the position of `i` in the list last queried to the result of the last query
    /// (kept ascending and free of repeats); nothing when `i` is not in the list.
    void AddToResult(const Interactable& i);
    const std::vector<uint32_t>& Result() const { return result_; }
    /// Brings the index up to date with `list` as the next query would, and returns how many
    /// times an entry was placed in or taken out of the grid so far: while that count holds,
    /// every query of the same box gives the same positions.
    uint64_t Placements(const std::vector<Interactable*>& list);
    /// Queries made so far.
    uint64_t Queries() const { return queries_; }

    /// What the index did so far, for tests: reaches computed, grids built from nothing.
    struct Work {
        uint64_t reaches = 0;
        uint64_t gridBuilds = 0;
    };
    const Work& DoneSoFar() const { return work_; }

private:
    struct Cells {
        int x0 = 0, y0 = 0, z0 = 0, x1 = -1, y1 = -1, z1 = -1;
        bool always = false;  ///< reach too large or not finite: a candidate of every query
        friend bool operator==(const Cells&, const Cells&) = default;
    };
    /// The fields of a collider its bounds follow; kind 0 (a collider type not known here, or
    /// none) never compares equal, so its reach is always computed.
    struct Shape {
        uint8_t kind = 0;
        int direction = 0;
        Vec3 center{0.0f};
        Vec3 dims{0.0f};
        bool operator==(const Shape& o) const {
            return kind != 0 && kind == o.kind && direction == o.direction && center == o.center &&
                   dims == o.dims;
        }
    };
    /// What an entry's reach was computed from.
    struct Dependency {
        const Collider* collider;
        uint32_t slot, generation;
        uint64_t version;
        bool active;
        Shape shape;
    };
    struct Entry {
        const Interactable* target = nullptr;
        uint32_t slot = 0, generation = 0;  ///< the target's identity (its address may be reused)
        Cells cells;
        bool placed = false;  ///< in the grid (or the always list)
        uint64_t version = 0;
        uint32_t depBegin = 0, depCount = 0;
    };
    struct Slot {
        uint64_t key = 0;
        uint32_t bucket = 0;
        bool used = false;
    };

    /// Refreshes or follows the list as a query starts.
    void Sync(const std::vector<Interactable*>& list);
    void Refresh(const std::vector<Interactable*>& list);
    void Follow(const std::vector<Interactable*>& list);
    /// Same poses, switches and colliders as when the reach was computed; with `shapes`
    /// also the same collider fields.
    bool Unchanged(const Entry& e, bool shapes) const;
    /// Same collider list and collider fields as when the reach was computed.
    bool SameColliders(const Entry& e) const;
    void Prefetch(const Interactable* target, const Entry& e, bool quiet) const;
    static Shape ShapeOf(const Collider& c);
    /// Computes the reach of `target` and records what it depends on at the end of `deps`.
    Cells Reach(const Interactable& target, std::vector<Dependency>& deps, uint32_t& count);
    void Place(uint32_t k, const Cells& cells);
    void Unplace(uint32_t k);
    void RebuildGrid();
    uint32_t* FindBucket(uint64_t key);
    std::vector<uint32_t>& BucketFor(uint64_t key);
    void AddCandidate(uint32_t k);

    bool stale_ = true;
    uint64_t changeCount_ = 0;
    const Interactable* const* data_ = nullptr;
    size_t size_ = 0;
    std::vector<Entry> entries_;
    std::vector<Dependency> deps_, freshDeps_;
    std::vector<Slot> table_;                     ///< open addressing: cell key -> bucket
    std::vector<std::vector<uint32_t>> buckets_;  ///< positions whose reach covers the cell
    size_t placedCells_ = 0;                      ///< sum of the buckets' sizes
    std::vector<uint32_t> always_;
    std::vector<std::pair<const Interactable*, uint32_t>> byPointer_;  ///< built on first use
    std::vector<uint32_t> stamps_;
    uint32_t stamp_ = 0;
    std::vector<uint32_t> result_;
    uint64_t placements_ = 0;
    uint64_t queries_ = 0;
    Work work_;
};

}  // namespace keyhole
