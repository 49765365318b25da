#pragma once
#include "engine/Component.h"
#include "xr/Teleport.h"

namespace keyhole {

/// Teleports the player to an anchor at once, without fading, when Teleport is called (by a
/// scene event, say). Does nothing while either reference is empty.
class TeleportPlayer : public Component {
    KEYHOLE_COMPONENT(TeleportPlayer)
public:
    /// The anchor the player is teleported to; optional.
    Ref<TeleportationAnchor> anchor;
    /// The provider that carries the teleport out; optional.
    Ref<TeleportationProvider> provider;

    /// Queues a request for the anchor's destination with the provider (carried out in the
    /// provider's next frame or late tick); a refused request is dropped.
    void Teleport();

private:
    /// The anchor destination transform's world pose, the scaled time since start and the
    /// anchor's orientation mode.
    TeleportRequest CreateRequest();
};

}  // namespace keyhole
