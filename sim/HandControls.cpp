/*
 * Turns one frame of input into calls on the player, keeping the head angles, active hand, depth
 * and grip states between frames. Apply works in a fixed order: head, walking, choice of hand,
 * depth, aiming, then buttons. Walking therefore follows the new yaw, and a hand taken this frame
 * is already the one that moves and gets the trigger.
 */
#include "sim/HandControls.h"

#include <algorithm>
#include <cmath>

namespace keyhole {

namespace {

constexpr float kMinDepth = 0.15f;
constexpr float kMaxDepth = 4.0f;
constexpr float kWheelStep = 0.05f;
constexpr float kMaxPitch = 85.0f;

int Slot(Hand h) {
    return h == Hand::Left ? 0 : 1;
}

}  // namespace

HandControls::HandControls(Player& player) : player_(player) {
    const Vec3 forward = player_.Rotation(XRNode::Head) * kVecForward;
    yaw_ = glm::degrees(std::atan2(forward.x, forward.z));
    // Rounding can push y just past 1, where asin would give NaN; the clamp prevents that.
    pitch_ = glm::degrees(std::asin(std::clamp(forward.y, -1.0f, 1.0f)));
    depth_ =
        std::clamp(glm::length(player_.HandPosition(active_) - player_.HeadPosition()), kMinDepth, kMaxDepth);
}

void HandControls::Apply(const SimInput& in, float seconds, const ViewCamera& camera) {
    if (in.look != Vec2(0.0f)) {
        yaw_ = WrapDegrees360(yaw_ + in.look.x);
        pitch_ = std::clamp(pitch_ + in.look.y, -kMaxPitch, kMaxPitch);
        // Yaw is applied outside pitch, so the head never rolls. Pitch is negated because a
        // positive turn about the right axis tips the view down.
        const Quat turn =
            glm::angleAxis(glm::radians(yaw_), kVecUp) * glm::angleAxis(glm::radians(-pitch_), kVecRight);
        player_.TurnHead(turn);
    }
    if (in.move != Vec3(0.0f)) {
        // Only yaw turns the movement, so walking forward while looking down does not sink the
        // player.
        const Quat yaw = glm::angleAxis(glm::radians(yaw_), kVecUp);
        const Vec3 delta =
            (yaw * kVecRight * in.move.x + kVecUp * in.move.y + yaw * kVecForward * in.move.z) *
            (speed * seconds);
        player_.MoveHead(player_.HeadPosition() + delta);
        player_.MoveHandsBy(delta);
    }
    if (in.takeLeft || in.takeRight) {
        active_ = in.takeLeft ? Hand::Left : Hand::Right;
        // Starting from the taken hand's own distance keeps it from jumping to the other hand's
        // depth.
        depth_ = std::clamp(glm::length(player_.HandPosition(active_) - player_.HeadPosition()), kMinDepth,
                            kMaxDepth);
    }
    depth_ = std::clamp(depth_ + in.wheel * kWheelStep, kMinDepth, kMaxDepth);
    if (in.cursorInView) {
        const Vec3 dir = camera.RayThrough(in.cursor);
        const Vec3 at = camera.position + dir * depth_;
        player_.MoveHand(active_, at);
        player_.PointAt(active_, at + dir * 10.0f);
    }
    if (in.gripToggle)
        grip_[Slot(active_)] = !grip_[Slot(active_)];
    // The teleport ray selects with the grip while its key is held, and lets go (teleporting)
    // when the key is let go.
    teleporting_ = in.teleport;
    for (Hand h : {Hand::Left, Hand::Right}) {
        const bool active = h == active_;
        // Both hands are set every frame: the inactive one keeps its toggled grip but loses
        // trigger and primary.
        player_.Grip(h, grip_[Slot(h)] || (active && teleporting_));
        player_.Trigger(h, active && in.trigger);
        player_.PrimaryButton(h, active && in.primary);
    }
}

}  // namespace keyhole
