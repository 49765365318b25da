#pragma once
#include "game/actions/FadeCanvas.h"
#include "game/actions/FadeTeleportSequence.h"
#include "xr/Teleport.h"

namespace keyhole {

/// A teleport anchor (a fixed destination) that hides its teleport behind a quick fade: the
/// event named by teleportTrigger fades the view in, then the anchor's own handling sends
/// the request and raises the event, then the view fades out. Select entered always gets
/// the own handling at once as well; the other events are dropped unless they are the
/// trigger.
class TeleportAnchorWithFade : public TeleportationAnchor {
    KEYHOLE_COMPONENT(TeleportAnchorWithFade)
public:
    void OnCreated() override;
    void OnSelectEntered(const SelectEnterEventArgs& args) override;
    void OnSelectExited(const SelectExitEventArgs& args) override;
    void OnActivated(const ActivateEventArgs& args) override;
    void OnDeactivated(const DeactivateEventArgs& args) override;
    /// Also reveals the view again when deactivating or destroying the object cut a
    /// teleport's fade off while the view was hidden.
    void OnDisabled() override;

private:
    /// The fade canvas of every teleport here: the first active one at creation; required.
    Ref<FadeCanvas> fadeCanvas;
    InterruptedSequences interrupted_;
};

}  // namespace keyhole
