#pragma once
// Code-level signals and callbacks, subscribed from code with tokens or scoped connections.
#include <functional>
#include <memory>
#include <vector>

#include "engine/CallInto.h"
#include "engine/Connection.h"
#include "engine/Ref.h"

namespace keyhole {

/// A code-level multicast signal. Subscribers may name the component they belong to and
/// the operation, so that a failure inside is logged against them; failures are isolated.
template <class... Args>
class Signal {
public:
    Signal() = default;
    Signal(const Signal&) {}  // subscriptions are never copied
    Signal& operator=(const Signal&) { return *this; }
    ~Signal() {
        if (life_)
            life_->alive = false;
    }

    ListenerToken Subscribe(std::function<void(Args...)> fn, EngineObject* owner = nullptr,
                            const char* operation = "callback") {
        const ListenerToken t = next_++;
        // While raising, the subscriber being run lives in subs_: never move it from under itself.
        (raising_ > 0 ? pending_ : subs_)
            .push_back({t, true, RefBase(owner), owner != nullptr, operation, std::move(fn)});
        return t;
    }
    /// Subscribes like Subscribe and returns a connection that unsubscribes when it ends
    /// (see ScopedConnection).
    [[nodiscard]] ScopedConnection Connect(std::function<void(Args...)> fn, EngineObject* owner = nullptr,
                                           const char* operation = "callback") {
        const ListenerToken t = Subscribe(std::move(fn), owner, operation);
        if (!life_)
            life_ = std::make_shared<detail::SourceLife>();
        return ScopedConnection(
            life_, this, [](void* s, ListenerToken token) { static_cast<Signal*>(s)->Unsubscribe(token); }, t,
            owner);
    }
    void Unsubscribe(ListenerToken t) {
        for (auto* list : {&subs_, &pending_}) {
            for (auto& s : *list) {
                if (s.token == t)
                    s.live = false;
            }
        }
        dirty_ = true;
        Compact();
    }
    size_t SubscriberCount() const {
        size_t n = 0;
        for (auto* list : {&subs_, &pending_}) {
            for (auto& s : *list)
                n += s.live ? 1 : 0;
        }
        return n;
    }
    /// Calls every subscriber present when raising starts; subscribers whose owner was
    /// destroyed are skipped.
    void Raise(Args... args) {
        ++raising_;
        const size_t n = subs_.size();
        for (size_t i = 0; i < n; ++i) {
            if (!subs_[i].live)
                continue;
            EngineObject* owner = subs_[i].owner.TryGetBase();
            if (subs_[i].hasOwner && !owner)
                continue;
            try {
                subs_[i].fn(args...);
            } catch (const EmptyReference& e) {
                ReportCallFailure(owner, subs_[i].operation, &e, nullptr);
            } catch (const std::exception& e) {
                ReportCallFailure(owner, subs_[i].operation, nullptr, e.what());
            }
        }
        --raising_;
        Compact();
    }

private:
    struct Sub {
        ListenerToken token;
        bool live;
        RefBase owner;
        bool hasOwner;
        const char* operation;
        std::function<void(Args...)> fn;
    };
    void Compact() {
        if (raising_ > 0)
            return;
        if (!pending_.empty()) {
            for (auto& s : pending_)
                subs_.push_back(std::move(s));
            pending_.clear();
        }
        if (!dirty_)
            return;
        std::erase_if(subs_, [](const Sub& s) { return !s.live; });
        dirty_ = false;
    }
    std::vector<Sub> subs_;
    std::vector<Sub> pending_;
    ListenerToken next_ = 1;
    int raising_ = 0;
    bool dirty_ = false;
    std::shared_ptr<detail::SourceLife> life_;
};

/// A code callback without arguments (`OnUnlocked`, `OnDoorUnlocked`); raising it without
/// subscribers does nothing.
using Callback = Signal<>;

}  // namespace keyhole
