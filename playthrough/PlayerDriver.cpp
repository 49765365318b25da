/*
 * Turns world-space wishes for the player's hands and head into device state on a Player, and
 * reads back what the hands' interactors touch and hold. Hand positions are answered from the
 * device state, while the grab and hold queries walk the interactors under the hand's tracked
 * object. Both reach that object through DriverOf, which keeps it between calls; SceneChanged has
 * to follow a scene replacement so that the start rotations are taken again. SetTurnedBy, AimHand,
 * ForgetAims and TurnNote share two values per hand: what turned it, and whether it aimed while
 * turned.
 */
#include "playthrough/PlayerDriver.h"

#include <cmath>
#include <cstdio>

#include "playthrough/SceneQuery.h"
#include "xr/DirectInteractor.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"
#include "xr/Player.h"
#include "xr/RigOrigin.h"
#include "xr/Teleport.h"
#include "xr/XrTypes.h"

namespace keyhole {

namespace {

std::string Vec3Text(const Vec3& v) {
    char buf[96];
    // The size passed to snprintf bounds the text: very large coordinates are cut off at 95
    // characters rather than written past the buffer.
    std::snprintf(buf, sizeof buf, "(%.3f, %.3f, %.3f)", v.x, v.y, v.z);
    return buf;
}

Hand ToHand(PlayerHand h) {
    return h == PlayerHand::Left ? Hand::Left : Hand::Right;
}

}  // namespace

struct PlayerDriver::Impl {
    explicit Impl(Engine& e) : engine(e), player(e) { FindHands(); }

    Engine& engine;
    mutable Player player;  // reading device state needs the non-const input system
    // Per hand, in Index order (0 left, 1 right): the step that turned it, empty while it is not
    // turned.
    std::string turnedBy[2];
    // Set when a hand aims while turnedBy is not empty, and cleared by ForgetAims; TurnNote needs
    // both values to report a hand.
    bool aimedTurned[2] = {false, false};
    Quat start[2] = {kQuatIdentity, kQuatIdentity};
    // Takes the rotations that StartRotation returns and TurnNote offers for turning a hand back,
    // so it has to run before a step turns a hand.
    void KeepStart() {
        for (PlayerHand h : {PlayerHand::Left, PlayerHand::Right})
            start[Index(h)] = player.Rotation(Player::NodeOf(ToHand(h)));
    }
    // The hands' tracked objects, found once: looking them up is a walk over the scene. A
    // hand that was found and is gone (the scene was loaded again) is looked up once more.
    mutable Ref<TrackedPoseDriver> hands[2];
    // Tells a hand that was found and then lost from one that the last search did not find;
    // DriverOf searches again only for the first.
    mutable bool found[2] = {false, false};

    static int Index(PlayerHand h) { return h == PlayerHand::Left ? 0 : 1; }
    void FindHands() const {
        hands[0] = {};
        hands[1] = {};
        for (TrackedPoseDriver* d : engine.GetScene().FindComponents<TrackedPoseDriver>(true)) {
            for (PlayerHand h : {PlayerHand::Left, PlayerHand::Right}) {
                // The first driver in scene order wins when several track the same node; later
                // ones are ignored.
                if (d->trackedNode == Player::NodeOf(ToHand(h)) && !hands[Index(h)])
                    hands[Index(h)] = d;
            }
        }
        found[0] = hands[0].TryGet() != nullptr;
        found[1] = hands[1].TryGet() != nullptr;
    }
    // Null when the scene has no such hand. After a failed repeat search FindHands leaves found
    // false, so further calls return null at once instead of walking the scene each time.
    TrackedPoseDriver* DriverOf(PlayerHand h) const {
        TrackedPoseDriver* d = hands[Index(h)].TryGet();
        if (!d && found[Index(h)]) {
            FindHands();
            d = hands[Index(h)].TryGet();
        }
        return d;
    }

    // Sets the hand's device position for a world position, through the space of its
    // tracked object's parent (what Player::MoveHand does, without looking the hand up).
    void SetHandWorld(PlayerHand h, const Vec3& world) {
        TrackedPoseDriver* d = DriverOf(h);
        if (!d) {
            player.MoveHand(ToHand(h), world);
            return;
        }
        // The device position is local to the parent's space. With an unrotated, unscaled parent
        // at (0, 0, 5), the world point (0, 1, 7) is stored as (0, 1, 2). Without a parent, local
        // and world are the same.
        const Transform* space = d->GetTransform().Parent();
        player.Input().RawDevice(Player::NodeOf(ToHand(h))).position =
            space ? space->InverseTransformPoint(world) : world;
    }
    // The inverse of SetHandWorld. It reads the device position and not the tracked object's own
    // transform, so a position just set is returned even if the object has not moved there yet.
    Vec3 HandWorld(PlayerHand h) const {
        TrackedPoseDriver* d = DriverOf(h);
        if (!d)
            return player.HandPosition(ToHand(h));
        const Vec3 local = player.Input().RawDevice(Player::NodeOf(ToHand(h))).position;
        const Transform* space = d->GetTransform().Parent();
        return space ? space->TransformPoint(local) : local;
    }

    // Active, enabled interactors on the hand's object and below it, depth first.
    std::vector<Interactor*> InteractorsOf(PlayerHand h) const {
        std::vector<Interactor*> out;
        TrackedPoseDriver* d = DriverOf(h);
        if (!d)
            return out;
        // An explicit stack replaces recursion. Objects are walked even when none of their
        // interactors is usable; the test for active and enabled is made on each interactor.
        std::vector<const Transform*> stack{&d->GetTransform()};
        while (!stack.empty()) {
            const Transform* tr = stack.back();
            stack.pop_back();
            for (Interactor* i : tr->Owner().GetComponents<Interactor>()) {
                if (i->IsActiveAndEnabled())
                    out.push_back(i);
            }
            // Children are pushed last to first so that the first is popped first: for children A
            // and B, all of A's subtree comes before B. DirectOf and HeldPosition take the first
            // match, so this order decides their answer.
            const auto& children = tr->Children();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(*it);
        }
        return out;
    }

    DirectInteractor* DirectOf(PlayerHand h) const {
        for (Interactor* i : InteractorsOf(h)) {
            if (auto* d = dynamic_cast<DirectInteractor*>(i))
                return d;
        }
        return nullptr;
    }
};

PlayerDriver::PlayerDriver(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
    impl_->KeepStart();
}

PlayerDriver::~PlayerDriver() = default;

void PlayerDriver::SceneChanged() {
    impl_->FindHands();
    impl_->KeepStart();
}

std::string PlayerDriver::Problem() const {
    // One hand is enough: a scene with only a left controller reports no problem here.
    if (!impl_->DriverOf(PlayerHand::Left) && !impl_->DriverOf(PlayerHand::Right)) {
        return "the scene has no hand controllers to drive";
    }
    return {};
}

void PlayerDriver::BeforeFrame() {}

Vec3 PlayerDriver::HandPosition(PlayerHand hand) const {
    return impl_->HandWorld(hand);
}

void PlayerDriver::SetHandPosition(PlayerHand hand, const Vec3& world) {
    impl_->SetHandWorld(hand, world);
}

void PlayerDriver::AimHand(PlayerHand hand, const Vec3& world) {
    const int i = Impl::Index(hand);
    const bool turned = !impl_->turnedBy[i].empty();
    impl_->player.PointAt(ToHand(hand), world, turned);
    // The flag stays set once raised, so a later aim of a hand that is no longer turned does not
    // erase it; only ForgetAims does.
    impl_->aimedTurned[i] = impl_->aimedTurned[i] || turned;
}

Quat PlayerDriver::HandRotation(PlayerHand hand) const {
    return impl_->player.Rotation(Player::NodeOf(ToHand(hand)));
}

void PlayerDriver::SetHandRotation(PlayerHand hand, const Quat& world) {
    impl_->player.TurnHand(ToHand(hand), world);
}

Quat PlayerDriver::HeadRotation() const {
    return impl_->player.Rotation(XRNode::Head);
}

void PlayerDriver::SetHeadRotation(const Quat& world) {
    impl_->player.TurnHead(world);
}

Quat PlayerDriver::StartRotation(PlayerHand hand) const {
    return impl_->start[Impl::Index(hand)];
}

void PlayerDriver::SetTurnedBy(PlayerHand hand, std::string by) {
    impl_->turnedBy[Impl::Index(hand)] = std::move(by);
}

const std::string& PlayerDriver::TurnedBy(PlayerHand hand) const {
    return impl_->turnedBy[Impl::Index(hand)];
}

void PlayerDriver::ForgetAims() {
    impl_->aimedTurned[0] = impl_->aimedTurned[1] = false;
}

std::string PlayerDriver::TurnNote() const {
    std::string out;
    for (PlayerHand h : {PlayerHand::Left, PlayerHand::Right}) {
        const int i = Impl::Index(h);
        // Clearing the name with SetTurnedBy or SetPose silences the note even if the hand aimed
        // while it was turned.
        if (!impl_->aimedTurned[i] || impl_->turnedBy[i].empty())
            continue;
        const Vec3 now = QuatToEuler(HandRotation(h)) + Vec3(0.0f);  // no "-0.00"
        const Vec3 was = QuatToEuler(impl_->start[i]) + Vec3(0.0f);
        char rotated[96];
        char back[96];
        std::snprintf(rotated, sizeof rotated, "(%.2f, %.2f, %.2f)", now.x + 0.0, now.y + 0.0, now.z + 0.0);
        // Angles are rounded to two decimals and printed without trailing zeros: 30.004 becomes
        // 3000.4, then 3000, then "30". A hand turned back with these numbers can therefore differ
        // from its start by about 0.005 degrees per angle.
        std::snprintf(back, sizeof back, "[%g, %g, %g]", std::round(was.x * 100.0) / 100.0,
                      std::round(was.y * 100.0) / 100.0, std::round(was.z * 100.0) / 100.0);
        out += std::string("  the ") + HandName(h) + " hand was turned by " + impl_->turnedBy[i] +
               " and aims keeping that turn: it is rotated " + rotated +
               " (Euler degrees, world); a \"move\" with \"rotation\": " + back +
               " turns it back as it started\n";
    }
    return out;
}

Vec3 PlayerDriver::HeadPosition() const {
    return impl_->player.HeadPosition();
}

void PlayerDriver::SetHeadPosition(const Vec3& world) {
    impl_->player.MoveHead(world);
}

void PlayerDriver::SetInput(PlayerHand hand, ControllerInput input, bool pressed) {
    const Hand h = ToHand(hand);
    switch (input) {
        case ControllerInput::Grip:
            impl_->player.Grip(h, pressed);
            break;
        case ControllerInput::Trigger:
            impl_->player.Trigger(h, pressed);
            break;
        case ControllerInput::Primary:
            impl_->player.PrimaryButton(h, pressed);
            break;
        case ControllerInput::Secondary:
            impl_->player.SecondaryButton(h, pressed);
            break;
    }
}

void PlayerDriver::SetDeviceConnected(XRNode node, bool connected) {
    impl_->player.SetConnected(node, connected);
}

void PlayerDriver::SetPose(int device, const DevicePose& pose) {
    // A device number that is neither kPoseHead nor kPoseLeft is taken as the right hand.
    const XRNode node = device == kPoseHead   ? XRNode::Head
                        : device == kPoseLeft ? XRNode::LeftHand
                                              : XRNode::RightHand;
    XRDeviceState& state = impl_->player.Input().RawDevice(node);
    // The pose is stored as it is, in the device's own space; unlike SetHandPosition, nothing is
    // converted from world space.
    state.position = pose.position;
    state.rotation = pose.rotation;
    if (device != kPoseHead) {
        // The pose gives the hand its rotation: no earlier turn is kept.
        impl_->turnedBy[device == kPoseLeft ? 0 : 1].clear();
        state.grip = pose.grip;
        state.trigger = pose.trigger;
        state.primaryButton = pose.primary;
    }
}

void PlayerDriver::Teleport(const Vec3& world) {
    Scene& scene = impl_->engine.GetScene();
    TeleportRequest request;
    request.destinationPosition = world;
    request.matchOrientation = MatchOrientation::None;
    request.requestTime = static_cast<float>(impl_->engine.time.time);
    // A provider in the scene takes the request, and the rig is moved directly only when there is
    // none. MatchOrientation::None asks for a change of place without a turn.
    if (TeleportationProvider* provider = scene.FindFirstComponent<TeleportationProvider>()) {
        provider->PerformTeleport(request);
        return;
    }
    auto rigs = scene.FindComponents<RigOrigin>();
    // Without a rig, or with a rig that has no camera, the teleport does nothing and reports
    // nothing.
    if (rigs.empty() || !rigs.front()->camera)
        return;
    Transform& rig = rigs.front()->GetTransform();
    // The rig moves by the distance the player's floor point is off, because the head may stand
    // away from the rig's origin. With the rig at (2, 0, 0), the floor point at (2.3, 0, 0.1) and
    // the target (5, 0, 1), the rig goes to (4.7, 0, 0.9).
    rig.SetPosition(rig.Position() + (world - rigs.front()->CameraFloorPosition()));
}

void PlayerDriver::MoveHandAlong(PlayerHand hand, std::vector<std::pair<Vec3, int>> waypoints) {
    impl_->player.MoveHandAlong(ToHand(hand), std::move(waypoints));
}

void PlayerDriver::OrbitHand(PlayerHand hand, const Vec3& pivot, const Vec3& axis, float degrees, int frames,
                             bool turn) {
    impl_->player.OrbitHand(ToHand(hand), pivot, axis, degrees, frames, turn);
}

bool PlayerDriver::IsMoving() const {
    return impl_->player.IsMoving();
}

Vec3 PlayerDriver::GrabPoint(PlayerHand hand) const {
    DirectInteractor* direct = impl_->DirectOf(hand);
    TrackedPoseDriver* d = impl_->DriverOf(hand);
    if (!direct || !d)
        return HandPosition(hand);
    // The attach point as it will stand once the hand reaches the pose the player gave it.
    const Transform& h = d->GetTransform();
    // The attach offset in the hand object's own axes, measured from where both stand now. Undoing
    // the present rotation lets the next line apply the given one. An offset of (0, 0, 0.1) on a
    // hand placed at (1, 1, 0) and turned 90 degrees about y gives (1.1, 1, 0).
    const Vec3 rel = glm::inverse(h.Rotation()) * (direct->GetAttachTransform().Position() - h.Position());
    return HandPosition(hand) + impl_->player.Rotation(Player::NodeOf(ToHand(hand))) * rel;
}

Vec3 PlayerDriver::GrabTarget(const SceneObject& object) const {
    // Uses the first interactable on the object itself; without one, the object's own position is
    // the target.
    if (auto* g = object.GetComponent<Interactable>())
        return g->GetAttachTransform().Position();
    return object.GetTransform().Position();
}

Vec3 PlayerDriver::HeldPosition(PlayerHand hand) const {
    // With several interactors holding something, the first in depth-first order decides.
    for (Interactor* i : impl_->InteractorsOf(hand)) {
        if (Interactable* held = i->FirstInteractableSelected())
            return held->GetAttachTransform().Position();
    }
    return GrabPoint(hand);
}

bool PlayerDriver::Holds(PlayerHand hand, const SceneObject& object) const {
    for (Interactor* i : impl_->InteractorsOf(hand)) {
        for (Interactable* held : i->InteractablesSelected()) {
            // Compares the owning object itself, so an interactable on a child of the object does
            // not count.
            if (&held->Owner() == &object)
                return true;
        }
    }
    return false;
}

std::vector<std::string> PlayerDriver::HeldObjects(PlayerHand hand) const {
    std::vector<std::string> out;
    for (Interactor* i : impl_->InteractorsOf(hand)) {
        // An object selected by two interactors of the same hand is listed twice.
        for (Interactable* held : i->InteractablesSelected())
            out.push_back(PathOf(held->Owner()));
    }
    return out;
}

// One interactable that passes is enough. On success `why` is left untouched, and it may be null
// when the caller does not need the reason.
bool PlayerDriver::CanGrab(PlayerHand hand, const SceneObject& object, std::string* why) const {
    auto no = [&](std::string text) {
        if (why)
            *why = std::move(text);
        return false;
    };
    DirectInteractor* direct = impl_->DirectOf(hand);
    if (!direct)
        return no(std::string("the ") + HandName(hand) + " hand has no active direct interactor");
    const auto interactables = object.GetComponents<Interactable>();
    if (interactables.empty())
        return no("it has no interactable");
    // Holds the refusal of the last interactable tried. It is filled whenever the loop runs out,
    // since the list is not empty and each refusal sets it.
    std::string reason;
    for (Interactable* i : interactables) {
        if (!i->IsActiveAndEnabled()) {
            // Reached when the interactable is not both active and enabled; if its own switch is
            // on, the object must be what is inactive.
            reason =
                std::string(i->TypeName()) + " is " + (i->IsEnabled() ? "on an inactive object" : "disabled");
            continue;
        }
        // Both sides have to agree: the interactable must accept the interactor, and the
        // interactor must be able to select the interactable.
        if (!i->IsSelectableBy(*direct) || !direct->CanSelect(*i)) {
            reason = std::string(i->TypeName()) + " refuses the " + HandName(hand) +
                     " hand (interaction layers do not overlap, or it is held where it cannot be taken)";
            continue;
        }
        return true;
    }
    return no(reason);
}

std::string PlayerDriver::Describe(PlayerHand hand) const {
    if (!impl_->DriverOf(hand))
        return std::string("the scene has no ") + HandName(hand) + " hand controller";
    std::string out = "hand at " + Vec3Text(HandPosition(hand));
    std::string hovered, held;
    // Gathers over all of the hand's active interactors, so the text can name objects from several
    // of them, separated by commas.
    for (Interactor* i : impl_->InteractorsOf(hand)) {
        for (Interactable* h : i->InteractablesHovered())
            hovered += (hovered.empty() ? "" : ", ") + PathOf(h->Owner());
        for (Interactable* h : i->InteractablesSelected())
            held += (held.empty() ? "" : ", ") + PathOf(h->Owner());
    }
    out += "; touching " + (hovered.empty() ? std::string("nothing") : hovered);
    out += "; holding " + (held.empty() ? std::string("nothing") : held);
    return out;
}

}  // namespace keyhole
