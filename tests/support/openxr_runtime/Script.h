#pragma once
// The test runtime's script: a playthrough file whose device steps (pose, feature, device) and
// runtime steps (focus, tracking, profile, exit ...) the runtime plays, one frame per frame
// that the application ends. See README.md.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace keyhole::xrrt {

/// The tracked nodes the runtime has: the headset and two hand controllers.
enum Node : int { kHead = 0, kLeftHand = 1, kRightHand = 2, kNodeCount = 3 };

/// One device's raw state in the engine's tracking frame (+X right, +Y up, +Z forward).
struct Device {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float trigger = 0.0f;
    float grip = 0.0f;
    glm::vec2 axis{0.0f};
    bool primary = false;
    bool secondary = false;
    bool menu = false;
    bool axisClick = false;
    bool tracked = true;
    bool connected = true;
};

/// The devices at rest, as a session starts.
void RestDevices(Device (&devices)[kNodeCount]);

enum class OpKind {
    Pose,      // the given devices take `pose` (position, rotation; for hands grip, trigger, primary)
    Feature,   // `node`'s `feature` takes `number` / `flag` / `vec2`
    Connect,   // `node` connects (`flag`) or disconnects
    Hold,      // `frames` frames pass
    Focus,     // focus given (`flag`) or taken
    Visible,   // shown (`flag`) or hidden
    Tracking,  // `node` tracked (`flag`) or not
    Profile,   // `text` (empty: none) becomes the active profile of `hand` (-1 both, 0 left, 1 right)
    Exit,      // the runtime requests exit
    Lost,      // the session is lost
    Recenter,  // LOCAL moves to the head
    Stage,     // STAGE changes; new `bounds` when `hasBounds`
};

enum class Feature {
    Primary,
    Secondary,
    Menu,
    AxisClick,
    TriggerButton,
    GripButton,
    IsTracked,
    Trigger,
    Grip,
    Axis
};

struct Op {
    OpKind kind = OpKind::Hold;
    int node = 0;
    bool given[kNodeCount] = {false, false, false};
    Device pose[kNodeCount];
    Feature feature = Feature::Primary;
    bool flag = false;
    float number = 0.0f;
    glm::vec2 vec2{0.0f};
    int64_t frames = 0;
    std::string text;
    int hand = -1;
    bool hasBounds = false;
    float bounds[2] = {0.0f, 0.0f};
};

struct ScriptSettings {
    double frameRate = 72.0;  // without a script; a script's own default is 60
    std::string profile = "/interaction_profiles/oculus/touch_controller";
    bool stage = true;
    bool exitAtEnd = false;
    float ipd = 0.064f;
    float localHeight = 1.6f;
    float bounds[2] = {3.0f, 3.0f};
    bool focused = true;
    int eyeWidth = 512;
    int eyeHeight = 512;
};

struct Script {
    ScriptSettings settings;
    std::vector<Op> ops;
};

/// Parses a script's text; `name` is the file name for messages. False with `error` set
/// ("walk.json: steps[3].runtime: ...") when the script is not right.
bool ParseScript(const std::string& text, const std::string& name, Script& script, std::string& error);
/// Reads and parses a script file (at most 256 MiB).
bool LoadScript(const std::string& path, Script& script, std::string& error);

/// Applies a feature value to a device, as the playthroughs' `feature` step writes raw state.
void ApplyFeature(Device& device, const Op& op);
/// The op that puts a feature back at rest.
Op RestOf(Feature feature, int node);

}  // namespace keyhole::xrrt
