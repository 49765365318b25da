#pragma once
// Generation-checked references between engine objects.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/EmptyReference.h"
#include "engine/EngineObject.h"
#include "engine/ObjectTable.h"

namespace keyhole {

/// Untyped generation-checked reference; Ref<T> adds the type. Aligned to its size, so that
/// a read never spans two cache lines.
class alignas(16) RefBase {
public:
    RefBase() = default;
    explicit RefBase(EngineObject* obj) { Reset(obj); }
    void Reset(EngineObject* obj = nullptr) {
        ptr_ = obj;
        index_ = obj ? obj->SlotIndex() : 0;
        generation_ = obj ? obj->Generation() : 0;
    }
    /// The target, or nullptr when empty or destroyed.
    EngineObject* TryGetBase() const {
        // Empty references hold index 0 and generation 0, which slot 0 never matches.
        return ObjectTable::Get().IsCurrent(index_, generation_) ? ptr_ : nullptr;
    }
    explicit operator bool() const { return TryGetBase() != nullptr; }
    friend bool operator==(const RefBase& a, const RefBase& b) { return a.TryGetBase() == b.TryGetBase(); }

protected:
    EngineObject* ptr_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};
static_assert(sizeof(RefBase) == 16);

/// Weak, generation-checked reference to an engine object of type T. A destroyed target
/// reads as empty; two empty references are equal. `*`, `->` and Get() read the reference
/// as required and throw EmptyReference when it is empty; `if (ref)` and TryGet() test it.
template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* obj) : RefBase(obj) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : RefBase(static_cast<T*>(other.TryGet())) {}

    T* TryGet() const { return static_cast<T*>(TryGetBase()); }
    T* Get() const {
        T* p = TryGet();
        if (!p)
            throw EmptyReference(this, T::kTypeName);
        return p;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    friend bool operator==(const Ref& a, const Ref& b) { return a.TryGet() == b.TryGet(); }
    friend bool operator==(const Ref& a, const T* b) { return a.TryGet() == b; }
};

}  // namespace keyhole
