#pragma once
// The playthrough runner's hold on the programmatic player: hand and head poses in world
// space, controller inputs, teleports, and what each hand holds.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "playthrough/Playthrough.h"
#include "xr/InputSystem.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"

namespace keyhole {

class PlayerDriver {
public:
    /// Finds the scene's rig and hands; a scene without a rig can still run waits and
    /// expectations, and actions then fail with a clear message.
    explicit PlayerDriver(Engine& engine);
    ~PlayerDriver();
    PlayerDriver(const PlayerDriver&) = delete;
    PlayerDriver& operator=(const PlayerDriver&) = delete;

    /// Empty when the player can act; else why not ("the scene has no RigOrigin").
    std::string Problem() const;

    /// Called before every frame: writes the player's input for it.
    void BeforeFrame();
    /// Finds the hands again after another scene replaced the one the driver was made for.
    void SceneChanged();

    Vec3 HandPosition(PlayerHand hand) const;
    void SetHandPosition(PlayerHand hand, const Vec3& world);
    /// Turns the hand so that its ray (or, without one, its forward axis) points at `world`.
    void AimHand(PlayerHand hand, const Vec3& world);
    Vec3 HeadPosition() const;
    void SetHeadPosition(const Vec3& world);
    /// The world rotation the player has given the hand (or the head), and setting it.
    Quat HandRotation(PlayerHand hand) const;
    void SetHandRotation(PlayerHand hand, const Quat& world);
    Quat HeadRotation() const;
    void SetHeadRotation(const Quat& world);
    /// The hand's world rotation when the driver was made (or the scene changed).
    Quat StartRotation(PlayerHand hand) const;

    // A hand that a step turned (an orbit that turns it, a move to a rotation of its own)
    // stays turned: later aims (AimHand) keep the turn rather than levelling the hand.
    /// `by` names the step that turned the hand ("steps[4] (orbit right ...)"); empty: the
    /// hand is not turned (aims level it again).
    void SetTurnedBy(PlayerHand hand, std::string by);
    const std::string& TurnedBy(PlayerHand hand) const;
    /// Forgets which turned hands aimed (a new action begins).
    void ForgetAims();
    /// When a turned hand aimed since ForgetAims: a report line (two spaces in front) with the
    /// hand's rotation, the step that turned it and how to set it back; else empty.
    std::string TurnNote() const;
    void SetInput(PlayerHand hand, ControllerInput input, bool pressed);
    /// Gives a device (kPoseHead, kPoseLeft, kPoseRight) its raw state, as a pose step does.
    void SetPose(int device, const DevicePose& pose);
    /// Moves the rig so that the player's feet stand at `world` (the head keeps its height above them).
    void Teleport(const Vec3& world);
    /// Connects or disconnects the device tracked at a node; a reconnected device is a new one.
    void SetDeviceConnected(XRNode node, bool connected);

    /// Starts moving the hand through world waypoints, each reached at the last of its
    /// leg's frames (Player::MoveHandAlong); the frames run when the runner steps.
    void MoveHandAlong(PlayerHand hand, std::vector<std::pair<Vec3, int>> waypoints);
    /// Starts swinging the hand about a world axis through `pivot` (Player::OrbitHand).
    void OrbitHand(PlayerHand hand, const Vec3& pivot, const Vec3& axis, float degrees, int frames,
                   bool turn);
    /// True while a motion started here is under way.
    bool IsMoving() const;

    /// Where the hand grabs: the attach point of its active direct interactor, else the hand.
    Vec3 GrabPoint(PlayerHand hand) const;
    /// Where a hand must bring its grab point to take `object`.
    Vec3 GrabTarget(const SceneObject& object) const;
    /// Where the thing the hand holds stands now (the hand's grab point when it holds nothing).
    Vec3 HeldPosition(PlayerHand hand) const;
    /// True when one of the hand's interactors selects an interactable on `object`.
    bool Holds(PlayerHand hand, const SceneObject& object) const;
    /// Paths of the objects the hand's interactors select now, in selection order.
    std::vector<std::string> HeldObjects(PlayerHand hand) const;
    /// Whether the hand's direct interactor could select an interactable on `object` now
    /// (both enabled and active, interaction layers overlapping); else `why` says what stops it.
    bool CanGrab(PlayerHand hand, const SceneObject& object, std::string* why) const;
    /// What the hand touches and holds now, for failure messages.
    std::string Describe(PlayerHand hand) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace keyhole
