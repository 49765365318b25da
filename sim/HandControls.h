#pragma once
#include <vector>
// Hands by mouse and keyboard, the way device simulators do it: the mouse turns the head,
// keys move the player, one hand at a time follows the cursor (the wheel sets its depth),
// and keys work its grip, trigger and primary button. Everything goes through the
// programmatic player, as scripted hands do.
#include "engine/Math.h"
#include "sim/ViewCamera.h"
#include "xr/Player.h"

namespace keyhole {

/// What the mouse and keyboard did in one logic frame, already turned into intentions.
struct SimInput {
    /// The cursor in the view, x and y in [0, 1] from the top left corner.
    Vec2 cursor{0.5f, 0.5f};
    /// The cursor is over the 3D view (not over a panel); only then does the hand follow it.
    bool cursorInView = false;
    /// Head turn this frame in degrees: x to the right, y up.
    Vec2 look{0.0f};
    /// Movement in the head's frame (x right, y up, z forward along the floor), each -1..1.
    Vec3 move{0.0f};
    /// Wheel clicks this frame (positive: the hand goes farther away).
    float wheel = 0.0f;
    /// Pressed this frame: take the left or the right hand.
    bool takeLeft = false;
    bool takeRight = false;
    /// Pressed this frame: close or open the held hand's grip.
    bool gripToggle = false;
    /// Held: the trigger and the primary button of the held hand.
    bool trigger = false;
    bool primary = false;
    /// Held: the teleport ray: the held hand points at the cursor and selects with its grip.
    bool teleport = false;
    /// Keyboard keys held this frame that the simulator's own controls leave alone: they reach
    /// the scene as its keys (and so as the project's named buttons bound to them).
    std::vector<KeyCode> keys;
};

class HandControls {
public:
    /// Starts from the player's head and hands as they are.
    explicit HandControls(Player& player);

    /// Applies one frame of input of `seconds` to the player; `camera` is the view the cursor
    /// is in.
    void Apply(const SimInput& input, float seconds, const ViewCamera& camera);

    Hand ActiveHand() const { return active_; }
    bool GripClosed(Hand h) const { return grip_[h == Hand::Left ? 0 : 1]; }
    /// Distance of the held hand from the head along the cursor ray (metres).
    float Depth() const { return depth_; }
    /// Walking speed in metres per second.
    float speed = 1.5f;

private:
    Player& player_;
    Hand active_ = Hand::Right;
    bool grip_[2] = {false, false};
    float yaw_ = 0.0f;
    float pitch_ = 0.0f;
    float depth_ = 0.5f;
    bool teleporting_ = false;
};

}  // namespace keyhole
