#pragma once
#include <string>

#include "engine/Component.h"
#include "xr/SocketInteractor.h"
#include "xr/SocketWatcher.h"

namespace keyhole {

/// One plug socket of the puzzle: keeps `isCorrect` true while its socket holds the plug it
/// expects (exact, case-sensitive identifier), judging the socket's content on every
/// insertion (and when enabled with something already held) and logging what it found.
class SocketPuzzleSlot : public Component {
    KEYHOLE_COMPONENT(SocketPuzzleSlot)
public:
    /// The plug socket watched; required.
    Ref<SocketInteractor> socket;
    /// Identifier of the plug this socket expects.
    std::string correctPlugID;
    /// True while the socket holds the expected plug; written only by this component.
    bool isCorrect = false;

    void OnEnabled() override;
    void OnDisabled() override;

private:
    void OnPlugInserted(const SelectEnterEventArgs& args);
    void OnPlugRemoved(const SelectExitEventArgs& args);
    void EvaluateSocket();

    SocketWatcher socketWatcher_;
};

}  // namespace keyhole
