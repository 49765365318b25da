#pragma once
// The controller interaction profiles the test runtime knows, with the inputs each hand really
// has and which device state drives each of them.
#include <string>
#include <string_view>
#include <vector>

namespace keyhole::xrrt {

/// What an input reads from the device.
enum class Source {
    Rest,  // an input the script does not drive: always at rest
    Trigger,
    TriggerClick,
    Grip,
    GripClick,
    Primary,
    Secondary,
    Menu,
    Axis,
    AxisX,
    AxisY,
    AxisClick,
    Pose,
    Haptic,
};

/// The kind of an input path.
enum class InputKind { Bool, Float, Vec2, Pose, Haptic };

struct Input {
    std::string path;  // below the hand: "/input/trigger/value"
    InputKind kind;
    Source source;
};

struct Profile {
    std::string path;             // "/interaction_profiles/oculus/touch_controller"
    std::string name;             // "Oculus Touch Controller"
    std::vector<Input> hands[2];  // left, right
};

const std::vector<Profile>& Profiles();
const Profile* FindProfile(std::string_view path);

/// The kind of action a binding is for (OpenXR's action types, without the header).
enum class ActionKind { Bool, Float, Vec2, Pose, Vibration };

/// A binding resolved against a profile: the hand (0 left, 1 right) and the input.
struct Binding {
    int hand = 0;
    const Input* input = nullptr;
};

/// Resolves a suggested binding path ("/user/hand/right/input/trigger") for an action kind, as
/// OpenXR resolves parent paths: the click for a boolean, the value for a float, the pair for a
/// vector, the pose. False when the profile has no such input for that kind of action.
bool ResolveBinding(const Profile& profile, std::string_view path, ActionKind kind, Binding& out);

}  // namespace keyhole::xrrt
