#pragma once
// What players of VR games expect beside the room itself: turning the rig with a thumbstick
// (in snaps, or smoothly), playing seated or standing, and recentring.
#include "engine/Math.h"

namespace keyhole {

class RigOrigin;

struct ComfortSettings {
    enum class Turn { Snap, Smooth, Off };
    /// How the right thumbstick turns the rig (about the head, so the player stays put).
    Turn turn = Turn::Snap;
    /// Degrees per snap.
    float snapDegrees = 45.0f;
    /// Degrees per second at a full deflection of the stick (smooth turning).
    float turnSpeed = 90.0f;
    /// Seated play: the floor is put the rig's standing camera height below the head's
    /// seated position, so a seated player sees the room from a standing eye height.
    bool seated = false;
    /// Holding the left menu button for `recentreSeconds` recentres the view.
    bool recentreButton = true;
    float recentreSeconds = 1.0f;
};

/// The stick deflection along x past which a snap turn fires, and below which it re-arms.
inline constexpr float kSnapFire = 0.7f;
inline constexpr float kSnapRearm = 0.3f;

/// The thumbstick's turning, frame by frame: degrees to turn the rig this frame (positive
/// to the right) for a stick at `stickX` over `seconds`.
class TurnControl {
public:
    float Degrees(const ComfortSettings& settings, float stickX, float seconds);

private:
    bool armed_ = true;
};

/// A recentre in the tracking space: the head's floor position and heading at the moment
/// of recentring become the origin and forward. Poses map through Apply.
class Recentre {
public:
    /// Takes the head's tracking-space pose as the new origin (heading only, about +Y).
    void At(const Vec3& headPosition, const Quat& headRotation);
    void Clear() { active_ = false; }
    bool Active() const { return active_; }
    /// The pose seen from the recentred origin; unchanged (bit for bit) when not active.
    void Apply(Vec3& position, Quat& rotation) const;

private:
    bool active_ = false;
    Vec3 origin_{0.0f};
    Quat inverseHeading_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace keyhole
