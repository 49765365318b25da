/*
 * Holds a raw source pointer with the function and token that remove one subscription, usable only
 * while the shared life flag is set. Destruction and move assignment both go through Disconnect,
 * which leaves the object empty. Moves empty the other side, so a subscription is removed once.
 */
#include "engine/Connection.h"

#include <utility>

namespace keyhole {

ScopedConnection::ScopedConnection(std::shared_ptr<detail::SourceLife> life, void* source,
                                   DisconnectFn disconnect, ListenerToken token, EngineObject* owner)
    : life_(std::move(life)),
      owner_(owner),
      source_(source),
      disconnect_(disconnect),
      token_(token),
      hasOwner_(owner != nullptr) {}

ScopedConnection::~ScopedConnection() {
    Disconnect();
}

ScopedConnection::ScopedConnection(ScopedConnection&& other) noexcept
    : life_(std::move(other.life_)),
      owner_(other.owner_),
      source_(std::exchange(other.source_, nullptr)),
      disconnect_(std::exchange(other.disconnect_, nullptr)),
      token_(std::exchange(other.token_, 0)),
      hasOwner_(std::exchange(other.hasOwner_, false)) {
    other.owner_.Reset();
}

ScopedConnection& ScopedConnection::operator=(ScopedConnection&& other) noexcept {
    // Self-assignment would otherwise disconnect the very subscription being kept.
    if (this != &other) {
        Disconnect();
        life_ = std::move(other.life_);
        source_ = std::exchange(other.source_, nullptr);
        disconnect_ = std::exchange(other.disconnect_, nullptr);
        token_ = std::exchange(other.token_, 0);
        owner_ = other.owner_;
        hasOwner_ = std::exchange(other.hasOwner_, false);
        other.owner_.Reset();
    }
    return *this;
}

void ScopedConnection::Disconnect() {
    // The flag is tested first because `source_` dangles once the signal is gone.
    if (life_ && life_->alive && disconnect_)
        disconnect_(source_, token_);
    life_.reset();
    source_ = nullptr;
    disconnect_ = nullptr;
    token_ = 0;
    owner_.Reset();
    hasOwner_ = false;
}

bool ScopedConnection::Connected() const {
    // An empty `owner_` alone is ambiguous: `hasOwner_` tells a destroyed owner from none given.
    return life_ && life_->alive && (!hasOwner_ || owner_);
}

}  // namespace keyhole
