/*
 * Wraps the OpenXR instance, session and reference spaces, and finds the runtime's manifest on
 * disk. The calls build on one another: CreateInstance, CreateSession, then PollEvents until the
 * session runs, and from there BeginFrame and EndFrame in pairs. PollEvents moves the session
 * through its states, beginning and ending it when the runtime asks, and leaves flags for the
 * caller to act on and clear. Failures are returned as false with a text, except in
 * MakeTrackingSpace, which returns a null space; handles made before a failure stay stored until
 * Destroy releases them.
 */
#include "headset/HeadsetSession.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "headset/XrCall.h"

namespace keyhole {

// Returns the first manifest that exists, or "" when there is none. With just HOME=/home/u set, it
// tries /home/u/.config, /etc/xdg and /etc in that order, each followed by
// openxr/1/active_runtime.json.
std::string FindRuntimeManifest() {
    namespace fs = std::filesystem;
    // Passing an error code keeps is_regular_file from throwing: a folder that cannot be read
    // counts as having no manifest.
    std::error_code ec;
    // A non-empty variable settles the matter: if it names no file the result is "", with no
    // fallback to the folders, so a mistyped path is noticed instead of another runtime being
    // picked.
    if (const char* given = std::getenv("XR_RUNTIME_JSON"); given && *given)
        return fs::is_regular_file(given, ec) ? given : "";
    std::vector<fs::path> folders;
    if (const char* home = std::getenv("XDG_CONFIG_HOME"); home && *home)
        folders.emplace_back(home);
    else if (const char* user = std::getenv("HOME"); user && *user)
        folders.push_back(fs::path(user) / ".config");
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    std::stringstream list(dirs && *dirs ? dirs : "/etc/xdg");
    // Empty entries are skipped, so "/a::/b" gives /a and /b; an empty folder would otherwise make
    // a path relative to the working directory.
    for (std::string dir; std::getline(list, dir, ':');) {
        if (!dir.empty())
            folders.emplace_back(dir);
    }
    folders.emplace_back("/etc");
    for (const fs::path& folder : folders) {
        const fs::path manifest = folder / "openxr" / "1" / "active_runtime.json";
        if (fs::is_regular_file(manifest, ec))
            return manifest.string();
    }
    return "";
}

// Meant for when FindRuntimeManifest found nothing; it does not look for itself. It tests the
// variable the same way, so the text fits the branch that failed.
std::string NoRuntimeMessage() {
    const char* given = std::getenv("XR_RUNTIME_JSON");
    if (given && *given)
        return std::string("no OpenXR runtime: XR_RUNTIME_JSON names '") + given +
               "', which is not a file; point it at a runtime's manifest (a .json file)";
    return "no OpenXR runtime is installed: install one (Monado, SteamVR) and make it the active runtime, "
           "or point XR_RUNTIME_JSON at a runtime's manifest (docs/vr.md)";
}

HeadsetSession::~HeadsetSession() {
    Destroy();
}

// Children go before their parents: spaces, session, instance. The handles are nulled afterwards,
// so a second call, such as the destructor's, does nothing.
void HeadsetSession::Destroy() {
    if (trackingSpace_ != XR_NULL_HANDLE)
        xrDestroySpace(trackingSpace_);
    if (viewSpace_ != XR_NULL_HANDLE)
        xrDestroySpace(viewSpace_);
    if (session_ != XR_NULL_HANDLE)
        xrDestroySession(session_);
    if (instance_ != XR_NULL_HANDLE)
        xrDestroyInstance(instance_);
    trackingSpace_ = viewSpace_ = XR_NULL_HANDLE;
    session_ = XR_NULL_HANDLE;
    instance_ = XR_NULL_HANDLE;
}

bool HeadsetSession::CreateInstance(const Options& options, std::string& error) {
    options_ = options;
    uint32_t count = 0;
    if (!XrOk(xrEnumerateInstanceExtensionProperties(nullptr, 0, &count, nullptr),
              "xrEnumerateInstanceExtensionProperties", error))
        return false;
    // The first call gave just the count. Each element needs its type set before the second call,
    // or the runtime may reject the array.
    std::vector<XrExtensionProperties> available(count, {XR_TYPE_EXTENSION_PROPERTIES});
    if (!XrOk(xrEnumerateInstanceExtensionProperties(nullptr, count, &count, available.data()),
              "xrEnumerateInstanceExtensionProperties", error))
        return false;
    // Exactly one extension is asked for, chosen by whether the session draws. Checking for it
    // first gives a message that says what is missing instead of a bare result code from
    // xrCreateInstance.
    const char* needed = options.headless ? XR_MND_HEADLESS_EXTENSION_NAME : "XR_KHR_opengl_enable";
    bool found = false;
    for (const XrExtensionProperties& e : available)
        found = found || std::strcmp(e.extensionName, needed) == 0;
    if (!found) {
        error = std::string("the OpenXR runtime does not offer ") + needed +
                (options.headless ? " (sessions without graphics)" : " (drawing with OpenGL)");
        return false;
    }

    XrInstanceCreateInfo info{XR_TYPE_INSTANCE_CREATE_INFO};
    // A longer name is cut one byte short of the array; info starts zeroed, so the last byte still
    // ends the string.
    std::strncpy(info.applicationInfo.applicationName, options.applicationName.c_str(),
                 XR_MAX_APPLICATION_NAME_SIZE - 1);
    info.applicationInfo.applicationVersion = 1;
    std::strncpy(info.applicationInfo.engineName, "keyhole", XR_MAX_ENGINE_NAME_SIZE - 1);
    info.applicationInfo.engineVersion = 1;
    info.applicationInfo.apiVersion = XR_MAKE_VERSION(1, 0, 0);
    info.enabledExtensionCount = 1;
    info.enabledExtensionNames = &needed;
    if (!XrOk(xrCreateInstance(&info, &instance_), "xrCreateInstance", error))
        return false;

    XrSystemGetInfo system{XR_TYPE_SYSTEM_GET_INFO};
    system.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
    // On failure the instance stays in instance_ and is released by Destroy.
    return XrOk(xrGetSystem(instance_, &system, &system_), "xrGetSystem", error);
}

// Needs the instance and system id from CreateInstance. The new session is idle: frames have to
// wait until PollEvents has begun it.
bool HeadsetSession::CreateSession(const void* graphicsBinding, std::string& error) {
    XrSessionCreateInfo info{XR_TYPE_SESSION_CREATE_INFO};
    info.next = graphicsBinding;
    info.systemId = system_;
    if (!XrOk(xrCreateSession(instance_, &info, &session_), "xrCreateSession", error))
        return false;
    state_ = XR_SESSION_STATE_IDLE;

    uint32_t count = 0;
    if (!XrOk(xrEnumerateReferenceSpaces(session_, 0, &count, nullptr), "xrEnumerateReferenceSpaces", error))
        return false;
    std::vector<XrReferenceSpaceType> spaces(count);
    if (!XrOk(xrEnumerateReferenceSpaces(session_, count, &count, spaces.data()),
              "xrEnumerateReferenceSpaces", error))
        return false;
    // STAGE is optional for a runtime, so its presence is noted here and MakeTrackingSpace falls
    // back to LOCAL without it.
    for (XrReferenceSpaceType t : spaces)
        hasStage_ = hasStage_ || t == XR_REFERENCE_SPACE_TYPE_STAGE;

    XrReferenceSpaceCreateInfo view{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
    view.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_VIEW;
    // A zeroed pose has the quaternion (0, 0, 0, 0), which is no rotation and is rejected as an
    // invalid pose; w = 1 makes it the identity.
    view.poseInReferenceSpace.orientation.w = 1.0f;
    if (!XrOk(xrCreateReferenceSpace(session_, &view, &viewSpace_), "xrCreateReferenceSpace", error))
        return false;

    if (!options_.headless) {
        uint32_t modes = 0;
        if (!XrOk(xrEnumerateEnvironmentBlendModes(
                      instance_, system_, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO, 0, &modes, nullptr),
                  "xrEnumerateEnvironmentBlendModes", error))
            return false;
        std::vector<XrEnvironmentBlendMode> list(modes);
        if (!XrOk(xrEnumerateEnvironmentBlendModes(instance_, system_,
                                                   XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO, modes, &modes,
                                                   list.data()),
                  "xrEnumerateEnvironmentBlendModes", error))
            return false;
        // Runtimes list blend modes in their order of preference, so the first one is taken. An
        // empty list, or a headless session, leaves blendMode_ at its initial value.
        if (!list.empty())
            blendMode_ = list.front();
    }
    return true;
}

// May be called again to switch spaces: the old one is destroyed first, so a handle kept from
// TrackingSpace() no longer holds. Null is returned on failure.
XrSpace HeadsetSession::MakeTrackingSpace(bool useStage, float floorBelowHead, std::string& error) {
    if (trackingSpace_ != XR_NULL_HANDLE)
        xrDestroySpace(trackingSpace_);
    trackingSpace_ = XR_NULL_HANDLE;
    XrReferenceSpaceCreateInfo info{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
    info.poseInReferenceSpace.orientation.w = 1.0f;
    trackingIsStage_ = useStage && hasStage_;
    if (trackingIsStage_) {
        info.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_STAGE;
    } else {
        info.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_LOCAL;
        // The space's origin moves down from LOCAL's by floorBelowHead, which raises the poses
        // read in it: with 1.6, a point at LOCAL's origin reads y = 1.6.
        info.poseInReferenceSpace.position.y = -floorBelowHead;
    }
    XrOk(xrCreateReferenceSpace(session_, &info, &trackingSpace_), "xrCreateReferenceSpace", error);
    return trackingSpace_;
}

// Empties the event queue, then returns true. The end of the session is not a failure: it also
// gives true, and the caller has to ask Over().
bool HeadsetSession::PollEvents(std::string& error) {
    for (;;) {
        // A fresh buffer for each event, because xrPollEvent overwrites the type that has to be
        // set before the call.
        XrEventDataBuffer event{XR_TYPE_EVENT_DATA_BUFFER};
        const XrResult r = xrPollEvent(instance_, &event);
        if (r == XR_EVENT_UNAVAILABLE)
            return true;
        if (!XrOk(r, "xrPollEvent", error))
            return false;
        switch (event.type) {
            case XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING:
                over_ = true;
                overReason_ = "the runtime is going away (instance loss pending)";
                return true;
            case XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED: {
                const auto& changed = reinterpret_cast<const XrEventDataSessionStateChanged&>(event);
                if (changed.session != session_)
                    break;
                state_ = changed.state;
                // A session may be begun only once the runtime reports READY. running_ turns true
                // after the call succeeds, so no frame is started on a session that failed to
                // begin.
                if (state_ == XR_SESSION_STATE_READY) {
                    XrSessionBeginInfo begin{XR_TYPE_SESSION_BEGIN_INFO};
                    begin.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
                    if (!XrOk(xrBeginSession(session_, &begin), "xrBeginSession", error))
                        return false;
                    running_ = true;
                } else if (state_ == XR_SESSION_STATE_STOPPING) {
                    // Cleared before the call, so that no more frames are begun even if
                    // xrEndSession fails. The session is not over yet: the runtime may bring it
                    // back to READY or go on to EXITING.
                    running_ = false;
                    if (!XrOk(xrEndSession(session_), "xrEndSession", error))
                        return false;
                } else if (state_ == XR_SESSION_STATE_EXITING) {
                    over_ = true;
                    overReason_ = "the runtime ended the session";
                } else if (state_ == XR_SESSION_STATE_LOSS_PENDING) {
                    over_ = true;
                    overReason_ = "the runtime is losing the session (loss pending)";
                }
                break;
            }
            case XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED:
                profileChanged = true;
                break;
            case XR_TYPE_EVENT_DATA_REFERENCE_SPACE_CHANGE_PENDING:
                // Several changes before the caller looks merge into one flag, and changedSpace
                // keeps the type of the last.
                trackingSpaceChanged = true;
                changedSpace =
                    reinterpret_cast<const XrEventDataReferenceSpaceChangePending&>(event).referenceSpaceType;
                break;
            default:
                break;
        }
    }
}

bool HeadsetSession::RequestExit(std::string& error) {
    // With no running session there is nothing to ask, and the runtime would refuse the call, so
    // this counts as success. True means the request was accepted, not that the session has ended.
    if (session_ == XR_NULL_HANDLE || !running_)
        return true;
    return XrOk(xrRequestExitSession(session_), "xrRequestExitSession", error);
}

bool HeadsetSession::BeginFrame(HeadsetFrame& frame, std::string& error) {
    XrFrameWaitInfo waitInfo{XR_TYPE_FRAME_WAIT_INFO};
    XrFrameState state{XR_TYPE_FRAME_STATE};
    // Blocks until the runtime wants the next frame, which sets the pace of the caller's loop.
    if (!XrOk(xrWaitFrame(session_, &waitInfo, &state), "xrWaitFrame", error))
        return false;
    frame.displayTime = state.predictedDisplayTime;
    frame.displayPeriod = state.predictedDisplayPeriod;
    frame.shouldRender = state.shouldRender == XR_TRUE;
    XrFrameBeginInfo beginInfo{XR_TYPE_FRAME_BEGIN_INFO};
    if (!XrOk(xrBeginFrame(session_, &beginInfo), "xrBeginFrame", error))
        return false;
    // Counted after both calls succeeded, so a frame that was waited for but not begun is left
    // out.
    ++framesBegun_;
    return true;
}

// `frame` has to be the one the matching BeginFrame filled, since the runtime checks the display
// time, and the layers pointed to must live until the call returns. An empty list is valid and
// shows nothing new from the application.
bool HeadsetSession::EndFrame(const HeadsetFrame& frame,
                              const std::vector<const XrCompositionLayerBaseHeader*>& layers,
                              std::string& error) {
    XrFrameEndInfo info{XR_TYPE_FRAME_END_INFO};
    info.displayTime = frame.displayTime;
    info.environmentBlendMode = blendMode_;
    info.layerCount = static_cast<uint32_t>(layers.size());
    info.layers = layers.empty() ? nullptr : layers.data();
    return XrOk(xrEndFrame(session_, &info), "xrEndFrame", error);
}

}  // namespace keyhole
