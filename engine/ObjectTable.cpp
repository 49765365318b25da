#include "engine/ObjectTable.h"

#include "engine/Assert.h"

namespace keyhole {

ObjectTable& ObjectTable::Get() {
    static ObjectTable table;
    return table;
}

void ObjectTable::Allocate(uint32_t& index, uint32_t& generation) {
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
        generation = ++generations_[index];  // even -> odd
        return;
    }
    // Slot 0 is never handed out so that a zeroed reference is always empty.
    if (generations_.empty())
        generations_.push_back(0);
    index = static_cast<uint32_t>(generations_.size());
    generations_.push_back(1);
    generation = 1;
}

void ObjectTable::Release(uint32_t index) {
    KEYHOLE_ASSERT(index > 0 && index < generations_.size() && (generations_[index] & 1u) != 0,
                   "ObjectTable::Release: the slot is not live (released twice or never allocated)");
    if (index == 0 || index >= generations_.size() || (generations_[index] & 1u) == 0)
        return;
    ++generations_[index];  // odd -> even: every reference to the old occupant is now stale
    free_.push_back(index);
}

}  // namespace keyhole
