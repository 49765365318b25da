#pragma once
// Type tests of components without dynamic_cast on every lookup.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace keyhole {

class Component;

/// The casts of one exact component type: for each target type asked about, whether a
/// component of this type is one and where that part of the object sits. The first
/// question about a target runs dynamic_cast on the component at hand and remembers the
/// answer (an object's layout is the same for every object of its exact type), so every
/// later answer is the one dynamic_cast gives, for a base, the type itself, a type it also
/// derives from or an unrelated one. Components find theirs through
/// `Component::As<T>()`. The table also keeps the exact type's tick hooks. The engine runs
/// on one thread, as these tables assume.
class ComponentCasts {
public:
    /// A tick hook of the exact type, called directly (not through the virtual table).
    using TickCall = void (*)(Component&);
    /// The exact type's frame, physics and late tick hooks (null where it overrides none),
    /// written (the same each time) as each of its components is added: a tick pass calls
    /// them without reading the component's virtual table, so a tick touches only what the
    /// hook itself reads.
    TickCall tickCalls[3] = {nullptr, nullptr, nullptr};

    /// The table of the exact type `T`; `SceneObject` gives it to each component it adds.
    template <class T>
    static ComponentCasts& Of() {
        static ComponentCasts casts;
        return casts;
    }

    /// `dynamic_cast<T*>(c)` for a component `c` of this table's exact type.
    template <class T>
    T* Cast(Component* c) {
        using U = std::remove_cv_t<T>;
        const size_t id = TargetIndex<U>();
        int32_t offset = id < offsets_.size() ? offsets_[id] : kUnknown;
        if (offset == kUnknown)
            offset = Learn<U>(c, id);
        if (offset == kNotA)
            return nullptr;
        return reinterpret_cast<U*>(reinterpret_cast<char*>(c) + offset);
    }

    /// How many target types this table has answered (for tests).
    size_t Answered() const {
        size_t n = 0;
        for (int32_t o : offsets_)
            n += o != kUnknown;
        return n;
    }

private:
    static constexpr int32_t kUnknown = INT32_MIN;
    static constexpr int32_t kNotA = INT32_MIN + 1;

    template <class U>
    static size_t TargetIndex() {
        static const size_t index = nextTarget_++;
        return index;
    }
    template <class U>
    int32_t Learn(Component* c, size_t id) {
        U* t = dynamic_cast<U*>(c);
        const int32_t offset =
            t ? static_cast<int32_t>(reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c)) : kNotA;
        if (offsets_.size() <= id)
            offsets_.resize(id + 1, kUnknown);
        offsets_[id] = offset;
        return offset;
    }

    std::vector<int32_t> offsets_;  ///< by target index: offset of the target part, kNotA or kUnknown
    static inline size_t nextTarget_ = 0;
};

}  // namespace keyhole
