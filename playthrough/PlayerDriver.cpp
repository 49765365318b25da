#include "playthrough/PlayerDriver.h"

#include <cstdio>

#include "playthrough/SceneQuery.h"
#include "xr/GrabInteractable.h"
#include "xr/Input.h"
#include "xr/Interaction.h"
#include "xr/Interactors.h"
#include "xr/RigOrigin.h"

namespace keyhole {

namespace {

std::string Vec3Text(const Vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.3f, %.3f, %.3f)", v.x, v.y, v.z);
    return buf;
}

// The pose of a tracked object in its parent's frame (the tracking space) for a world pose.
void WorldToTracking(const Transform& t, const Vec3& worldPos, const Quat& worldRot, Vec3& pos, Quat& rot) {
    if (const Transform* parent = t.Parent()) {
        pos = parent->InverseTransformPoint(worldPos);
        rot = glm::inverse(parent->Rotation()) * worldRot;
    } else {
        pos = worldPos;
        rot = worldRot;
    }
}

}  // namespace

struct PlayerDriver::Impl {
    explicit Impl(Engine& e) : engine(e), input(InputSystem::Of(e)) {}

    struct Tracked {
        TrackedPoseDriver* driver = nullptr;  // empty when the scene has none for the node
        XRNode node = XRNode::Head;
        Vec3 position{0.0f};   // tracking space
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        bool grip = false, trigger = false, primary = false, secondary = false;
    };

    Engine& engine;
    InputSystem& input;
    RigOrigin* rig = nullptr;
    Tracked head, hands[2];

    Tracked& Hand(PlayerHand h) { return hands[h == PlayerHand::Left ? 0 : 1]; }
    const Tracked& Hand(PlayerHand h) const { return hands[h == PlayerHand::Left ? 0 : 1]; }

    void Find() {
        Scene& scene = engine.GetScene();
        auto rigs = scene.FindComponents<RigOrigin>(true);
        rig = rigs.empty() ? nullptr : rigs.front();
        head.node = XRNode::Head;
        hands[0].node = XRNode::LeftHand;
        hands[1].node = XRNode::RightHand;
        for (TrackedPoseDriver* d : scene.FindComponents<TrackedPoseDriver>(true)) {
            Tracked* slot = nullptr;
            if (d->trackedNode == XRNode::LeftHand) slot = &hands[0];
            else if (d->trackedNode == XRNode::RightHand) slot = &hands[1];
            else if (d->trackedNode == XRNode::Head || d->trackedNode == XRNode::CenterEye) slot = &head;
            if (!slot || slot->driver) continue;
            slot->driver = d;
            slot->node = d->trackedNode;
            slot->position = d->GetTransform().LocalPosition();
            slot->rotation = d->GetTransform().LocalRotation();
        }
        for (Tracked* t : {&head, &hands[0], &hands[1]}) {
            if (t->driver) input.SetDeviceConnected(t->node, true);
        }
    }

    void Write(const Tracked& t) {
        if (!t.driver) return;
        XRDeviceState& d = input.RawDevice(t.node);
        d.connected = true;
        d.tracked = true;
        d.position = t.position;
        d.rotation = t.rotation;
        d.grip = t.grip ? 1.0f : 0.0f;
        d.trigger = t.trigger ? 1.0f : 0.0f;
        d.primaryButton = t.primary;
        d.secondaryButton = t.secondary;
    }

    Transform* TransformOf(const Tracked& t) const { return t.driver ? &t.driver->GetTransform() : nullptr; }

    // World pose the tracked object will have once its device pose is applied.
    Vec3 WorldPosition(const Tracked& t) const {
        const Transform* tr = TransformOf(t);
        if (!tr) return Vec3(0.0f);
        return tr->Parent() ? tr->Parent()->TransformPoint(t.position) : t.position;
    }
    Quat WorldRotation(const Tracked& t) const {
        const Transform* tr = TransformOf(t);
        if (!tr) return Quat(1.0f, 0.0f, 0.0f, 0.0f);
        return tr->Parent() ? tr->Parent()->Rotation() * t.rotation : t.rotation;
    }
    void SetWorld(Tracked& t, const Vec3& pos, const Quat& rot) {
        const Transform* tr = TransformOf(t);
        if (!tr) return;
        WorldToTracking(*tr, pos, rot, t.position, t.rotation);
    }

    std::vector<Interactor*> InteractorsOf(const Tracked& t) const {
        std::vector<Interactor*> out;
        if (!t.driver) return out;
        std::vector<const Transform*> stack{&t.driver->GetTransform()};
        while (!stack.empty()) {
            const Transform* tr = stack.back();
            stack.pop_back();
            for (Interactor* i : tr->Owner().GetComponents<Interactor>()) {
                if (i->IsActiveAndEnabled()) out.push_back(i);
            }
            for (const Transform* c : tr->Children()) stack.push_back(c);
        }
        return out;
    }
    const Interactor* ActiveOf(const Tracked& t, bool ray) const {
        for (Interactor* i : InteractorsOf(t)) {
            const bool isRay = dynamic_cast<RayInteractor*>(i) != nullptr;
            const bool isDirect = dynamic_cast<DirectInteractor*>(i) != nullptr;
            if ((ray && isRay) || (!ray && isDirect)) return i;
        }
        return nullptr;
    }
};

PlayerDriver::PlayerDriver(Engine& engine) : impl_(std::make_unique<Impl>(engine)) { impl_->Find(); }

PlayerDriver::~PlayerDriver() = default;

std::string PlayerDriver::Problem() const {
    if (!impl_->hands[0].driver && !impl_->hands[1].driver) return "the scene has no hand controllers to drive";
    return {};
}

void PlayerDriver::BeforeFrame() {
    impl_->Write(impl_->head);
    impl_->Write(impl_->hands[0]);
    impl_->Write(impl_->hands[1]);
}

Vec3 PlayerDriver::HandPosition(PlayerHand hand) const { return impl_->WorldPosition(impl_->Hand(hand)); }

void PlayerDriver::SetHandPosition(PlayerHand hand, const Vec3& world) {
    Impl::Tracked& t = impl_->Hand(hand);
    impl_->SetWorld(t, world, impl_->WorldRotation(t));
}

void PlayerDriver::AimHand(PlayerHand hand, const Vec3& world) {
    Impl::Tracked& t = impl_->Hand(hand);
    Transform* tr = impl_->TransformOf(t);
    if (!tr) return;
    // Aim the ray's attach point when the hand has one; it may sit off the hand's own axis,
    // so the turn is refined twice.
    const Interactor* ray = impl_->ActiveOf(t, true);
    Transform* from = ray ? &const_cast<Interactor*>(ray)->GetAttachTransform() : tr;
    const Vec3 handPos = impl_->WorldPosition(t);
    Quat handRot = impl_->WorldRotation(t);
    // The ray's pose relative to the hand stays fixed while the hand turns.
    const Quat relRot = glm::inverse(tr->Rotation()) * from->Rotation();
    const Vec3 relPos = tr->InverseTransformPoint(from->Position());
    for (int i = 0; i < 3; ++i) {
        const Vec3 origin = handPos + handRot * (relPos * tr->LossyScale());
        const Vec3 dir = world - origin;
        if (glm::length(dir) < 1e-5f) break;
        handRot = LookRotation(glm::normalize(dir)) * glm::inverse(relRot);
    }
    impl_->SetWorld(t, handPos, handRot);
}

Vec3 PlayerDriver::HeadPosition() const { return impl_->WorldPosition(impl_->head); }

void PlayerDriver::SetHeadPosition(const Vec3& world) {
    impl_->SetWorld(impl_->head, world, impl_->WorldRotation(impl_->head));
}

void PlayerDriver::SetInput(PlayerHand hand, ControllerInput input, bool pressed) {
    Impl::Tracked& t = impl_->Hand(hand);
    switch (input) {
        case ControllerInput::Grip: t.grip = pressed; break;
        case ControllerInput::Trigger: t.trigger = pressed; break;
        case ControllerInput::Primary: t.primary = pressed; break;
        case ControllerInput::Secondary: t.secondary = pressed; break;
    }
}

void PlayerDriver::Teleport(const Vec3& world) {
    if (!impl_->rig) return;
    Transform& rig = impl_->rig->GetTransform();
    Vec3 feet = impl_->head.driver ? impl_->WorldPosition(impl_->head) : rig.Position();
    feet.y = rig.Position().y;
    rig.SetPosition(rig.Position() + (world - feet));
}

Vec3 PlayerDriver::GrabPoint(PlayerHand hand) const {
    const Impl::Tracked& t = impl_->Hand(hand);
    const Interactor* direct = impl_->ActiveOf(t, false);
    if (!direct || !impl_->TransformOf(t)) return HandPosition(hand);
    // The attach point as it will stand once the hand reaches its tracked pose.
    Transform* tr = impl_->TransformOf(t);
    const Vec3 local = tr->InverseTransformPoint(const_cast<Interactor*>(direct)->GetAttachTransform().Position());
    return HandPosition(hand) + impl_->WorldRotation(t) * (local * tr->LossyScale());
}

Vec3 PlayerDriver::GrabTarget(const SceneObject& object) const {
    if (auto* g = object.GetComponent<Interactable>()) return g->GetAttachTransform().Position();
    return object.GetTransform().Position();
}

Vec3 PlayerDriver::HeldPosition(PlayerHand hand) const {
    for (Interactor* i : impl_->InteractorsOf(impl_->Hand(hand))) {
        if (Interactable* held = i->FirstInteractableSelected()) return held->GetAttachTransform().Position();
    }
    return GrabPoint(hand);
}

bool PlayerDriver::Holds(PlayerHand hand, const SceneObject& object) const {
    for (Interactor* i : impl_->InteractorsOf(impl_->Hand(hand))) {
        for (Interactable* held : i->InteractablesSelected()) {
            if (&held->Owner() == &object) return true;
        }
    }
    return false;
}

std::string PlayerDriver::Describe(PlayerHand hand) const {
    const Impl::Tracked& t = impl_->Hand(hand);
    if (!t.driver) return std::string("the scene has no ") + HandName(hand) + " hand controller";
    std::string out = "hand at " + Vec3Text(HandPosition(hand));
    std::string hovered, held;
    for (Interactor* i : impl_->InteractorsOf(t)) {
        for (Interactable* h : i->InteractablesHovered()) hovered += (hovered.empty() ? "" : ", ") + PathOf(h->Owner());
        for (Interactable* h : i->InteractablesSelected()) held += (held.empty() ? "" : ", ") + PathOf(h->Owner());
    }
    out += "; touching " + (hovered.empty() ? std::string("nothing") : hovered);
    out += "; holding " + (held.empty() ? std::string("nothing") : held);
    return out;
}

}  // namespace keyhole
