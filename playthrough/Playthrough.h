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
};

enum class StepKind {
    // actions
    Wait,        ///< frames or seconds pass with the inputs as they are
    Move,        ///< a hand (or the head) moves in a straight line to a target over `frames`
    Point,       ///< a hand turns so that its ray points at a target, over `frames`
    Click,       ///< point, then press and let go of the trigger (a ray click)
    Grab,        ///< move the hand to an object, close the grip, and hold it
    Release,     ///< open the grip
    Put,         ///< move the hand (holding something) to a target, then open the grip
    Press,       ///< press an input for `frames`, then let go
    Hold,        ///< press an input and keep it pressed
    Lift,        ///< let go of an input
    Teleport,    ///< the rig moves so that the player stands at a target
    Call,        ///< call a described public operation of a component
    Key,         ///< a keyboard key (by its engine name) is pressed for `frames`, held or released
    Button,      ///< a named input button of the project is pressed for `frames`, held or released
    TimeChange,  ///< the frame rate and/or the time scale change from this step on
    Path,        ///< a hand moves through a list of waypoints, one straight leg after another
    Orbit,       ///< a hand swings about an axis through a point by an angle, turning with it or not
    Device,      ///< the device tracked at a node connects or disconnects
    Select,      ///< the player chooses an option of a dropdown control
    Action,      ///< press, hold or let go of an input action by name, or give it a value
    Pose,        ///< the head and hand devices take recorded raw states, held for `frames`
    // Devices at tracked nodes and what a scene author does in the editor.
    Feature,   ///< a boolean, axis or two-axis feature of the device at a node takes a value
    Enable,    ///< a component is enabled or disabled
    Activate,  ///< a scene object is activated or deactivated
    SetField,  ///< a described field is set from scene-file JSON through its codec
    Destroy,   ///< a scene object (or one component of it) is destroyed at the end of the frame
    // expectations
    ExpectLog,     ///< a line appears, after the previously expected one
    ExpectNoLog,   ///< a line never appears from this step to the end of the run
    ExpectField,   ///< a described field has a value
    ExpectActive,  ///< a scene object's active flag has a value
    ExpectNear,    ///< a scene object stands within `tolerance` of a target
    ExpectTrace,   ///< a trace entry appears, after the previously expected one
    // Expectations about what a room builder checks beyond log and fields.
    ExpectNoTrace,     ///< a trace entry never appears (for the rest of the run or `frames` frames)
    ExpectRotation,    ///< a scene object's world rotation is within `tolerance` degrees of Euler angles
    ExpectParent,      ///< a scene object's parent is a given object (or none)
    ExpectExists,      ///< a scene object exists (or, with `equals` false, does not or no longer)
    ExpectHolds,       ///< what a socket, any interactor on an object, or a hand selects
    ExpectGrabbable,   ///< whether a hand could grab an object now
    ExpectTraceCount,  ///< so many trace entries of a kind (on an object, containing a text) so far
    ExpectCount,       ///< so many live scene objects have a name and/or a tag
    ExpectHaptic,      ///< a hand's controller received an impulse of an amplitude and duration
};

const char* StepKindName(StepKind kind);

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

struct PlaythroughStep {
    StepKind kind = StepKind::Wait;
    /// Position in the file for messages: "steps[12]".
    std::string where;
    /// Optional text shown with the step in traces and reports.
    std::string note;

    // Actions.
    PlayerHand hand = PlayerHand::Right;
    /// Move and Point: the head instead of a hand.
    bool head = false;
    StepTarget target;
    int frames = 0;
    /// Wait given in seconds: turned into frames at the script's frame rate.
    std::optional<double> seconds;
    ControllerInput input = ControllerInput::Trigger;
    std::string component;
    std::string operation;
    nlohmann::json argument;
    /// Key: the key's engine name ("E", "LeftControl"); Button: the button's name ("Fire1").
    std::string inputName;
    /// Key and Button: what happens to the key or button.
    enum class KeyAction { Press, Hold, Release };
    KeyAction keyAction = KeyAction::Press;
    /// TimeChange: the new frame rate (frames per simulated second) and time scale, when given.
    std::optional<double> newFrameRate;
    std::optional<double> newTimeScale;
    /// Device: the tracked node (XRNode's number) and whether its device is connected after the step.
    int deviceNode = 4;
    bool deviceConnected = true;
    /// Select: the option, by position (an integer) or by its text.
    nlohmann::json option;
    /// Action: the input action's name (or, when empty, the action a component's field
    /// holds: `target.object`, `component` and `field`, which may be empty), what is done to it ("press",
    /// "hold", "release" or "value") and the value (a number, or [x, y] for a two-axis action).
    std::string actionName;
    std::string actionMode;
    nlohmann::json actionValue;
    /// Pose: the state of the head, the left and the right hand device, for those given.
    DevicePose poses[3];
    bool poseGiven[3] = {false, false, false};

    // Expectations.
    /// ExpectTrace: the entry's kind ("sound", "material", ...); its object is `target.object` (any when
    /// empty).
    std::string traceKind;
    std::string line;
    /// ExpectLog/ExpectNoLog: match a part of the line instead of the whole line.
    bool contains = false;
    /// ExpectLog: frames to keep running until the expectation holds (-1: the script's default).
    int within = -1;
    std::string field;
    /// ExpectCount: the tag counted objects carry (any when empty); their name is `target.object`.
    std::string tag;
    nlohmann::json equals;
    double tolerance = 1e-3;
    /// ExpectActive: compare the active state in the hierarchy instead of the own flag.
    bool inHierarchy = false;
    /// ExpectLog/ExpectNoLog: only lines of this level match.
    std::optional<LogLevel> level;
    /// ExpectLog: the line must appear exactly this many times (-1: at least once).
    int count = -1;
    /// ExpectNoLog/ExpectNoTrace: in force for this many frames only (-1: to the end of the run).
    int forFrames = -1;
    /// ExpectHolds/ExpectGrabbable: the hand named by `hand` instead of `target.object`.
    bool byHand = false;
    /// Grab: the grab must not take the object (its interactable refuses the hand).
    bool expectFailure = false;

    // Hand motions.
    /// Path: the waypoints in order, each with the frames of the leg that ends there.
    std::vector<StepTarget> waypoints;
    std::vector<int> waypointFrames;
    /// Orbit: the world axis (right-handed), the angle in degrees, and whether the hand's
    /// rotation turns with it. `target` is the pivot (the hand itself when not set).
    Vec3 axis{0.0f, 1.0f, 0.0f};
    double angle = 0.0;
    bool turn = true;

    // Devices and scene-author steps.
    /// Feature: the feature's name ("Primary2DAxis"; the node is `deviceNode`), its value (true,
    /// 0.4 or [x, y]) and, with `frames` > 0, how long it lasts before going back to rest.
    std::string feature;
    nlohmann::json value;
    /// Enable: the component's new enabled flag; Activate: the object's new active flag.
    bool flag = true;
    /// ExpectHaptic: the impulse's amplitude and duration (any when not given).
    std::optional<double> amplitude;
    std::optional<double> duration;

    bool IsExpectation() const { return kind >= StepKind::ExpectLog; }
    /// One line describing the step: "grab right 'Key A' over 20 frames".
    std::string Describe() const;
};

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
    std::vector<PlaythroughStep> steps;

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
/// Every action, then every expectation, as the parser knows them (the schema follows them).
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
