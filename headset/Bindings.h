#pragma once
// The controls a headset backend offers the game: one action per device feature the input
// system knows, and the suggested bindings of each interaction profile for tracked hand
// controllers that OpenXR 1.0.20 defines in its core.
#include <string>
#include <vector>

#include <openxr/openxr.h>

namespace keyhole {

/// The backend's actions, each on both hands (subaction paths /user/hand/left and right).
enum class HeadsetAction {
    Trigger,          ///< float 0..1 -> "Trigger" (and "TriggerButton" from the press point)
    Grip,             ///< float 0..1 -> "Grip" (and "GripButton")
    Primary,          ///< boolean -> "PrimaryButton"
    Secondary,        ///< boolean -> "SecondaryButton"
    Menu,             ///< boolean -> "MenuButton"
    Thumbstick,       ///< two-axis -> "Primary2DAxis"
    ThumbstickClick,  ///< boolean -> "Primary2DAxisClick"
    GripPose,         ///< pose -> "DevicePosition" and "DeviceRotation"
    /// pose: where a pointing ray starts. Bound so that runtimes list it; the room's rays are
    /// authored relative to the hand (the grip pose), so the backend does not read it.
    AimPose,
    Haptic,  ///< vibration output
    Count
};
inline constexpr int kHeadsetActionCount = static_cast<int>(HeadsetAction::Count);

struct HeadsetActionInfo {
    HeadsetAction action;
    /// The action's OpenXR name ("trigger") and the name a runtime shows players.
    const char* name;
    const char* localizedName;
    XrActionType type;
};
/// Every action in HeadsetAction order.
const std::vector<HeadsetActionInfo>& HeadsetActions();

/// One suggested binding: an action on one hand ("left", "right") or on both ("" ), and the
/// component path below /user/hand/<hand> ("/input/trigger/value").
struct ProfileBinding {
    HeadsetAction action;
    const char* hand;
    const char* component;
};

struct InteractionProfileInfo {
    /// "/interaction_profiles/oculus/touch_controller".
    const char* path;
    /// What the controller is called in messages and the docs ("Oculus Touch").
    const char* name;
    std::vector<ProfileBinding> bindings;
};
/// The profiles bindings are suggested for, in the order they are suggested.
const std::vector<InteractionProfileInfo>& InteractionProfiles();
/// The profile whose path is `path`, or null.
const InteractionProfileInfo* FindInteractionProfile(const std::string& path);

/// The full binding paths of a profile, in its table's order: "/user/hand/left/input/trigger/value".
struct ResolvedBinding {
    HeadsetAction action;
    std::string path;
};
std::vector<ResolvedBinding> ResolveBindings(const InteractionProfileInfo& profile);

}  // namespace keyhole
