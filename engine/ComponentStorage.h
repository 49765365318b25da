#pragma once
// Where components live in memory: components of one size side by side, in the order they
// were made.
#include <cstddef>

namespace keyhole {

/// Memory for components. Components of the same size (rounded up to 16 bytes) come from
/// the same runs of memory, handed out in order, so that the components of a kind made one
/// after another (a loaded scene's fuse slots, its managers) sit next to each other and a
/// tick pass over them reads memory in sequence. Freed blocks are reused by the next
/// component of that size; the runs are kept for the life of the process. Components over
/// 2 KiB, and every component of a build with AddressSanitizer (which must see each block
/// on its own), use the global allocator. The engine runs on one thread, as this assumes.
class ComponentStorage {
public:
    static void* Allocate(std::size_t size);
    static void Free(void* block, std::size_t size);
    /// Bytes in runs taken from the global allocator so far (for tests and benchmarks).
    static std::size_t ReservedBytes();
};

}  // namespace keyhole
