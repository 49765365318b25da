#pragma once
// The controllers through OpenXR actions: one action set with an action per device feature
// (headset/Bindings.h), bindings suggested for every known profile, and each frame the
// hands' state read into the input system's raw device state, as a playthrough's pose and
// feature steps write it. Haptic impulses of the game go out through xrApplyHapticFeedback.
#include <array>
#include <functional>
#include <string>

#include <openxr/openxr.h>

#include "headset/Bindings.h"
#include "xr/InputSystem.h"

namespace keyhole {

/// The device at one hand as the backend last read it.
struct HandReading {
    /// The interaction profile bound to the hand ("" when none is).
    std::string profile;
};

class HeadsetInput : public HapticOutput {
public:
    HeadsetInput() = default;
    ~HeadsetInput() override;
    HeadsetInput(const HeadsetInput&) = delete;
    HeadsetInput& operator=(const HeadsetInput&) = delete;

    /// Creates the action set, its actions, the suggested bindings of every profile and the
    /// hands' pose spaces, and attaches the set to the session. False with the failure line.
    bool Create(XrInstance instance, XrSession session, std::string& error);

    /// xrSyncActions for the set (only while the session is focused).
    bool Sync(std::string& error);
    /// Writes the hands' buttons, axes, grip poses and pointing (aim) poses at `time` in
    /// `space` into `left` and `right`, each pose through `map` (engine axes in, tracking
    /// space out). A hand whose pose is not tracked (or not bound) reads as not tracked and
    /// keeps its last poses.
    bool Read(XrTime time, XrSpace space, const std::function<void(Vec3&, Quat&)>& map, XRDeviceState& left,
              XRDeviceState& right, std::string& error);
    /// The profile bound to each hand now (0 left, 1 right), "" for none.
    bool CurrentProfiles(std::array<std::string, 2>& profiles, std::string& error);

    /// HapticOutput: xrApplyHapticFeedback on the hand's vibration action, the duration in
    /// nanoseconds and the amplitude clamped to 0..1. A failure is kept for TakeError.
    void Impulse(XRNode node, float amplitude, float durationSeconds) override;
    /// The first failure of a haptic call since the last take ("" when none).
    std::string TakeError();

private:
    XrAction Action(HeadsetAction a) const { return actions_[static_cast<int>(a)]; }
    XrInstance instance_ = XR_NULL_HANDLE;
    XrSession session_ = XR_NULL_HANDLE;
    XrActionSet set_ = XR_NULL_HANDLE;
    std::array<XrAction, kHeadsetActionCount> actions_{};
    std::array<XrPath, 2> hands_{};
    std::array<XrSpace, 2> gripSpaces_{};
    std::array<XrSpace, 2> aimSpaces_{};
    std::string hapticError_;
};

/// The frame rate a predicted display period stands for: exactly N when the period lies within
/// 1 ns of 1/N s for a whole rate N (so that a 72 Hz runtime steps as a 72 frames-per-second
/// playthrough does), else 1e9 / period; frames last at most `maximumSeconds` (as the engine
/// clamps a frame for physics), and a period that is not positive counts as that longest frame.
double FrameRateForPeriod(XrDuration period, float maximumSeconds);
/// The engine frame's length for the period, as a playthrough at that rate steps: float(1 / rate).
float FrameSecondsForPeriod(XrDuration period, float maximumSeconds);

}  // namespace keyhole
