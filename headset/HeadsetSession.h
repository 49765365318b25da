#pragma once
// An OpenXR instance and session and the life of the session: begun when the runtime says
// it is ready, ended when it says it is stopping, left when it is exiting or about to lose
// the session. Frames are waited for, begun and ended here; what a frame holds (input,
// views, layers) belongs to the callers. Every failed call becomes one line naming the
// call and its result; nothing here throws or aborts.
#include <cstdint>
#include <string>
#include <vector>

#include <openxr/openxr.h>

namespace keyhole {

/// Where the OpenXR loader would find a runtime: the file XR_RUNTIME_JSON names, else the
/// first active_runtime.json of $XDG_CONFIG_HOME/openxr/1, $XDG_CONFIG_DIRS (each
/// /openxr/1) and /etc/openxr/1. Empty when none exists.
std::string FindRuntimeManifest();

/// The line `keyhole vr` prints when no runtime is installed.
std::string NoRuntimeMessage();

/// The timing of one frame, as xrWaitFrame predicted it.
struct HeadsetFrame {
    XrTime displayTime = 0;
    XrDuration displayPeriod = 0;
    bool shouldRender = false;
};

class HeadsetSession {
public:
    struct Options {
        /// A session without graphics (XR_MND_headless); else OpenGL through Xlib/GLX.
        bool headless = false;
        std::string applicationName = "keyhole";
    };

    HeadsetSession() = default;
    ~HeadsetSession();
    HeadsetSession(const HeadsetSession&) = delete;
    HeadsetSession& operator=(const HeadsetSession&) = delete;

    /// Creates the instance (with XR_MND_headless or XR_KHR_opengl_enable) and finds the
    /// head-mounted system. False with the failure line in `error`.
    bool CreateInstance(const Options& options, std::string& error);
    /// Creates the session with the graphics binding (null for a headless session) and the
    /// reference spaces. False with the failure line in `error`.
    bool CreateSession(const void* graphicsBinding, std::string& error);

    XrInstance Instance() const { return instance_; }
    XrSystemId System() const { return system_; }
    XrSession Session() const { return session_; }
    bool Headless() const { return options_.headless; }
    /// The head: the VIEW reference space.
    XrSpace ViewSpace() const { return viewSpace_; }
    /// The runtime offers a STAGE space (its floor is the room's floor).
    bool HasStage() const { return hasStage_; }
    /// A reference space for the rig's tracking space: STAGE when `useStage` and the runtime
    /// has one, else LOCAL lowered by `floorBelowHead` metres. Destroys the previous one.
    XrSpace MakeTrackingSpace(bool useStage, float floorBelowHead, std::string& error);
    XrSpace TrackingSpace() const { return trackingSpace_; }

    /// Reads every waiting event: session state changes are acted on here; the rest raise
    /// the flags below. False with `error` when a call failed.
    bool PollEvents(std::string& error);
    XrSessionState State() const { return state_; }
    /// Between xrBeginSession and xrEndSession: frames may be waited for.
    bool Running() const { return running_; }
    bool Visible() const { return state_ == XR_SESSION_STATE_VISIBLE || state_ == XR_SESSION_STATE_FOCUSED; }
    bool Focused() const { return state_ == XR_SESSION_STATE_FOCUSED; }
    /// The runtime is exiting or losing the session (or the instance): no frame will come.
    bool Over() const { return over_; }
    /// Why the session is over: "the runtime ended the session", "the session was lost".
    const std::string& OverReason() const { return overReason_; }
    /// Raised by events; the caller clears them when it has acted.
    bool profileChanged = false;
    bool trackingSpaceChanged = false;
    /// The kind of space the last change-pending event was about.
    XrReferenceSpaceType changedSpace = XR_REFERENCE_SPACE_TYPE_LOCAL;
    /// The tracking space made last is the STAGE space.
    bool TrackingIsStage() const { return trackingIsStage_; }

    /// Asks the runtime to end the session (it goes stopping, then exiting).
    bool RequestExit(std::string& error);

    /// xrWaitFrame and xrBeginFrame. Only while Running().
    bool BeginFrame(HeadsetFrame& frame, std::string& error);
    /// xrEndFrame with the given layers (none for a headless session or a frame not drawn).
    bool EndFrame(const HeadsetFrame& frame, const std::vector<const XrCompositionLayerBaseHeader*>& layers,
                  std::string& error);

    /// Frames begun since the session was created.
    int64_t FramesBegun() const { return framesBegun_; }

private:
    void Destroy();
    Options options_;
    XrInstance instance_ = XR_NULL_HANDLE;
    XrSystemId system_ = XR_NULL_SYSTEM_ID;
    XrSession session_ = XR_NULL_HANDLE;
    XrSpace viewSpace_ = XR_NULL_HANDLE;
    XrSpace trackingSpace_ = XR_NULL_HANDLE;
    bool hasStage_ = false;
    bool trackingIsStage_ = false;
    XrSessionState state_ = XR_SESSION_STATE_UNKNOWN;
    XrEnvironmentBlendMode blendMode_ = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
    bool running_ = false;
    bool over_ = false;
    std::string overReason_;
    int64_t framesBegun_ = 0;
};

}  // namespace keyhole
