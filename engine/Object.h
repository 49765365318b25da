#pragma once
// Identity of every engine object (scene objects, transforms, components) and the
// generation-checked references between them.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

namespace keyhole {

/// Base of everything a Ref<T> may point to. Registers itself in the object table on
/// construction and leaves it (bumping the slot's generation) on destruction.
class EngineObject {
public:
    EngineObject();
    EngineObject(const EngineObject&) = delete;
    EngineObject& operator=(const EngineObject&) = delete;
    virtual ~EngineObject();

    uint32_t SlotIndex() const { return index_; }
    uint32_t Generation() const { return generation_; }
    /// Type name as registered ("SceneObject", "Transform", component names).
    virtual const char* TypeName() const = 0;
    /// Readable name for messages: the scene object's name.
    virtual const std::string& DisplayName() const = 0;

private:
    uint32_t index_;
    uint32_t generation_;
};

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

/// Thrown when an empty reference is read as required. The engine's call-in points catch it
/// and log one error line naming object, component, field and operation.
class EmptyReference : public std::exception {
public:
    EmptyReference(const void* refAddress, const char* targetType)
        : refAddress_(refAddress), targetType_(targetType) {}
    const char* what() const noexcept override { return "empty reference read as required"; }
    /// Address of the Ref that was read (used to find the field's name).
    const void* RefAddress() const { return refAddress_; }
    /// Type the reference points to.
    const char* TargetType() const { return targetType_; }

private:
    const void* refAddress_;
    const char* targetType_;
};

/// Untyped generation-checked reference; Ref<T> adds the type.
class RefBase {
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
        return ptr_ && ObjectTable::Get().IsAlive(index_, generation_) ? ptr_ : nullptr;
    }
    explicit operator bool() const { return TryGetBase() != nullptr; }
    friend bool operator==(const RefBase& a, const RefBase& b) { return a.TryGetBase() == b.TryGetBase(); }

protected:
    EngineObject* ptr_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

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
