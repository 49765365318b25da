// The test runtime's instance, system, session, frame and space entry points, their table by
// name, and the loader negotiation.
#include "LoaderInterface.h"
#include "Objects.h"

#include <openxr/openxr_reflection.h>

#include <cmath>
#include <cstdlib>
#include <set>

namespace keyhole::xrrt {

namespace {

// ---------------------------------------------------------------------------------------------
// Helpers for the entry points

constexpr XrSystemId kSystemId = 1;
// The order matters: EnumerateInstanceExtensionProperties pairs these names with its version
// numbers by index.
constexpr const char* kExtensions[] = {XR_MND_HEADLESS_EXTENSION_NAME, XR_KHR_OPENGL_ENABLE_EXTENSION_NAME};
constexpr XrSpaceLocationFlags kAllLocationFlags =
    XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT |
    XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT;

void Say(const std::string& line) {
    std::fprintf(stderr, "keyhole test runtime: %s\n", line.c_str());
}

// The quaternion's length may be off by less than 0.001. A zero-filled pose has length 0 and is
// refused, and so is one with a NaN or an infinity in any component.
bool PoseValid(const XrPosef& p) {
    const XrQuaternionf& q = p.orientation;
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return std::isfinite(len) && std::abs(len - 1.0f) < 1e-3f && std::isfinite(p.position.x) &&
           std::isfinite(p.position.y) && std::isfinite(p.position.z);
}

// Accepts paths such as "/user/hand/left": a leading slash, no trailing one, and components made
// of lowercase letters, digits, '-', '_' and '.'. "/a//b", "/a/.." and "/Input" all fail.
bool WellFormedPath(const char* s) {
    if (!Terminated(s, XR_MAX_PATH_LENGTH))
        return false;
    const size_t n = std::strlen(s);
    if (n < 2 || s[0] != '/' || s[n - 1] == '/')
        return false;
    size_t start = 1;
    // Runs one step past the last character, so that the end of the string closes the final
    // component just as a slash would.
    for (size_t i = 1; i <= n; ++i) {
        if (i == n || s[i] == '/') {
            if (i == start)
                return false;  // an empty component
            // A component made of dots alone is refused, however many there are; "..a" passes.
            bool onlyDots = true;
            for (size_t k = start; k < i; ++k)
                onlyDots = onlyDots && s[k] == '.';
            if (onlyDots)
                return false;
            start = i + 1;
            continue;
        }
        const char c = s[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'))
            return false;
    }
    return true;
}

// Sets `r` only when it returns false. Loss is tested first, so a lost session reports that even
// when it is no longer running.
bool Running(Session& s, XrResult& r) {
    if (s.lost) {
        r = XR_ERROR_SESSION_LOST;
        return false;
    }
    if (!s.running) {
        r = XR_ERROR_SESSION_NOT_RUNNING;
        return false;
    }
    return true;
}

void DestroySpace(Space* sp) {
    // The session is read and its list updated before Unregister, which deletes `sp`.
    Session* s = sp->session;
    std::erase(s->spaces, sp);
    Unregister(sp->handle);
}

void DestroySessionObject(Session* s) {
    Instance& in = *s->instance;
    // The children go first, since spaces and swapchains point back at the session. Each pass has
    // to shorten its list or the loop would not end; DestroySpace does so by erasing the entry,
    // and ForgetSwapchain has to do the same.
    while (!s->spaces.empty())
        DestroySpace(s->spaces.back());
    while (!s->swapchains.empty())
        ForgetSwapchain(*s->swapchains.back());
    in.record.Line("destroySession", s->frame,
                   ", \"framesSubmitted\": " + std::to_string(s->framesSubmitted));
    // Events of a destroyed session are not delivered.
    const XrSession h = ToHandle<XrSession>(s->handle);
    // Each event type keeps its session in its own structure, so the buffer is read according to
    // its type. Events that name no session stay in the queue.
    std::erase_if(in.events, [h](const XrEventDataBuffer& b) {
        switch (b.type) {
            case XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED:
                return reinterpret_cast<const XrEventDataSessionStateChanged&>(b).session == h;
            case XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED:
                return reinterpret_cast<const XrEventDataInteractionProfileChanged&>(b).session == h;
            case XR_TYPE_EVENT_DATA_REFERENCE_SPACE_CHANGE_PENDING:
                return reinterpret_cast<const XrEventDataReferenceSpaceChangePending&>(b).session == h;
            default:
                return false;
        }
    });
    // The instance's list is cleaned before Unregister deletes the session; `s` is dangling after
    // the next line.
    std::erase(in.sessions, s);
    Unregister(s->handle);
}

// Where a space is, in the stage's frame; false when it cannot be located now.
bool WorldPose(Session& s, const Space& sp, Pose& out) {
    // The default is the identity, which is the answer for a stage space: its origin is the frame
    // everything is expressed in.
    Pose base;
    if (sp.isAction) {
        const int hand = ActionSpaceHand(s, sp);
        if (hand < 0)
            return false;
        // Hand 0 reads devices[1] and hand 1 reads devices[2].
        const Device& d = s.devices[hand + 1];
        if (!d.connected || !d.tracked)
            return false;
        base = EngineToXr(d.position, d.rotation);
    } else if (sp.reference == XR_REFERENCE_SPACE_TYPE_VIEW) {
        const Device& d = s.devices[kHead];
        if (!d.connected || !d.tracked)
            return false;
        base = EngineToXr(d.position, d.rotation);
    } else if (sp.reference == XR_REFERENCE_SPACE_TYPE_LOCAL) {
        // The local space is the stage shifted by the height set in CreateSession, with no
        // rotation.
        base = s.local;
    }
    // The offset the application gave at creation applies within the base's frame, so it turns
    // along with a head or a hand.
    out = Compose(base, sp.offset);
    return true;
}

// Zero and negative times are invalid; there is no upper limit.
XrResult CheckTime(XrTime t) {
    return t > 0 ? XR_SUCCESS : XR_ERROR_TIME_INVALID;
}

// ---------------------------------------------------------------------------------------------
// Instance

XRAPI_ATTR XrResult XRAPI_CALL EnumerateInstanceExtensionProperties(const char* layerName, uint32_t capacity,
                                                                    uint32_t* count,
                                                                    XrExtensionProperties* out) {
    // A null or empty layer name asks for the runtime's own extensions; any other name asks for a
    // layer, and there are none.
    if (layerName && layerName[0])
        return XR_ERROR_API_LAYER_NOT_PRESENT;
    const uint32_t n = std::size(kExtensions);
    bool fill;
    // `fill` is false both for an error and for a plain count query with capacity 0, so `r` can be
    // XR_SUCCESS here with nothing written to `out`.
    if (const XrResult r = TwoCall(capacity, count, out, n, XR_TYPE_EXTENSION_PROPERTIES, fill); !fill)
        return r;
    // Same order as kExtensions.
    const uint32_t versions[] = {XR_MND_headless_SPEC_VERSION, XR_KHR_opengl_enable_SPEC_VERSION};
    for (uint32_t i = 0; i < n; ++i) {
        std::snprintf(out[i].extensionName, sizeof out[i].extensionName, "%s", kExtensions[i]);
        out[i].extensionVersion = versions[i];
    }
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL EnumerateApiLayerProperties(uint32_t, uint32_t* count, XrApiLayerProperties*) {
    // With no layers to list, the capacity and the output array are never looked at.
    if (!count)
        return XR_ERROR_VALIDATION_FAILURE;
    *count = 0;
    return XR_SUCCESS;
}

// Reads the environment that configures an instance; false (with a message said) when it fails.
bool Configure(Instance& in) {
    std::string error;
    // For each of these variables, an empty value counts as unset. Without a script, the default
    // settings and an empty list of steps remain.
    if (const char* script = std::getenv("KEYHOLE_XR_SCRIPT"); script && *script) {
        if (!LoadScript(script, in.script, error)) {
            Say(error);
            return false;
        }
    }
    // An empty profile is allowed and means that a hand has no controller.
    auto knownProfile = [](const std::string& p) { return p.empty() || FindProfile(p) != nullptr; };
    if (!knownProfile(in.script.settings.profile)) {
        Say(std::string(std::getenv("KEYHOLE_XR_SCRIPT")) + ": runtime.profile: \"" +
            in.script.settings.profile + "\" is not an interaction profile of the runtime");
        return false;
    }
    // The profile steps are checked up front, so a misspelt name stops the instance from being
    // created instead of surfacing in the middle of a run.
    for (size_t i = 0; i < in.script.ops.size(); ++i) {
        const Op& op = in.script.ops[i];
        if (op.kind == OpKind::Profile && !knownProfile(op.text)) {
            Say(std::string(std::getenv("KEYHOLE_XR_SCRIPT")) + ": runtime step \"profile\": \"" + op.text +
                "\" is not an interaction profile of the runtime (khr/simple_controller, "
                "oculus/touch_controller, valve/index_controller, htc/vive_controller, "
                "microsoft/motion_controller under /interaction_profiles/)");
            return false;
        }
    }
    // Opened after the script checks: the first Open of a path in a process empties the file, so a
    // script that fails them leaves an earlier record as it was.
    if (const char* record = std::getenv("KEYHOLE_XR_RECORD"); record && *record) {
        if (!in.record.Open(record, error)) {
            Say(error);
            return false;
        }
    }
    if (const char* png = std::getenv("KEYHOLE_XR_EYE_PNG"); png && *png)
        in.pngPath = png;
    if (const char* frame = std::getenv("KEYHOLE_XR_EYE_PNG_FRAME"); frame && *frame) {
        char* end = nullptr;
        // The whole text must be a number: "12" gives frame 12, while "12x" leaves `end` on the
        // 'x' and is refused, as is "-1". Negative values cannot be let in, since pngFrame uses -1
        // to mean the end of the session.
        const long long f = std::strtoll(frame, &end, 10);
        if (*end || f < 0) {
            Say(std::string("KEYHOLE_XR_EYE_PNG_FRAME: \"") + frame + "\" is not a frame number");
            return false;
        }
        in.pngFrame = f;
    }
    // When this is unset the left eye stays chosen.
    if (const char* eye = std::getenv("KEYHOLE_XR_EYE_PNG_EYE"); eye && *eye) {
        const std::string e = eye;
        if (e == "left")
            in.pngEye = 0;
        else if (e == "right")
            in.pngEye = 1;
        else if (e == "both")
            in.pngEye = 2;
        else {
            Say("KEYHOLE_XR_EYE_PNG_EYE: \"" + e + "\" is not left, right or both");
            return false;
        }
    }
    return true;
}

XRAPI_ATTR XrResult XRAPI_CALL CreateInstance(const XrInstanceCreateInfo* info, XrInstance* instance) {
    if (!info || !instance || info->type != XR_TYPE_INSTANCE_CREATE_INFO)
        return XR_ERROR_VALIDATION_FAILURE;
    if (info->createFlags != 0)
        return XR_ERROR_VALIDATION_FAILURE;
    const XrApplicationInfo& app = info->applicationInfo;
    // The caller's name arrays are fixed in size and might lack a terminating zero, so that is
    // tested before they are used as strings. The application's name may not be empty; the
    // engine's may.
    if (!Terminated(app.applicationName, sizeof app.applicationName) || app.applicationName[0] == '\0')
        return XR_ERROR_NAME_INVALID;
    if (!Terminated(app.engineName, sizeof app.engineName))
        return XR_ERROR_NAME_INVALID;
    // Any patch level of version 1.0 is accepted.
    if (XR_VERSION_MAJOR(app.apiVersion) != 1 || XR_VERSION_MINOR(app.apiVersion) != 0)
        return XR_ERROR_API_VERSION_UNSUPPORTED;
    if (info->enabledExtensionCount > 0 && !info->enabledExtensionNames)
        return XR_ERROR_VALIDATION_FAILURE;
    // Not registered until everything has succeeded, so each early return below simply frees it
    // and no handle ever refers to a half-made instance.
    auto in = std::make_unique<Instance>();
    for (uint32_t i = 0; i < info->enabledExtensionCount; ++i) {
        const char* name = info->enabledExtensionNames[i];
        if (!name)
            return XR_ERROR_VALIDATION_FAILURE;
        // One unknown extension fails the whole call.
        if (std::strcmp(name, XR_MND_HEADLESS_EXTENSION_NAME) == 0)
            in->headlessEnabled = true;
        else if (std::strcmp(name, XR_KHR_OPENGL_ENABLE_EXTENSION_NAME) == 0)
            in->openglEnabled = true;
        else
            return XR_ERROR_EXTENSION_NOT_PRESENT;
    }
    // The checks above touch only the caller's data and the new object. From here on shared state
    // is used: the set of opened records and the registry.
    std::lock_guard guard(Lock());
    in->applicationName = app.applicationName;
    // On failure the instance is freed on return, which also closes a record that was already
    // opened.
    if (!Configure(*in))
        return XR_ERROR_INITIALIZATION_FAILED;
    // This has to come before the std::move below, which leaves `in` empty.
    in->record.Line("instance", 0,
                    ", \"application\": " + Quoted(in->applicationName) +
                        ", \"headless\": " + (in->headlessEnabled ? "true" : "false") +
                        ", \"opengl\": " + (in->openglEnabled ? "true" : "false"));
    *instance = ToHandle<XrInstance>(Register(std::move(in)));
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL DestroyInstance(XrInstance instance) {
    std::lock_guard guard(Lock());
    Instance* in = GetInstance(instance);
    if (!in)
        return XR_ERROR_HANDLE_INVALID;
    // Sessions go before action sets because they hold pointers to the sets attached to them.
    // DestroySessionObject removes its session from the list, which ends the loop.
    while (!in->sessions.empty())
        DestroySessionObject(in->sessions.back());
    while (!in->actionSets.empty()) {
        ActionSet* set = in->actionSets.back();
        // The set owns no actions in memory, it only points at them, so each is unregistered here
        // while the set's list still exists.
        for (Action* a : set->actions)
            Unregister(a->handle);
        in->actionSets.pop_back();
        Unregister(set->handle);
    }
    // Written before Unregister, which deletes the instance and with it closes the record.
    in->record.Line("destroyInstance", 0);
    Unregister(in->handle);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL GetInstanceProperties(XrInstance instance, XrInstanceProperties* props) {
    std::lock_guard guard(Lock());
    if (!GetInstance(instance))
        return XR_ERROR_HANDLE_INVALID;
    if (!props || props->type != XR_TYPE_INSTANCE_PROPERTIES)
        return XR_ERROR_VALIDATION_FAILURE;
    props->runtimeVersion = XR_MAKE_VERSION(0, 1, 0);
    std::snprintf(props->runtimeName, sizeof props->runtimeName, "%s", "keyhole test runtime");
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL PollEvent(XrInstance instance, XrEventDataBuffer* event) {
    std::lock_guard guard(Lock());
    Instance* in = GetInstance(instance);
    if (!in)
        return XR_ERROR_HANDLE_INVALID;
    if (!event || event->type != XR_TYPE_EVENT_DATA_BUFFER)
        return XR_ERROR_VALIDATION_FAILURE;
    // Losses are reported ahead of the events still queued, once, and the counter starts again
    // from zero. The next call goes on with the queue.
    if (in->eventsLost > 0) {
        XrEventDataEventsLost lost{XR_TYPE_EVENT_DATA_EVENTS_LOST};
        lost.lostEventCount = in->eventsLost;
        in->eventsLost = 0;
        // The caller's buffer is larger than this event; the bytes past it keep their old content.
        std::memcpy(event, &lost, sizeof lost);
        return XR_SUCCESS;
    }
    // XR_EVENT_UNAVAILABLE is a success code: it tells the application's polling loop to stop, and
    // the buffer is left untouched.
    if (in->events.empty())
        return XR_EVENT_UNAVAILABLE;
    *event = in->events.front();
    in->events.pop_front();
    return XR_SUCCESS;
}

// The reflection header's list macro expands to one case per known result, each returning the
// enumerant's spelling. Null means a value the header does not list, for which WriteName uses its
// fallback.
const char* ResultName(XrResult value) {
    switch (value) {
#define KEYHOLE_XRRT_NAME(n, v) \
    case n:                     \
        return #n;
        XR_LIST_ENUM_XrResult(KEYHOLE_XRRT_NAME);
        default:
            return nullptr;
    }
}

const char* StructureTypeName(XrStructureType value) {
    // Reuses the case macro defined inside ResultName, which is why that is undefined only after
    // this function.
    switch (value) {
        XR_LIST_ENUM_XrStructureType(KEYHOLE_XRRT_NAME);
        default:
            return nullptr;
    }
#undef KEYHOLE_XRRT_NAME
}

// Writes an enumerant's name, or `fallback` for a value the runtime does not know.
XrResult WriteName(XrInstance instance, char* buffer, size_t size, const char* name,
                   const std::string& fallback) {
    std::lock_guard guard(Lock());
    if (!GetInstance(instance))
        return XR_ERROR_HANDLE_INVALID;
    if (!buffer)
        return XR_ERROR_VALIDATION_FAILURE;
    // snprintf cuts a name that is too long and always terminates it within `size`.
    std::snprintf(buffer, size, "%s", name ? name : fallback.c_str());
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL ResultToString(XrInstance instance, XrResult value, char buffer[]) {
    // The sign picks the prefix, and the number keeps its own sign: an unlisted -9999 gives
    // "XR_UNKNOWN_FAILURE_-9999".
    return WriteName(instance, buffer, XR_MAX_RESULT_STRING_SIZE, ResultName(value),
                     std::string(value >= 0 ? "XR_UNKNOWN_SUCCESS_" : "XR_UNKNOWN_FAILURE_") +
                         std::to_string(static_cast<int>(value)));
}

XRAPI_ATTR XrResult XRAPI_CALL StructureTypeToString(XrInstance instance, XrStructureType value,
                                                     char buffer[]) {
    return WriteName(instance, buffer, XR_MAX_STRUCTURE_NAME_SIZE, StructureTypeName(value),
                     "XR_UNKNOWN_STRUCTURE_TYPE_" + std::to_string(static_cast<int>(value)));
}

XRAPI_ATTR XrResult XRAPI_CALL StringToPath(XrInstance instance, const char* text, XrPath* path) {
    std::lock_guard guard(Lock());
    Instance* in = GetInstance(instance);
    if (!in)
        return XR_ERROR_HANDLE_INVALID;
    if (!text || !path)
        return XR_ERROR_VALIDATION_FAILURE;
    // Checked before interning, so no malformed text ever gets a path from this call.
    if (!WellFormedPath(text))
        return XR_ERROR_PATH_FORMAT_INVALID;
    constexpr size_t kMaxPaths = 1 << 16;
    // At the limit of 65536 paths only new texts are refused; one that is interned already still
    // gets its id.
    if (in->paths.size() >= kMaxPaths && !in->pathIds.count(text))
        return XR_ERROR_PATH_COUNT_EXCEEDED;
    *path = in->Intern(text);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL PathToString(XrInstance instance, XrPath path, uint32_t capacity,
                                            uint32_t* count, char* buffer) {
    std::lock_guard guard(Lock());
    Instance* in = GetInstance(instance);
    if (!in)
        return XR_ERROR_HANDLE_INVALID;
    // Null for XR_NULL_PATH and for any id beyond the last one handed out.
    const std::string* text = in->PathText(path);
    if (!text)
        return XR_ERROR_PATH_INVALID;
    return FillString(capacity, count, buffer, *text);
}

// ---------------------------------------------------------------------------------------------
// System

XRAPI_ATTR XrResult XRAPI_CALL GetSystem(XrInstance instance, const XrSystemGetInfo* info,
                                         XrSystemId* system) {
    std::lock_guard guard(Lock());
    if (!GetInstance(instance))
        return XR_ERROR_HANDLE_INVALID;
    if (!info || !system || info->type != XR_TYPE_SYSTEM_GET_INFO)
        return XR_ERROR_VALIDATION_FAILURE;
    // A handheld display is a valid request that this runtime cannot serve, so it gets a different
    // error from a value that is no known form factor.
    if (info->formFactor == XR_FORM_FACTOR_HANDHELD_DISPLAY)
        return XR_ERROR_FORM_FACTOR_UNSUPPORTED;
    if (info->formFactor != XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY)
        return XR_ERROR_VALIDATION_FAILURE;
    *system = kSystemId;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL GetSystemProperties(XrInstance instance, XrSystemId system,
                                                   XrSystemProperties* props) {
    std::lock_guard guard(Lock());
    if (!GetInstance(instance))
        return XR_ERROR_HANDLE_INVALID;
    if (system != kSystemId)
        return XR_ERROR_SYSTEM_INVALID;
    if (!props || props->type != XR_TYPE_SYSTEM_PROPERTIES)
        return XR_ERROR_VALIDATION_FAILURE;
    props->systemId = kSystemId;
    props->vendorId = 0x4b48;
    std::snprintf(props->systemName, sizeof props->systemName, "%s", "keyhole test headset");
    // The same limit of 2048 is reported per view by EnumerateViewConfigurationViews; change them
    // together.
    props->graphicsProperties.maxSwapchainImageWidth = 2048;
    props->graphicsProperties.maxSwapchainImageHeight = 2048;
    // EndFrame refuses more layers than this same constant.
    props->graphicsProperties.maxLayerCount = XR_MIN_COMPOSITION_LAYERS_SUPPORTED;
    props->trackingProperties.orientationTracking = XR_TRUE;
    props->trackingProperties.positionTracking = XR_TRUE;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL EnumerateViewConfigurations(XrInstance instance, XrSystemId system,
                                                           uint32_t capacity, uint32_t* count,
                                                           XrViewConfigurationType* out) {
    std::lock_guard guard(Lock());
    if (!GetInstance(instance))
        return XR_ERROR_HANDLE_INVALID;
    if (system != kSystemId)
        return XR_ERROR_SYSTEM_INVALID;
    // Stereo is the only view configuration, and the other entry points that take a type refuse
    // the rest.
    return FillCount(capacity, count, out,
                     std::vector<XrViewConfigurationType>{XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO});
}

XRAPI_ATTR XrResult XRAPI_CALL GetViewConfigurationProperties(XrInstance instance, XrSystemId system,
                                                              XrViewConfigurationType type,
                                                              XrViewConfigurationProperties* props) {
    std::lock_guard guard(Lock());
    if (!GetInstance(instance))
        return XR_ERROR_HANDLE_INVALID;
    if (system != kSystemId)
        return XR_ERROR_SYSTEM_INVALID;
    if (!props || props->type != XR_TYPE_VIEW_CONFIGURATION_PROPERTIES)
        return XR_ERROR_VALIDATION_FAILURE;
    if (type != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
        return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
    props->viewConfigurationType = type;
    props->fovMutable = XR_TRUE;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL EnumerateViewConfigurationViews(XrInstance instance, XrSystemId system,
                                                               XrViewConfigurationType type,
                                                               uint32_t capacity, uint32_t* count,
                                                               XrViewConfigurationView* out) {
    std::lock_guard guard(Lock());
    Instance* in = GetInstance(instance);
    if (!in)
        return XR_ERROR_HANDLE_INVALID;
    if (system != kSystemId)
        return XR_ERROR_SYSTEM_INVALID;
    if (type != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
        return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
    bool fill;
    // The count is fixed at two, left and right, as in LocateViews and CheckProjection. TwoCall
    // checks the type of both structures before either is written.
    if (const XrResult r = TwoCall(capacity, count, out, 2, XR_TYPE_VIEW_CONFIGURATION_VIEW, fill); !fill)
        return r;
    for (int i = 0; i < 2; ++i) {
        // The recommended size comes from the script's settings, so a test can choose how large
        // its eye images are.
        out[i].recommendedImageRectWidth = static_cast<uint32_t>(in->script.settings.eyeWidth);
        out[i].recommendedImageRectHeight = static_cast<uint32_t>(in->script.settings.eyeHeight);
        out[i].maxImageRectWidth = 2048;
        out[i].maxImageRectHeight = 2048;
        out[i].recommendedSwapchainSampleCount = 1;
        out[i].maxSwapchainSampleCount = 1;
    }
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL EnumerateEnvironmentBlendModes(XrInstance instance, XrSystemId system,
                                                              XrViewConfigurationType type, uint32_t capacity,
                                                              uint32_t* count, XrEnvironmentBlendMode* out) {
    std::lock_guard guard(Lock());
    if (!GetInstance(instance))
        return XR_ERROR_HANDLE_INVALID;
    if (system != kSystemId)
        return XR_ERROR_SYSTEM_INVALID;
    if (type != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
        return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
    // Opaque is the only mode offered here and the only one EndFrame accepts.
    return FillCount(capacity, count, out,
                     std::vector<XrEnvironmentBlendMode>{XR_ENVIRONMENT_BLEND_MODE_OPAQUE});
}

// ---------------------------------------------------------------------------------------------
// Session

XRAPI_ATTR XrResult XRAPI_CALL CreateSession(XrInstance instance, const XrSessionCreateInfo* info,
                                             XrSession* session) {
    std::lock_guard guard(Lock());
    Instance* in = GetInstance(instance);
    if (!in)
        return XR_ERROR_HANDLE_INVALID;
    if (!info || !session || info->type != XR_TYPE_SESSION_CREATE_INFO || info->createFlags != 0)
        return XR_ERROR_VALIDATION_FAILURE;
    if (info->systemId != kSystemId)
        return XR_ERROR_SYSTEM_INVALID;
    // Stays null when the application passes no graphics binding, which makes the session headless
    // further down.
    const XrGraphicsBindingOpenGLXlibKHR* gl = nullptr;
    // Every structure in the chain has to be the Xlib OpenGL binding; a single other one fails the
    // call.
    for (auto* next = static_cast<const XrBaseInStructure*>(info->next); next; next = next->next) {
        if (next->type == XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR)
            gl = reinterpret_cast<const XrGraphicsBindingOpenGLXlibKHR*>(next);
        else
            return XR_ERROR_GRAPHICS_DEVICE_INVALID;  // a binding of a graphics API the runtime has not
    }
    if (gl) {
        if (!in->openglEnabled)
            return XR_ERROR_VALIDATION_FAILURE;
        // OpenXR requires the application to ask for the graphics requirements before it creates a
        // session with a graphics binding.
        if (!in->glRequirementsQueried)
            return XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING;
        if (!gl->xDisplay || !gl->glxContext)
            return XR_ERROR_GRAPHICS_DEVICE_INVALID;
    } else if (!in->headlessEnabled) {
        return XR_ERROR_GRAPHICS_DEVICE_INVALID;
    }
    // One session at a time: the next can be created after the first is destroyed.
    if (!in->sessions.empty())
        return XR_ERROR_LIMIT_REACHED;
    auto s = std::make_unique<Session>();
    s->instance = in;
    s->headless = gl == nullptr;
    if (gl) {
        s->display = gl->xDisplay;
        s->drawable = gl->glxDrawable;
        s->context = gl->glxContext;
    }
    const ScriptSettings& set = in->script.settings;
    // The devices start at rest and both hands start with the profile from the settings; script
    // steps change them later.
    RestDevices(s->devices);
    s->deviceProfile[0] = s->deviceProfile[1] = set.profile;
    s->focusedFlag = set.focused;
    // A localHeight of 1.6 puts the local space's origin 1.6 m above the stage's floor.
    s->local.p = {0.0f, set.localHeight, 0.0f};
    s->bounds[0] = set.bounds[0];
    s->bounds[1] = set.bounds[1];
    // Kept because `s` is empty once Adopt has taken the object; the registry owns it from then
    // on.
    Session* raw = s.get();
    *session = Adopt<XrSession>(std::move(s), in->sessions);
    in->record.Line("session", 0,
                    std::string(", \"graphics\": \"") + (raw->headless ? "headless" : "opengl") + "\"");
    // Must follow Adopt, which gives the session the handle that its events carry. Both states are
    // announced in turn, and READY is the one BeginSession insists on.
    SetState(*raw, XR_SESSION_STATE_IDLE);
    SetState(*raw, XR_SESSION_STATE_READY);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL DestroySession(XrSession session) {
    std::lock_guard guard(Lock());
    Session* s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    DestroySessionObject(s);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL BeginSession(XrSession session, const XrSessionBeginInfo* info) {
    std::lock_guard guard(Lock());
    Session* s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    if (!info || info->type != XR_TYPE_SESSION_BEGIN_INFO)
        return XR_ERROR_VALIDATION_FAILURE;
    if (s->lost)
        return XR_ERROR_SESSION_LOST;
    if (s->running)
        return XR_ERROR_SESSION_RUNNING;
    // A headless session has no views, so whatever type it passes is ignored. For the rest, mono
    // is a real type that is not supported, and anything else counts as a bad argument.
    if (!s->headless && info->primaryViewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO) {
        return info->primaryViewConfigurationType == XR_VIEW_CONFIGURATION_TYPE_PRIMARY_MONO
                   ? XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED
                   : XR_ERROR_VALIDATION_FAILURE;
    }
    // Tested after the running check, so a second BeginSession says that the session is running
    // and not that it is not ready.
    if (s->state != XR_SESSION_STATE_READY)
        return XR_ERROR_SESSION_NOT_READY;
    s->running = true;
    s->exitRequested = false;
    s->instance->record.Line("begin", s->frame);
    // Set directly, before the script runs, so that its first steps already act on a synchronized
    // session.
    SetState(*s, XR_SESSION_STATE_SYNCHRONIZED);
    // The script's first steps (those before its first frame) happen now, so that the first
    // frame already has them.
    RunScript(*s);
    // Moves on from SYNCHRONIZED to what the flags ask for, including any that the first steps
    // have just changed.
    Settle(*s);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL EndSession(XrSession session) {
    std::lock_guard guard(Lock());
    Session* s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    if (s->lost)
        return XR_ERROR_SESSION_LOST;
    if (!s->running)
        return XR_ERROR_SESSION_NOT_RUNNING;
    // The application may only end a session that has been told to stop. RequestExitSession is its
    // way to ask for that.
    if (s->state != XR_SESSION_STATE_STOPPING)
        return XR_ERROR_SESSION_NOT_STOPPING;
    Instance& in = *s->instance;
    // With no frame chosen (-1) the image is written now, from the last projection layer. If a
    // frame was chosen and nothing has been written by now, the record gets an error line, so a
    // test sees why its PNG is absent.
    if (!in.pngPath.empty() && in.pngFrame < 0 && !s->pngWritten)
        WriteEyePng(*s);
    else if (!in.pngPath.empty() && !s->pngWritten)
        in.record.Line("png", s->frame,
                       ", \"error\": \"frame " + std::to_string(in.pngFrame) + " was never submitted\"");
    s->running = false;
    // Drops a frame that was waited for or begun but not ended.
    s->frameWaited = s->frameBegun = false;
    s->instance->record.Line("end", s->frame, ", \"framesSubmitted\": " + std::to_string(s->framesSubmitted));
    // The session passes through IDLE and stays in EXITING, where BeginSession answers
    // XR_ERROR_SESSION_NOT_READY.
    SetState(*s, XR_SESSION_STATE_IDLE);
    SetState(*s, XR_SESSION_STATE_EXITING);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL RequestExitSession(XrSession session) {
    std::lock_guard guard(Lock());
    Session* s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    XrResult r;
    if (!Running(*s, r))
        return r;
    // The second argument says who asked for the exit.
    RequestExit(*s, "application");
    return XR_SUCCESS;
}

// ---------------------------------------------------------------------------------------------
// Frames

XRAPI_ATTR XrResult XRAPI_CALL WaitFrame(XrSession session, const XrFrameWaitInfo* info,
                                         XrFrameState* state) {
    std::lock_guard guard(Lock());
    Session* s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    if ((info && info->type != XR_TYPE_FRAME_WAIT_INFO) || !state || state->type != XR_TYPE_FRAME_STATE)
        return XR_ERROR_VALIDATION_FAILURE;
    XrResult r;
    if (!Running(*s, r))
        return r;
    // Nothing sleeps here: a test's frames run as fast as the application makes them. Waiting
    // twice without beginning a frame reports the same time again, since only EndFrame advances
    // the frame number.
    s->frameWaited = true;
    // The time is derived from the frame's number and not from a clock, so it does not depend on
    // how fast the test runs.
    state->predictedDisplayTime = s->TimeOf(s->frame);
    state->predictedDisplayPeriod = s->Period();
    // Rank 2 is visible and 3 is focused. A headless session is never asked to render.
    state->shouldRender = !s->headless && Rank(s->state) >= 2 ? XR_TRUE : XR_FALSE;
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL BeginFrame(XrSession session, const XrFrameBeginInfo* info) {
    std::lock_guard guard(Lock());
    Session* s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    if (info && info->type != XR_TYPE_FRAME_BEGIN_INFO)
        return XR_ERROR_VALIDATION_FAILURE;
    XrResult r;
    if (!Running(*s, r))
        return r;
    if (!s->frameWaited)
        return XR_ERROR_CALL_ORDER_INVALID;
    // Each begin uses up one wait, even when the frame is discarded below.
    s->frameWaited = false;
    // An earlier frame was begun and never ended. XR_FRAME_DISCARDED is a success code, and
    // frameBegun stays set, so the new frame can be ended as usual.
    if (s->frameBegun)
        return XR_FRAME_DISCARDED;
    s->frameBegun = true;
    return XR_SUCCESS;
}

// Checks both eyes of a projection layer and notes in `views` which image each one shows. On an
// error `views` may be half filled, so the caller must not use it then.
XrResult CheckProjection(Session& s, const XrCompositionLayerProjection& p, ViewImage (&views)[2]) {
    Space* sp = GetSpace(p.space);
    if (!sp)
        return XR_ERROR_HANDLE_INVALID;
    if (sp->session != &s)
        return XR_ERROR_VALIDATION_FAILURE;
    if (p.viewCount != 2 || !p.views)
        return XR_ERROR_VALIDATION_FAILURE;
    for (uint32_t v = 0; v < 2; ++v) {
        const XrCompositionLayerProjectionView& view = p.views[v];
        if (view.type != XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW)
            return XR_ERROR_VALIDATION_FAILURE;
        if (!PoseValid(view.pose))
            return XR_ERROR_POSE_INVALID;
        Swapchain* sc = GetSwapchain(view.subImage.swapchain);
        if (!sc)
            return XR_ERROR_HANDLE_INVALID;
        if (sc->session != &s)
            return XR_ERROR_VALIDATION_FAILURE;
        // -1 until an image has been released once; before that there is nothing to show.
        if (sc->lastReleased < 0)
            return XR_ERROR_LAYER_INVALID;
        const XrRect2Di& rc = view.subImage.imageRect;
        // The rectangle must not be empty and must lie within the image. On an image 2048 wide,
        // offset 1024 with width 1024 fits and width 1025 does not. The sum is done in 64 bits
        // because two large 32-bit values would overflow.
        if (rc.offset.x < 0 || rc.offset.y < 0 || rc.extent.width <= 0 || rc.extent.height <= 0 ||
            static_cast<int64_t>(rc.offset.x) + rc.extent.width > sc->info.width ||
            static_cast<int64_t>(rc.offset.y) + rc.extent.height > sc->info.height)
            return XR_ERROR_SWAPCHAIN_RECT_INVALID;
        if (view.subImage.imageArrayIndex >= sc->info.arraySize)
            return XR_ERROR_VALIDATION_FAILURE;
        // The index of the released image is stored now, since a later release changes
        // lastReleased. The swapchain is kept by handle and not by pointer, so one destroyed in
        // the meantime can be noticed by a lookup.
        views[v] = {sc->handle, static_cast<uint32_t>(sc->lastReleased), rc, view.subImage.imageArrayIndex};
    }
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL EndFrame(XrSession session, const XrFrameEndInfo* info) {
    std::lock_guard guard(Lock());
    Session* s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    if (!info || info->type != XR_TYPE_FRAME_END_INFO)
        return XR_ERROR_VALIDATION_FAILURE;
    XrResult r;
    if (!Running(*s, r))
        return r;
    // The frame has to be open. The returns below leave it open, so after an error the application
    // can call EndFrame again for the same frame.
    if (!s->frameBegun)
        return XR_ERROR_CALL_ORDER_INVALID;
    // Only the sign is checked; the time need not be the one WaitFrame predicted.
    if (info->displayTime <= 0)
        return XR_ERROR_TIME_INVALID;
    if (info->environmentBlendMode != XR_ENVIRONMENT_BLEND_MODE_OPAQUE)
        return XR_ERROR_ENVIRONMENT_BLEND_MODE_UNSUPPORTED;
    if (info->layerCount > XR_MIN_COMPOSITION_LAYERS_SUPPORTED)
        return XR_ERROR_LAYER_LIMIT_EXCEEDED;
    if (info->layerCount > 0 && !info->layers)
        return XR_ERROR_VALIDATION_FAILURE;
    // Gathered in locals, so that a bad layer later in the list leaves the session's last views as
    // they were.
    bool haveLayer = false;
    ViewImage views[2];
    for (uint32_t i = 0; i < info->layerCount; ++i) {
        const XrCompositionLayerBaseHeader* layer = info->layers[i];
        if (!layer)
            return XR_ERROR_LAYER_INVALID;
        if (layer->type == XR_TYPE_COMPOSITION_LAYER_PROJECTION) {
            ViewImage these[2];
            const XrResult pr =
                CheckProjection(*s, *reinterpret_cast<const XrCompositionLayerProjection*>(layer), these);
            if (pr != XR_SUCCESS)
                return pr;
            // With several projection layers the last one wins, and it is the one WriteEyePng gets
            // to see.
            haveLayer = true;
            views[0] = these[0];
            views[1] = these[1];
        } else if (layer->type == XR_TYPE_COMPOSITION_LAYER_QUAD) {
            // Quad layers are only validated: their handles, their session, a released image and
            // the pose. Nothing of them is kept for the PNG.
            const auto& q = *reinterpret_cast<const XrCompositionLayerQuad*>(layer);
            Space* sp = GetSpace(q.space);
            Swapchain* sc = GetSwapchain(q.subImage.swapchain);
            if (!sp || !sc)
                return XR_ERROR_HANDLE_INVALID;
            if (sp->session != s || sc->session != s)
                return XR_ERROR_VALIDATION_FAILURE;
            if (sc->lastReleased < 0)
                return XR_ERROR_LAYER_INVALID;
            if (!PoseValid(q.pose))
                return XR_ERROR_POSE_INVALID;
        } else {
            return XR_ERROR_LAYER_INVALID;
        }
    }
    // All checks have passed; from here on the frame counts as submitted and the session changes.
    s->frameBegun = false;
    ++s->framesSubmitted;
    // A frame without a projection layer keeps the views of an earlier one, so the PNG at the
    // session's end shows the last image there was.
    if (haveLayer) {
        s->haveLayer = true;
        s->lastViews[0] = views[0];
        s->lastViews[1] = views[1];
    }
    // Compared before the number goes up, so pngFrame 0 means the first frame submitted.
    if (!s->instance->pngPath.empty() && s->instance->pngFrame == s->frame)
        WriteEyePng(*s);
    ++s->frame;
    // Counts down the frames that the current script step still lasts.
    if (s->remaining > 0)
        --s->remaining;
    // Runs after the frame number has advanced, so the steps it plays take effect for the next
    // frame, before the application waits for it.
    RunScript(*s);
    return XR_SUCCESS;
}

// ---------------------------------------------------------------------------------------------
// Spaces

XRAPI_ATTR XrResult XRAPI_CALL EnumerateReferenceSpaces(XrSession session, uint32_t capacity, uint32_t* count,
                                                        XrReferenceSpaceType* out) {
    std::lock_guard guard(Lock());
    Session* s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    std::vector<XrReferenceSpaceType> types{XR_REFERENCE_SPACE_TYPE_VIEW, XR_REFERENCE_SPACE_TYPE_LOCAL};
    // The stage is optional, so a test can see how the application copes without one. Supported
    // must give the same answer as this list.
    if (s->instance->script.settings.stage)
        types.push_back(XR_REFERENCE_SPACE_TYPE_STAGE);
    return FillCount(capacity, count, out, types);
}

// Used both for creating spaces and for asking about bounds, so the two agree on which types
// exist.
bool Supported(Session& s, XrReferenceSpaceType t) {
    return t == XR_REFERENCE_SPACE_TYPE_VIEW || t == XR_REFERENCE_SPACE_TYPE_LOCAL ||
           (t == XR_REFERENCE_SPACE_TYPE_STAGE && s.instance->script.settings.stage);
}

XRAPI_ATTR XrResult XRAPI_CALL CreateReferenceSpace(XrSession session, const XrReferenceSpaceCreateInfo* info,
                                                    XrSpace* space) {
    std::lock_guard guard(Lock());
    Session* s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    if (!info || !space || info->type != XR_TYPE_REFERENCE_SPACE_CREATE_INFO)
        return XR_ERROR_VALIDATION_FAILURE;
    if (s->lost)
        return XR_ERROR_SESSION_LOST;
    if (!Supported(*s, info->referenceSpaceType))
        return XR_ERROR_REFERENCE_SPACE_UNSUPPORTED;
    if (!PoseValid(info->poseInReferenceSpace))
        return XR_ERROR_POSE_INVALID;
    // isAction keeps its default of false, so WorldPose goes by the reference type.
    auto sp = std::make_unique<Space>();
    sp->session = s;
    sp->reference = info->referenceSpaceType;
    sp->offset = FromXr(info->poseInReferenceSpace);
    *space = Adopt<XrSpace>(std::move(sp), s->spaces);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL GetReferenceSpaceBoundsRect(XrSession session, XrReferenceSpaceType type,
                                                           XrExtent2Df* bounds) {
    std::lock_guard guard(Lock());
    Session* s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    if (!bounds)
        return XR_ERROR_VALIDATION_FAILURE;
    if (!Supported(*s, type))
        return XR_ERROR_REFERENCE_SPACE_UNSUPPORTED;
    // Only the stage has bounds, and only when both sides are above zero.
    // XR_SPACE_BOUNDS_UNAVAILABLE is a success code, so callers have to look for it; the size is
    // zeroed as well.
    if (type != XR_REFERENCE_SPACE_TYPE_STAGE || s->bounds[0] <= 0.0f || s->bounds[1] <= 0.0f) {
        *bounds = {0.0f, 0.0f};
        return XR_SPACE_BOUNDS_UNAVAILABLE;
    }
    *bounds = {s->bounds[0], s->bounds[1]};
    return XR_SUCCESS;
}

// Has a name of its own because DestroySpace is the helper that takes the object; kEntries
// publishes this one as xrDestroySpace.
XRAPI_ATTR XrResult XRAPI_CALL DestroySpaceEntry(XrSpace space) {
    std::lock_guard guard(Lock());
    Space* sp = GetSpace(space);
    if (!sp)
        return XR_ERROR_HANDLE_INVALID;
    DestroySpace(sp);
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL LocateSpace(XrSpace space, XrSpace baseSpace, XrTime time,
                                           XrSpaceLocation* location) {
    std::lock_guard guard(Lock());
    Space* sp = GetSpace(space);
    Space* base = GetSpace(baseSpace);
    if (!sp || !base)
        return XR_ERROR_HANDLE_INVALID;
    // Spaces of different sessions cannot be related to each other.
    if (sp->session != base->session || !location || location->type != XR_TYPE_SPACE_LOCATION)
        return XR_ERROR_VALIDATION_FAILURE;
    XrSpaceVelocity* velocity = nullptr;
    // Velocity is optional, and other structures in the chain are skipped without an error.
    for (auto* next = static_cast<XrBaseOutStructure*>(location->next); next; next = next->next) {
        if (next->type == XR_TYPE_SPACE_VELOCITY)
            velocity = reinterpret_cast<XrSpaceVelocity*>(next);
    }
    // The time is validated but does not select a pose: the devices' present state is used for any
    // time.
    if (const XrResult t = CheckTime(time); t != XR_SUCCESS)
        return t;
    Session& s = *sp->session;
    if (s.lost)
        return XR_ERROR_SESSION_LOST;
    Pose a, b;
    // Cleared before the poses are worked out, so that the return for an untracked space leaves no
    // stale velocity behind.
    if (velocity) {
        velocity->velocityFlags = 0;
        velocity->linearVelocity = {0.0f, 0.0f, 0.0f};
        velocity->angularVelocity = {0.0f, 0.0f, 0.0f};
    }
    // A space that cannot be located is not an error: the call succeeds with no flags set and an
    // identity pose, and the application has to test the flags.
    if (!WorldPose(s, *sp, a) || !WorldPose(s, *base, b)) {
        location->locationFlags = 0;
        location->pose = ToXr(Pose{});
        return XR_SUCCESS;
    }
    location->locationFlags = kAllLocationFlags;
    // Both poses are in the stage's frame, and undoing the base gives the one relative to the
    // other. With no rotation, a base at (0, 1, 0) and a space at (0, 3, 0) give (0, 2, 0).
    location->pose = ToXr(Compose(Inverse(b), a));
    if (velocity) {
        // Velocity is always reported as zero and valid for a located space, even if the script
        // moves the device.
        velocity->velocityFlags = XR_SPACE_VELOCITY_LINEAR_VALID_BIT | XR_SPACE_VELOCITY_ANGULAR_VALID_BIT;
    }
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL LocateViews(XrSession session, const XrViewLocateInfo* info,
                                           XrViewState* viewState, uint32_t capacity, uint32_t* count,
                                           XrView* views) {
    std::lock_guard guard(Lock());
    Session* s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    if (!info || info->type != XR_TYPE_VIEW_LOCATE_INFO || !viewState ||
        viewState->type != XR_TYPE_VIEW_STATE || !count)
        return XR_ERROR_VALIDATION_FAILURE;
    Space* base = GetSpace(info->space);
    if (!base)
        return XR_ERROR_HANDLE_INVALID;
    if (base->session != s)
        return XR_ERROR_VALIDATION_FAILURE;
    if (info->viewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
        return info->viewConfigurationType == XR_VIEW_CONFIGURATION_TYPE_PRIMARY_MONO
                   ? XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED
                   : XR_ERROR_VALIDATION_FAILURE;
    if (const XrResult t = CheckTime(info->displayTime); t != XR_SUCCESS)
        return t;
    if (s->lost)
        return XR_ERROR_SESSION_LOST;
    bool fill;
    // A count query ends here, before viewState has been written.
    if (const XrResult r = TwoCall(capacity, count, views, 2, XR_TYPE_VIEW, fill); !fill)
        return r;
    // Each eye sits half the distance from the head's centre: an ipd of 0.064 gives 0.032 to
    // either side.
    const float half = s->instance->script.settings.ipd * 0.5f;
    // The angles are left, right, up and down, in radians. Each eye sees further outwards (0.95)
    // than towards the nose (0.75), so the two are mirror images and neither frustum is symmetric.
    const XrFovf fovs[2] = {{-0.95f, 0.75f, 0.80f, -0.85f}, {-0.75f, 0.95f, 0.80f, -0.85f}};
    Pose head, b;
    const Device& d = s->devices[kHead];
    // Needs a tracked head as well as a base space that can be located. WorldPose is the last
    // test, and `b` is only used when all three hold.
    const bool valid = d.connected && d.tracked && WorldPose(*s, *base, b);
    if (valid)
        head = Compose(Inverse(b), EngineToXr(d.position, d.rotation));
    // The location flags can stand in here because OpenXR gives the view state's valid and tracked
    // bits the same values.
    viewState->viewStateFlags = valid ? kAllLocationFlags : 0;
    for (uint32_t i = 0; i < 2; ++i) {
        views[i].fov = fovs[i];
        Pose eye;
        // The offset is in the head's frame, so composing it with the head's pose turns the eyes
        // as the head turns. Left is -X.
        eye.p = {i == 0 ? -half : half, 0.0f, 0.0f};
        // Both views are always filled in; without tracking they are identity poses and the flags
        // above are 0.
        views[i].pose = ToXr(valid ? Compose(head, eye) : Pose{});
    }
    return XR_SUCCESS;
}

// ---------------------------------------------------------------------------------------------
// Entry points by name

struct Entry {
    const char* name;
    // Stored under one generic function type; the caller has to cast it back to the type that
    // belongs to the name before calling it.
    PFN_xrVoidFunction function;
    int extension;  // 0 core, 1 XR_KHR_opengl_enable
};

// `n` supplies the public name, with "xr" put in front, and `f` the function. They are separate
// because the two can differ, as they do for DestroySpace.
#define KEYHOLE_XRRT_ENTRY(n, f) \
    { "xr" #n, reinterpret_cast<PFN_xrVoidFunction>(f), 0 }
// An entry point missing from this table cannot be reached by the application, since
// GetInstanceProcAddr searches nothing else apart from its own name.
const Entry kEntries[] = {
    KEYHOLE_XRRT_ENTRY(EnumerateInstanceExtensionProperties, EnumerateInstanceExtensionProperties),
    KEYHOLE_XRRT_ENTRY(EnumerateApiLayerProperties, EnumerateApiLayerProperties),
    KEYHOLE_XRRT_ENTRY(CreateInstance, CreateInstance),
    KEYHOLE_XRRT_ENTRY(DestroyInstance, DestroyInstance),
    KEYHOLE_XRRT_ENTRY(GetInstanceProperties, GetInstanceProperties),
    KEYHOLE_XRRT_ENTRY(PollEvent, PollEvent),
    KEYHOLE_XRRT_ENTRY(ResultToString, ResultToString),
    KEYHOLE_XRRT_ENTRY(StructureTypeToString, StructureTypeToString),
    KEYHOLE_XRRT_ENTRY(StringToPath, StringToPath),
    KEYHOLE_XRRT_ENTRY(PathToString, PathToString),
    KEYHOLE_XRRT_ENTRY(GetSystem, GetSystem),
    KEYHOLE_XRRT_ENTRY(GetSystemProperties, GetSystemProperties),
    KEYHOLE_XRRT_ENTRY(EnumerateViewConfigurations, EnumerateViewConfigurations),
    KEYHOLE_XRRT_ENTRY(GetViewConfigurationProperties, GetViewConfigurationProperties),
    KEYHOLE_XRRT_ENTRY(EnumerateViewConfigurationViews, EnumerateViewConfigurationViews),
    KEYHOLE_XRRT_ENTRY(EnumerateEnvironmentBlendModes, EnumerateEnvironmentBlendModes),
    KEYHOLE_XRRT_ENTRY(CreateSession, CreateSession),
    KEYHOLE_XRRT_ENTRY(DestroySession, DestroySession),
    KEYHOLE_XRRT_ENTRY(BeginSession, BeginSession),
    KEYHOLE_XRRT_ENTRY(EndSession, EndSession),
    KEYHOLE_XRRT_ENTRY(RequestExitSession, RequestExitSession),
    KEYHOLE_XRRT_ENTRY(WaitFrame, WaitFrame),
    KEYHOLE_XRRT_ENTRY(BeginFrame, BeginFrame),
    KEYHOLE_XRRT_ENTRY(EndFrame, EndFrame),
    KEYHOLE_XRRT_ENTRY(EnumerateReferenceSpaces, EnumerateReferenceSpaces),
    KEYHOLE_XRRT_ENTRY(CreateReferenceSpace, CreateReferenceSpace),
    KEYHOLE_XRRT_ENTRY(GetReferenceSpaceBoundsRect, GetReferenceSpaceBoundsRect),
    KEYHOLE_XRRT_ENTRY(CreateActionSpace, CreateActionSpace),
    KEYHOLE_XRRT_ENTRY(DestroySpace, DestroySpaceEntry),
    KEYHOLE_XRRT_ENTRY(LocateSpace, LocateSpace),
    KEYHOLE_XRRT_ENTRY(LocateViews, LocateViews),
    KEYHOLE_XRRT_ENTRY(CreateActionSet, CreateActionSet),
    KEYHOLE_XRRT_ENTRY(DestroyActionSet, DestroyActionSet),
    KEYHOLE_XRRT_ENTRY(CreateAction, CreateAction),
    KEYHOLE_XRRT_ENTRY(DestroyAction, DestroyAction),
    KEYHOLE_XRRT_ENTRY(SuggestInteractionProfileBindings, SuggestInteractionProfileBindings),
    KEYHOLE_XRRT_ENTRY(AttachSessionActionSets, AttachSessionActionSets),
    KEYHOLE_XRRT_ENTRY(GetCurrentInteractionProfile, GetCurrentInteractionProfile),
    KEYHOLE_XRRT_ENTRY(SyncActions, SyncActions),
    KEYHOLE_XRRT_ENTRY(GetActionStateBoolean, GetActionStateBoolean),
    KEYHOLE_XRRT_ENTRY(GetActionStateFloat, GetActionStateFloat),
    KEYHOLE_XRRT_ENTRY(GetActionStateVector2f, GetActionStateVector2f),
    KEYHOLE_XRRT_ENTRY(GetActionStatePose, GetActionStatePose),
    KEYHOLE_XRRT_ENTRY(EnumerateBoundSourcesForAction, EnumerateBoundSourcesForAction),
    KEYHOLE_XRRT_ENTRY(GetInputSourceLocalizedName, GetInputSourceLocalizedName),
    KEYHOLE_XRRT_ENTRY(ApplyHapticFeedback, ApplyHapticFeedback),
    KEYHOLE_XRRT_ENTRY(StopHapticFeedback, StopHapticFeedback),
    KEYHOLE_XRRT_ENTRY(EnumerateSwapchainFormats, EnumerateSwapchainFormats),
    KEYHOLE_XRRT_ENTRY(CreateSwapchain, CreateSwapchain),
    KEYHOLE_XRRT_ENTRY(DestroySwapchain, DestroySwapchain),
    KEYHOLE_XRRT_ENTRY(EnumerateSwapchainImages, EnumerateSwapchainImages),
    KEYHOLE_XRRT_ENTRY(AcquireSwapchainImage, AcquireSwapchainImage),
    KEYHOLE_XRRT_ENTRY(WaitSwapchainImage, WaitSwapchainImage),
    KEYHOLE_XRRT_ENTRY(ReleaseSwapchainImage, ReleaseSwapchainImage),
    {"xrGetOpenGLGraphicsRequirementsKHR",
     reinterpret_cast<PFN_xrVoidFunction>(GetOpenGLGraphicsRequirementsKHR), 1},
};
#undef KEYHOLE_XRRT_ENTRY

XRAPI_ATTR XrResult XRAPI_CALL GetInstanceProcAddr(XrInstance instance, const char* name,
                                                   PFN_xrVoidFunction* function) {
    // The output is cleared right after this check, so a caller that ignores the result finds null
    // and not an old pointer.
    if (!name || !function)
        return XR_ERROR_VALIDATION_FAILURE;
    *function = nullptr;
    std::lock_guard guard(Lock());
    Instance* in = nullptr;
    // Without an instance, only the three functions needed to create one can be looked up.
    if (instance == XR_NULL_HANDLE) {
        const bool global = std::strcmp(name, "xrEnumerateInstanceExtensionProperties") == 0 ||
                            std::strcmp(name, "xrEnumerateApiLayerProperties") == 0 ||
                            std::strcmp(name, "xrCreateInstance") == 0;
        if (!global)
            return XR_ERROR_HANDLE_INVALID;
    } else {
        in = GetInstance(instance);
        if (!in)
            return XR_ERROR_HANDLE_INVALID;
    }
    // Handled apart from the table, which is defined before this function.
    if (std::strcmp(name, "xrGetInstanceProcAddr") == 0) {
        *function = reinterpret_cast<PFN_xrVoidFunction>(GetInstanceProcAddr);
        return XR_SUCCESS;
    }
    for (const Entry& e : kEntries) {
        if (std::strcmp(name, e.name) != 0)
            continue;
        // A function of an extension resolves only for an instance that enabled it, so an
        // application that forgot to do so fails here.
        if (e.extension == 1 && (!in || !in->openglEnabled))
            return XR_ERROR_FUNCTION_UNSUPPORTED;
        *function = e.function;
        return XR_SUCCESS;
    }
    // Unknown names end here with the output still null.
    return XR_ERROR_FUNCTION_UNSUPPORTED;
}

}  // namespace

}  // namespace keyhole::xrrt

// The one symbol the loader looks up in the library by name, hence C linkage and default
// visibility. It fills in the request and hands over GetInstanceProcAddr, through which everything
// else is found.
extern "C" __attribute__((visibility("default"))) XRAPI_ATTR XrResult XRAPI_CALL
xrNegotiateLoaderRuntimeInterface(const XrNegotiateLoaderInfo* loaderInfo,
                                  XrNegotiateRuntimeRequest* request) {
    // The type, version and size of both structures must match exactly, since a different size
    // would mean that the fields lie elsewhere. Nothing is written to the request unless every
    // check passes.
    if (!loaderInfo || !request || loaderInfo->structType != XR_LOADER_INTERFACE_STRUCT_LOADER_INFO ||
        loaderInfo->structVersion != XR_LOADER_INFO_STRUCT_VERSION ||
        loaderInfo->structSize != sizeof(XrNegotiateLoaderInfo) ||
        request->structType != XR_LOADER_INTERFACE_STRUCT_RUNTIME_REQUEST ||
        request->structVersion != XR_RUNTIME_INFO_STRUCT_VERSION ||
        request->structSize != sizeof(XrNegotiateRuntimeRequest))
        return XR_ERROR_INITIALIZATION_FAILED;
    // The loader's range of interface versions has to include version 1.
    if (loaderInfo->minInterfaceVersion > XR_CURRENT_LOADER_RUNTIME_VERSION ||
        loaderInfo->maxInterfaceVersion < XR_CURRENT_LOADER_RUNTIME_VERSION)
        return XR_ERROR_INITIALIZATION_FAILED;
    // The loader's range of API versions has to overlap 1.0.x. One from 1.0.0 to 1.5.0 is
    // accepted; one that starts at 1.1.0 is refused.
    if (loaderInfo->maxApiVersion < XR_MAKE_VERSION(1, 0, 0) ||
        loaderInfo->minApiVersion >= XR_MAKE_VERSION(1, 1, 0))
        return XR_ERROR_INITIALIZATION_FAILED;
    request->runtimeInterfaceVersion = XR_CURRENT_LOADER_RUNTIME_VERSION;
    request->runtimeApiVersion = XR_CURRENT_API_VERSION;
    request->getInstanceProcAddr = keyhole::xrrt::GetInstanceProcAddr;
    return XR_SUCCESS;
}
