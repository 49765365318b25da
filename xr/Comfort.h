#pragma once
// What players of VR games expect beside the room itself: turning the rig with a thumbstick
// (in snaps, or smoothly), playing seated or standing, and recentring; and the seam through
// which the start menu and playthroughs change these choices, whoever carries them out (a
// headset backend, or the rig itself where there is none: InputSystem::Comfort).
#include "engine/Math.h"

namespace keyhole {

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

/// The name a project file gives a turn mode: "snap", "smooth" or "off".
const char* TurnName(ComfortSettings::Turn turn);

/// Carries out the player's comfort choices. Called on the main thread, between frames or
/// from a frame's handlers (a menu button's click); what a choice moves is in place by the
/// next frame's input at the latest.
class ComfortControl {
public:
    virtual ~ComfortControl() = default;
    /// The choices in force.
    virtual const ComfortSettings& Settings() const = 0;
    /// How the thumbstick turns the rig from now on.
    virtual void SetTurn(ComfortSettings::Turn turn) = 0;
    /// Seated play (the seated head is raised to the rig's standing camera height) or
    /// standing play (the tracking space's floor is the room's floor).
    virtual void SetSeated(bool seated) = 0;
    /// Where the head stands and where it faces become the tracking space's origin and
    /// forward: the head is put above the rig's origin, facing the rig's forward.
    virtual void Recentre() = 0;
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
