#pragma once
// The process-wide table of object slots and generations that references are checked against.
#include <cstddef>
#include <cstdint>

namespace keyhole {

/// The process-wide object table: one generation counter per slot. Reads are inline and
/// unguarded: the table is constant-initialized and never destroyed, so references may be
/// read from any static initializer or destructor.
class ObjectTable {
public:
    static ObjectTable& Get() { return table_; }
    bool IsAlive(uint32_t index, uint32_t generation) const {
        return index < size_ && slots_[index] == generation;
    }
    /// IsAlive for an index handed out by Allocate (or 0): no bounds check. Slot 0 never
    /// matches a generation handed out, nor the generation 0 of an empty reference.
    bool IsCurrent(uint32_t index, uint32_t generation) const { return slots_[index] == generation; }
    /// Slots are handed out in runs of kRun per lane, so that the slots of the objects of one
    /// lane made one after another sit together: the components a frame's ticks reference
    /// share the table's cache lines instead of sharing them with scene objects and
    /// transforms, or with components of other classes (each component class has a lane).
    enum Lane : uint32_t { kObjectLane = 0, kComponentLane = 1, kLanes = 2 };
    void Allocate(uint32_t& index, uint32_t& generation, uint32_t lane = kObjectLane);
    void Release(uint32_t index);
    /// A lane of its own for a new group of objects (kept for the life of the process).
    uint32_t AddLane();
    size_t LiveCount() const { return live_; }

private:
    constexpr ObjectTable() = default;
    static ObjectTable table_;
    /// Generation kept in slot 0: even (never live) and never 0.
    static constexpr uint32_t kSlotZero = 2;
    static const uint32_t kNoSlots[1];
    // Plain arrays rather than vectors: the table has no destructor to run at exit.
    uint32_t* slots_ = const_cast<uint32_t*>(kNoSlots);  // odd = live, even = free
    uint32_t size_ = 0, capacity_ = 0;
    static constexpr uint32_t kRun = 64;
    struct LaneSlots {
        uint32_t next = 0, end = 0;  // the lane's current run of fresh slots
        uint32_t* free = nullptr;    // released slots of the lane
        uint32_t freeCount = 0, freeCapacity = 0;
    };
    void ReserveLanes(uint32_t count);
    LaneSlots* lanes_ = nullptr;  // lanes made so far, the first kLanes made with the first slot
    uint32_t laneCount_ = 0, laneCapacity_ = 0;
    uint32_t* runLane_ = nullptr;  // the lane of each run of kRun slots, for Release
    size_t live_ = 0;
};

}  // namespace keyhole
