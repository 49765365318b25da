#pragma once
#include "engine/Component.h"
#include "xr/SocketInteractor.h"
#include "xr/SocketWatcher.h"

namespace keyhole {

/// One fuse socket of the fuse box: keeps `isPowered` true while its socket holds a working
/// fuse, judging the socket's content on every insertion (and when enabled with something
/// already held) and logging what it found.
class FuseBoxSlot : public Component {
    KEYHOLE_COMPONENT(FuseBoxSlot)
public:
    /// The fuse socket watched; required.
    Ref<SocketInteractor> socket;
    /// True while the socket holds a working fuse; written only by this component.
    bool isPowered = false;

    void OnEnabled() override;
    void OnDisabled() override;

private:
    void OnFuseInserted(const SelectEnterEventArgs& args);
    void OnFuseRemoved(const SelectExitEventArgs& args);
    void EvaluateSocket();

    SocketWatcher socketWatcher_;
};

}  // namespace keyhole
