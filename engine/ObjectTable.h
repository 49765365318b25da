#pragma once
// The process-wide table of object slots and generations that references are checked against.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace keyhole {

/// The process-wide object table: one generation counter per slot.
class ObjectTable {
public:
    static ObjectTable& Get();
    bool IsAlive(uint32_t index, uint32_t generation) const {
        return index < generations_.size() && generations_[index] == generation;
    }
    void Allocate(uint32_t& index, uint32_t& generation);
    void Release(uint32_t index);
    size_t LiveCount() const { return generations_.size() - free_.size(); }

private:
    std::vector<uint32_t> generations_;  // odd = live, even = free
    std::vector<uint32_t> free_;
};

}  // namespace keyhole
