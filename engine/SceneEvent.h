#pragma once
// Scene events: listeners wired in scene data (resolved through the type registry at load)
// and run-time listeners added by code.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/CallInto.h"
#include "engine/Connection.h"
#include "engine/Ref.h"
#include "engine/Reflection.h"
#include "engine/Value.h"

namespace keyhole {

/// A listener stored in scene data: target, operation, and either the event's own argument
/// (dynamic) or a fixed one.
struct PersistentListener {
    RefBase target;
    const OperationInfo* operation = nullptr;
    bool dynamicArgument = false;
    Argument fixed;
    /// Where it came from, for messages ("Door/DoorLock.UnlockDoor").
    std::string description;
};

/// The part of a scene event that every component carries: its scene-data wiring. What code
/// adds at run time (listeners, their owners, the connections' life flag) is allocated with
/// the first such listener, so the many events nobody listens to from code stay small.
class SceneEventBase {
public:
    SceneEventBase() = default;
    virtual ~SceneEventBase() {
        if (runtime_ && runtime_->life)
            runtime_->life->alive = false;
    }
    virtual ValueKind ArgKind() const = 0;
    void AddPersistentListener(PersistentListener l) { persistent_.push_back(std::move(l)); }
    const std::vector<PersistentListener>& PersistentListeners() const { return persistent_; }
    std::vector<PersistentListener>& MutablePersistentListeners() { return persistent_; }
    size_t RuntimeListenerCount() const;
    void RemoveAllRuntimeListeners();

protected:
    void InvokePersistent(const Argument* dynamicArg);
    static void CallOperation(EngineObject* target, const OperationInfo* op, const Argument& arg);
    struct RuntimeSlot {
        ListenerToken token;
        bool live;
        RefBase owner;
        bool hasOwner = false;
        const char* operation = nullptr;
    };
    /// Run-time listeners; the callables live in the typed event's derived state.
    struct RuntimeState {
        virtual ~RuntimeState() = default;
        std::vector<RuntimeSlot> slots;
        int invoking = 0;
        bool dirty = false;
        ListenerToken nextToken = 1;
        /// Made when the first scoped connection is; never copied with the event.
        std::shared_ptr<detail::SourceLife> life;
    };
    std::vector<PersistentListener> persistent_;
    std::unique_ptr<RuntimeState> runtime_;
};

namespace detail {
template <class A>
Argument ToArgument(const A& a) {
    using D = std::remove_cvref_t<A>;
    constexpr ValueKind k = ValueKindOf<D>();
    Argument out;
    out.kind = k;
    if constexpr (k == ValueKind::Bool)
        out.b = a;
    else if constexpr (k == ValueKind::Int)
        out.i = static_cast<int>(a);
    else if constexpr (k == ValueKind::Float)
        out.f = static_cast<float>(a);
    else if constexpr (k == ValueKind::String)
        out.s = std::string(a);
    else if constexpr (k == ValueKind::Vec3)
        out.v = a;
    else if constexpr (k == ValueKind::Color)
        out.c = a;
    else if constexpr (k == ValueKind::Object)
        out.object = const_cast<EngineObject*>(static_cast<const EngineObject*>(a));
    else {
        out.opaque = &a;
        out.opaqueType = &typeid(D);
    }
    return out;
}
}  // namespace detail

/// A scene event with no or one argument. Invoking calls the persistent listeners in order,
/// then the run-time ones, over a snapshot taken when invoking starts: listeners added while
/// invoking wait for the next invoke, removed ones are skipped. A listener whose target is
/// destroyed is skipped; one that fails logs its error and the others still run.
template <class... Args>
class SceneEvent : public SceneEventBase {
    static_assert(sizeof...(Args) <= 1, "scene events carry at most one argument");

public:
    static constexpr ValueKind kArgKind = [] {
        if constexpr (sizeof...(Args) == 0)
            return ValueKind::None;
        else
            return detail::ValueKindOf<Args...>();
    }();
    ValueKind ArgKind() const override { return kArgKind; }

    SceneEvent() = default;
    // Copying an event copies its persistent wiring (template copies); run-time listeners stay behind.
    SceneEvent(const SceneEvent& o) { persistent_ = o.persistent_; }
    SceneEvent& operator=(const SceneEvent& o) {
        if (this != &o)
            persistent_ = o.persistent_;
        return *this;
    }

    ListenerToken AddListener(std::function<void(Args...)> fn) {
        return AddListener(std::move(fn), nullptr, nullptr);
    }
    /// Adds a run-time listener that belongs to `owner`: it is skipped once the owner is
    /// destroyed, and a failure inside is logged against the owner and `operation`.
    ListenerToken AddListener(std::function<void(Args...)> fn, EngineObject* owner, const char* operation) {
        Typed& r = State();
        const ListenerToken t = r.nextToken++;
        r.slots.push_back({t, true, RefBase(owner), owner != nullptr, operation});
        // While invoking, the callable being run may live in fns: never move it from under itself.
        (r.invoking > 0 ? r.pendingFns : r.fns).push_back(std::move(fn));
        return t;
    }
    /// Adds a run-time listener like AddListener and returns a connection that removes it
    /// when the connection ends (see ScopedConnection).
    [[nodiscard]] ScopedConnection Connect(std::function<void(Args...)> fn, EngineObject* owner = nullptr,
                                           const char* operation = nullptr) {
        const ListenerToken t = AddListener(std::move(fn), owner, operation);
        Typed& r = State();
        if (!r.life)
            r.life = std::make_shared<detail::SourceLife>();
        return ScopedConnection(
            r.life, this,
            [](void* e, ListenerToken token) { static_cast<SceneEvent*>(e)->RemoveListener(token); }, t,
            owner);
    }
    void RemoveListener(ListenerToken t) {
        if (!runtime_)
            return;
        Typed& r = State();
        for (size_t i = 0; i < r.slots.size(); ++i) {
            if (r.slots[i].token == t && r.slots[i].live) {
                r.slots[i].live = false;
                r.dirty = true;
                break;
            }
        }
        Compact(r);
    }
    void RemoveAllListeners() {
        if (!runtime_)
            return;
        Typed& r = State();
        for (auto& s : r.slots)
            s.live = false;
        r.dirty = true;
        Compact(r);
    }

    void Invoke(Args... args) {
        // Listeners added while invoking wait for the next invoke: with none at the start
        // (and so no state yet), those the persistent ones add are not called now.
        Typed* r = static_cast<Typed*>(runtime_.get());
        if (r)
            ++r->invoking;
        if constexpr (sizeof...(Args) == 0) {
            if (!persistent_.empty())
                InvokePersistent(nullptr);
        } else {
            if (!persistent_.empty()) {
                const Argument a = detail::ToArgument(args...);
                InvokePersistent(&a);
            }
        }
        if (!r)
            return;
        // Listeners added while invoking (their callables wait in pendingFns) are not in the snapshot.
        const size_t n = r->fns.size();
        for (size_t i = 0; i < n; ++i) {
            if (!r->slots[i].live)
                continue;
            EngineObject* owner = nullptr;
            if (r->slots[i].hasOwner) {
                owner = r->slots[i].owner.TryGetBase();
                if (!owner)
                    continue;
            }
            try {
                r->fns[i](args...);
            } catch (const EmptyReference& e) {
                ReportCallFailure(owner, OperationOf(*r, i), &e, nullptr);
            } catch (const std::exception& e) {
                ReportCallFailure(owner, OperationOf(*r, i), nullptr, e.what());
            }
        }
        --r->invoking;
        Compact(*r);
    }

private:
    struct Typed : RuntimeState {
        std::vector<std::function<void(Args...)>> fns;
        std::vector<std::function<void(Args...)>> pendingFns;
    };
    Typed& State() {
        if (!runtime_)
            runtime_ = std::make_unique<Typed>();
        return static_cast<Typed&>(*runtime_);
    }
    static const char* OperationOf(const Typed& r, size_t i) {
        return r.slots[i].operation ? r.slots[i].operation : "scene event listener";
    }
    static void Compact(Typed& r) {
        if (r.invoking > 0)
            return;
        if (!r.pendingFns.empty()) {
            for (auto& f : r.pendingFns)
                r.fns.push_back(std::move(f));
            r.pendingFns.clear();
        }
        if (!r.dirty)
            return;
        size_t w = 0;
        for (size_t i = 0; i < r.slots.size(); ++i) {
            if (!r.slots[i].live)
                continue;
            if (w != i) {
                r.slots[w] = r.slots[i];
                r.fns[w] = std::move(r.fns[i]);
            }
            ++w;
        }
        r.slots.resize(w);
        r.fns.resize(w);
        r.dirty = false;
    }
};

}  // namespace keyhole
