/*
 * Drives a head and two hands by writing poses and buttons into the raw input devices. Callers
 * think in world space, and each pose is converted through the parent of the node's
 * TrackedPoseDriver when it is written. Moves that last several frames are stored as one Motion
 * per node, and Advance, connected to the input system's beforeUpdate signal, takes one step of
 * each per update. Starting a new move on a node replaces the one it had.
 */
#include "xr/Player.h"

#include <algorithm>

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "xr/RayInteractor.h"

namespace keyhole {

Player::Player(Engine& engine) : engine_(engine), input_(InputSystem::Of(engine)) {
    beforeUpdate_ = input_.beforeUpdate.Connect([this] { Advance(); });
    Sync();
    for (int i = 0; i < 3; ++i)
        input_.SetDeviceConnected(NodeAt(i), true);
}

// beforeUpdate_ is declared last and therefore destroyed first, before the motions and drivers
// that its callback uses.
Player::~Player() = default;

TrackedPoseDriver* Player::DriverFor(XRNode node) const {
    // Indexed by the enum's own value, whereas motions_ goes through Index(); the two numberings
    // must not be mixed.
    Ref<TrackedPoseDriver>& kept = drivers_[static_cast<size_t>(node)];
    if (TrackedPoseDriver* d = kept.TryGet(); d && d->trackedNode == node && !d->IsBeingDestroyed())
        return d;
    // When no driver is found the slot stays empty, so each later call for that node walks the
    // scene again.
    kept = {};
    for (TrackedPoseDriver* d : engine_.GetScene().FindComponents<TrackedPoseDriver>(true)) {
        if (d->trackedNode == node && !d->IsBeingDestroyed()) {
            kept = d;
            return d;
        }
    }
    return nullptr;
}

const Transform* Player::SpaceOf(XRNode node) const {
    const TrackedPoseDriver* d = DriverFor(node);
    // Null means tracking space equals world space, either because nothing tracks the node or
    // because its object has no parent.
    return d ? d->GetTransform().Parent() : nullptr;
}

void Player::Sync() {
    for (int i = 0; i < 3; ++i) {
        XRDeviceState& s = input_.RawDevice(NodeAt(i));
        if (const TrackedPoseDriver* d = DriverFor(NodeAt(i))) {
            // Raw device poses are in tracking space, which is the tracked object's local space. A
            // node without a driver keeps the pose its device already has.
            s.position = d->GetTransform().LocalPosition();
            s.rotation = d->GetTransform().LocalRotation();
        }
        // Unfinished moves are dropped, as they were aimed from the old poses.
        motions_[i] = Motion{};
    }
}

Vec3 Player::Position(XRNode node) const {
    const Vec3 local = input_.RawDevice(node).position;
    const Transform* space = SpaceOf(node);
    return space ? space->TransformPoint(local) : local;
}

Quat Player::Rotation(XRNode node) const {
    const Quat local = input_.RawDevice(node).rotation;
    const Transform* space = SpaceOf(node);
    return space ? space->Rotation() * local : local;
}

void Player::SetWorldPosition(XRNode node, const Vec3& p) {
    const Transform* space = SpaceOf(node);
    input_.RawDevice(node).position = space ? space->InverseTransformPoint(p) : p;
}

void Player::SetWorldRotation(XRNode node, const Quat& q) {
    const Transform* space = SpaceOf(node);
    // World rotation is parent times local, so the parent's inverse goes on the left. Normalizing
    // keeps rounding from building up over many frames.
    input_.RawDevice(node).rotation = glm::normalize(space ? glm::inverse(space->Rotation()) * q : q);
}

void Player::Advance() {
    for (int i = 0; i < 3; ++i) {
        Motion& m = motions_[i];
        if (m.orbit) {
            AdvanceOrbit(i, m);
            continue;
        }
        // The next leg is loaded and its first step taken in the same update, so no frame is lost
        // between legs. A frame count below 1 is raised to 1, since it becomes a divisor.
        if (m.framesLeft <= 0 && m.nextLeg < m.legs.size()) {
            m.target = m.legs[m.nextLeg].first;
            m.framesLeft = std::max(1, m.legs[m.nextLeg].second);
            ++m.nextLeg;
        }
        if (m.framesLeft <= 0)
            continue;
        const Vec3 from = Position(NodeAt(i));
        // Covers an equal share of what remains: 6 m in 3 frames moves 6/3, 4/2, then 2/1, and the
        // last step lands on the target. Starting from the current world position also absorbs any
        // movement of the rig in between.
        SetWorldPosition(NodeAt(i), from + (m.target - from) / static_cast<float>(m.framesLeft));
        --m.framesLeft;
    }
}

void Player::AdvanceOrbit(int index, Motion& m) {
    if (m.frame >= m.frames) {
        m.orbit = false;
        return;
    }
    ++m.frame;
    // Each step is computed from the start pose rather than the previous one, so errors do not add
    // up: 90 degrees over 3 frames gives 30, 60 and 90.
    const float share = static_cast<float>(m.frame) / static_cast<float>(m.frames);
    const Quat swing = glm::angleAxis(glm::radians(m.degrees * share), m.axis);
    SetWorldPosition(NodeAt(index), m.pivot + swing * (m.startPosition - m.pivot));
    SetWorldRotation(NodeAt(index), m.turnHand ? swing * m.startRotation : m.startRotation);
    // Cleared on the last step itself, so IsMoving turns false without waiting for another update.
    if (m.frame >= m.frames)
        m.orbit = false;
}

bool Player::IsMoving() const {
    for (const Motion& m : motions_) {
        // Legs not yet started count too, so a path reads as moving right after MoveHandAlong,
        // before any update.
        if (m.framesLeft > 0 || m.nextLeg < m.legs.size() || m.orbit)
            return true;
    }
    return false;
}

void Player::MoveHandAlong(Hand hand, std::vector<std::pair<Vec3, int>> waypoints) {
    Motion& m = motions_[Index(NodeOf(hand))];
    m = Motion{};
    m.legs = std::move(waypoints);
}

void Player::OrbitHand(Hand hand, const Vec3& pivot, const Vec3& axis, float degrees, int frames,
                       bool turnHand) {
    const XRNode node = NodeOf(hand);
    Motion& m = motions_[Index(node)];
    m = Motion{};
    const float len = glm::length(axis);
    // An axis too short to normalize falls back to world up.
    m.axis = len > 1e-9f ? axis / len : kVecUp;
    m.pivot = pivot;
    m.degrees = degrees;
    m.turnHand = turnHand;
    m.startPosition = Position(node);
    m.startRotation = Rotation(node);
    m.frames = std::max(frames, 1);
    m.orbit = true;
    // For an immediate swing, frames was raised to 1, so this single step has a share of 1/1 and
    // applies the full angle.
    if (frames <= 0)
        AdvanceOrbit(Index(node), m);
}

void Player::MoveHead(const Vec3& p, int frames) {
    Motion& m = motions_[Index(XRNode::Head)];
    // Assigning a fresh Motion also clears any path or orbit. With 0 frames left, Advance has
    // nothing to do for this node.
    m = {p, frames > 0 ? frames : 0};
    if (frames <= 0)
        SetWorldPosition(XRNode::Head, p);
}

void Player::TurnHead(const Quat& q) {
    SetWorldRotation(XRNode::Head, q);
}

void Player::LookAt(const Vec3& worldPoint) {
    const Vec3 d = worldPoint - Position(XRNode::Head);
    // A point at the head itself gives no direction, so the head stays as it is.
    if (glm::length(d) > 1e-6f)
        TurnHead(LookRotation(glm::normalize(d)));
}

void Player::MoveHand(Hand hand, const Vec3& p, int frames) {
    Motion& m = motions_[Index(NodeOf(hand))];
    m = {p, frames > 0 ? frames : 0};
    if (frames <= 0)
        SetWorldPosition(NodeOf(hand), p);
}

void Player::TurnHand(Hand hand, const Quat& q) {
    // A running orbit writes the rotation on every step and so replaces this one at the next
    // update; a straight move leaves it alone.
    SetWorldRotation(NodeOf(hand), q);
}

void Player::MoveHandsBy(const Vec3& delta, int frames) {
    MoveHand(Hand::Left, HandPosition(Hand::Left) + delta, frames);
    MoveHand(Hand::Right, HandPosition(Hand::Right) + delta, frames);
}

namespace {
// The smallest rotation that takes the unit vector `from` onto the unit vector `to`.
Quat ShortestTurn(const Vec3& from, const Vec3& to) {
    const float d = glm::dot(from, to);
    // Here 1 + d and the cross product both approach zero, so the general formula below could not
    // be normalized.
    if (d < -0.999999f) {
        // Opposite: half a turn about any axis square to `from`.
        Vec3 axis = glm::cross(kVecRight, from);
        // `from` lies along the right axis, so that cross product vanishes and up is used instead.
        if (glm::length(axis) < 1e-3f)
            axis = glm::cross(kVecUp, from);
        axis = glm::normalize(axis);
        return Quat(0.0f, axis.x, axis.y, axis.z);
    }
    const Vec3 c = glm::cross(from, to);
    // Adding 1 to the cosine yields the half angle a quaternion needs. From x to y, d is 0 and c
    // is (0, 0, 1), which normalizes to a quarter turn about z.
    return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}
}  // namespace

void Player::PointAt(Hand hand, const Vec3& target, bool keepTurn) {
    const XRNode node = NodeOf(hand);
    Vec3 relPos{0.0f};
    Quat relRot{1.0f, 0.0f, 0.0f, 0.0f};
    if (TrackedPoseDriver* d = DriverFor(node)) {
        const Transform& h = d->GetTransform();
        if (auto* ray = d->Owner().GetComponentInChildren<RayInteractor>(true)) {
            const Transform& a = ray->GetAttachTransform();
            const Quat inv = glm::inverse(h.Rotation());
            // The ray's offset and rotation as seen from the hand. They stay fixed while the hand
            // turns, so the ray's pose follows from any trial rotation.
            relPos = inv * (a.Position() - h.Position());
            relRot = inv * a.Rotation();
        }
    }
    const Vec3 handPos = Position(node);
    Quat handRot = Rotation(node);
    // Turning the hand also shifts the ray's origin, which changes the direction needed, so the
    // aim is refined over four passes. With no offset the first pass already settles it.
    for (int k = 0; k < 4; ++k) {
        const Vec3 dir = target - (handPos + handRot * relPos);
        // The target sits on the ray's origin, so no direction exists and the hand is left
        // unturned.
        if (glm::length(dir) < 1e-6f)
            return;
        if (keepTurn)
            handRot =
                glm::normalize(ShortestTurn((handRot * relRot) * kVecForward, glm::normalize(dir)) * handRot);
        else
            handRot = LookRotation(glm::normalize(dir)) * glm::inverse(relRot);
    }
    SetWorldRotation(node, handRot);
}

void Player::SetGrip(Hand hand, float v) {
    // Grip and trigger are clamped to 0..1; the thumbstick value is passed on unchanged.
    input_.RawDevice(NodeOf(hand)).grip = glm::clamp(v, 0.0f, 1.0f);
}
void Player::SetTrigger(Hand hand, float v) {
    input_.RawDevice(NodeOf(hand)).trigger = glm::clamp(v, 0.0f, 1.0f);
}
void Player::PrimaryButton(Hand hand, bool pressed) {
    input_.RawDevice(NodeOf(hand)).primaryButton = pressed;
}
void Player::SecondaryButton(Hand hand, bool pressed) {
    input_.RawDevice(NodeOf(hand)).secondaryButton = pressed;
}
void Player::Thumbstick(Hand hand, const Vec2& v) {
    input_.RawDevice(NodeOf(hand)).primary2DAxis = v;
}
void Player::Key(KeyCode key, bool down) {
    input_.SetKey(key, down);
}
void Player::SetConnected(XRNode node, bool connected) {
    input_.SetDeviceConnected(node, connected);
}

}  // namespace keyhole
