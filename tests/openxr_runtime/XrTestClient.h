#pragma once
// A small OpenXR application for the tests of the scripted test runtime: it goes through the
// real loader (XR_RUNTIME_JSON names the runtime's manifest), makes one action set with an
// action per controller feature, suggests bindings for every controller profile, and runs
// frames the way an engine does (poll, wait, begin, sync, end).
#include <gtest/gtest.h>

#include <openxr/openxr.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace keyhole::testing {

#define XR_OK(call) ASSERT_EQ((call), XR_SUCCESS) << #call
#define XR_EXPECT(call) EXPECT_EQ((call), XR_SUCCESS) << #call

/// Where a test keeps its script and record.
inline std::filesystem::path TestFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "keyhole_xr_runtime_tests" /
        (std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

/// Writes a script and points the runtime at it (and at a fresh record file); returns the record's path.
inline std::filesystem::path UseScript(const std::filesystem::path& dir, const std::string& script) {
    { std::ofstream(dir / "script.json") << script; }
    setenv("KEYHOLE_XR_SCRIPT", (dir / "script.json").c_str(), 1);
    setenv("KEYHOLE_XR_RECORD", (dir / "record.jsonl").c_str(), 1);
    return dir / "record.jsonl";
}

/// The record's lines.
inline std::vector<std::string> RecordLines(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/// The record's lines that contain `part`.
inline std::vector<std::string> RecordLinesWith(const std::filesystem::path& p, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& l : RecordLines(p)) {
        if (l.find(part) != std::string::npos)
            out.push_back(l);
    }
    return out;
}

enum Feature {
    kTrigger,
    kGrip,
    kPrimary,
    kSecondary,
    kMenu,
    kStick,
    kStickClick,
    kPose,
    kHaptic,
    kFeatureCount
};

struct Client {
    XrInstance instance = XR_NULL_HANDLE;
    XrSystemId system = XR_NULL_SYSTEM_ID;
    XrSession session = XR_NULL_HANDLE;
    XrActionSet set = XR_NULL_HANDLE;
    XrAction actions[kFeatureCount] = {};
    XrPath hands[2] = {XR_NULL_PATH, XR_NULL_PATH};
    XrSpace stage = XR_NULL_HANDLE, local = XR_NULL_HANDLE, view = XR_NULL_HANDLE;
    XrSpace handSpace[2] = {XR_NULL_HANDLE, XR_NULL_HANDLE};
    XrSessionState state = XR_SESSION_STATE_UNKNOWN;
    std::vector<XrSessionState> states;
    int profileEvents = 0;
    std::vector<XrEventDataReferenceSpaceChangePending> spaceChanges;
    XrFrameState frame{XR_TYPE_FRAME_STATE};
    XrResult lastSync = XR_SUCCESS;

    ~Client() { Destroy(); }

    XrPath Path(const char* text) {
        XrPath p = XR_NULL_PATH;
        EXPECT_EQ(xrStringToPath(instance, text, &p), XR_SUCCESS) << text;
        return p;
    }

    /// Makes the instance (headless unless `opengl`) and finds the system.
    XrResult CreateInstance(bool opengl = false) {
        const char* extensions[] = {opengl ? "XR_KHR_opengl_enable" : XR_MND_HEADLESS_EXTENSION_NAME};
        XrInstanceCreateInfo ci{XR_TYPE_INSTANCE_CREATE_INFO};
        std::snprintf(ci.applicationInfo.applicationName, sizeof ci.applicationInfo.applicationName, "%s",
                      "keyhole runtime test");
        ci.applicationInfo.apiVersion = XR_MAKE_VERSION(1, 0, 0);
        ci.enabledExtensionCount = 1;
        ci.enabledExtensionNames = extensions;
        XrResult r = xrCreateInstance(&ci, &instance);
        if (r != XR_SUCCESS)
            return r;
        XrSystemGetInfo si{XR_TYPE_SYSTEM_GET_INFO};
        si.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
        return xrGetSystem(instance, &si, &system);
    }

    /// The action set: one action per feature for both hands, bindings for every profile.
    void CreateActions() {
        hands[0] = Path("/user/hand/left");
        hands[1] = Path("/user/hand/right");
        XrActionSetCreateInfo si{XR_TYPE_ACTION_SET_CREATE_INFO};
        std::snprintf(si.actionSetName, sizeof si.actionSetName, "%s", "gameplay");
        std::snprintf(si.localizedActionSetName, sizeof si.localizedActionSetName, "%s", "Gameplay");
        XR_EXPECT(xrCreateActionSet(instance, &si, &set));
        struct Def {
            const char* name;
            XrActionType type;
        };
        const Def defs[kFeatureCount] = {
            {"trigger", XR_ACTION_TYPE_FLOAT_INPUT},       {"grip", XR_ACTION_TYPE_FLOAT_INPUT},
            {"primary", XR_ACTION_TYPE_BOOLEAN_INPUT},     {"secondary", XR_ACTION_TYPE_BOOLEAN_INPUT},
            {"menu", XR_ACTION_TYPE_BOOLEAN_INPUT},        {"stick", XR_ACTION_TYPE_VECTOR2F_INPUT},
            {"stick_click", XR_ACTION_TYPE_BOOLEAN_INPUT}, {"grip_pose", XR_ACTION_TYPE_POSE_INPUT},
            {"haptic", XR_ACTION_TYPE_VIBRATION_OUTPUT},
        };
        for (int f = 0; f < kFeatureCount; ++f) {
            XrActionCreateInfo ai{XR_TYPE_ACTION_CREATE_INFO};
            std::snprintf(ai.actionName, sizeof ai.actionName, "%s", defs[f].name);
            std::snprintf(ai.localizedActionName, sizeof ai.localizedActionName, "%s", defs[f].name);
            ai.actionType = defs[f].type;
            ai.countSubactionPaths = 2;
            ai.subactionPaths = hands;
            XR_EXPECT(xrCreateAction(set, &ai, &actions[f]));
        }
        // Per profile: the input of each feature below /user/hand/<side> ("" none; "L|R" differs by hand).
        struct ProfileBindings {
            const char* profile;
            const char* inputs[kFeatureCount];
        };
        const ProfileBindings all[] = {
            {"/interaction_profiles/khr/simple_controller",
             {"input/select/click", "", "", "", "input/menu/click", "", "", "input/grip/pose",
              "output/haptic"}},
            {"/interaction_profiles/oculus/touch_controller",
             {"input/trigger/value", "input/squeeze/value", "input/x/click|input/a/click",
              "input/y/click|input/b/click", "input/menu/click|", "input/thumbstick",
              "input/thumbstick/click", "input/grip/pose", "output/haptic"}},
            {"/interaction_profiles/valve/index_controller",
             {"input/trigger/value", "input/squeeze/value", "input/a/click", "input/b/click", "",
              "input/thumbstick", "input/thumbstick/click", "input/grip/pose", "output/haptic"}},
            {"/interaction_profiles/htc/vive_controller",
             {"input/trigger/value", "input/squeeze/click", "", "", "input/menu/click", "input/trackpad",
              "input/trackpad/click", "input/grip/pose", "output/haptic"}},
            {"/interaction_profiles/microsoft/motion_controller",
             {"input/trigger/value", "input/squeeze/click", "", "", "input/menu/click", "input/thumbstick",
              "input/thumbstick/click", "input/grip/pose", "output/haptic"}},
        };
        for (const ProfileBindings& p : all) {
            std::vector<XrActionSuggestedBinding> list;
            for (int f = 0; f < kFeatureCount; ++f) {
                const std::string in = p.inputs[f];
                const size_t bar = in.find('|');
                for (int h = 0; h < 2; ++h) {
                    const std::string mine = bar == std::string::npos ? in
                                             : h == 0                 ? in.substr(0, bar)
                                                                      : in.substr(bar + 1);
                    if (mine.empty())
                        continue;
                    const std::string full =
                        std::string(h == 0 ? "/user/hand/left/" : "/user/hand/right/") + mine;
                    list.push_back({actions[f], Path(full.c_str())});
                }
            }
            XrInteractionProfileSuggestedBinding sb{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
            sb.interactionProfile = Path(p.profile);
            sb.countSuggestedBindings = static_cast<uint32_t>(list.size());
            sb.suggestedBindings = list.data();
            XR_EXPECT(xrSuggestInteractionProfileBindings(instance, &sb));
        }
    }

    /// A session (headless unless a graphics binding is given), its spaces and attached actions.
    XrResult CreateSession(const void* binding = nullptr, bool stageSpace = true) {
        XrSessionCreateInfo ci{XR_TYPE_SESSION_CREATE_INFO};
        ci.next = binding;
        ci.systemId = system;
        XrResult r = xrCreateSession(instance, &ci, &session);
        if (r != XR_SUCCESS)
            return r;
        XrReferenceSpaceCreateInfo rs{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
        rs.poseInReferenceSpace.orientation.w = 1.0f;
        rs.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_LOCAL;
        XR_EXPECT(xrCreateReferenceSpace(session, &rs, &local));
        rs.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_VIEW;
        XR_EXPECT(xrCreateReferenceSpace(session, &rs, &view));
        if (stageSpace) {
            rs.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_STAGE;
            XR_EXPECT(xrCreateReferenceSpace(session, &rs, &stage));
        }
        if (set == XR_NULL_HANDLE)
            CreateActions();
        for (int h = 0; h < 2; ++h) {
            XrActionSpaceCreateInfo as{XR_TYPE_ACTION_SPACE_CREATE_INFO};
            as.action = actions[kPose];
            as.subactionPath = hands[h];
            as.poseInActionSpace.orientation.w = 1.0f;
            XR_EXPECT(xrCreateActionSpace(session, &as, &handSpace[h]));
        }
        XrSessionActionSetsAttachInfo ai{XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO};
        ai.countActionSets = 1;
        ai.actionSets = &set;
        return xrAttachSessionActionSets(session, &ai);
    }

    void Poll() {
        for (;;) {
            XrEventDataBuffer e{XR_TYPE_EVENT_DATA_BUFFER};
            const XrResult r = xrPollEvent(instance, &e);
            if (r == XR_EVENT_UNAVAILABLE)
                return;
            ASSERT_EQ(r, XR_SUCCESS);
            if (e.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED) {
                state = reinterpret_cast<XrEventDataSessionStateChanged&>(e).state;
                states.push_back(state);
            } else if (e.type == XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED) {
                ++profileEvents;
            } else if (e.type == XR_TYPE_EVENT_DATA_REFERENCE_SPACE_CHANGE_PENDING) {
                spaceChanges.push_back(reinterpret_cast<XrEventDataReferenceSpaceChangePending&>(e));
            }
        }
    }

    void Begin() {
        Poll();
        ASSERT_EQ(state, XR_SESSION_STATE_READY);
        XrSessionBeginInfo bi{XR_TYPE_SESSION_BEGIN_INFO};
        bi.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
        XR_OK(xrBeginSession(session, &bi));
        Poll();
    }

    /// Waits for and begins a frame, then syncs the actions (what the frame's logic reads).
    void StartFrame() {
        XrFrameWaitInfo wi{XR_TYPE_FRAME_WAIT_INFO};
        XR_OK(xrWaitFrame(session, &wi, &frame));
        XrFrameBeginInfo bi{XR_TYPE_FRAME_BEGIN_INFO};
        XR_OK(xrBeginFrame(session, &bi));
        XrActiveActionSet active{set, XR_NULL_PATH};
        XrActionsSyncInfo sync{XR_TYPE_ACTIONS_SYNC_INFO};
        sync.countActiveActionSets = 1;
        sync.activeActionSets = &active;
        lastSync = xrSyncActions(session, &sync);
        ASSERT_TRUE(lastSync == XR_SUCCESS || lastSync == XR_SESSION_NOT_FOCUSED) << lastSync;
    }

    void FinishFrame(uint32_t layerCount = 0, const XrCompositionLayerBaseHeader* const* layers = nullptr) {
        XrFrameEndInfo ei{XR_TYPE_FRAME_END_INFO};
        ei.displayTime = frame.predictedDisplayTime;
        ei.environmentBlendMode = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
        ei.layerCount = layerCount;
        ei.layers = layers;
        XR_OK(xrEndFrame(session, &ei));
        Poll();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            StartFrame();
            FinishFrame();
        }
    }

    /// An action's state for one hand, as of the last sync.
    template <class State, class Get>
    State Read(Feature f, int hand, XrStructureType type, Get get) {
        XrActionStateGetInfo gi{XR_TYPE_ACTION_STATE_GET_INFO};
        gi.action = actions[f];
        gi.subactionPath = hands[hand];
        State s{type};
        EXPECT_EQ(get(session, &gi, &s), XR_SUCCESS);
        return s;
    }
    float Float(Feature f, int hand, bool* active = nullptr) {
        const auto s = Read<XrActionStateFloat>(f, hand, XR_TYPE_ACTION_STATE_FLOAT, xrGetActionStateFloat);
        if (active)
            *active = s.isActive;
        return s.currentState;
    }
    bool Boolean(Feature f, int hand, bool* active = nullptr) {
        const auto s =
            Read<XrActionStateBoolean>(f, hand, XR_TYPE_ACTION_STATE_BOOLEAN, xrGetActionStateBoolean);
        if (active)
            *active = s.isActive;
        return s.currentState;
    }
    XrVector2f Vector(Feature f, int hand, bool* active = nullptr) {
        const auto s =
            Read<XrActionStateVector2f>(f, hand, XR_TYPE_ACTION_STATE_VECTOR2F, xrGetActionStateVector2f);
        if (active)
            *active = s.isActive;
        return s.currentState;
    }
    /// The two eyes' views in `base`; `flags` gets the view state's flags.
    std::array<XrView, 2> Views(XrSpace base, XrViewStateFlags* flags = nullptr) {
        XrViewLocateInfo li{XR_TYPE_VIEW_LOCATE_INFO};
        li.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
        li.displayTime = frame.predictedDisplayTime;
        li.space = base;
        XrViewState vs{XR_TYPE_VIEW_STATE};
        std::array<XrView, 2> views{XrView{XR_TYPE_VIEW}, XrView{XR_TYPE_VIEW}};
        uint32_t n = 0;
        EXPECT_EQ(xrLocateViews(session, &li, &vs, 2, &n, views.data()), XR_SUCCESS);
        EXPECT_EQ(n, 2u);
        if (flags)
            *flags = vs.viewStateFlags;
        return views;
    }
    XrSpaceLocation Locate(XrSpace space, XrSpace base) {
        XrSpaceLocation l{XR_TYPE_SPACE_LOCATION};
        EXPECT_EQ(xrLocateSpace(space, base, frame.predictedDisplayTime, &l), XR_SUCCESS);
        return l;
    }
    std::string Profile(int hand) {
        XrInteractionProfileState s{XR_TYPE_INTERACTION_PROFILE_STATE};
        EXPECT_EQ(xrGetCurrentInteractionProfile(session, hands[hand], &s), XR_SUCCESS);
        if (s.interactionProfile == XR_NULL_PATH)
            return "";
        char buf[XR_MAX_PATH_LENGTH];
        uint32_t n = 0;
        EXPECT_EQ(xrPathToString(instance, s.interactionProfile, sizeof buf, &n, buf), XR_SUCCESS);
        return buf;
    }

    /// Ends a session that the runtime or the application asked to stop.
    void End() {
        Poll();
        ASSERT_EQ(state, XR_SESSION_STATE_STOPPING);
        XR_OK(xrEndSession(session));
        Poll();
        ASSERT_EQ(state, XR_SESSION_STATE_EXITING);
    }

    void DestroySession() {
        if (session != XR_NULL_HANDLE) {
            EXPECT_EQ(xrDestroySession(session), XR_SUCCESS);
        }
        session = XR_NULL_HANDLE;
        stage = local = view = handSpace[0] = handSpace[1] = XR_NULL_HANDLE;
        states.clear();
        state = XR_SESSION_STATE_UNKNOWN;
    }

    void Destroy() {
        DestroySession();
        if (instance != XR_NULL_HANDLE) {
            EXPECT_EQ(xrDestroyInstance(instance), XR_SUCCESS);
        }
        instance = XR_NULL_HANDLE;
        set = XR_NULL_HANDLE;
    }
};

}  // namespace keyhole::testing
