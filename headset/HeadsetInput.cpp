/*
 * Connects the game's input state to OpenXR actions for both hands. Create builds the action set,
 * suggests bindings for each known profile, makes the pose spaces and attaches the set to the
 * session. After that, Sync must run before Read each frame, because the state getters return what
 * the last sync captured. Hand index 0 is left and 1 is right throughout. Failures come back as
 * false with an error text, except for vibration, whose error is kept until TakeError collects it.
 */
#include "headset/HeadsetInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "headset/XrAxes.h"
#include "headset/XrCall.h"

namespace keyhole {

namespace {

constexpr const char* kHandPaths[2] = {"/user/hand/left", "/user/hand/right"};

bool Path(XrInstance instance, const std::string& text, XrPath& path, std::string& error) {
    return XrOk(xrStringToPath(instance, text.c_str(), &path), "xrStringToPath", error);
}

}  // namespace

// Turns a display period in nanoseconds into frames per second, never below 1 / maximumSeconds,
// which must be above 0. A period of zero or less gives that slowest rate.
double FrameRateForPeriod(XrDuration period, float maximumSeconds) {
    const double slowest = 1.0 / static_cast<double>(maximumSeconds);
    if (period <= 0)
        return slowest;
    // Runtimes give whole nanoseconds, so a period within 1 ns of a whole rate snaps to it:
    // 11111111 becomes exactly 90. A period of 16683350 is far from 60's 16666667 and stays at
    // about 59.94.
    const double rate = std::round(1e9 / static_cast<double>(period));
    if (rate >= 1.0 && std::fabs(static_cast<double>(period) - 1e9 / rate) <= 1.0)
        return std::max(rate, slowest);
    return std::max(1e9 / static_cast<double>(period), slowest);
}

float FrameSecondsForPeriod(XrDuration period, float maximumSeconds) {
    return static_cast<float>(1.0 / FrameRateForPeriod(period, maximumSeconds));
}

// Must run while the session and instance still exist, since destroying those ends these handles
// too. Null handles are skipped, which covers a Create that stopped partway.
HeadsetInput::~HeadsetInput() {
    for (const auto& spaces : {gripSpaces_, aimSpaces_}) {
        for (XrSpace s : spaces) {
            if (s != XR_NULL_HANDLE)
                xrDestroySpace(s);
        }
    }
    if (set_ != XR_NULL_HANDLE)
        xrDestroyActionSet(set_);  // its actions go with it
}

// The steps depend on each other: hand paths, then the set, its actions, the suggestions, the
// spaces and the attachment. On failure the handles made so far stay in the members for the
// destructor to release.
bool HeadsetInput::Create(XrInstance instance, XrSession session, std::string& error) {
    instance_ = instance;
    session_ = session;
    for (int h = 0; h < 2; ++h) {
        if (!Path(instance, kHandPaths[h], hands_[h], error))
            return false;
    }
    // The braces set the type and zero the rest, so the structure's next pointer is null, as
    // OpenXR expects.
    XrActionSetCreateInfo setInfo{XR_TYPE_ACTION_SET_CREATE_INFO};
    std::strcpy(setInfo.actionSetName, "keyhole");
    std::strcpy(setInfo.localizedActionSetName, "Escape room");
    if (!XrOk(xrCreateActionSet(instance, &setInfo, &set_), "xrCreateActionSet", error))
        return false;
    for (const HeadsetActionInfo& a : HeadsetActions()) {
        XrActionCreateInfo info{XR_TYPE_ACTION_CREATE_INFO};
        // Copies at most one character less than the zeroed buffer holds, so the name stays
        // terminated.
        std::strncpy(info.actionName, a.name, XR_MAX_ACTION_NAME_SIZE - 1);
        std::strncpy(info.localizedActionName, a.localizedName, XR_MAX_LOCALIZED_ACTION_NAME_SIZE - 1);
        info.actionType = a.type;
        // Declaring both hands lets one action be read, located or vibrated for each hand
        // separately.
        info.countSubactionPaths = 2;
        info.subactionPaths = hands_.data();
        if (!XrOk(xrCreateAction(set_, &info, &actions_[static_cast<int>(a.action)]), "xrCreateAction",
                  error))
            return false;
    }

    // A runtime may not know every profile (or every component of one): such a suggestion is
    // refused with XR_ERROR_PATH_UNSUPPORTED and the others still hold.
    for (const InteractionProfileInfo& profile : InteractionProfiles()) {
        std::vector<XrActionSuggestedBinding> suggested;
        for (const ResolvedBinding& b : ResolveBindings(profile)) {
            XrPath path = XR_NULL_PATH;
            if (!Path(instance, b.path, path, error))
                return false;
            suggested.push_back({Action(b.action), path});
        }
        XrInteractionProfileSuggestedBinding info{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
        if (!Path(instance, profile.path, info.interactionProfile, error))
            return false;
        info.countSuggestedBindings = static_cast<uint32_t>(suggested.size());
        info.suggestedBindings = suggested.data();
        const XrResult r = xrSuggestInteractionProfileBindings(instance, &info);
        if (r != XR_ERROR_PATH_UNSUPPORTED && !XrOk(r, "xrSuggestInteractionProfileBindings", error))
            return false;
    }

    for (int h = 0; h < 2; ++h) {
        XrActionSpaceCreateInfo info{XR_TYPE_ACTION_SPACE_CREATE_INFO};
        info.subactionPath = hands_[h];
        // A zeroed quaternion is not a valid rotation; w = 1 makes the offset the identity, so the
        // space sits exactly at the pose.
        info.poseInActionSpace.orientation.w = 1.0f;
        info.action = Action(HeadsetAction::GripPose);
        if (!XrOk(xrCreateActionSpace(session, &info, &gripSpaces_[h]), "xrCreateActionSpace", error))
            return false;
        info.action = Action(HeadsetAction::AimPose);
        if (!XrOk(xrCreateActionSpace(session, &info, &aimSpaces_[h]), "xrCreateActionSpace", error))
            return false;
    }
    // Attaching comes last because it freezes the set: OpenXR then refuses new actions in it and
    // further binding suggestions.
    XrSessionActionSetsAttachInfo attach{XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO};
    attach.countActionSets = 1;
    attach.actionSets = &set_;
    return XrOk(xrAttachSessionActionSets(session, &attach), "xrAttachSessionActionSets", error);
}

bool HeadsetInput::Sync(std::string& error) {
    // The null path stands for every hand the actions were declared with.
    XrActiveActionSet active{set_, XR_NULL_PATH};
    XrActionsSyncInfo info{XR_TYPE_ACTIONS_SYNC_INFO};
    info.countActiveActionSets = 1;
    info.activeActionSets = &active;
    const XrResult r = xrSyncActions(session_, &info);
    // Not focused (yet): the actions keep their last state.
    return r == XR_SESSION_NOT_FOCUSED || XrOk(r, "xrSyncActions", error);
}

// Fills both hands' states for the given time. On failure it stops at once, so the left state may
// already be new while the right one is still old.
bool HeadsetInput::Read(XrTime time, XrSpace space, const std::function<void(Vec3&, Quat&)>& map,
                        XRDeviceState& left, XRDeviceState& right, std::string& error) {
    XRDeviceState* states[2] = {&left, &right};
    for (int h = 0; h < 2; ++h) {
        XRDeviceState& s = *states[h];
        XrActionStateGetInfo get{XR_TYPE_ACTION_STATE_GET_INFO};
        get.subactionPath = hands_[h];
        // Both reader lambdas share the request structure above, which already carries this hand,
        // and change just its action.
        auto readFloat = [&](HeadsetAction a, float& out) {
            XrActionStateFloat v{XR_TYPE_ACTION_STATE_FLOAT};
            get.action = Action(a);
            if (!XrOk(xrGetActionStateFloat(session_, &get, &v), "xrGetActionStateFloat", error))
                return false;
            // An action without a bound or connected source is inactive and reads as released, so
            // a control can't stay pressed when its controller goes away.
            out = v.isActive ? v.currentState : 0.0f;
            return true;
        };
        auto readBool = [&](HeadsetAction a, bool& out) {
            XrActionStateBoolean v{XR_TYPE_ACTION_STATE_BOOLEAN};
            get.action = Action(a);
            if (!XrOk(xrGetActionStateBoolean(session_, &get, &v), "xrGetActionStateBoolean", error))
                return false;
            out = v.isActive && v.currentState;
            return true;
        };
        XrActionStateVector2f stick{XR_TYPE_ACTION_STATE_VECTOR2F};
        if (!readFloat(HeadsetAction::Trigger, s.trigger) || !readFloat(HeadsetAction::Grip, s.grip) ||
            !readBool(HeadsetAction::Primary, s.primaryButton) ||
            !readBool(HeadsetAction::Secondary, s.secondaryButton) ||
            !readBool(HeadsetAction::Menu, s.menuButton) ||
            !readBool(HeadsetAction::ThumbstickClick, s.primary2DAxisClick))
            return false;
        get.action = Action(HeadsetAction::Thumbstick);
        if (!XrOk(xrGetActionStateVector2f(session_, &get, &stick), "xrGetActionStateVector2f", error))
            return false;
        s.primary2DAxis = stick.isActive ? Vec2(stick.currentState.x, stick.currentState.y) : Vec2(0.0f);

        XrSpaceLocation where{XR_TYPE_SPACE_LOCATION};
        XrSpaceLocation aim{XR_TYPE_SPACE_LOCATION};
        if (!XrOk(xrLocateSpace(gripSpaces_[h], space, time, &where), "xrLocateSpace", error) ||
            !XrOk(xrLocateSpace(aimSpaces_[h], space, time, &aim), "xrLocateSpace", error))
            return false;
        // A pose that is not valid now stays where it was; true when it was taken.
        const auto take = [&map](const XrSpaceLocation& at, Vec3& position, Quat& rotation) {
            const XrSpaceLocationFlags valid =
                XR_SPACE_LOCATION_POSITION_VALID_BIT | XR_SPACE_LOCATION_ORIENTATION_VALID_BIT;
            // Position and orientation are taken together or not at all, which avoids mixing a new
            // place with an old rotation.
            if ((at.locationFlags & valid) != valid)
                return false;
            position = EngineFromXr(at.pose.position);
            rotation = EngineFromXr(at.pose.orientation);
            // The caller's mapping works on engine axes, so it must follow the conversion.
            map(position, rotation);
            return true;
        };
        take(where, s.position, s.rotation);
        // Set once an aim pose has been taken, and not cleared here when a later one is invalid.
        if (take(aim, s.aimPosition, s.aimRotation))
            s.aimValid = true;
        const XrSpaceLocationFlags tracked =
            XR_SPACE_LOCATION_POSITION_TRACKED_BIT | XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT;
        // Tracked is stricter than valid: a runtime may supply an estimated pose, which is taken
        // above while this stays false.
        s.tracked = (where.locationFlags & tracked) == tracked;
    }
    return true;
}

// Gives each hand's profile path in the form FindInteractionProfile looks up. OpenXR needs the
// action set attached before this query.
bool HeadsetInput::CurrentProfiles(std::array<std::string, 2>& profiles, std::string& error) {
    for (int h = 0; h < 2; ++h) {
        XrInteractionProfileState state{XR_TYPE_INTERACTION_PROFILE_STATE};
        if (!XrOk(xrGetCurrentInteractionProfile(session_, hands_[h], &state),
                  "xrGetCurrentInteractionProfile", error))
            return false;
        profiles[h].clear();
        // No profile is active for this hand, so its text stays empty; that is not an error.
        if (state.interactionProfile == XR_NULL_PATH)
            continue;
        char text[XR_MAX_PATH_LENGTH];
        uint32_t length = 0;
        if (!XrOk(xrPathToString(instance_, state.interactionProfile, sizeof text, &length, text),
                  "xrPathToString", error))
            return false;
        profiles[h] = text;
    }
    return true;
}

void HeadsetInput::Impulse(XRNode node, float amplitude, float durationSeconds) {
    // Any node other than the left hand goes to the right controller.
    const int h = node == XRNode::LeftHand ? 0 : 1;
    XrHapticActionInfo info{XR_TYPE_HAPTIC_ACTION_INFO};
    info.action = Action(HeadsetAction::Haptic);
    info.subactionPath = hands_[h];
    XrHapticVibration vibration{XR_TYPE_HAPTIC_VIBRATION};
    // OpenXR amplitudes run from 0 to 1, so a request of 1.5 plays at full strength.
    vibration.amplitude = std::clamp(amplitude, 0.0f, 1.0f);
    // A zero or negative length asks for the runtime's shortest pulse.
    vibration.duration = durationSeconds > 0.0f
                             ? static_cast<XrDuration>(
                                   std::llround(std::min(static_cast<double>(durationSeconds), 3600.0) * 1e9))
                             : XR_MIN_HAPTIC_DURATION;
    // Leaves the choice of frequency to the runtime.
    vibration.frequency = XR_FREQUENCY_UNSPECIFIED;
    const XrResult r =
        xrApplyHapticFeedback(session_, &info, reinterpret_cast<const XrHapticBaseHeader*>(&vibration));
    // Not focused: the runtime drops the pulse, as a player who looks away expects.
    if (r != XR_SESSION_NOT_FOCUSED)
        XrOk(r, "xrApplyHapticFeedback", hapticError_);
}

// Swapping with an empty string clears the stored error, so one failure is handed out once.
std::string HeadsetInput::TakeError() {
    std::string e;
    e.swap(hapticError_);
    return e;
}

}  // namespace keyhole
