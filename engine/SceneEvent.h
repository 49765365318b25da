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

class SceneEventBase {
public:
    SceneEventBase() = default;
    virtual ~SceneEventBase() {
        if (life_)
            life_->alive = false;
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
    std::vector<PersistentListener> persistent_;
    struct RuntimeSlot {
        ListenerToken token;
        bool live;
        RefBase owner;
        bool hasOwner = false;
        const char* operation = nullptr;
    };
    std::vector<RuntimeSlot> slots_;
    int invoking_ = 0;
    bool dirty_ = false;
    ListenerToken nextToken_ = 1;
    /// Made when the first scoped connection is; never copied with the event.
    std::shared_ptr<detail::SourceLife> life_;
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
        const ListenerToken t = nextToken_++;
        slots_.push_back({t, true, RefBase(owner), owner != nullptr, operation});
        // While invoking, the callable being run may live in fns_: never move it from under itself.
        (invoking_ > 0 ? pendingFns_ : fns_).push_back(std::move(fn));
        return t;
    }
    /// Adds a run-time listener like AddListener and returns a connection that removes it
    /// when the connection ends (see ScopedConnection).
    [[nodiscard]] ScopedConnection Connect(std::function<void(Args...)> fn, EngineObject* owner = nullptr,
                                           const char* operation = nullptr) {
        const ListenerToken t = AddListener(std::move(fn), owner, operation);
        if (!life_)
            life_ = std::make_shared<detail::SourceLife>();
        return ScopedConnection(
            life_, this,
            [](void* e, ListenerToken token) { static_cast<SceneEvent*>(e)->RemoveListener(token); }, t,
            owner);
    }
    void RemoveListener(ListenerToken t) {
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].token == t && slots_[i].live) {
                slots_[i].live = false;
                dirty_ = true;
                break;
            }
        }
        Compact();
    }
    void RemoveAllListeners() {
        for (auto& s : slots_)
            s.live = false;
        dirty_ = true;
        Compact();
    }

    void Invoke(Args... args) {
        ++invoking_;
        if constexpr (sizeof...(Args) == 0) {
            if (!persistent_.empty())
                InvokePersistent(nullptr);
        } else {
            if (!persistent_.empty()) {
                const Argument a = detail::ToArgument(args...);
                InvokePersistent(&a);
            }
        }
        // Listeners added while invoking (their callables wait in pendingFns_) are not in the snapshot.
        const size_t n = fns_.size();
        for (size_t i = 0; i < n; ++i) {
            if (!slots_[i].live)
                continue;
            EngineObject* owner = nullptr;
            if (slots_[i].hasOwner) {
                owner = slots_[i].owner.TryGetBase();
                if (!owner)
                    continue;
            }
            try {
                fns_[i](args...);
            } catch (const EmptyReference& e) {
                ReportCallFailure(owner, OperationOf(i), &e, nullptr);
            } catch (const std::exception& e) {
                ReportCallFailure(owner, OperationOf(i), nullptr, e.what());
            }
        }
        --invoking_;
        Compact();
    }

private:
    const char* OperationOf(size_t i) const {
        return slots_[i].operation ? slots_[i].operation : "scene event listener";
    }
    void Compact() {
        if (invoking_ > 0)
            return;
        if (!pendingFns_.empty()) {
            for (auto& f : pendingFns_)
                fns_.push_back(std::move(f));
            pendingFns_.clear();
        }
        if (!dirty_)
            return;
        size_t w = 0;
        for (size_t r = 0; r < slots_.size(); ++r) {
            if (!slots_[r].live)
                continue;
            if (w != r) {
                slots_[w] = slots_[r];
                fns_[w] = std::move(fns_[r]);
            }
            ++w;
        }
        slots_.resize(w);
        fns_.resize(w);
        dirty_ = false;
    }
    std::vector<std::function<void(Args...)>> fns_;
    std::vector<std::function<void(Args...)>> pendingFns_;
};

}  // namespace keyhole
