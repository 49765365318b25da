#pragma once
// The select-entered and select-exited listeners one component keeps on one socket.
#include <functional>

#include "engine/Component.h"
#include "engine/Connection.h"
#include "xr/SocketInteractor.h"

namespace keyhole {

/// Watches one socket's select-entered and select-exited events on behalf of a component:
/// `Watch` in OnEnabled, `Stop` in OnDisabled. The listeners are scoped connections, so
/// exactly what was added is removed again (even when the component's socket field changed
/// meanwhile), a socket destroyed first took its listeners with it, and the listeners end
/// with the watcher (a member of the component) when the component is destroyed. They are
/// subscribed with the component as owner: failures are logged against it, and nothing runs
/// once it is destroyed.
class SocketWatcher {
public:
    using EnteredFn = std::function<void(const SelectEnterEventArgs&)>;
    using ExitedFn = std::function<void(const SelectExitEventArgs&)>;

    /// Subscribes to `socket` for `owner`, ending an earlier watch first; an empty function
    /// adds no listener. The names are the operations failures are reported under.
    void Watch(SocketInteractor& socket, Component& owner, EnteredFn entered, const char* enteredName,
               ExitedFn exited, const char* exitedName);
    /// Removes both listeners; does nothing when not watching.
    void Stop();
    /// True while at least one listener is connected.
    bool IsWatching() const;

private:
    ScopedConnection entered_;
    ScopedConnection exited_;
};

}  // namespace keyhole
