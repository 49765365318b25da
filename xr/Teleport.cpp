/*
 * Turns interaction events into teleport requests and moves the rig to serve them. An event that
 * matches an interactable's trigger leads to SendTeleportRequest, which sets the time and
 * orientation mode, lets the virtual GenerateTeleportRequest fill in the destination and hands the
 * result to the provider. The provider only queues it; its next frame or late tick drains the
 * queue in order through PerformTeleport, which turns the rig, moves it and then raises
 * teleported.
 */
#include "xr/Teleport.h"

#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "xr/RayInteractor.h"

namespace keyhole {

namespace {
// The names stand in the order of the MatchOrientation enumerators, so a change to one list needs
// the same change in the other.
const std::vector<std::string> kMatchNames{"WorldSpaceUp", "TargetUp", "TargetUpAndForward", "None"};
}

// ---------------------------------------------------------------------------------------
// TeleportationProvider

void TeleportationProvider::Describe(TypeBuilder<TeleportationProvider>& type) {
    type.Purpose("Carries out teleport requests by moving the player's rig.");
    type.Field("system", &TeleportationProvider::system)
        .Group("Teleport")
        .Tooltip("The rig that teleports; empty means the one on this object or in the scene");
}

// A rig that is already assigned is kept; the search of the hierarchy comes before the search of
// the whole scene, so with several rigs the provider prefers its own.
void TeleportationProvider::OnCreated() {
    if (!system)
        system = Owner().GetComponentInParent<RigOrigin>();
    if (!system)
        system = GetScene().FindFirstComponent<RigOrigin>();
}

// True means queued, not carried out: the rig moves when a later tick drains the queue.
bool TeleportationProvider::QueueTeleportRequest(const TeleportRequest& request) {
    if (!IsActiveAndEnabled())
        return false;
    pending_.push_back(request);
    return true;
}

void TeleportationProvider::PerformTeleport(const TeleportRequest& r) {
    RigOrigin& rig = *system;
    const Quat q = r.destinationRotation;
    // WorldSpaceUp and None do not read the destination's rotation, so for them only the position
    // in the request matters.
    switch (r.matchOrientation) {
        case MatchOrientation::WorldSpaceUp:
            rig.MatchOriginUp(kVecUp);
            break;
        case MatchOrientation::TargetUp:
            rig.MatchOriginUp(q * kVecUp);
            break;
        case MatchOrientation::TargetUpAndForward:
            rig.MatchOriginUpCameraForward(q * kVecUp, q * kVecForward);
            break;
        case MatchOrientation::None:
            break;
    }
    // Height and up are read after the rig has been turned, because the lift must follow its new
    // up axis. With the destination at (2, 0, 3), up (0, 1, 0) and a camera height of 1.7, the
    // camera goes to (2, 1.7, 3).
    const float height = rig.CameraHeight();
    rig.MoveCameraToWorldLocation(r.destinationPosition + rig.GetTransform().Up() * height);
    teleported.Raise(r);
}

void TeleportationProvider::ProcessPending() {
    while (!pending_.empty()) {
        // The request is copied and removed before it is carried out: a listener of teleported may
        // queue another, and growing the vector would invalidate a reference into it. A request
        // added that way is handled by this same loop.
        const TeleportRequest r = pending_.front();
        pending_.erase(pending_.begin());
        PerformTeleport(r);
    }
}

void TeleportationProvider::OnFrameTick() {
    ProcessPending();
}
void TeleportationProvider::OnLateTick() {
    ProcessPending();
}

// ---------------------------------------------------------------------------------------
// BaseTeleportationInteractable

void BaseTeleportationInteractable::Describe(TypeBuilder<BaseTeleportationInteractable>& type) {
    type.Purpose("The base of teleport anchors and areas.");
    type.Base<Interactable>();
    type.Field("teleportationProvider", &BaseTeleportationInteractable::teleportationProvider)
        .Group("Teleport")
        .Tooltip("Where requests go; empty means the first provider in the scene");
    type.Field("matchOrientation", &BaseTeleportationInteractable::matchOrientation)
        .Group("Teleport")
        .Enum(kMatchNames)
        .Tooltip("How the rig's orientation follows the teleport");
    // These names follow the order of the TeleportTrigger enumerators.
    type.Field("teleportTrigger", &BaseTeleportationInteractable::teleportTrigger)
        .Group("Teleport")
        .Enum({"OnSelectExited", "OnSelectEntered", "OnActivated", "OnDeactivated"})
        .Tooltip("Which interaction event teleports");
}

void BaseTeleportationInteractable::OnCreated() {
    Interactable::OnCreated();
    if (!teleportationProvider)
        teleportationProvider = GetScene().FindFirstComponent<TeleportationProvider>();
}

bool BaseTeleportationInteractable::GenerateTeleportRequest(Interactor&, TeleportRequest&) {
    return false;
}

bool BaseTeleportationInteractable::SendTeleportRequest(Interactor& interactor) {
    // Searches again because a provider may have entered the scene after this object was created.
    if (!teleportationProvider)
        teleportationProvider = GetScene().FindFirstComponent<TeleportationProvider>();
    TeleportationProvider* provider = teleportationProvider.TryGet();
    if (!provider)
        return false;
    TeleportRequest r;
    // Time and mode are set before the virtual call, so an override finds them filled in and can
    // replace them.
    r.requestTime = static_cast<float>(GetTime().time);
    r.matchOrientation = matchOrientation;
    if (!GenerateTeleportRequest(interactor, r))
        return false;
    return provider->QueueTeleportRequest(r);
}

void BaseTeleportationInteractable::OnSelectEntered(const SelectEnterEventArgs& args) {
    if (teleportTrigger == TeleportTrigger::OnSelectEntered && args.interactorObject)
        SendTeleportRequest(*args.interactorObject);
    Interactable::OnSelectEntered(args);
}

void BaseTeleportationInteractable::OnSelectExited(const SelectExitEventArgs& args) {
    // A cancelled exit still reaches the base handler below, but it does not teleport.
    if (teleportTrigger == TeleportTrigger::OnSelectExited && !args.isCanceled && args.interactorObject)
        SendTeleportRequest(*args.interactorObject);
    Interactable::OnSelectExited(args);
}

void BaseTeleportationInteractable::OnActivated(const ActivateEventArgs& args) {
    if (teleportTrigger == TeleportTrigger::OnActivated && args.interactorObject)
        SendTeleportRequest(*args.interactorObject);
    Interactable::OnActivated(args);
}

void BaseTeleportationInteractable::OnDeactivated(const DeactivateEventArgs& args) {
    if (teleportTrigger == TeleportTrigger::OnDeactivated && args.interactorObject)
        SendTeleportRequest(*args.interactorObject);
    Interactable::OnDeactivated(args);
}

// ---------------------------------------------------------------------------------------
// Anchor and area

void TeleportationAnchor::Describe(TypeBuilder<TeleportationAnchor>& type) {
    type.Purpose("A fixed teleport destination.");
    type.Base<BaseTeleportationInteractable>();
    type.Field("teleportAnchorTransform", &TeleportationAnchor::teleportAnchorTransform)
        .Group("Teleport")
        .Tooltip("The destination; empty means this object's transform");
}

void TeleportationAnchor::OnCreated() {
    BaseTeleportationInteractable::OnCreated();
    if (!teleportAnchorTransform)
        teleportAnchorTransform = &GetTransform();
}

bool TeleportationAnchor::GenerateTeleportRequest(Interactor&, TeleportRequest& r) {
    // Position and rotation are copied into the request, so moving the anchor before the
    // provider's tick does not change a request already queued.
    const Transform& t = *teleportAnchorTransform;
    r.destinationPosition = t.Position();
    r.destinationRotation = t.Rotation();
    return true;
}

void TeleportationArea::Describe(TypeBuilder<TeleportationArea>& type) {
    type.Purpose("A surface the player can teleport onto where the ray hits it.");
    type.Base<BaseTeleportationInteractable>();
}

bool TeleportationArea::GenerateTeleportRequest(Interactor& interactor, TeleportRequest& r) {
    auto* ray = dynamic_cast<RayInteractor*>(&interactor);
    if (!ray)
        return false;
    const auto hit = ray->CurrentHit();
    // The ray must currently hit this very area; a hit on another interactable gives no
    // destination.
    if (!hit || !hit->collider || ray->HitInteractable() != this)
        return false;
    // A normal of almost no length cannot be normalized without dividing by about zero, so world
    // up takes its place.
    const Vec3 n = glm::length(hit->normal) > 1e-6f ? glm::normalize(hit->normal) : kVecUp;
    Vec3 f = ray->GetAttachTransform().Forward();
    // Removes the part of the ray's direction along the normal, leaving the heading on the
    // surface. With f (0, -0.6, -0.8) and n (0, 1, 0) the dot product is -0.6 and f becomes (0, 0,
    // -0.8), normalized below to (0, 0, -1). A ray along the normal leaves nothing, hence the
    // fixed forward as a fallback.
    f -= n * glm::dot(f, n);
    r.destinationPosition = hit->point;
    r.destinationRotation =
        glm::length(f) > 1e-6f ? LookRotation(glm::normalize(f), n) : LookRotation(kVecForward, n);
    return true;
}

}  // namespace keyhole
