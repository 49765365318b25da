#pragma once
// The test runtime's objects (instance, session, spaces, action sets, actions, swapchains),
// their handles, and the helpers the OpenXR entry points share. Everything is guarded by one
// lock: every entry point takes it first.
#define XR_USE_PLATFORM_XLIB
#define XR_USE_GRAPHICS_API_OPENGL
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>
// X11 defines these as macros; they clash with ordinary names.
#undef None
#undef Bool
#undef Status
#undef Always

#include "Profiles.h"
#include "Script.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace keyhole::xrrt {

/// A rigid pose in OpenXR's frame.
struct Pose {
    glm::quat q{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 p{0.0f};
};
bool IsIdentity(const Pose& a);
/// `b` expressed in `a`'s frame, taken to the frame `a` is in. Identity poses pass the other
/// one through untouched, so that no arithmetic changes its floats.
Pose Compose(const Pose& a, const Pose& b);
Pose Inverse(const Pose& a);
Pose FromXr(const XrPosef& p);
XrPosef ToXr(const Pose& p);
/// The engine's tracking frame (+Z forward, left-handed) to OpenXR's (−Z forward,
/// right-handed): sign flips only.
Pose EngineToXr(const glm::vec3& position, const glm::quat& rotation);

/// The record file: one JSON object per line, flushed as written.
class Record {
public:
    bool Open(const std::string& path, std::string& error);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    /// Writes `{"event": "<event>", "frame": <frame><rest>}`; `rest` starts with ", " when given.
    void Line(const char* event, int64_t frame, const std::string& rest = "");
    ~Record() { Close(); }

private:
    std::FILE* file_ = nullptr;
};
/// Nine significant digits: a float read back is the same float.
std::string Float9(double v);
std::string Quoted(const std::string& s);

enum class ObjectType { Instance, Session, Space, ActionSet, Action, Swapchain };

struct Object {
    explicit Object(ObjectType t) : type(t) {}
    virtual ~Object() = default;
    ObjectType type;
    uint64_t handle = 0;
};

struct Instance;
struct Session;
struct ActionSet;
struct Action;
struct Space;
struct Swapchain;

struct SuggestedBinding {
    uint64_t action = 0;
    XrPath path = XR_NULL_PATH;
    Binding binding;
};

struct Instance : Object {
    Instance() : Object(ObjectType::Instance) {}
    bool headlessEnabled = false;
    bool openglEnabled = false;
    bool glRequirementsQueried = false;
    std::string applicationName;

    std::vector<std::string> paths;  // path n is paths[n - 1]
    std::unordered_map<std::string, XrPath> pathIds;
    XrPath Intern(const std::string& s);
    /// The text of a path, or null for one that was never made.
    const std::string* PathText(XrPath p) const;
    /// The path of a text that is interned already (XR_NULL_PATH otherwise).
    XrPath Known(const std::string& s) const;

    std::deque<XrEventDataBuffer> events;
    uint32_t eventsLost = 0;
    void Queue(const void* event, size_t size);

    Script script;
    Record record;
    std::string pngPath;
    int64_t pngFrame = -1;  // -1: at xrEndSession
    int pngEye = 0;         // 0 left, 1 right, 2 both

    std::vector<Session*> sessions;
    std::vector<ActionSet*> actionSets;
    /// Suggested bindings by interaction profile path.
    std::map<XrPath, std::vector<SuggestedBinding>> suggested;
};

/// An action's state for one subaction filter, as of the last sync.
struct ActionValue {
    bool active = false;
    bool b = false;
    float f = 0.0f;
    glm::vec2 v{0.0f};
    bool changed = false;
    XrTime lastChange = 0;
};

struct ViewImage {
    uint64_t swapchain = 0;
    uint32_t image = 0;
    XrRect2Di rect{};
    uint32_t arrayIndex = 0;
};

struct Session : Object {
    Session() : Object(ObjectType::Session) {}
    Instance* instance = nullptr;
    bool headless = true;
    Display* display = nullptr;
    GLXDrawable drawable = 0;
    GLXContext context = nullptr;

    XrSessionState state = XR_SESSION_STATE_UNKNOWN;
    bool running = false;
    bool exitRequested = false;
    bool lost = false;
    bool focusedFlag = true;
    bool visibleFlag = true;

    Device devices[kNodeCount];
    std::string deviceProfile[2];                      // the profile of the controller in each hand ("" none)
    XrPath current[2] = {XR_NULL_PATH, XR_NULL_PATH};  // what xrGetCurrentInteractionProfile says

    size_t cursor = 0;
    int64_t remaining = 0;
    bool scriptEnded = false;
    int64_t frame = 0;
    int64_t framesSubmitted = 0;
    bool frameWaited = false;
    bool frameBegun = false;

    Pose local;
    float bounds[2] = {0.0f, 0.0f};

    std::vector<ActionSet*> attached;
    /// Action sets active in the last sync, with their subaction filter (XR_NULL_PATH: all).
    std::vector<std::pair<ActionSet*, XrPath>> activeSets;
    std::map<uint64_t, std::array<ActionValue, 3>> values;  // by action: any, left, right

    std::vector<Space*> spaces;
    std::vector<Swapchain*> swapchains;

    bool haveLayer = false;
    ViewImage lastViews[2];
    bool pngWritten = false;

    XrTime TimeOf(int64_t f) const;
    int64_t Period() const;
};

struct ActionSet : Object {
    ActionSet() : Object(ObjectType::ActionSet) {}
    Instance* instance = nullptr;
    std::string name, localized;
    uint32_t priority = 0;
    std::vector<Action*> actions;
    bool attached = false;
};

struct Action : Object {
    Action() : Object(ObjectType::Action) {}
    ActionSet* set = nullptr;
    std::string name, localized;
    XrActionType type = XR_ACTION_TYPE_BOOLEAN_INPUT;
    std::vector<XrPath> subactions;
};

struct Space : Object {
    Space() : Object(ObjectType::Space) {}
    Session* session = nullptr;
    bool isAction = false;
    XrReferenceSpaceType reference = XR_REFERENCE_SPACE_TYPE_VIEW;
    uint64_t action = 0;
    XrPath subaction = XR_NULL_PATH;
    Pose offset;
};

struct Swapchain : Object {
    Swapchain() : Object(ObjectType::Swapchain) {}
    Session* session = nullptr;
    XrSwapchainCreateInfo info{};
    GLenum target = GL_TEXTURE_2D;
    std::vector<GLuint> images;
    std::deque<uint32_t> acquired;  // acquired, not yet released, oldest first
    bool waited = false;            // the oldest acquired image has been waited on
    uint32_t next = 0;
    int64_t lastReleased = -1;
};

// ---- handles ----
std::mutex& Lock();
uint64_t Register(std::unique_ptr<Object> object);
void Unregister(uint64_t handle);
Object* Lookup(uint64_t handle, ObjectType type);

template <class H>
uint64_t HandleValue(H h) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h));
}
template <class H>
H ToHandle(uint64_t v) {
    return reinterpret_cast<H>(static_cast<uintptr_t>(v));
}
template <class T, class H>
T* Get(H h, ObjectType type) {
    return static_cast<T*>(Lookup(HandleValue(h), type));
}
inline Instance* GetInstance(XrInstance h) {
    return Get<Instance>(h, ObjectType::Instance);
}
inline Session* GetSession(XrSession h) {
    return Get<Session>(h, ObjectType::Session);
}
inline Space* GetSpace(XrSpace h) {
    return Get<Space>(h, ObjectType::Space);
}
inline ActionSet* GetActionSet(XrActionSet h) {
    return Get<ActionSet>(h, ObjectType::ActionSet);
}
inline Action* GetAction(XrAction h) {
    return Get<Action>(h, ObjectType::Action);
}
inline Swapchain* GetSwapchain(XrSwapchain h) {
    return Get<Swapchain>(h, ObjectType::Swapchain);
}

// ---- shared steps ----
/// Queues a session state change (and records it).
void SetState(Session& s, XrSessionState state);
/// Walks the session's state towards what its flags ask, one state at a time.
void Settle(Session& s);
void RequestExit(Session& s, const char* by);
/// Works out each hand's current interaction profile; queues the change event when one changed.
void UpdateProfiles(Session& s);
/// Plays the script up to the next frame that passes (or its end).
void RunScript(Session& s);
/// How far a state is along the running states (0 none, 1 synchronized, 2 visible, 3 focused).
int Rank(XrSessionState s);
/// Whether a string of at most `size` bytes ends within them.
bool Terminated(const char* s, size_t size);

/// OpenXR's two-call idiom: sets the count to `n`, then checks the room the caller gave.
/// `fill` is true when the caller is to write the `n` items.
template <class T>
XrResult Room(uint32_t capacity, uint32_t* count, T* out, size_t n, bool& fill) {
    fill = false;
    if (!count)
        return XR_ERROR_VALIDATION_FAILURE;
    *count = static_cast<uint32_t>(n);
    if (capacity == 0)
        return XR_SUCCESS;
    if (!out)
        return XR_ERROR_VALIDATION_FAILURE;
    if (capacity < n)
        return XR_ERROR_SIZE_INSUFFICIENT;
    fill = true;
    return XR_SUCCESS;
}

/// The two-call idiom for output structures of `type`: each must say so before any is written.
template <class T>
XrResult TwoCall(uint32_t capacity, uint32_t* count, T* out, size_t n, XrStructureType type, bool& fill) {
    const XrResult r = Room(capacity, count, out, n, fill);
    for (size_t i = 0; fill && i < n; ++i) {
        if (out[i].type != type) {
            fill = false;
            return XR_ERROR_VALIDATION_FAILURE;
        }
    }
    return r;
}

/// The two-call idiom for plain values.
template <class T>
XrResult FillCount(uint32_t capacity, uint32_t* count, T* out, const std::vector<T>& items) {
    bool fill;
    const XrResult r = Room(capacity, count, out, items.size(), fill);
    if (fill)
        std::copy(items.begin(), items.end(), out);
    return r;
}

/// The two-call idiom for a text (its count includes the terminating zero).
XrResult FillString(uint32_t capacity, uint32_t* count, char* out, const std::string& text);

/// Registers a new object and adds it to the list of its owner; its handle.
template <class H, class T>
H Adopt(std::unique_ptr<T> object, std::vector<T*>& owner) {
    T* raw = object.get();
    const H h = ToHandle<H>(Register(std::move(object)));
    owner.push_back(raw);
    return h;
}

// ---- swapchains (Swapchains.cpp) ----
XrResult CreateSwapchainImages(Swapchain& sc);
void DestroySwapchainImages(Swapchain& sc);
/// Deletes its textures (in the session's context only) and forgets the swapchain.
void ForgetSwapchain(Swapchain& sc);
const std::vector<int64_t>& ColorFormats();
const std::vector<int64_t>& SwapchainFormats();
bool IsDepthFormat(int64_t format);
/// Writes the chosen eyes of the last projection layer to the PNG file(s) of the instance.
void WriteEyePng(Session& s);
/// Runs `f` with the session's GL context current (its own when another one is current or none).
template <class F>
void WithContext(Session& s, F f);
bool MakeSessionContextCurrent(Session& s, Display*& oldDisplay, GLXDrawable& oldDraw, GLXDrawable& oldRead,
                               GLXContext& oldContext);
void RestoreContext(Display* oldDisplay, GLXDrawable oldDraw, GLXDrawable oldRead, GLXContext oldContext);

template <class F>
void WithContext(Session& s, F f) {
    Display* d = nullptr;
    GLXDrawable draw = 0, read = 0;
    GLXContext c = nullptr;
    if (!MakeSessionContextCurrent(s, d, draw, read, c))
        return;
    f();
    RestoreContext(d, draw, read, c);
}

}  // namespace keyhole::xrrt

// ---- the entry points, by file ----
#define KEYHOLE_XRRT_API(name) XRAPI_ATTR XrResult XRAPI_CALL name
namespace keyhole::xrrt {
// Actions.cpp
KEYHOLE_XRRT_API(CreateActionSet)(XrInstance, const XrActionSetCreateInfo*, XrActionSet*);
KEYHOLE_XRRT_API(DestroyActionSet)(XrActionSet);
KEYHOLE_XRRT_API(CreateAction)(XrActionSet, const XrActionCreateInfo*, XrAction*);
KEYHOLE_XRRT_API(DestroyAction)(XrAction);
KEYHOLE_XRRT_API(SuggestInteractionProfileBindings)(XrInstance, const XrInteractionProfileSuggestedBinding*);
KEYHOLE_XRRT_API(AttachSessionActionSets)(XrSession, const XrSessionActionSetsAttachInfo*);
KEYHOLE_XRRT_API(GetCurrentInteractionProfile)(XrSession, XrPath, XrInteractionProfileState*);
KEYHOLE_XRRT_API(SyncActions)(XrSession, const XrActionsSyncInfo*);
KEYHOLE_XRRT_API(GetActionStateBoolean)(XrSession, const XrActionStateGetInfo*, XrActionStateBoolean*);
KEYHOLE_XRRT_API(GetActionStateFloat)(XrSession, const XrActionStateGetInfo*, XrActionStateFloat*);
KEYHOLE_XRRT_API(GetActionStateVector2f)(XrSession, const XrActionStateGetInfo*, XrActionStateVector2f*);
KEYHOLE_XRRT_API(GetActionStatePose)(XrSession, const XrActionStateGetInfo*, XrActionStatePose*);
KEYHOLE_XRRT_API(EnumerateBoundSourcesForAction)
(XrSession, const XrBoundSourcesForActionEnumerateInfo*, uint32_t, uint32_t*, XrPath*);
KEYHOLE_XRRT_API(GetInputSourceLocalizedName)
(XrSession, const XrInputSourceLocalizedNameGetInfo*, uint32_t, uint32_t*, char*);
KEYHOLE_XRRT_API(ApplyHapticFeedback)(XrSession, const XrHapticActionInfo*, const XrHapticBaseHeader*);
KEYHOLE_XRRT_API(StopHapticFeedback)(XrSession, const XrHapticActionInfo*);
KEYHOLE_XRRT_API(CreateActionSpace)(XrSession, const XrActionSpaceCreateInfo*, XrSpace*);
/// The hand (0, 1) whose pose an action space follows now, or -1 when the action is inactive.
int ActionSpaceHand(Session& s, const Space& space);
// Swapchains.cpp
KEYHOLE_XRRT_API(GetOpenGLGraphicsRequirementsKHR)(XrInstance, XrSystemId, XrGraphicsRequirementsOpenGLKHR*);
KEYHOLE_XRRT_API(EnumerateSwapchainFormats)(XrSession, uint32_t, uint32_t*, int64_t*);
KEYHOLE_XRRT_API(CreateSwapchain)(XrSession, const XrSwapchainCreateInfo*, XrSwapchain*);
KEYHOLE_XRRT_API(DestroySwapchain)(XrSwapchain);
KEYHOLE_XRRT_API(EnumerateSwapchainImages)(XrSwapchain, uint32_t, uint32_t*, XrSwapchainImageBaseHeader*);
KEYHOLE_XRRT_API(AcquireSwapchainImage)(XrSwapchain, const XrSwapchainImageAcquireInfo*, uint32_t*);
KEYHOLE_XRRT_API(WaitSwapchainImage)(XrSwapchain, const XrSwapchainImageWaitInfo*);
KEYHOLE_XRRT_API(ReleaseSwapchainImage)(XrSwapchain, const XrSwapchainImageReleaseInfo*);
}  // namespace keyhole::xrrt
