#pragma once
// Keyboard keys, the project's named buttons, input actions, and the devices at the
// tracked nodes: connecting them, giving them recorded states, setting their features.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "playthrough/Playthrough.h"

namespace keyhole {

/// What a "key" or "button" step does to its key: press it for `frames`, hold it or release it.
enum class KeyAction { Press, Hold, Release };

/// "key" (a keyboard key by its engine name, `button` false) and "button" (a named input
/// button of the project, `button` true): pressed for `frames`, held or released.
struct KeyStep final : Step {
    bool button = false;
    /// The key's engine name ("E", "LeftControl") or the button's name ("Fire1").
    std::string inputName;
    KeyAction keyAction = KeyAction::Press;
    int frames = 1;
    static std::unique_ptr<Step> ParseKey(StepParser& in);
    static std::unique_ptr<Step> ParseButton(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
};

/// "action": press, hold or let go of an input action by name, or give it a value.
struct ActionStep final : Step {
    /// The input action's name; when empty, the action a component's field holds
    /// (`target.object`, `component` and `field`, which may be empty).
    std::string actionName;
    StepTarget target;
    std::string component;
    std::string field;
    /// "press", "hold", "release" or "value".
    std::string actionMode;
    /// A number, or [x, y] for a two-axis action.
    nlohmann::json actionValue;
    int frames = 0;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
    void ObjectPaths(std::vector<NamedPath>& out) const override;
};

/// "device": the device tracked at a node connects or disconnects.
struct DeviceStep final : Step {
    /// The tracked node (XRNode's number).
    int deviceNode = 4;
    bool deviceConnected = true;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
};

/// "pose": the head and hand devices take recorded raw states, held for `frames`.
struct PoseStep final : Step {
    /// The head, the left and the right hand device (kPoseHead, ...), for those given.
    DevicePose poses[3];
    bool poseGiven[3] = {false, false, false};
    int frames = 1;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
};

/// "feature": a boolean, axis or two-axis feature of the device at a node takes a value.
struct FeatureStep final : Step {
    int deviceNode = 4;
    /// The feature's name ("Primary2DAxis").
    std::string feature;
    /// true, 0.4 or [x, y].
    nlohmann::json value;
    /// With `frames` > 0, how long it lasts before going back to rest.
    int frames = 0;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
};

}  // namespace keyhole
