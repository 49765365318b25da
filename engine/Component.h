#pragma once
// Base of every behaviour attached to a scene object.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "engine/ComponentCasts.h"
#include "engine/ComponentStorage.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace keyhole {

class SceneObject;
class Transform;
class Scene;
class Engine;
class Log;
class Random;
struct Time;
class Collider;
struct Collision;
template <class T>
class TypeBuilder;

/// Declares the registry name, TypeName() and the Describe hook of a component class, and
/// gives the class blocks of its own in ComponentStorage.
#define KEYHOLE_COMPONENT(T)                                                                          \
public:                                                                                               \
    static constexpr const char* kTypeName = #T;                                                      \
    const char* TypeName() const override {                                                           \
        return kTypeName;                                                                             \
    }                                                                                                 \
    static void Describe(::keyhole::TypeBuilder<T>& type);                                            \
    static void* operator new(std::size_t size) {                                                     \
        return ::keyhole::ComponentStorage::Allocate(size, ::keyhole::ComponentStorage::KindOf<T>()); \
    }                                                                                                 \
    static void operator delete(void* block, std::size_t size) {                                      \
        ::keyhole::ComponentStorage::Free(block, size, ::keyhole::ComponentStorage::KindOf<T>());     \
    }                                                                                                 \
    static void* operator new(std::size_t size, std::align_val_t align) {                             \
        return ::operator new(size, align);                                                           \
    }                                                                                                 \
    static void operator delete(void* block, std::size_t, std::align_val_t align) {                   \
        ::operator delete(block, align);                                                              \
    }                                                                                                 \
                                                                                                      \
private:

/// Which ticks a component type overrides; only those are ticked.
enum TickFlags : uint8_t { kTickFrame = 1, kTickPhysics = 2, kTickLate = 4 };

class Component : public EngineObject {
public:
    static constexpr const char* kTypeName = "Component";
    ~Component() override;
    const std::string& DisplayName() const override;

    SceneObject& Owner() const { return *owner_; }
    Transform& GetTransform() const;
    Scene& GetScene() const;
    Engine& GetEngine() const;
    const Time& GetTime() const;
    Random& GetRandom() const;
    Log& GetLog() const;
    /// Writes an information line to the engine log.
    void LogInfo(std::string_view text) const;
    /// Writes a warning line to the engine log.
    void LogWarning(std::string_view text) const;
    /// Writes an error line to the engine log.
    void LogError(std::string_view text) const;

    bool IsEnabled() const { return enabled_; }
    /// Enables or disables; OnEnabled/OnDisabled run when the object is active in the hierarchy.
    void SetEnabled(bool enabled);
    /// Enabled, and its scene object active in the hierarchy.
    bool IsActiveAndEnabled() const;
    bool HasStarted() const { return started_; }
    bool IsBeingDestroyed() const { return destroying_; }

    /// First component of type T on the same scene object (this one included), or nullptr.
    template <class T>
    T* GetComponent() const;

    /// This component as a T: what `dynamic_cast<T*>(this)` gives, answered from a table of
    /// the component's exact type after the first time.
    template <class T>
    T* As() {
        if constexpr (std::is_base_of_v<T, Component>)
            return this;
        else
            return casts_ ? casts_->Cast<T>(this) : dynamic_cast<T*>(this);
    }
    template <class T>
    const T* As() const {
        return const_cast<Component*>(this)->As<const T>();
    }
    /// True when the component's exact type is T (not a type derived from it).
    template <class T>
    bool IsExactly() const {
        return casts_ ? casts_ == &ComponentCasts::Of<T>() : typeid(*this) == typeid(T);
    }

    /// Starts a routine on this component; its first step runs before this returns.
    RoutineHandle StartRoutine(std::string name, Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    // Lifecycle hooks, called only by the scene.
    /// Once, after the fields are filled; references on the own object are looked up here.
    virtual void OnCreated() {}
    /// Each time the component becomes enabled and active.
    virtual void OnEnabled() {}
    /// Once, before its first frame tick.
    virtual void OnStarted() {}
    virtual void OnFrameTick() {}
    /// Every fixed step, before the physics world steps.
    virtual void OnPhysicsTick() {}
    /// After the frame's routines, before the end of the frame.
    virtual void OnLateTick() {}
    virtual void OnDisabled() {}
    /// Once, before the component is freed.
    virtual void OnDestroyed() {}

    // Contact callbacks, delivered by the physics world after each step.
    virtual void OnCollisionBegan(const Collision&) {}
    virtual void OnCollisionEnded(const Collision&) {}
    virtual void OnTriggerEntered(Collider&) {}
    virtual void OnTriggerLeft(Collider&) {}

    uint8_t TickMask() const { return tickMask_; }

    // Components come from ComponentStorage: those of one class side by side (classes
    // declared without KEYHOLE_COMPONENT share one kind, by size).
    static void* operator new(std::size_t size) { return ComponentStorage::Allocate(size); }
    static void operator delete(void* block, std::size_t size) { ComponentStorage::Free(block, size); }
    static void* operator new(std::size_t size, std::align_val_t align) {
        return ::operator new(size, align);
    }
    static void operator delete(void* block, std::size_t, std::align_val_t align) {
        ::operator delete(block, align);
    }

protected:
    // Its slot in the object table lies in its class's lane (see ComponentStorage).
    Component() : EngineObject(ComponentStorage::TakeTableLane()) {}

private:
    friend class SceneObject;
    friend class Scene;
    template <class T>
    friend class TypeBuilder;
    friend class TypeRegistry;
    SceneObject* owner_ = nullptr;
    ComponentCasts* casts_ = nullptr;  // of its exact type, set when it is added
    bool enabled_ = true;
    bool created_ = false;
    bool enabledCalled_ = false;  // OnEnabled ran without a matching OnDisabled
    bool started_ = false;
    bool pendingStart_ = false;
    bool destroying_ = false;
    uint8_t tickMask_ = 0;
    int32_t tickIndex_[3] = {-1, -1, -1};
    uint32_t tickedPass_ = 0;  // serial of a tick pass that ticked it before it left the list
};

/// Tick flags of a component type, from which hooks it overrides.
template <class T>
constexpr uint8_t TickMaskOf() {
    uint8_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::OnFrameTick), void (Component::*)()>)
        m |= kTickFrame;
    if constexpr (!std::is_same_v<decltype(&T::OnPhysicsTick), void (Component::*)()>)
        m |= kTickPhysics;
    if constexpr (!std::is_same_v<decltype(&T::OnLateTick), void (Component::*)()>)
        m |= kTickLate;
    return m;
}

/// The hooks of exact type T that TickMaskOf<T> finds, as direct calls (null for the others).
template <class T>
void SetTickCalls(ComponentCasts& casts) {
    constexpr uint8_t mask = TickMaskOf<T>();
    if constexpr ((mask & kTickFrame) != 0)
        casts.tickCalls[0] = [](Component& c) { static_cast<T&>(c).T::OnFrameTick(); };
    if constexpr ((mask & kTickPhysics) != 0)
        casts.tickCalls[1] = [](Component& c) { static_cast<T&>(c).T::OnPhysicsTick(); };
    if constexpr ((mask & kTickLate) != 0)
        casts.tickCalls[2] = [](Component& c) { static_cast<T&>(c).T::OnLateTick(); };
}

}  // namespace keyhole
