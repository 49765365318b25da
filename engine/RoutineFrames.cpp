#include "engine/RoutineFrames.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KEYHOLE_FRAMES_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEYHOLE_FRAMES_ASAN 1
#endif
#endif

#if KEYHOLE_FRAMES_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace keyhole {

namespace {

// Free blocks are poisoned under AddressSanitizer, so that a frame used after its routine
// ended is reported as it would be on the heap.
void Poison(void* p, size_t n) {
#if KEYHOLE_FRAMES_ASAN
    ASAN_POISON_MEMORY_REGION(p, n);
#else
    (void)p;
    (void)n;
#endif
}
void Unpoison(void* p, size_t n) {
#if KEYHOLE_FRAMES_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
    (void)p;
    (void)n;
#endif
}

constexpr size_t kClasses = RoutineFrames::kLargestBlock / RoutineFrames::kBlockAlign;
// Blocks of one chunk: about this many bytes, and never fewer than kMinBlocks.
constexpr size_t kChunkBytes = 16384;
constexpr size_t kMinBlocks = 16;

struct FreeBlock {
    FreeBlock* next;
};

// Sits in the first cache line of each chunk; the blocks follow.
struct ChunkHeader {
    ChunkHeader* next;
    size_t bytes;
};
static_assert(sizeof(ChunkHeader) <= RoutineFrames::kBlockAlign);

// Plain data only, so that the pool needs no destructor and frames freed late at thread or
// program exit still find it.
struct Pool {
    FreeBlock* free[kClasses];
    char* bump[kClasses];  ///< next never used block of the newest chunk of this size
    char* bumpEnd[kClasses];
    ChunkHeader* chunks;
    size_t live;
    size_t reserved;
};

constinit thread_local Pool tPool{};

size_t ClassOf(size_t bytes) {
    return bytes == 0 ? 0 : (bytes - 1) / RoutineFrames::kBlockAlign;
}
size_t BlockSize(size_t cls) {
    return (cls + 1) * RoutineFrames::kBlockAlign;
}

void AddChunk(Pool& p, size_t cls) {
    const size_t size = BlockSize(cls);
    size_t blocks = kChunkBytes / size;
    if (blocks < kMinBlocks)
        blocks = kMinBlocks;
    const size_t bytes = RoutineFrames::kBlockAlign + blocks * size;
    char* memory = static_cast<char*>(::operator new (bytes, std::align_val_t{RoutineFrames::kBlockAlign}));
    auto* header = reinterpret_cast<ChunkHeader*>(memory);
    header->next = p.chunks;
    header->bytes = bytes;
    p.chunks = header;
    p.reserved += bytes;
    p.bump[cls] = memory + RoutineFrames::kBlockAlign;
    p.bumpEnd[cls] = memory + bytes;
    Poison(p.bump[cls], blocks * size);
}

}  // namespace

void* RoutineFrames::Allocate(size_t bytes) {
    Pool& p = tPool;
    if (bytes > kLargestBlock) {
        void* frame = ::operator new(bytes);
        ++p.live;
        return frame;
    }
    const size_t cls = ClassOf(bytes);
    const size_t size = BlockSize(cls);
    void* frame;
    if (FreeBlock* b = p.free[cls]) {
        Unpoison(b, size);
        p.free[cls] = b->next;
        frame = b;
    } else {
        if (p.bump[cls] == p.bumpEnd[cls])
            AddChunk(p, cls);
        frame = p.bump[cls];
        p.bump[cls] += size;
        Unpoison(frame, size);
    }
    ++p.live;
    return frame;
}

void RoutineFrames::Free(void* frame, size_t bytes) noexcept {
    if (!frame)
        return;
    Pool& p = tPool;
    --p.live;
    if (bytes > kLargestBlock) {
        ::operator delete(frame);
        return;
    }
    const size_t cls = ClassOf(bytes);
    auto* b = static_cast<FreeBlock*>(frame);
    b->next = p.free[cls];
    p.free[cls] = b;
    Poison(b, BlockSize(cls));
}

void RoutineFrames::ReleaseIfUnused() noexcept {
    Pool& p = tPool;
    if (p.live != 0)
        return;
    for (ChunkHeader* c = p.chunks; c;) {
        ChunkHeader* next = c->next;
        const size_t bytes = c->bytes;
        Unpoison(c, bytes);
        ::operator delete (static_cast<void*>(c), std::align_val_t{kBlockAlign});
        c = next;
    }
    p = Pool{};
}

size_t RoutineFrames::LiveFrames() noexcept {
    return tPool.live;
}

size_t RoutineFrames::ReservedBytes() noexcept {
    return tPool.reserved;
}

}  // namespace keyhole
