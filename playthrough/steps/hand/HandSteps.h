#pragma once
// What the player does with hands and head: moves, pointing, clicks, grabs, controller
// buttons, hand paths and swings, teleports and choosing from a dropdown.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "playthrough/Playthrough.h"

namespace keyhole {

/// "move": a hand (or the head) moves in a straight line to a target over `frames`.
struct MoveStep final : Step {
    PlayerHand hand = PlayerHand::Right;
    /// The head instead of a hand.
    bool head = false;
    StepTarget target;
    /// The world rotation it turns to on the way (evenly), when given.
    std::optional<Quat> rotation;
    int frames = 10;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "point": a hand turns so that its ray points at a target, over `frames`.
struct PointStep final : Step {
    PlayerHand hand = PlayerHand::Right;
    StepTarget target;
    int frames = 1;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "click": point, then press and let go of the trigger (a ray click).
struct ClickStep final : Step {
    PlayerHand hand = PlayerHand::Right;
    StepTarget target;
    int frames = 1;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "grab": move the hand to an object, close the grip, and hold it.
struct GrabStep final : Step {
    PlayerHand hand = PlayerHand::Right;
    StepTarget target;
    int frames = 10;
    /// The grab must not take the object (its interactable refuses the hand).
    bool expectFailure = false;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "release": open the grip.
struct ReleaseStep final : Step {
    PlayerHand hand = PlayerHand::Right;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
};

/// "put": move the hand (holding something) to a target, then open the grip.
struct PutStep final : Step {
    PlayerHand hand = PlayerHand::Right;
    StepTarget target;
    int frames = 10;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "press": press a controller input for `frames`, then let go.
struct PressStep final : Step {
    PlayerHand hand = PlayerHand::Right;
    ControllerInput input = ControllerInput::Trigger;
    int frames = 1;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
};

/// "hold" (`pressed` true) and "lift": a controller input goes down and stays down, or comes up.
struct HoldStep final : Step {
    PlayerHand hand = PlayerHand::Right;
    ControllerInput input = ControllerInput::Trigger;
    bool pressed = true;
    static std::unique_ptr<Step> ParseHold(StepParser& in);
    static std::unique_ptr<Step> ParseLift(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
};

/// "teleport": the rig moves so that the player stands at a target.
struct TeleportStep final : Step {
    StepTarget target;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "turn": the rig turns about the head by an angle, as a headset's snap or smooth turn does.
struct TurnStep final : Step {
    /// Degrees about the rig's up, positive to the right.
    double degrees = 0.0;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
};

/// "seated": seated or standing play from now on, as a headset's comfort choice makes it.
struct SeatedStep final : Step {
    bool seated = true;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
};

/// "recenter": where the head stands and faces become the tracking space's origin and forward.
struct RecenterStep final : Step {
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
};

/// "path": a hand moves through a list of waypoints, one straight leg after another.
struct PathStep final : Step {
    PlayerHand hand = PlayerHand::Right;
    /// The waypoints in order, each with the frames of the leg that ends there.
    std::vector<StepTarget> waypoints;
    std::vector<int> waypointFrames;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
};

/// "orbit": a hand swings about an axis through a point by an angle, turning with it or not.
struct OrbitStep final : Step {
    PlayerHand hand = PlayerHand::Right;
    /// The pivot (the hand itself when not set).
    StepTarget target;
    /// The world axis (right-handed).
    Vec3 axis{0.0f, 1.0f, 0.0f};
    /// Degrees.
    double angle = 0.0;
    int frames = 30;
    /// The hand's rotation turns with it.
    bool turn = true;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "select": the player chooses an option of a dropdown control.
struct SelectStep final : Step {
    StepTarget target;
    /// By position (an integer) or by its text.
    nlohmann::json option;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

}  // namespace keyhole
