#pragma once
// Playthrough scripts: what the programmatic player does frame by frame in a scene, and
// what the log and the scene's state must show meanwhile. The file format is described in
// docs/playthrough-format.md.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Math.h"
#include "playthrough/Step.h"

namespace keyhole {

enum class PlayerHand { Left, Right };
/// The controller inputs a script can press; "grip" selects with a hand, "trigger" clicks
/// interface buttons with a ray and activates held objects.
enum class ControllerInput { Grip, Trigger, Primary, Secondary };

/// What kind of value a device feature takes in a "feature" step: a button ("PrimaryButton",
/// "SecondaryButton", "MenuButton", "Primary2DAxisClick", "TriggerButton", "GripButton",
/// "IsTracked"), an axis from 0 to 1 ("Trigger", "Grip") or the thumbstick ("Primary2DAxis").
enum class DeviceFeatureKind { Unknown, Boolean, Axis, TwoAxis };
DeviceFeatureKind DeviceFeatureKindOf(const std::string& name);

const char* HandName(PlayerHand hand);
const char* InputName(ControllerInput input);

/// Where an action aims: a scene object by path ("Cabinet/Key Socket"), optionally shifted
/// by a world offset, or a fixed world point.
struct StepTarget {
    std::string object;
    std::optional<Vec3> point;
    Vec3 offset{0.0f};
    bool IsSet() const { return !object.empty() || point.has_value(); }
    /// "Cabinet/Key Socket", "Cabinet/Key Socket + (0, 0.1, 0)" or "(1, 2, 3)".
    std::string Describe() const;
    /// Adds the object path, when the target names one, as named at `where`.
    void NamePath(const std::string& where, std::vector<NamedPath>& out) const {
        if (!object.empty() && !point)
            out.push_back({object, where});
    }
};

/// One device's raw state as a pose step gives it: position and rotation in tracking space
/// (the frame of the tracked object's parent), and the analog grip and trigger and the
/// primary button of a hand.
struct DevicePose {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float grip = 0.0f;
    float trigger = 0.0f;
    bool primary = false;
    friend bool operator==(const DevicePose&, const DevicePose&) = default;
};
/// Index of a device in a pose step: the head, the left hand, the right hand.
inline constexpr int kPoseHead = 0;
inline constexpr int kPoseLeft = 1;
inline constexpr int kPoseRight = 2;

struct Playthrough {
    std::string name;
    std::string description;
    /// Logical name of the scene the script was written for.
    std::string scene;
    /// Frames per simulated second; every frame lasts 1/frameRate seconds.
    double frameRate = 60.0;
    uint64_t seed = 1;
    /// The run stops (failing) after this many frames.
    int maxFrames = 20000;
    /// Default `within` for expectations that wait.
    int within = 120;
    /// Frames run after the last step (never-expectations keep being checked).
    int settleFrames = 10;
    /// Error lines in the log are allowed (otherwise the first one fails the run).
    bool allowErrors = false;
    std::vector<StepPtr> steps;

    float FrameSeconds() const { return static_cast<float>(1.0 / frameRate); }
};

/// Result of reading a playthrough file: the script, or the problems found (each with the
/// file and the JSON location).
struct PlaythroughParse {
    std::optional<Playthrough> playthrough;
    std::vector<std::string> errors;
    bool Ok() const { return playthrough.has_value(); }
};

/// One word of the step vocabulary: an action (`"do"`) or an expectation (`"expect"`) and
/// the keys it takes besides "do"/"expect" and "note".
struct StepWord {
    std::string word;
    bool expectation = false;
    std::vector<std::string> keys;
};
/// Every action, then every expectation, each sorted by word, with its keys sorted (read
/// from the table of step kinds).
std::vector<StepWord> StepVocabulary();
/// The top-level settings of a playthrough file.
std::vector<std::string> PlaythroughSettings();

/// The names of a place that problems name: "steps[4].object" -> "steps", "4", "object".
std::vector<std::string> PlaceTokens(const std::string& where);

/// Parses a playthrough from JSON text (comments allowed); `file` names it in messages.
PlaythroughParse ParsePlaythrough(const std::string& text, const std::string& file);
/// Reads and parses a playthrough file.
PlaythroughParse LoadPlaythrough(const std::string& path);

}  // namespace keyhole
