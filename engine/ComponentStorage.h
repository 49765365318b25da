#pragma once
// Where components live in memory: components of one class side by side, in the order they
// were made.
#include <cstddef>
#include <cstdint>

namespace keyhole {

/// Memory for components. The components of one class (of one size, rounded up to 16 bytes)
/// come from runs of memory of their own, handed out in order, so that the components of a
/// kind made one after another (a loaded scene's fuse slots, its managers) sit next to each
/// other and a tick pass over them reads memory in sequence, with no component of another
/// class of the same size between them. Freed blocks are reused by the next component of
/// that class and size; the runs are kept for the life of the process. Components over
/// 2 KiB, and every component of a build with AddressSanitizer (which must see each block
/// on its own), use the global allocator. The engine runs on one thread, as this assumes.
class ComponentStorage {
public:
    struct SizeClass;
    /// The runs of one component class, one list of them per block size, and the lane of
    /// the object table its components take their slots in (a class that derives from it
    /// without a kind of its own shares its kind). Plain data, constant-initialized and
    /// never destroyed.
    struct Kind {
        SizeClass* sizes = nullptr;
        uint32_t tableLane = 0;  // 0: none yet, taken with the first block
    };
    /// The kind of class T (KEYHOLE_COMPONENT gives each component class its own).
    template <class T>
    static Kind& KindOf() {
        static constinit Kind kind;
        return kind;
    }
    /// A block for a component of the given kind; the kind is the one of the class whose
    /// operator new runs, passed again to Free.
    static void* Allocate(std::size_t size, Kind& kind);
    static void Free(void* block, std::size_t size, Kind& kind);
    /// The object-table lane of the component being constructed: that of the kind whose
    /// block was handed out last, or the shared component lane when none was handed out
    /// since the last call (a component not made with new). The Component constructor
    /// takes it; the lane only decides where in the table the component's slot lies.
    static uint32_t TakeTableLane();
    /// The shared kind of classes that declare none.
    static void* Allocate(std::size_t size);
    static void Free(void* block, std::size_t size);
    /// Bytes in runs taken from the global allocator so far (for tests and benchmarks).
    static std::size_t ReservedBytes();
};

}  // namespace keyhole
