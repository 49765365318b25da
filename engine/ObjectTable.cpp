#include "engine/ObjectTable.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/Assert.h"

namespace keyhole {

constinit ObjectTable ObjectTable::table_;
const uint32_t ObjectTable::kNoSlots[1] = {ObjectTable::kSlotZero};

namespace {

// Grows a plain array to at least `need` entries, keeping its contents.
uint32_t* Grow(uint32_t* old, uint32_t count, uint32_t& capacity, uint32_t need, bool owned) {
    uint32_t cap = capacity ? capacity : 64;
    while (cap < need)
        cap *= 2;
    auto* fresh = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * cap));
    if (!fresh)
        throw std::bad_alloc();
    if (count)
        std::memcpy(fresh, old, sizeof(uint32_t) * count);
    if (owned)
        std::free(old);
    capacity = cap;
    return fresh;
}

}  // namespace

void ObjectTable::ReserveLanes(uint32_t count) {
    if (count > laneCapacity_) {
        uint32_t cap = laneCapacity_ ? laneCapacity_ : 16;
        while (cap < count)
            cap *= 2;
        void* grown = std::realloc(static_cast<void*>(lanes_), sizeof(LaneSlots) * cap);
        if (!grown)
            throw std::bad_alloc();
        lanes_ = static_cast<LaneSlots*>(grown);
        for (uint32_t i = laneCapacity_; i < cap; ++i)
            lanes_[i] = LaneSlots{};
        laneCapacity_ = cap;
    }
    if (laneCount_ < kLanes)
        laneCount_ = kLanes;  // the fixed lanes come first
}

uint32_t ObjectTable::AddLane() {
    ReserveLanes((laneCount_ < kLanes ? kLanes : laneCount_) + 1);
    return laneCount_++;
}

void ObjectTable::Allocate(uint32_t& index, uint32_t& generation, uint32_t lane) {
    if (laneCount_ == 0)
        ReserveLanes(kLanes);
    KEYHOLE_ASSERT(lane < laneCount_, "ObjectTable::Allocate: no such lane");
    if (lane >= laneCount_)
        lane = kObjectLane;
    LaneSlots& l = lanes_[lane];
    if (l.freeCount > 0) {
        index = l.free[--l.freeCount];
        generation = ++slots_[index];  // even -> odd
        ++live_;
        return;
    }
    if (l.next == l.end) {
        // A fresh run at the end of the table, its slots even (matching no reference) until
        // handed out. Slot 0, in the first run, is never handed out so that a zeroed
        // reference is always empty.
        const uint32_t start = size_;
        if (start + kRun > capacity_) {
            uint32_t laneCapacity = capacity_ / kRun;
            slots_ = Grow(slots_, size_, capacity_, start + kRun, capacity_ != 0);
            runLane_ = Grow(runLane_, start / kRun, laneCapacity, capacity_ / kRun, runLane_ != nullptr);
        }
        for (uint32_t i = start; i < start + kRun; ++i)
            slots_[i] = kSlotZero;
        runLane_[start / kRun] = lane;
        size_ = start + kRun;
        l.next = start == 0 ? 1 : start;
        l.end = start + kRun;
    }
    index = l.next++;
    slots_[index] = 1;
    generation = 1;
    ++live_;
}

void ObjectTable::Release(uint32_t index) {
    KEYHOLE_ASSERT(index > 0 && index < size_ && (slots_[index] & 1u) != 0,
                   "ObjectTable::Release: the slot is not live (released twice or never allocated)");
    if (index == 0 || index >= size_ || (slots_[index] & 1u) == 0)
        return;
    ++slots_[index];  // odd -> even: every reference to the old occupant is now stale
    --live_;
    LaneSlots& l = lanes_[runLane_[index / kRun]];
    if (l.freeCount + 1 > l.freeCapacity)
        l.free = Grow(l.free, l.freeCount, l.freeCapacity, l.freeCount + 1, l.freeCapacity != 0);
    l.free[l.freeCount++] = index;
}

}  // namespace keyhole
