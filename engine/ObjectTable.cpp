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

void ObjectTable::Allocate(uint32_t& index, uint32_t& generation) {
    if (freeCount_ > 0) {
        index = free_[--freeCount_];
        generation = ++slots_[index];  // even -> odd
        return;
    }
    if (size_ + 2 > capacity_)
        slots_ = Grow(slots_, size_, capacity_, size_ + 2, capacity_ != 0);
    // Slot 0 is never handed out so that a zeroed reference is always empty.
    if (size_ == 0)
        slots_[size_++] = kSlotZero;
    index = size_;
    slots_[size_++] = 1;
    generation = 1;
}

void ObjectTable::Release(uint32_t index) {
    KEYHOLE_ASSERT(index > 0 && index < size_ && (slots_[index] & 1u) != 0,
                   "ObjectTable::Release: the slot is not live (released twice or never allocated)");
    if (index == 0 || index >= size_ || (slots_[index] & 1u) == 0)
        return;
    ++slots_[index];  // odd -> even: every reference to the old occupant is now stale
    if (freeCount_ + 1 > freeCapacity_)
        free_ = Grow(free_, freeCount_, freeCapacity_, freeCount_ + 1, freeCapacity_ != 0);
    free_[freeCount_++] = index;
}

}  // namespace keyhole
