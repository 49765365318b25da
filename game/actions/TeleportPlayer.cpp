/*
 * Turns an anchor's destination into a teleport request and hands it to the provider, which does
 * the moving. Teleport tests both references first, because CreateRequest reads the anchor without
 * a test of its own.
 */
#include "game/actions/TeleportPlayer.h"

#include "engine/Reflection.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace keyhole {

void TeleportPlayer::Describe(TypeBuilder<TeleportPlayer>& type) {
    type.Purpose("Teleports the player to an anchor at once, without fading.");
    type.Field("anchor", &TeleportPlayer::anchor)
        .Group("Teleport")
        .Tooltip("The anchor the player is teleported to");
    type.Field("provider", &TeleportPlayer::provider)
        .Group("Teleport")
        .Tooltip("The provider used to request the teleport");
    type.Operation("Teleport", &TeleportPlayer::Teleport);
}

void TeleportPlayer::Teleport() {
    if (!anchor || !provider)
        return;
    provider->QueueTeleportRequest(CreateRequest());
}

// The pose is read when the request is made, so an anchor that moves afterwards does not change a
// request already queued.
TeleportRequest TeleportPlayer::CreateRequest() {
    const Transform& destination = *anchor->teleportAnchorTransform;
    TeleportRequest r;
    r.destinationPosition = destination.Position();
    r.destinationRotation = destination.Rotation();
    r.requestTime = static_cast<float>(GetTime().time);
    r.matchOrientation = anchor->matchOrientation;
    return r;
}

}  // namespace keyhole
