#pragma once
// Memory for routine frames. Frames come from chunks of fixed-size blocks (one free list per
// size, sizes in whole cache lines), so that the frames of the routines a scene starts lie
// next to one another and a frame freed by an ended routine is the next one handed out.
// Frames larger than the largest block come from the heap.
//
// Each thread has its own blocks: a frame is freed on the thread that made it (the engine
// runs on one thread). The chunks go back to the system once no frame is left, which the
// scheduler asks for when its scene unloads.
#include <cstddef>

namespace keyhole {

class RoutineFrames {
public:
    /// Block granularity and alignment: one cache line.
    static constexpr size_t kBlockAlign = 64;
    /// Frames above this size come from the heap.
    static constexpr size_t kLargestBlock = 1024;

    static void* Allocate(size_t bytes);
    static void Free(void* frame, size_t bytes) noexcept;
    /// Returns every chunk to the system when no frame of this thread is in use; does
    /// nothing otherwise.
    static void ReleaseIfUnused() noexcept;

    /// Frames of this thread now in use (blocks and heap frames).
    static size_t LiveFrames() noexcept;
    /// Bytes of chunk memory this thread holds (in use or free).
    static size_t ReservedBytes() noexcept;
};

}  // namespace keyhole
