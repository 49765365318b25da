#pragma once
// The select-entered and select-exited listeners one component keeps on one socket.
#include <functional>

#include "engine/Events.h"
#include "engine/Object.h"
#include "xr/Interactors.h"

namespace keyhole {

/// Remembers the socket it subscribed to and the tokens, so that exactly what was added is
/// removed again, even when the component's socket field changed meanwhile. A socket that
/// was destroyed took its listeners with it.
class SocketSubscription {
public:
    using EnteredFn = std::function<void(const SelectEnterEventArgs&)>;
    using ExitedFn = std::function<void(const SelectExitEventArgs&)>;

    /// Subscribes to `socket` on behalf of `owner`; an empty function adds no listener.
    /// Detaches an earlier subscription first.
    void Attach(SocketInteractor& socket, EngineObject* owner, EnteredFn entered, const char* enteredName,
                ExitedFn exited, const char* exitedName) {
        Detach();
        socket_ = Ref<SocketInteractor>(&socket);
        if (entered)
            entered_ = socket.selectEntered.Subscribe(std::move(entered), owner, enteredName);
        if (exited)
            exited_ = socket.selectExited.Subscribe(std::move(exited), owner, exitedName);
    }

    /// Removes both listeners; does nothing when not attached.
    void Detach() {
        if (SocketInteractor* s = socket_.TryGet()) {
            if (entered_)
                s->selectEntered.Unsubscribe(entered_);
            if (exited_)
                s->selectExited.Unsubscribe(exited_);
        }
        socket_.Reset();
        entered_ = 0;
        exited_ = 0;
    }

private:
    Ref<SocketInteractor> socket_;
    ListenerToken entered_ = 0;
    ListenerToken exited_ = 0;
};

}  // namespace keyhole
