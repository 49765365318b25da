/*
 * Narrows a list of interactables to those whose padded bounds share a grid cell with a query box,
 * leaving exact tests to the caller. Entry k describes list[k], and its collider records are a
 * slice of the shared `deps_` array. A query first syncs: Refresh walks the list anew when it is
 * stale or its storage differs, and Follow updates entries in place when only the change count has
 * moved. It then collects entries from the hashed cells, plus those kept outside the grid, as
 * ascending list indices. Per-query stamps keep an entry that spans several cells from appearing
 * twice.
 */
#include "xr/TouchIndex.h"

#include <algorithm>
#include <cmath>

#include "engine/ChangeCount.h"
#include "engine/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/SphereCollider.h"
#include "xr/Interactable.h"

namespace keyhole {

namespace {

constexpr float kCell = 0.5f;           // metres
// This also keeps cell numbers within 200000 either way, which fits the 21 bits per axis that Key
// packs, so two cells in range cannot share a key.
constexpr float kMaxCoordinate = 1e5f;  // beyond this a box is not hashed
// An entry of 4 x 4 x 4 cells still goes into the grid; one of 5 x 4 x 4 goes to `always_` and is
// a candidate for every query.
constexpr int kMaxEntryCells = 64;
constexpr int64_t kMaxQueryCells = 4096;

// Padding on every box: far above float rounding of the exact tests at room scale.
Vec3 Pad(const Vec3& v) {
    // The padding grows with distance because float rounding does: 1.1 cm at 10 m from the origin,
    // 2 cm at 100 m.
    return Vec3(0.01f) + glm::abs(v) * 1e-4f;
}

bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Hashable(const Vec3& lo, const Vec3& hi) {
    return Finite(lo) && Finite(hi) && glm::all(glm::lessThan(glm::abs(lo), Vec3(kMaxCoordinate))) &&
           glm::all(glm::lessThan(glm::abs(hi), Vec3(kMaxCoordinate)));
}

int Cell(float v) {
    // Floor rather than a plain cast, which would fold both sides of zero into cell 0: -0.2 m
    // belongs to cell -1 and 0.2 m to cell 0.
    return static_cast<int>(std::floor(v / kCell));
}

uint64_t Key(int x, int y, int z) {
    // Negative cells wrap within their field, so -1 becomes 0x1FFFFF and stays distinct from the
    // positive cells in range.
    constexpr uint64_t mask = (1u << 21) - 1u;
    return ((static_cast<uint64_t>(x) & mask) << 42) | ((static_cast<uint64_t>(y) & mask) << 21) |
           (static_cast<uint64_t>(z) & mask);
}

uint64_t Hash(uint64_t key) {
    // The table index is taken from the low bits, where the raw key holds only z. Without mixing,
    // cells that differ just in x or y would all start at the same slot.
    key ^= key >> 31;
    key *= 0x9e3779b97f4a7c15ull;
    return key ^ (key >> 29);
}

}  // namespace

// Linear probing over a table whose size is a power of two. The search ends because BucketFor
// keeps at least half the slots unused, and single slots are never freed, so no gap can open in a
// probe run. The returned pointer lasts until the table next grows.
uint32_t* TouchIndex::FindBucket(uint64_t key) {
    if (table_.empty())
        return nullptr;
    const size_t mask = table_.size() - 1;
    for (size_t h = Hash(key) & mask; table_[h].used; h = (h + 1) & mask) {
        if (table_[h].key == key)
            return &table_[h].bucket;
    }
    return nullptr;
}

// Returns the cell's bucket, creating it if needed. The reference is good only until another
// bucket is added, since that may move `buckets_`.
std::vector<uint32_t>& TouchIndex::BucketFor(uint64_t key) {
    if (uint32_t* b = FindBucket(key))
        return buckets_[*b];
    // Each used slot owns one bucket, so the bucket count is the load. The first bucket allocates
    // 16 slots, and the ninth doubles them to 32.
    if ((buckets_.size() + 1) * 2 > table_.size()) {
        std::vector<Slot> old;
        old.swap(table_);
        table_.assign(std::max<size_t>(16, old.size() * 2), Slot{});
        const size_t mask = table_.size() - 1;
        for (const Slot& s : old) {
            if (!s.used)
                continue;
            // A slot's position depends on the mask, so each key must be probed afresh in the
            // larger table.
            size_t h = Hash(s.key) & mask;
            while (table_[h].used)
                h = (h + 1) & mask;
            table_[h] = s;
        }
    }
    const size_t mask = table_.size() - 1;
    size_t h = Hash(key) & mask;
    while (table_[h].used)
        h = (h + 1) & mask;
    table_[h] = Slot{key, static_cast<uint32_t>(buckets_.size()), true};
    buckets_.emplace_back();
    return buckets_.back();
}

// Snapshots the fields that shape a collider's bounds, so that a later comparison notices edits
// which leave the transform version alone. What `dims` holds depends on `kind`: a box's size, a
// sphere's radius, or a capsule's radius and height.
TouchIndex::Shape TouchIndex::ShapeOf(const Collider& c) {
    Shape s;
    s.center = c.center;
    if (c.IsExactly<BoxCollider>()) {
        s.kind = 1;
        s.dims = static_cast<const BoxCollider&>(c).size;
    } else if (c.IsExactly<SphereCollider>()) {
        s.kind = 2;
        s.dims = Vec3(static_cast<const SphereCollider&>(c).radius, 0.0f, 0.0f);
    } else if (c.IsExactly<CapsuleCollider>()) {
        const auto& capsule = static_cast<const CapsuleCollider&>(c);
        s.kind = 3;
        s.dims = Vec3(capsule.radius, capsule.height, 0.0f);
        s.direction = static_cast<int>(capsule.direction);
    }
    return s;
}

// Computes the cells a target covers and appends one dependency per collider reference, null ones
// included, so that record i always matches colliders[i].
TouchIndex::Cells TouchIndex::Reach(const Interactable& target, std::vector<Dependency>& deps,
                                    uint32_t& count) {
    ++work_.reaches;
    // Starting from the target's own position gives a target without active colliders a small box
    // of its own.
    Vec3 lo = target.GetTransform().Position(), hi = lo;
    bool finite = true;
    count = 0;
    for (const Ref<Collider>& ref : target.colliders) {
        const Collider* c = ref.TryGet();
        const bool active = c && c->IsActiveAndEnabled();
        deps.push_back({c, c ? c->SlotIndex() : 0, c ? c->Generation() : 0,
                        c ? c->GetTransform().Version() : 0, active, c ? ShapeOf(*c) : Shape{}});
        ++count;
        if (!active)
            continue;
        const Collider::Bounds b = c->WorldBounds();
        // Checked before the merge, because glm::min and glm::max can drop a NaN and leave a box
        // that looks valid.
        finite = finite && Finite(b.min) && Finite(b.max);
        lo = glm::min(lo, b.min);
        hi = glm::max(hi, b.max);
    }
    lo -= Pad(lo);
    hi += Pad(hi);
    Cells cells;
    if (!finite || !Hashable(lo, hi)) {
        cells.always = true;
        return cells;
    }
    cells.x0 = Cell(lo.x), cells.y0 = Cell(lo.y), cells.z0 = Cell(lo.z);
    cells.x1 = Cell(hi.x), cells.y1 = Cell(hi.y), cells.z1 = Cell(hi.z);
    if (int64_t{cells.x1 - cells.x0 + 1} * (cells.y1 - cells.y0 + 1) * (cells.z1 - cells.z0 + 1) >
        kMaxEntryCells) {
        // The ranges are cleared so that an oversized target that moves and stays oversized
        // compares equal and is not placed again.
        cells = Cells{};
        cells.always = true;
    }
    return cells;
}

// Compares a target with what its entry recorded. With `shapes` false, edits to collider fields
// are not looked for; Refresh is what picks those up.
bool TouchIndex::Unchanged(const Entry& e, bool shapes) const {
    const Interactable& t = *e.target;
    if (t.GetTransform().Version() != e.version || t.colliders.size() != e.depCount)
        return false;
    for (uint32_t i = 0; i < e.depCount; ++i) {
        const Collider* c = t.colliders[i].TryGet();
        const Dependency& d = deps_[e.depBegin + i];
        if (c != d.collider)
            return false;
        if (!c)
            continue;
        // Slot and generation tell a new collider from an earlier one that had the same address.
        if (c->SlotIndex() != d.slot || c->Generation() != d.generation ||
            c->GetTransform().Version() != d.version || c->IsActiveAndEnabled() != d.active)
            return false;
        // An inactive collider adds nothing to the reach, whatever its fields.
        if (shapes && d.active && !(ShapeOf(*c) == d.shape))
            return false;
    }
    return true;
}

// The entry must not be in the grid already, or it would be listed twice and Unplace would take
// out only one copy.
void TouchIndex::Place(uint32_t k, const Cells& cells) {
    Entry& e = entries_[k];
    e.cells = cells;
    e.placed = true;
    ++placements_;
    if (cells.always) {
        always_.push_back(k);
        return;
    }
    for (int x = cells.x0; x <= cells.x1; ++x) {
        for (int y = cells.y0; y <= cells.y1; ++y) {
            for (int z = cells.z0; z <= cells.z1; ++z) {
                BucketFor(Key(x, y, z)).push_back(k);
                ++placedCells_;
            }
        }
    }
}

// Undoes Place using the cells stored in the entry, so those must not be altered while it is
// placed.
void TouchIndex::Unplace(uint32_t k) {
    Entry& e = entries_[k];
    if (!e.placed)
        return;
    e.placed = false;
    ++placements_;
    const Cells& cells = e.cells;
    if (cells.always) {
        always_.erase(std::find(always_.begin(), always_.end(), k));
        return;
    }
    for (int x = cells.x0; x <= cells.x1; ++x) {
        for (int y = cells.y0; y <= cells.y1; ++y) {
            for (int z = cells.z0; z <= cells.z1; ++z) {
                // The lookup cannot fail: Place created this bucket, and buckets disappear only in
                // RebuildGrid, which places the entry again.
                std::vector<uint32_t>& b = buckets_[*FindBucket(Key(x, y, z))];
                auto it = std::find(b.begin(), b.end(), k);
                *it = b.back();
                // The last element has filled the gap. Order within a bucket is free to change
                // because Query sorts its result.
                b.pop_back();
                --placedCells_;
            }
        }
    }
}

void TouchIndex::RebuildGrid() {
    ++work_.gridBuilds;
    ++placements_;
    table_.clear();
    buckets_.clear();
    always_.clear();
    placedCells_ = 0;
    // The `placed` flags survive the clearing above and tell which entries go back in.
    for (uint32_t k = 0; k < entries_.size(); ++k) {
        if (entries_[k].placed)
            Place(k, entries_[k].cells);
    }
}

// The cheaper check for a quiet refresh: versions and active states are skipped because an
// unchanged change count already vouches for them.
bool TouchIndex::SameColliders(const Entry& e) const {
    const Interactable& t = *e.target;
    if (t.colliders.size() != e.depCount)
        return false;
    for (uint32_t i = 0; i < e.depCount; ++i) {
        const Collider* c = t.colliders[i].TryGet();
        const Dependency& d = deps_[e.depBegin + i];
        if (c != d.collider)
            return false;
        if (c && d.active && !(ShapeOf(*c) == d.shape))
            return false;
    }
    return true;
}

void TouchIndex::Prefetch(const Interactable* target, const Entry& e, bool quiet) const {
    // The tests below read the target's collider list and each collider's header and
    // fields; asking for them some entries ahead overlaps their loads.
    __builtin_prefetch(&target->colliders);
    if (!quiet)
        __builtin_prefetch(target);
    if (e.depBegin + e.depCount > deps_.size())
        return;
    for (uint32_t i = 0; i < e.depCount; ++i) {
        // The collider may be gone by now: its address is only handed to the prefetch, never
        // read through (its header and fields lie in its first lines).
        const auto* c = reinterpret_cast<const char*>(deps_[e.depBegin + i].collider);
        if (!c)
            continue;
        __builtin_prefetch(c);
        __builtin_prefetch(c + 64);
        __builtin_prefetch(c + 128);
    }
}

void TouchIndex::Refresh(const std::vector<Interactable*>& list) {
    // Nothing moved, switched or went since the last look (ChangeCount): of every entry only
    // the collider list and the colliders' fields, which code may write unseen, can differ.
    const bool quiet = changeCount_ == ChangeCount::Now() && data_ != nullptr;
    bool sameTargets = list.size() == entries_.size();
    // Entries beyond the new end must leave the grid while their cells are still known; otherwise
    // buckets would keep indices that no longer exist.
    for (uint32_t k = static_cast<uint32_t>(list.size()); k < entries_.size(); ++k)
        Unplace(k);
    entries_.resize(list.size());
    freshDeps_.clear();
    constexpr uint32_t kLookAhead = 8;
    for (uint32_t k = 0; k < list.size(); ++k) {
        if (k + kLookAhead < list.size() && k + kLookAhead < entries_.size())
            Prefetch(list[k + kLookAhead], entries_[k + kLookAhead], quiet);
        Entry& e = entries_[k];
        const Interactable& target = *list[k];
        const uint32_t begin = static_cast<uint32_t>(freshDeps_.size());
        // The address comparison comes first, so the checks after it only read through `e.target`
        // once it is known to be the live list element.
        const bool kept = e.target == &target && e.placed &&
                          (quiet ? SameColliders(e)
                                 : e.slot == target.SlotIndex() && e.generation == target.Generation() &&
                                       Unchanged(e, true));
        if (kept) {
            // Records are copied even for unchanged entries, so `deps_` comes out dense and in
            // list order, without the slices Follow abandoned.
            freshDeps_.insert(freshDeps_.end(), deps_.begin() + e.depBegin,
                              deps_.begin() + e.depBegin + e.depCount);
            e.depBegin = begin;
            continue;
        }
        uint32_t count = 0;
        const Cells cells = Reach(target, freshDeps_, count);
        // A target that moved within the same cells leaves the grid alone; only its records below
        // are renewed.
        if (e.target != &target || !e.placed || !(e.cells == cells)) {
            sameTargets = sameTargets && e.target == &target;
            Unplace(k);
            Place(k, cells);
        }
        e.target = &target;
        e.slot = target.SlotIndex();
        e.generation = target.Generation();
        e.version = target.GetTransform().Version();
        e.depBegin = begin;
        e.depCount = count;
    }
    // Swapped only after the loop, since kept entries and Prefetch read the old records
    // throughout.
    deps_.swap(freshDeps_);
    // Cells left empty by moves are dropped once they far outnumber the ones in use.
    if (buckets_.size() > 4 * placedCells_ + 64)
        RebuildGrid();
    if (!sameTargets)
        byPointer_.clear();
    // Query raises the stamp to 1 before using it, so a zero here means not yet listed.
    stamps_.assign(list.size(), 0);
    stamp_ = 0;
    // The list is remembered by address and length, and AddToResult reads through this pointer
    // later, so the list must stay alive and in place until then.
    data_ = list.data();
    size_ = list.size();
    changeCount_ = ChangeCount::Now();
    stale_ = false;
}

// Relies on the entries matching the list one to one, which Sync ensures by calling this only for
// the same, non-stale list.
void TouchIndex::Follow(const std::vector<Interactable*>& list) {
    for (uint32_t k = 0; k < list.size(); ++k) {
        Entry& e = entries_[k];
        if (Unchanged(e, false))
            continue;
        freshDeps_.clear();
        uint32_t count = 0;
        const Cells cells = Reach(*e.target, freshDeps_, count);
        if (count == e.depCount) {
            std::copy(freshDeps_.begin(), freshDeps_.end(), deps_.begin() + e.depBegin);
        } else {
            // A slice whose length changed goes to the end, because growing it in place would
            // overwrite the next entry's records. The old slice lies unused until the next
            // Refresh.
            e.depBegin = static_cast<uint32_t>(deps_.size());
            deps_.insert(deps_.end(), freshDeps_.begin(), freshDeps_.end());
        }
        e.depCount = count;
        e.version = e.target->GetTransform().Version();
        if (!(e.cells == cells)) {
            Unplace(k);
            Place(k, cells);
        }
    }
    changeCount_ = ChangeCount::Now();
}

void TouchIndex::AddCandidate(uint32_t k) {
    if (stamps_[k] == stamp_)
        return;
    stamps_[k] = stamp_;
    result_.push_back(k);
}

// Contents replaced in place, at the same address and length, are not detected here; `stale_` must
// be set for them to be read again.
void TouchIndex::Sync(const std::vector<Interactable*>& list) {
    if (stale_ || data_ != list.data() || size_ != list.size())
        Refresh(list);
    else if (changeCount_ != ChangeCount::Now())
        Follow(list);
}

// Syncs first so that pending moves are counted. An equal number from two calls means no entry was
// placed or removed in between, though targets may have moved within their cells.
uint64_t TouchIndex::Placements(const std::vector<Interactable*>& list) {
    Sync(list);
    return placements_;
}

void TouchIndex::Query(const std::vector<Interactable*>& list, const Vec3& qlo, const Vec3& qhi) {
    Sync(list);
    ++queries_;
    result_.clear();
    // When the counter wraps to zero, old stamps could match new ones, so they are all cleared and
    // counting restarts at 1.
    if (++stamp_ == 0) {
        std::fill(stamps_.begin(), stamps_.end(), 0u);
        stamp_ = 1;
    }
    const Vec3 lo = qlo - Pad(qlo), hi = qhi + Pad(qhi);
    bool all = !Hashable(lo, hi);
    int x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    if (!all) {
        x0 = Cell(lo.x), y0 = Cell(lo.y), z0 = Cell(lo.z);
        x1 = Cell(hi.x), y1 = Cell(hi.y), z1 = Cell(hi.z);
        // Beyond 4096 cells, such as 17 x 16 x 16, taking every entry replaces the cell lookups.
        all = int64_t{x1 - x0 + 1} * (y1 - y0 + 1) * (z1 - z0 + 1) > kMaxQueryCells;
    }
    if (all) {
        for (uint32_t k = 0; k < list.size(); ++k)
            AddCandidate(k);
        return;
    }
    if (x1 >= x0 && y1 >= y0 && z1 >= z0) {
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                for (int z = z0; z <= z1; ++z) {
                    if (const uint32_t* b = FindBucket(Key(x, y, z))) {
                        for (uint32_t k : buckets_[*b])
                            AddCandidate(k);
                    }
                }
            }
        }
    }
    for (uint32_t k : always_)
        AddCandidate(k);
    // Bucket order depends on the history of moves. Sorting restores list order, which
    // AddToResult's binary search also needs.
    std::sort(result_.begin(), result_.end());
}

// Adds one interactable to the latest result whatever its position, unless it is absent from the
// list or already there. The pointer-sorted lookup is built on first use and kept until Refresh
// finds different targets.
void TouchIndex::AddToResult(const Interactable& i) {
    if (byPointer_.empty() && size_ > 0) {
        byPointer_.reserve(size_);
        for (uint32_t k = 0; k < size_; ++k)
            byPointer_.emplace_back(data_[k], k);
        std::sort(byPointer_.begin(), byPointer_.end());
    }
    // Index 0 sorts before any real pair with this pointer, so the search lands on its first
    // occurrence; of a duplicated target only the lowest index is considered.
    auto it = std::lower_bound(byPointer_.begin(), byPointer_.end(), std::make_pair(&i, uint32_t{0}));
    if (it == byPointer_.end() || it->first != &i || stamps_[it->second] == stamp_)
        return;
    stamps_[it->second] = stamp_;
    result_.insert(std::upper_bound(result_.begin(), result_.end(), it->second), it->second);
}

}  // namespace keyhole
