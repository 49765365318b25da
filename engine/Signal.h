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
        if (cold_ && cold_->life)
            cold_->life->alive = false;
    }

    ListenerToken Subscribe(std::function<void(Args...)> fn, EngineObject* owner = nullptr,
                            const char* operation = "callback") {
        const ListenerToken t = next_++;
        // While raising, the subscriber being run lives in subs_: never move it from under itself.
        (raising_ > 0 ? Cold().pending : subs_)
            .push_back({t, true, RefBase(owner), owner != nullptr, operation, std::move(fn)});
        return t;
    }
    /// Subscribes like Subscribe and returns a connection that unsubscribes when it ends
    /// (see ScopedConnection).
    [[nodiscard]] ScopedConnection Connect(std::function<void(Args...)> fn, EngineObject* owner = nullptr,
                                           const char* operation = "callback") {
        const ListenerToken t = Subscribe(std::move(fn), owner, operation);
        std::shared_ptr<detail::SourceLife>& life = Cold().life;
        if (!life)
            life = std::make_shared<detail::SourceLife>();
        return ScopedConnection(
            life, this, [](void* s, ListenerToken token) { static_cast<Signal*>(s)->Unsubscribe(token); }, t,
            owner);
    }
    void Unsubscribe(ListenerToken t) {
        for (auto& s : subs_) {
            if (s.token == t)
                s.live = false;
        }
        if (cold_) {
            for (auto& s : cold_->pending) {
                if (s.token == t)
                    s.live = false;
            }
        }
        dirty_ = true;
        Compact();
    }
    size_t SubscriberCount() const {
        size_t n = 0;
        for (auto& s : subs_)
            n += s.live ? 1 : 0;
        if (cold_) {
            for (auto& s : cold_->pending)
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
        if (cold_ && !cold_->pending.empty()) {
            for (auto& s : cold_->pending)
                subs_.push_back(std::move(s));
            cold_->pending.clear();
        }
        if (!dirty_)
            return;
        std::erase_if(subs_, [](const Sub& s) { return !s.live; });
        dirty_ = false;
    }
    // What only a signal with connections or subscriptions made while raising needs lives
    // apart: most signals (every interactor and interactable has several) never use it.
    struct ColdPart {
        std::vector<Sub> pending;  ///< subscribed while raising, added when the raise ends
        std::shared_ptr<detail::SourceLife> life;
    };
    ColdPart& Cold() {
        if (!cold_)
            cold_ = std::make_unique<ColdPart>();
        return *cold_;
    }
    std::vector<Sub> subs_;
    std::unique_ptr<ColdPart> cold_;
    ListenerToken next_ = 1;
    int raising_ = 0;
    bool dirty_ = false;
};

/// A code callback without arguments (`OnUnlocked`, `OnDoorUnlocked`); raising it without
/// subscribers does nothing.
using Callback = Signal<>;

}  // namespace keyhole
