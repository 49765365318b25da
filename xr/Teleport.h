#pragma once
// Teleportation: a provider that moves the rig, and anchors and areas that the ray selects.
#include <vector>

#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"
#include "xr/RigOrigin.h"
#include "xr/XrTypes.h"

namespace keyhole {

/// How the rig's orientation follows a teleport: WorldSpaceUp stands the rig upright
/// (world up), TargetUp takes the destination's up, TargetUpAndForward also turns the
/// view to the destination's forward, None keeps the rig's orientation.
enum class MatchOrientation { WorldSpaceUp, TargetUp, TargetUpAndForward, None };

/// One teleport: where the camera's floor position goes, with which orientation.
struct TeleportRequest {
    Vec3 destinationPosition{0.0f};
    Quat destinationRotation{1.0f, 0.0f, 0.0f, 0.0f};
    /// Scaled seconds since start when the request was made.
    float requestTime = 0.0f;
    MatchOrientation matchOrientation = MatchOrientation::WorldSpaceUp;
};

/// Queues teleport requests and carries them out in its frame tick and late tick (so a
/// request made during the frame's interaction processing lands in the same frame).
class TeleportationProvider : public Component {
    KEYHOLE_COMPONENT(TeleportationProvider)
public:
    /// The rig moved; empty at creation means the RigOrigin on this object, a parent, or
    /// the first one in the scene.
    Ref<RigOrigin> system;

    /// Queues a request; false (and dropped) when the provider is disabled or inactive.
    bool QueueTeleportRequest(const TeleportRequest& request);
    /// Carries out a request now: orientation first, then the camera's floor position onto
    /// the destination, keeping the camera's height above the rig's floor.
    void PerformTeleport(const TeleportRequest& request);
    bool HasPendingRequest() const { return !pending_.empty(); }
    /// Raised after each teleport carried out.
    Signal<const TeleportRequest&> teleported;

    void OnCreated() override;
    void OnFrameTick() override;
    void OnLateTick() override;

private:
    void ProcessPending();
    std::vector<TeleportRequest> pending_;
};

/// Which interaction event carries out the teleport.
enum class TeleportTrigger { OnSelectExited, OnSelectEntered, OnActivated, OnDeactivated };

/// Base of anchors and areas. Each of its four event handlers is the "own handling" of
/// that event: it sends a teleport request for the interactor when the event is the
/// teleport trigger (select exited only when not cancelled), then raises the event.
/// Subclasses may override the handlers and call these versions when they like.
class BaseTeleportationInteractable : public Interactable {
    KEYHOLE_COMPONENT(BaseTeleportationInteractable)
public:
    /// Where requests go; when empty (at creation or when sending) the first provider in the scene.
    Ref<TeleportationProvider> teleportationProvider;
    MatchOrientation matchOrientation = MatchOrientation::WorldSpaceUp;
    TeleportTrigger teleportTrigger = TeleportTrigger::OnSelectExited;

    /// Fills a request for this interactor; false when there is no destination.
    virtual bool GenerateTeleportRequest(Interactor& interactor, TeleportRequest& request);
    /// Generates and queues a request; false when none was queued.
    bool SendTeleportRequest(Interactor& interactor);

    void OnCreated() override;
    void OnSelectEntered(const SelectEnterEventArgs& args) override;
    void OnSelectExited(const SelectExitEventArgs& args) override;
    void OnActivated(const ActivateEventArgs& args) override;
    void OnDeactivated(const DeactivateEventArgs& args) override;
};

/// A fixed destination: its teleportAnchorTransform's position and rotation.
class TeleportationAnchor : public BaseTeleportationInteractable {
    KEYHOLE_COMPONENT(TeleportationAnchor)
public:
    /// The destination; empty at creation means this object's transform.
    Ref<Transform> teleportAnchorTransform;
    void OnCreated() override;
    bool GenerateTeleportRequest(Interactor& interactor, TeleportRequest& request) override;
};

/// A surface: the destination is the ray's hit point; the destination's up is the surface
/// normal there and its forward the ray's direction along the surface.
class TeleportationArea : public BaseTeleportationInteractable {
    KEYHOLE_COMPONENT(TeleportationArea)
public:
    bool GenerateTeleportRequest(Interactor& interactor, TeleportRequest& request) override;
};

}  // namespace keyhole
