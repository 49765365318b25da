#pragma once
// Scoped connections: a subscription to a Signal/Callback or a run-time listener of a
// SceneEvent that removes itself, so that no component writes attach/detach pairs by hand.
#include <cstdint>
#include <memory>

#include "engine/Ref.h"

namespace keyhole {

/// Identifies one subscription of one signal or scene event (Unsubscribe, RemoveListener).
using ListenerToken = uint64_t;

namespace detail {
/// Shared by a signal and the scoped connections made to it; the signal marks it dead when
/// it is destroyed, so that a connection that outlives its signal never touches it.
struct SourceLife {
    bool alive = true;
};
}  // namespace detail

/// One subscription that ends when the connection is destroyed (going out of scope, or with
/// the component that holds it as a member), when another connection is assigned over it,
/// or on Disconnect(). Moving hands the subscription over: the moved-from connection is
/// empty and disconnects nothing. Safe whatever dies first: a connection whose signal was
/// destroyed does nothing, and disconnecting while the signal raises skips the subscriber
/// from then on (other subscribers still run).
class ScopedConnection {
public:
    using DisconnectFn = void (*)(void* source, ListenerToken token);

    ScopedConnection() = default;
    /// Made by Signal::Connect and SceneEvent::Connect.
    ScopedConnection(std::shared_ptr<detail::SourceLife> life, void* source, DisconnectFn disconnect,
                     ListenerToken token, EngineObject* owner);
    ~ScopedConnection();
    ScopedConnection(ScopedConnection&& other) noexcept;
    /// Disconnects what this connection held, then takes over `other`'s subscription.
    ScopedConnection& operator=(ScopedConnection&& other) noexcept;
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

    /// Removes the subscription now; does nothing when empty or when the signal is gone.
    void Disconnect();
    /// True while the subscription exists: not disconnected, the signal alive, and the owner
    /// it was made for (if any) not destroyed.
    bool Connected() const;

private:
    std::shared_ptr<detail::SourceLife> life_;
    RefBase owner_;  // second: on a 16-byte boundary without padding
    void* source_ = nullptr;
    DisconnectFn disconnect_ = nullptr;
    ListenerToken token_ = 0;
    bool hasOwner_ = false;
};

}  // namespace keyhole
