/*
 * Builds the table of controller profiles on first use and resolves suggested binding paths
 * against it. Each profile lists, per hand, the input paths with their kind and the device state
 * that feeds them. A lookup picks a profile by its full path, strips the hand from the binding
 * path and searches that hand's inputs, first for the exact path and then for a fitting component
 * below it. Results point into the table, which is never changed after it is built, so they stay
 * valid while the process runs.
 */
#include "Profiles.h"

namespace keyhole::xrrt {

namespace {

using K = InputKind;
using S = Source;

void Add(std::vector<Input>& to, const std::string& path, K kind, S source) {
    to.push_back({path, kind, source});
}

// A stick or pad: the pair and its two axes, the click and the touch where the device has them.
void Stick(std::vector<Input>& to, const std::string& name, bool driven, bool click, bool touch) {
    // An input that is not driven is still listed, so that bindings to it resolve; it just reads
    // as at rest.
    Add(to, "/input/" + name, K::Vec2, driven ? S::Axis : S::Rest);
    Add(to, "/input/" + name + "/x", K::Float, driven ? S::AxisX : S::Rest);
    Add(to, "/input/" + name + "/y", K::Float, driven ? S::AxisY : S::Rest);
    if (click)
        Add(to, "/input/" + name + "/click", K::Bool, driven ? S::AxisClick : S::Rest);
    // Touch stays at rest even on a driven stick.
    if (touch)
        Add(to, "/input/" + name + "/touch", K::Bool, S::Rest);
}

void Poses(std::vector<Input>& to) {
    Add(to, "/input/grip/pose", K::Pose, S::Pose);
    Add(to, "/input/aim/pose", K::Pose, S::Pose);
    Add(to, "/output/haptic", K::Haptic, S::Haptic);
}

std::vector<Profile> Build() {
    std::vector<Profile> all;
    {
        Profile p{"/interaction_profiles/khr/simple_controller", "Simple Controller", {}};
        for (auto& h : p.hands) {
            Add(h, "/input/select/click", K::Bool, S::TriggerClick);
            Add(h, "/input/menu/click", K::Bool, S::Menu);
            Poses(h);
        }
        all.push_back(p);
    }
    {
        Profile p{"/interaction_profiles/oculus/touch_controller", "Oculus Touch Controller", {}};
        // The face buttons differ by hand, x and y on the left, a and b on the right, but both
        // pairs read Primary and Secondary, so one script step works for either hand.
        Add(p.hands[0], "/input/x/click", K::Bool, S::Primary);
        Add(p.hands[0], "/input/x/touch", K::Bool, S::Rest);
        Add(p.hands[0], "/input/y/click", K::Bool, S::Secondary);
        Add(p.hands[0], "/input/y/touch", K::Bool, S::Rest);
        Add(p.hands[0], "/input/menu/click", K::Bool, S::Menu);
        Add(p.hands[1], "/input/a/click", K::Bool, S::Primary);
        Add(p.hands[1], "/input/a/touch", K::Bool, S::Rest);
        Add(p.hands[1], "/input/b/click", K::Bool, S::Secondary);
        Add(p.hands[1], "/input/b/touch", K::Bool, S::Rest);
        Add(p.hands[1], "/input/system/click", K::Bool, S::Rest);
        for (auto& h : p.hands) {
            Add(h, "/input/squeeze/value", K::Float, S::Grip);
            Add(h, "/input/trigger/value", K::Float, S::Trigger);
            Add(h, "/input/trigger/touch", K::Bool, S::Rest);
            Stick(h, "thumbstick", true, true, true);
            Add(h, "/input/thumbrest/touch", K::Bool, S::Rest);
            Poses(h);
        }
        all.push_back(p);
    }
    {
        Profile p{"/interaction_profiles/valve/index_controller", "Valve Index Controller", {}};
        for (auto& h : p.hands) {
            Add(h, "/input/system/click", K::Bool, S::Rest);
            Add(h, "/input/system/touch", K::Bool, S::Rest);
            Add(h, "/input/a/click", K::Bool, S::Primary);
            Add(h, "/input/a/touch", K::Bool, S::Rest);
            Add(h, "/input/b/click", K::Bool, S::Secondary);
            Add(h, "/input/b/touch", K::Bool, S::Rest);
            Add(h, "/input/squeeze/value", K::Float, S::Grip);
            // Value and force share the Grip source and so move together.
            Add(h, "/input/squeeze/force", K::Float, S::Grip);
            Add(h, "/input/trigger/click", K::Bool, S::TriggerClick);
            Add(h, "/input/trigger/value", K::Float, S::Trigger);
            Add(h, "/input/trigger/touch", K::Bool, S::Rest);
            Stick(h, "thumbstick", true, true, true);
            Stick(h, "trackpad", false, false, true);
            Add(h, "/input/trackpad/force", K::Float, S::Rest);
            Poses(h);
        }
        all.push_back(p);
    }
    {
        Profile p{"/interaction_profiles/htc/vive_controller", "HTC Vive Controller", {}};
        for (auto& h : p.hands) {
            Add(h, "/input/system/click", K::Bool, S::Rest);
            Add(h, "/input/squeeze/click", K::Bool, S::GripClick);
            Add(h, "/input/menu/click", K::Bool, S::Menu);
            Add(h, "/input/trigger/click", K::Bool, S::TriggerClick);
            Add(h, "/input/trigger/value", K::Float, S::Trigger);
            // With no thumbstick on this controller, the trackpad takes the axis here; in the
            // profiles that have both, the stick takes it and the pad rests.
            Stick(h, "trackpad", true, true, true);
            Poses(h);
        }
        all.push_back(p);
    }
    {
        Profile p{"/interaction_profiles/microsoft/motion_controller", "Microsoft Motion Controller", {}};
        for (auto& h : p.hands) {
            Add(h, "/input/menu/click", K::Bool, S::Menu);
            Add(h, "/input/squeeze/click", K::Bool, S::GripClick);
            Add(h, "/input/trigger/value", K::Float, S::Trigger);
            Stick(h, "thumbstick", true, true, false);
            Stick(h, "trackpad", false, true, true);
            Poses(h);
        }
        all.push_back(p);
    }
    return all;
}

const Input* Find(const std::vector<Input>& inputs, std::string_view path) {
    for (const Input& i : inputs) {
        if (i.path == path)
            return &i;
    }
    return nullptr;
}

// Booleans and floats fit each other in both directions; the remaining kinds fit only their own
// counterpart.
bool Fits(InputKind input, ActionKind action) {
    switch (action) {
        case ActionKind::Bool:
        case ActionKind::Float:
            return input == K::Bool || input == K::Float;
        case ActionKind::Vec2:
            return input == K::Vec2;
        case ActionKind::Pose:
            return input == K::Pose;
        case ActionKind::Vibration:
            return input == K::Haptic;
    }
    return false;
}

}  // namespace

const std::vector<Profile>& Profiles() {
    // Built once, on the first call. Pointers to its profiles and inputs stay good because nothing
    // alters the vector afterwards.
    static const std::vector<Profile> all = Build();
    return all;
}

const Profile* FindProfile(std::string_view path) {
    for (const Profile& p : Profiles()) {
        if (p.path == path)
            return &p;
    }
    return nullptr;
}

bool ResolveBinding(const Profile& profile, std::string_view path, ActionKind kind, Binding& out) {
    constexpr std::string_view kLeft = "/user/hand/left", kRight = "/user/hand/right";
    int hand;
    // The slash after the hand is required: "/user/hand/leftover/x" is not the left hand, and
    // "/user/hand/left" alone names no input.
    if (path.substr(0, kLeft.size()) == kLeft && path.size() > kLeft.size() && path[kLeft.size()] == '/')
        hand = 0;
    else if (path.substr(0, kRight.size()) == kRight && path.size() > kRight.size() &&
             path[kRight.size()] == '/')
        hand = 1;
    else
        return false;
    // Keeps the leading slash, so "/user/hand/right/input/trigger" leaves "/input/trigger", the
    // form the table uses.
    const std::string below(path.substr(hand == 0 ? kLeft.size() : kRight.size()));
    const std::vector<Input>& inputs = profile.hands[hand];
    // An exact path whose kind does not fit falls through to the components: a boolean on
    // "/input/thumbstick" meets the pair first and ends at its click.
    const Input* exact = Find(inputs, below);
    if (exact && Fits(exact->kind, kind)) {
        out = {hand, exact};
        return true;
    }
    // A parent path: the component that fits the action.
    const char* order[2] = {nullptr, nullptr};
    // The second suffix is the fallback. A boolean on the Touch controller's "/input/trigger"
    // finds no click there and takes the value. Vectors and vibrations get no suffix, so for them
    // only the exact path can match.
    if (kind == ActionKind::Bool)
        order[0] = "/click", order[1] = "/value";
    else if (kind == ActionKind::Float)
        order[0] = "/value", order[1] = "/click";
    else if (kind == ActionKind::Pose)
        order[0] = "/pose";
    for (const char* suffix : order) {
        if (!suffix)
            continue;
        const Input* child = Find(inputs, below + suffix);
        if (child && Fits(child->kind, kind)) {
            out = {hand, child};
            return true;
        }
    }
    return false;
}

}  // namespace keyhole::xrrt
