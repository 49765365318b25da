#include "engine/ComponentStorage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "engine/Assert.h"
#include "engine/ObjectTable.h"

namespace keyhole {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargest = 2048;
// A size's first run holds a few blocks; each further run doubles, up to this many bytes.
constexpr std::size_t kFirstBlocks = 8;
constexpr std::size_t kLargestRun = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

// Plain data, constant-initialized and never destroyed: components freed by static
// destructors still find it. The runs stay reachable from here until the process ends.
struct Pool {
    std::size_t reserved = 0;
    void** runs = nullptr;
    std::size_t runCount = 0, runCapacity = 0;
    uint32_t pendingLane = 0;  // of the block handed out last, until its component takes it
};
constinit Pool pool;
constinit ComponentStorage::Kind sharedKind{nullptr, ObjectTable::kComponentLane};

void KeepRun(void* run) {
    if (pool.runCount == pool.runCapacity) {
        const std::size_t cap = pool.runCapacity ? pool.runCapacity * 2 : 64;
        auto** grown = static_cast<void**>(std::realloc(pool.runs, cap * sizeof(void*)));
        if (!grown)
            throw std::bad_alloc();
        pool.runs = grown;
        pool.runCapacity = cap;
    }
    pool.runs[pool.runCount++] = run;
}

}  // namespace

// The blocks of one size of one kind; made with the kind's first block of that size and,
// like the runs, never freed.
struct ComponentStorage::SizeClass {
    std::size_t blockSize = 0;
    FreeBlock* free = nullptr;
    char* next = nullptr;  // bump pointer into the newest run
    char* end = nullptr;
    std::size_t runBytes = 0;
    SizeClass* nextSize = nullptr;  // the kind's other sizes
};

namespace {

std::size_t BlockSize(std::size_t size) {
    return (size + kGrain - 1) / kGrain * kGrain;
}

// The kind's list of blocks of `blockSize`, made when `make` is set (else null when none).
ComponentStorage::SizeClass* SizeOf(ComponentStorage::Kind& kind, std::size_t blockSize, bool make) {
    for (ComponentStorage::SizeClass* c = kind.sizes; c; c = c->nextSize) {
        if (c->blockSize == blockSize)
            return c;
    }
    if (!make)
        return nullptr;
    void* memory = std::malloc(sizeof(ComponentStorage::SizeClass));
    if (!memory)
        throw std::bad_alloc();
    auto* c = new (memory) ComponentStorage::SizeClass();
    c->blockSize = blockSize;
    c->nextSize = kind.sizes;
    kind.sizes = c;
    return c;
}

}  // namespace

void* ComponentStorage::Allocate(std::size_t size) {
    return Allocate(size, sharedKind);
}

void ComponentStorage::Free(void* block, std::size_t size) {
    Free(block, size, sharedKind);
}

uint32_t ComponentStorage::TakeTableLane() {
    const uint32_t lane =
        pool.pendingLane ? pool.pendingLane : static_cast<uint32_t>(ObjectTable::kComponentLane);
    pool.pendingLane = 0;
    return lane;
}

void* ComponentStorage::Allocate(std::size_t size, Kind& kind) {
    if (kind.tableLane == 0)
        kind.tableLane = ObjectTable::Get().AddLane();
    pool.pendingLane = kind.tableLane;
    if (!kPooled || size == 0 || size > kLargest)
        return ::operator new(size);
    const std::size_t blockSize = BlockSize(size);
    SizeClass& c = *SizeOf(kind, blockSize, true);
    if (FreeBlock* b = c.free) {
        c.free = b->next;
        return b;
    }
    if (c.next == c.end) {
        const std::size_t bytes =
            c.runBytes == 0
                ? blockSize * kFirstBlocks
                : std::max(blockSize, std::min(c.runBytes * 2, kLargestRun) / blockSize * blockSize);
        char* run = static_cast<char*>(::operator new(bytes));
        KeepRun(run);
        pool.reserved += bytes;
        c.runBytes = bytes;
        c.next = run;
        c.end = run + bytes;
    }
    void* block = c.next;
    c.next += blockSize;
    return block;
}

void ComponentStorage::Free(void* block, std::size_t size, Kind& kind) {
    if (!block)
        return;
    if (!kPooled || size == 0 || size > kLargest) {
        ::operator delete(block);
        return;
    }
    SizeClass* c = SizeOf(kind, BlockSize(size), false);
    KEYHOLE_ASSERT(c != nullptr,
                   "ComponentStorage::Free: no block of this size was handed out for this kind");
    if (!c)
        return;
    auto* b = static_cast<FreeBlock*>(block);
    b->next = c->free;
    c->free = b;
}

std::size_t ComponentStorage::ReservedBytes() {
    return pool.reserved;
}

}  // namespace keyhole
