#pragma once
// The programmatic player: a head and two hands driven through the input devices, exactly
// as real tracking and controllers would drive them. Tests and playthrough scripts use it.
//
// Everything set here reaches the devices at the next input update (the start of the next
// Engine::Step); poses are given in world space and converted into tracking space (the
// frame of the tracked object's parent) when they are set, so the hands move with the rig.
#include <array>
#include <utility>
#include <vector>

#include "engine/Connection.h"
#include "engine/Engine.h"
#include "engine/Math.h"
#include "xr/InputSystem.h"
#include "xr/KeyCode.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"
#include "xr/XRNode.h"

namespace keyhole {

class RigOrigin;
class TrackedPoseDriver;

enum class Hand { Left, Right };

class Player {
public:
    /// Connects the head and both hand devices, starting from the poses the tracked
    /// objects have now.
    explicit Player(Engine& engine);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    InputSystem& Input() { return input_; }
    static XRNode NodeOf(Hand h) { return h == Hand::Left ? XRNode::LeftHand : XRNode::RightHand; }

    /// Moves the head to a world position, at once (frames 0) or evenly over `frames` frames.
    void MoveHead(const Vec3& worldPosition, int frames = 0);
    /// Turns the head to a world rotation (at once).
    void TurnHead(const Quat& worldRotation);
    /// Makes the head look at a world point (at once).
    void LookAt(const Vec3& worldPoint);
    /// Moves a hand to a world position, at once or over `frames` frames.
    void MoveHand(Hand hand, const Vec3& worldPosition, int frames = 0);
    void TurnHand(Hand hand, const Quat& worldRotation);
    /// Moves both hands by the same world offset, at once or over `frames` frames.
    void MoveHandsBy(const Vec3& delta, int frames = 0);
    /// Turns a hand so that its ray (the attach point of the RayInteractor below the hand,
    /// active or not; the hand itself without one) points at a world point: level (the ray's
    /// up as near world up as it can be), or, with `keepTurn`, by the smallest turn from where
    /// it points now, so that a roll the hand was given stays.
    void PointAt(Hand hand, const Vec3& worldTarget, bool keepTurn = false);
    /// True while a move over frames is still under way.
    bool IsMoving() const;
    /// Moves a hand through world waypoints, one straight leg after the other: from where
    /// the hand is to the first waypoint in its number of frames (at least 1), then on to the
    /// next. Each waypoint is reached at the last frame of its leg.
    void MoveHandAlong(Hand hand, std::vector<std::pair<Vec3, int>> waypoints);
    /// Swings a hand by `degrees` about the world axis through `pivot` (right-handed), evenly
    /// over `frames` frames (at once for 0). With `turnHand` the hand's rotation turns with it,
    /// otherwise it keeps its orientation. A pivot at the hand turns it in place.
    void OrbitHand(Hand hand, const Vec3& pivot, const Vec3& axis, float degrees, int frames,
                   bool turnHand = true);

    /// Grip and trigger, fully pressed or released, or an analog value 0..1.
    void Grip(Hand hand, bool pressed = true) { SetGrip(hand, pressed ? 1.0f : 0.0f); }
    void Release(Hand hand) { SetGrip(hand, 0.0f); }
    void SetGrip(Hand hand, float value);
    void Trigger(Hand hand, bool pressed = true) { SetTrigger(hand, pressed ? 1.0f : 0.0f); }
    void SetTrigger(Hand hand, float value);
    void PrimaryButton(Hand hand, bool pressed = true);
    void SecondaryButton(Hand hand, bool pressed = true);
    void Thumbstick(Hand hand, const Vec2& value);
    /// Keyboard keys and mouse buttons.
    void Key(KeyCode key, bool down = true);
    /// Connects or disconnects a device (a reconnect is a new device).
    void SetConnected(XRNode node, bool connected);

    /// Where the player has put a node, in world space (through its tracked object's parent).
    Vec3 Position(XRNode node) const;
    Quat Rotation(XRNode node) const;
    Vec3 HandPosition(Hand hand) const { return Position(NodeOf(hand)); }
    Vec3 HeadPosition() const { return Position(XRNode::Head); }
    /// Re-reads the starting poses from the tracked objects (after building a new rig).
    void Sync();

private:
    struct Motion {
        Vec3 target{0.0f};
        int framesLeft = 0;
        // Further legs of a path, in order, after the current target.
        std::vector<std::pair<Vec3, int>> legs;
        size_t nextLeg = 0;
        // An orbit: the pose at its start, swung by a growing share of the angle each frame.
        bool orbit = false;
        bool turnHand = true;
        Vec3 pivot{0.0f}, axis{0.0f, 1.0f, 0.0f}, startPosition{0.0f};
        Quat startRotation{1.0f, 0.0f, 0.0f, 0.0f};
        float degrees = 0.0f;
        int frame = 0, frames = 0;
    };
    void AdvanceOrbit(int index, Motion& m);
    /// The tracked object of a node: the one found last while it still tracks that node, else
    /// the first in the scene (a walk over the scene, so the answer is kept).
    TrackedPoseDriver* DriverFor(XRNode node) const;
    const Transform* SpaceOf(XRNode node) const;
    void SetWorldPosition(XRNode node, const Vec3& p);
    void SetWorldRotation(XRNode node, const Quat& q);
    void Advance();
    static int Index(XRNode n) { return n == XRNode::Head ? 0 : n == XRNode::LeftHand ? 1 : 2; }
    static XRNode NodeAt(int i) {
        return i == 0 ? XRNode::Head : i == 1 ? XRNode::LeftHand : XRNode::RightHand;
    }
    mutable std::array<Ref<TrackedPoseDriver>, kXRNodeCount> drivers_;
    Engine& engine_;
    InputSystem& input_;
    std::array<Motion, 3> motions_{};
    ScopedConnection beforeUpdate_;
};

}  // namespace keyhole
