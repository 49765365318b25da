/*
 * Keeps up to two event connections to one socket, made together by Watch and dropped together by
 * Stop.
 */
#include "xr/SocketWatcher.h"

#include <utility>

namespace keyhole {

void SocketWatcher::Watch(SocketInteractor& socket, Component& owner, EnteredFn entered,
                          const char* enteredName, ExitedFn exited, const char* exitedName) {
    // Comes before the empty checks, so a call with two empty functions still ends the earlier
    // watch.
    Stop();
    if (entered)
        entered_ = socket.selectEntered.Connect(std::move(entered), &owner, enteredName);
    if (exited)
        exited_ = socket.selectExited.Connect(std::move(exited), &owner, exitedName);
}

void SocketWatcher::Stop() {
    entered_.Disconnect();
    exited_.Disconnect();
}

bool SocketWatcher::IsWatching() const {
    return entered_.Connected() || exited_.Connected();
}

}  // namespace keyhole
