/*
 * Holds the tables that link the game's actions to controller hardware, and the code that expands
 * them. The action table gives each action its OpenXR name and type; the profile table lists, per
 * controller model, which component drives which action. ResolveBindings turns one profile's
 * compact rows into full per-hand paths, which the input code converts to OpenXR paths and
 * suggests to the runtime. The tables are built on first use and not changed afterwards.
 */
#include "headset/Bindings.h"

namespace keyhole {

namespace {

using A = HeadsetAction;

// What every profile with a grip and an aim pose and a vibration motor shares.
std::vector<ProfileBinding> WithPoses(std::vector<ProfileBinding> bindings) {
    // Appended after the profile's own rows, so these three come last in the resolved list too.
    bindings.push_back({A::GripPose, "", "/input/grip/pose"});
    bindings.push_back({A::AimPose, "", "/input/aim/pose"});
    bindings.push_back({A::Haptic, "", "/output/haptic"});
    return bindings;
}

}  // namespace

const std::vector<HeadsetActionInfo>& HeadsetActions() {
    // The type decides which state getter fits an action: reading a float action as a boolean is
    // an error in OpenXR. Trigger and Grip stay floats even where a profile binds them to a click,
    // because the runtime turns a boolean source into 0 or 1. The names must be unique within the
    // action set and keep to lower-case characters that OpenXR allows in a path.
    static const std::vector<HeadsetActionInfo> actions = {
        {A::Trigger, "trigger", "Trigger", XR_ACTION_TYPE_FLOAT_INPUT},
        {A::Grip, "grip", "Grip", XR_ACTION_TYPE_FLOAT_INPUT},
        {A::Primary, "primary", "Primary button", XR_ACTION_TYPE_BOOLEAN_INPUT},
        {A::Secondary, "secondary", "Secondary button", XR_ACTION_TYPE_BOOLEAN_INPUT},
        {A::Menu, "menu", "Menu button", XR_ACTION_TYPE_BOOLEAN_INPUT},
        {A::Thumbstick, "thumbstick", "Thumbstick", XR_ACTION_TYPE_VECTOR2F_INPUT},
        {A::ThumbstickClick, "thumbstick_click", "Thumbstick click", XR_ACTION_TYPE_BOOLEAN_INPUT},
        {A::GripPose, "grip_pose", "Hand pose", XR_ACTION_TYPE_POSE_INPUT},
        {A::AimPose, "aim_pose", "Pointing pose", XR_ACTION_TYPE_POSE_INPUT},
        {A::Haptic, "haptic", "Vibration", XR_ACTION_TYPE_VIBRATION_OUTPUT},
    };
    return actions;
}

// A component path must be one its profile defines: the runtime refuses a whole suggestion for one
// unsupported path, which costs that controller its other bindings as well. One component may
// drive two actions, as the select click does for Trigger and Grip. The last two profiles list
// their poses themselves instead of using WithPoses, which would add a vibration output.
const std::vector<InteractionProfileInfo>& InteractionProfiles() {
    // The primary button is the one under the thumb that the room's ray switch listens to:
    // A/X on Touch and Index, the menu button on controllers that have nothing else for it.
    static const std::vector<InteractionProfileInfo> profiles = {
        {"/interaction_profiles/khr/simple_controller", "Khronos simple controller",
         // One select button: it grabs and it clicks.
         WithPoses({{A::Trigger, "", "/input/select/click"},
                    {A::Grip, "", "/input/select/click"},
                    {A::Menu, "", "/input/menu/click"}})},
        {"/interaction_profiles/oculus/touch_controller", "Oculus Touch",
         WithPoses({{A::Trigger, "", "/input/trigger/value"},
                    {A::Grip, "", "/input/squeeze/value"},
                    {A::Primary, "left", "/input/x/click"},
                    {A::Secondary, "left", "/input/y/click"},
                    {A::Menu, "left", "/input/menu/click"},
                    {A::Primary, "right", "/input/a/click"},
                    {A::Secondary, "right", "/input/b/click"},
                    {A::Thumbstick, "", "/input/thumbstick"},
                    {A::ThumbstickClick, "", "/input/thumbstick/click"}})},
        {"/interaction_profiles/valve/index_controller", "Valve Index",
         WithPoses({{A::Trigger, "", "/input/trigger/value"},
                    {A::Grip, "", "/input/squeeze/value"},
                    {A::Primary, "", "/input/a/click"},
                    {A::Secondary, "", "/input/b/click"},
                    {A::Thumbstick, "", "/input/thumbstick"},
                    {A::ThumbstickClick, "", "/input/thumbstick/click"}})},
        {"/interaction_profiles/htc/vive_controller", "HTC Vive",
         WithPoses({{A::Trigger, "", "/input/trigger/value"},
                    {A::Grip, "", "/input/squeeze/click"},
                    {A::Primary, "", "/input/menu/click"},
                    {A::Menu, "", "/input/menu/click"},
                    {A::Thumbstick, "", "/input/trackpad"},
                    {A::ThumbstickClick, "", "/input/trackpad/click"}})},
        {"/interaction_profiles/microsoft/motion_controller", "Windows Mixed Reality",
         WithPoses({{A::Trigger, "", "/input/trigger/value"},
                    {A::Grip, "", "/input/squeeze/click"},
                    {A::Primary, "", "/input/trackpad/click"},
                    {A::Menu, "", "/input/menu/click"},
                    {A::Thumbstick, "", "/input/thumbstick"},
                    {A::ThumbstickClick, "", "/input/thumbstick/click"}})},
        {"/interaction_profiles/oculus/go_controller",
         "Oculus Go",
         // A pointer without a grip pose of its own: the trigger both grabs and clicks.
         {{A::Trigger, "", "/input/trigger/click"},
          {A::Grip, "", "/input/trigger/click"},
          {A::Primary, "", "/input/trackpad/click"},
          {A::Thumbstick, "", "/input/trackpad"},
          {A::GripPose, "", "/input/grip/pose"},
          {A::AimPose, "", "/input/aim/pose"}}},
        {"/interaction_profiles/google/daydream_controller",
         "Google Daydream",
         {{A::Trigger, "", "/input/select/click"},
          {A::Grip, "", "/input/select/click"},
          {A::Primary, "", "/input/trackpad/click"},
          {A::Thumbstick, "", "/input/trackpad"},
          {A::GripPose, "", "/input/grip/pose"},
          {A::AimPose, "", "/input/aim/pose"}}},
    };
    return profiles;
}

// Compares the full path exactly. The result points into the static table, so it stays valid for
// the rest of the program and the caller must not free it.
const InteractionProfileInfo* FindInteractionProfile(const std::string& path) {
    for (const InteractionProfileInfo& p : InteractionProfiles()) {
        if (path == p.path)
            return &p;
    }
    return nullptr;
}

std::vector<ResolvedBinding> ResolveBindings(const InteractionProfileInfo& profile) {
    std::vector<ResolvedBinding> out;
    for (const ProfileBinding& b : profile.bindings) {
        // Left comes before right within a row, so a row for both hands gives two neighbouring
        // entries. The Touch profile's 12 rows become 19 paths: seven rows for both hands and five
        // for one.
        for (const char* hand : {"left", "right"}) {
            // An empty hand string means both, so the field must point to a string and can't be
            // null. The std::string makes this a comparison of text; two bare char pointers would
            // compare addresses.
            if (*b.hand && std::string(b.hand) != hand)
                continue;
            // The component brings its own leading slash: "left" and "/input/x/click" give
            // "/user/hand/left/input/x/click".
            out.push_back({b.action, std::string("/user/hand/") + hand + b.component});
        }
    }
    return out;
}

}  // namespace keyhole
