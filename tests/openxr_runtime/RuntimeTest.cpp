// The scripted OpenXR test runtime, through the real loader, in headless sessions.
#include "tests/openxr_runtime/XrTestClient.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstring>

namespace keyhole::testing {
namespace {

// One frame of the devices at rest, then what the test adds.
std::string Script(const std::string& steps, const std::string& settings = "") {
    // Both arguments are pasted in as raw JSON text, so the caller supplies the commas between
    // steps. Empty settings leave the "runtime" object out altogether: Script("") gives
    // {"frameRate": 72, "steps": []}.
    return "{\"frameRate\": 72, " + (settings.empty() ? std::string() : "\"runtime\": {" + settings + "}, ") +
           "\"steps\": [" + steps + "]}";
}

// Takes the two JSON lists as text, so the script keeps exactly the digits a test writes. The
// rotation is in the order x, y, z, w: [0, 0, 0, 1] is no rotation.
std::string Pose(const char* position, const char* rotation) {
    return std::string("{\"position\": ") + position + ", \"rotation\": " + rotation + "}";
}

// Follows one session from creation to destruction and then reads the record the runtime left. Two
// frames are run by hand and two through Frames(2), which makes the four that the record must
// report as submitted.
TEST(XrRuntime, AHeadlessSessionGoesThroughItsStatesAndFramesAtTheScriptsRate) {
    const auto dir = TestFolder();
    const auto record = UseScript(dir, Script(R"({"do": "pose", "head": )" +
                                              Pose("[0, 1.7, 0]", "[0, 0, 0, 1]") + R"(, "frames": 5})"));
    Client c;
    XR_OK(c.CreateInstance());
    XrInstanceProperties ip{XR_TYPE_INSTANCE_PROPERTIES};
    XR_OK(xrGetInstanceProperties(c.instance, &ip));
    EXPECT_STREQ(ip.runtimeName, "keyhole test runtime");
    XR_OK(c.CreateSession());
    // The session has not been begun yet, so READY is as far as its states may have come. The
    // later ones wait for Begin().
    c.Poll();
    EXPECT_EQ(c.states, (std::vector<XrSessionState>{XR_SESSION_STATE_IDLE, XR_SESSION_STATE_READY}));
    // Starts at a value the runtime would not give, so that the 0 expected below proves the call
    // wrote its answer.
    uint32_t formats = 99;
    XR_OK(xrEnumerateSwapchainFormats(c.session, 0, &formats, nullptr));
    EXPECT_EQ(formats, 0u) << "a headless session has no swapchains";
    c.Begin();
    // The list of states keeps growing over the client's life, so IDLE and READY from the earlier
    // poll are expected here again.
    EXPECT_EQ(c.states, (std::vector<XrSessionState>{XR_SESSION_STATE_IDLE, XR_SESSION_STATE_READY,
                                                     XR_SESSION_STATE_SYNCHRONIZED, XR_SESSION_STATE_VISIBLE,
                                                     XR_SESSION_STATE_FOCUSED}));
    c.StartFrame();
    // The period is in whole nanoseconds: 1e9 / 72 is 13888888.9, which rounds up to 13888889.
    EXPECT_EQ(c.frame.predictedDisplayPeriod, 13888889);
    EXPECT_FALSE(c.frame.shouldRender);
    // The application gets the script's rate back exactly.
    const double hz = std::round(1e9 / static_cast<double>(c.frame.predictedDisplayPeriod) * 1000.0) / 1000.0;
    // 1e9 / 13888889 is about 71.9999994. Rounded to thousandths it is 72.0 again, which is why
    // the doubles can be compared for equality and not within a tolerance.
    EXPECT_EQ(1.0 / hz, 1.0 / 72.0);
    // Kept aside because the next StartFrame() overwrites the client's frame state.
    const XrTime first = c.frame.predictedDisplayTime;
    c.FinishFrame();
    c.StartFrame();
    EXPECT_EQ(c.frame.predictedDisplayTime - first, 13888889);
    c.FinishFrame();
    c.Frames(2);
    // The order matters: a running session can be ended only once it is stopping, and this request
    // is what brings it there. Without it xrEndSession answers XR_ERROR_SESSION_NOT_STOPPING.
    XR_OK(xrRequestExitSession(c.session));
    c.End();
    c.DestroySession();
    EXPECT_EQ(RecordLinesWith(record, "\"end\"").size(), 1u);
    EXPECT_NE(RecordLinesWith(record, "\"end\"")[0].find("\"framesSubmitted\": 4"), std::string::npos);
    // Frames are numbered from 0, so a request made after four finished frames carries the number
    // 4. The record also says who asked, here the application and not the script.
    EXPECT_EQ(RecordLinesWith(record, "\"exitRequest\", \"frame\": 4, \"by\": \"application\"").size(), 1u);
    EXPECT_EQ(RecordLinesWith(record, "XR_SESSION_STATE_EXITING").size(), 1u);
}

// Runs one frame per case and checks both directions: the rate to a rounded period, and that
// period back to the rate.
TEST(XrRuntime, ThePredictedPeriodIsTheScriptsFrameRate) {
    struct Case {
        const char* script;  // null: no script at all
        // In nanoseconds, rounded to the nearest: 1e9 / 59.94 is about 16683350.02 and gives
        // 16683350.
        int64_t period;
        double hz;
    };
    // A missing script and a script without a "frameRate" have different defaults, 72 and 60. The
    // last row also leaves out "steps", and the instance and session must still come up.
    const Case cases[] = {
        {nullptr, 13888889, 72.0},                              // a headset's usual rate
        {R"({"steps": []})", 16666667, 60.0},                   // a playthrough's own default
        {R"({"frameRate": 90, "steps": []})", 11111111, 90.0},  // the script's
        {R"({"frameRate": 59.94})", 16683350, 59.94},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.script ? k.script : "no script");
        const auto dir = TestFolder();
        UseScript(dir, k.script ? k.script : "");
        // Has to come after UseScript and before the instance is created, so that the runtime
        // finds no script in the environment for this case.
        if (!k.script)
            unsetenv("KEYHOLE_XR_SCRIPT");
        Client c;
        XR_OK(c.CreateInstance());
        XR_OK(c.CreateSession());
        c.Begin();
        c.StartFrame();
        EXPECT_EQ(c.frame.predictedDisplayPeriod, k.period);
        // The rounding to thousandths absorbs the error of the whole-nanosecond period: 16683350
        // gives about 59.94000006, which becomes 59.94.
        const double hz =
            std::round(1e9 / static_cast<double>(c.frame.predictedDisplayPeriod) * 1000.0) / 1000.0;
        EXPECT_EQ(hz, k.hz);
        c.FinishFrame();
    }
}

// The loss step takes no frame. It acts when the two waited frames are over, so the client knows
// of it before it would start a third.
TEST(XrRuntime, ALostSessionSaysSoAndRefusesItsFrames) {
    const auto dir = TestFolder();
    const auto record = UseScript(dir, Script(R"({"runtime": "wait", "frames": 2}, {"runtime": "lost"})"));
    Client c;
    XR_OK(c.CreateInstance());
    XR_OK(c.CreateSession());
    c.Begin();
    c.Frames(2);
    EXPECT_EQ(c.state, XR_SESSION_STATE_LOSS_PENDING);
    // The calls are made directly from here on because their error codes are what is tested. A
    // lost session cannot be ended in the normal way either, so it goes straight to
    // DestroySession().
    XrFrameState fs{XR_TYPE_FRAME_STATE};
    EXPECT_EQ(xrWaitFrame(c.session, nullptr, &fs), XR_ERROR_SESSION_LOST);
    EXPECT_EQ(xrEndSession(c.session), XR_ERROR_SESSION_LOST);
    c.DestroySession();
    // Frames 0 and 1 ran, and the loss is recorded under the number of the frame that would have
    // come next.
    EXPECT_EQ(RecordLinesWith(record, "{\"event\": \"lost\", \"frame\": 2}").size(), 1u);
}

// The engine's forward is +Z and OpenXR's is -Z. Mirroring Z negates a position's z and a
// quaternion's x and y, while the quaternion's z and w stay as they are.
TEST(XrRuntime, PosesReachTheApplicationInOpenXrsAxesWithTheFloatsUntouched) {
    const auto dir = TestFolder();
    // A rotation about all three axes, so that any wrong sign shows.
    const char* head = "[0.123456791, -0.234567896, 0.345678914, 0.899999976]";
    UseScript(dir,
              Script(R"({"do": "pose", "head": )" + Pose("[0.25, 1.625, -0.375]", head) + R"(, "right": )" +
                     Pose("[0.3, 1.1, 0.45]", "[0.5, 0.5, -0.5, 0.5]") + R"(, "frames": 2})"));
    Client c;
    XR_OK(c.CreateInstance());
    XR_OK(c.CreateSession());
    c.Begin();
    c.StartFrame();
    // What the playthrough reader makes of the script's numbers: floats, normalised.
    const glm::quat engine =
        glm::normalize(glm::quat(0.899999976f, 0.123456791f, -0.234567896f, 0.345678914f));
    // The head's rotation as written has a squared length of about 0.9998, so normalising changes
    // its floats. The expected values are therefore taken from the normalised quaternion and not
    // from the script's literals.
    const XrSpaceLocation v = c.Locate(c.view, c.stage);
    EXPECT_EQ(v.locationFlags & XR_SPACE_LOCATION_POSITION_VALID_BIT, XR_SPACE_LOCATION_POSITION_VALID_BIT);
    EXPECT_EQ(v.pose.position.x, 0.25f);
    EXPECT_EQ(v.pose.position.y, 1.625f);
    EXPECT_EQ(v.pose.position.z, 0.375f);
    // Exact comparison is right here: changing a sign rounds nothing, so a difference in the last
    // bit would mean the runtime had computed with the value on the way.
    EXPECT_EQ(v.pose.orientation.x, -engine.x);
    EXPECT_EQ(v.pose.orientation.y, -engine.y);
    EXPECT_EQ(v.pose.orientation.z, engine.z);
    EXPECT_EQ(v.pose.orientation.w, engine.w);
    // The forward of the engine (+Z) is OpenXR's -Z: the head's forward points the same way in both.
    const glm::vec3 fwdEngine = engine * glm::vec3(0, 0, 1);
    // glm's constructor takes w first, whereas the script and XrQuaternionf put it last.
    const glm::quat xr(v.pose.orientation.w, v.pose.orientation.x, v.pose.orientation.y,
                       v.pose.orientation.z);
    const glm::vec3 fwdXr = xr * glm::vec3(0, 0, -1);
    // x and y agree and z has the opposite sign, since the same direction is expressed in mirrored
    // axes. The small tolerance is for the float arithmetic of the two rotations.
    EXPECT_NEAR(fwdXr.x, fwdEngine.x, 1e-6f);
    EXPECT_NEAR(fwdXr.y, fwdEngine.y, 1e-6f);
    EXPECT_NEAR(fwdXr.z, -fwdEngine.z, 1e-6f);
    const XrSpaceLocation r = c.Locate(c.handSpace[1], c.stage);
    // Compares the whole set of flags, so a tracked hand has to report valid and tracked for both
    // position and orientation.
    EXPECT_EQ(r.locationFlags,
              XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT |
                  XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT);
    // The script's z of 0.45 is negated, but the rotation's z of -0.5 is not. Four components of
    // size 0.5 already have length 1, so normalising leaves that value as it is.
    EXPECT_EQ(r.pose.position.z, -0.45f);
    EXPECT_EQ(r.pose.orientation.z, -0.5f);
    // The views: the eyes either side of the head by the eye separation, with mirrored fields of view.
    const std::array<XrView, 2> views = c.Views(c.view);
    // The views are located relative to the head itself, so its position and rotation drop out:
    // what remains is 0.064 m between the eyes along x and no height difference.
    EXPECT_NEAR(views[1].pose.position.x - views[0].pose.position.x, 0.064f, 1e-6f);
    EXPECT_NEAR(views[0].pose.position.y, 0.0f, 1e-6f);
    // angleLeft is negative. Being below -angleRight means that the left eye sees further outwards
    // than towards the nose; -0.9 and 0.8, for instance, would pass.
    EXPECT_LT(views[0].fov.angleLeft, -views[0].fov.angleRight) << "asymmetric";
    // The right eye is the mirror image of the left, so its right angle is the left eye's left
    // angle with the sign changed.
    EXPECT_EQ(views[0].fov.angleLeft, -views[1].fov.angleRight);
    // LOCAL stands 1.6 m above the stage origin.
    const XrSpaceLocation l = c.Locate(c.local, c.stage);
    EXPECT_EQ(l.pose.position.y, 1.6f);
    c.FinishFrame();
}

// Each profile's bindings reach the features the profile really has, for the hand that has them.
TEST(XrRuntime, EachProfileReadsTheScriptsValuesThroughItsOwnInputs) {
    // A row holds what the actions must read when the script sets the same features whichever
    // profile is in use. Differences between rows come from the inputs the profile has, not from
    // the script.
    struct Case {
        const char* profile;
        float trigger, grip;  // what the float actions read (grip by a click where the profile has one)
        // The script presses primary and menu on both hands but secondary on the right only, so a
        // false in the first two or the last two means that the controller lacks that input.
        bool primaryLeft, primaryRight, secondaryRight, menuLeft, menuRight;
        bool stick;  // the stick (or pad) and its click
    };
    // An input that is only a click turns a value into all or nothing: the simple controller reads
    // the trigger's 0.75 as 1, and a grip click reads 0.25 as 0. Profiles with analog inputs pass
    // 0.75 and 0.25 through.
    const Case cases[] = {
        {"khr/simple_controller", 1.0f, 0.0f, false, false, false, true, true, false},
        {"oculus/touch_controller", 0.75f, 0.25f, true, true, true, true, false, true},
        {"valve/index_controller", 0.75f, 0.25f, true, true, true, false, false, true},
        {"htc/vive_controller", 0.75f, 0.0f, false, false, false, true, true, true},
        {"microsoft/motion_controller", 0.75f, 0.0f, false, false, false, true, true, true},
    };
    // Used for both hands, so that a difference between left and right in the results comes from
    // the profile's bindings.
    const std::string hand =
        R"({"position": [0, 1, 0], "rotation": [0, 0, 0, 1], "trigger": 0.75, "grip": 0.25,
                                 "primary": true})";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.profile);
        const auto dir = TestFolder();
        // Feature steps without "frames" take no frame and keep their value. The five here are
        // therefore in force together with the pose step by the first frame, the only one this
        // test runs.
        UseScript(
            dir,
            Script(R"({"do": "feature", "node": "RightHand", "feature": "SecondaryButton", "value": true},
                                 {"do": "feature", "node": "LeftHand", "feature": "MenuButton", "value": true},
                                 {"do": "feature", "node": "RightHand", "feature": "MenuButton", "value": true},
                                 {"do": "feature", "node": "RightHand", "feature": "Primary2DAxis", "value": [0.5, -0.25]},
                                 {"do": "feature", "node": "RightHand", "feature": "Primary2DAxisClick", "value": true},
                                 {"do": "pose", "left": )" +
                       hand + R"(, "right": )" + hand + R"(, "frames": 3})",
                   std::string("\"profile\": \"/interaction_profiles/") + k.profile + "\""));
        Client c;
        XR_OK(c.CreateInstance());
        XR_OK(c.CreateSession());
        c.Begin();
        c.StartFrame();
        // Checked first, because the values below would mean little if the runtime had settled on
        // another profile.
        EXPECT_EQ(c.Profile(1), std::string("/interaction_profiles/") + k.profile);
        EXPECT_FLOAT_EQ(c.Float(kTrigger, 1), k.trigger);
        bool active = false;
        EXPECT_FLOAT_EQ(c.Float(kGrip, 1, &active), k.grip);
        EXPECT_EQ(c.Boolean(kPrimary, 0), k.primaryLeft);
        EXPECT_EQ(c.Boolean(kPrimary, 1), k.primaryRight);
        EXPECT_EQ(c.Boolean(kSecondary, 1), k.secondaryRight);
        EXPECT_EQ(c.Boolean(kMenu, 0), k.menuLeft);
        EXPECT_EQ(c.Boolean(kMenu, 1), k.menuRight);
        // Without a bound input the action is inactive and its vector stays at zero, as with the
        // simple controller. The flag is overwritten by this call, so its value from the grip does
        // not carry over.
        const XrVector2f stick = c.Vector(kStick, 1, &active);
        EXPECT_EQ(active, k.stick);
        EXPECT_EQ(stick.x, k.stick ? 0.5f : 0.0f);
        EXPECT_EQ(stick.y, k.stick ? -0.25f : 0.0f);
        EXPECT_EQ(c.Boolean(kStickClick, 1), k.stick);
        // The script presses secondary on the right hand alone, so a true here would mean that the
        // hands were mixed up.
        EXPECT_FALSE(c.Boolean(kSecondary, 0)) << "the left hand's secondary stays at rest";
        c.FinishFrame();
    }
}

// With "frames" a feature step lasts that long and then lets go: 0.5 is read in frames 0 and 1,
// and 0 in frames 2 and 3. Without "frames" the value would stay.
TEST(XrRuntime, AFeatureStepHoldsItsFramesThenRests) {
    const auto dir = TestFolder();
    UseScript(
        dir, Script(R"({"do": "feature", "node": "LeftHand", "feature": "Trigger", "value": 0.5, "frames": 2},
                             {"runtime": "wait", "frames": 3})"));
    Client c;
    XR_OK(c.CreateInstance());
    XR_OK(c.CreateSession());
    c.Begin();
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) {
        c.StartFrame();
        seen.push_back(c.Float(kTrigger, 0));
        c.FinishFrame();
    }
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 0.5f, 0.0f, 0.0f}));
}

// Frames 0 and 1 run with the first profile, 2 and 3 with the second, and from frame 4 the right
// hand is gone. Steps between the waits take no time, so their events arrive with the end of the
// frame before.
TEST(XrRuntime, AProfileChangeAndADisconnectReachTheApplicationAsEvents) {
    const auto dir = TestFolder();
    const auto record = UseScript(dir, Script(R"({"runtime": "wait", "frames": 2},
                       {"runtime": "profile", "value": "/interaction_profiles/valve/index_controller"},
                       {"do": "feature", "node": "LeftHand", "feature": "PrimaryButton", "value": true},
                       {"runtime": "wait", "frames": 2},
                       {"do": "device", "node": "RightHand", "connected": false},
                       {"runtime": "wait", "frames": 2})"));
    Client c;
    XR_OK(c.CreateInstance());
    XR_OK(c.CreateSession());
    c.Begin();
    // This first event comes from attaching the actions, so the counts below start from 1 and not
    // from 0.
    EXPECT_EQ(c.profileEvents, 1) << "the profiles are known once the actions are attached";
    // The script names no profile in its settings, which makes this the runtime's default.
    EXPECT_EQ(c.Profile(0), "/interaction_profiles/oculus/touch_controller");
    c.Frames(2);
    EXPECT_EQ(c.profileEvents, 2);
    c.StartFrame();
    EXPECT_EQ(c.Profile(0), "/interaction_profiles/valve/index_controller");
    EXPECT_TRUE(c.Boolean(kPrimary, 0)) << "a/click of the left Index controller";
    c.FinishFrame();
    c.Frames(1);
    EXPECT_EQ(c.profileEvents, 3);
    c.StartFrame();
    EXPECT_EQ(c.Profile(1), "");
    // Starts as true so that the check below fails if the call leaves the flag alone.
    bool active = true;
    c.Float(kTrigger, 1, &active);
    EXPECT_FALSE(active) << "a disconnected hand's actions are inactive";
    // A disconnected hand has no valid or tracked bits at all, while the other hand goes on being
    // located.
    EXPECT_EQ(c.Locate(c.handSpace[1], c.stage).locationFlags, 0u);
    EXPECT_NE(c.Locate(c.handSpace[0], c.stage).locationFlags, 0u);
    c.FinishFrame();
    // The text names the hand as well as the frame, so a line about the right hand's change would
    // not be counted here.
    EXPECT_EQ(RecordLinesWith(record,
                              "\"profile\", \"frame\": 2, \"hand\": \"/user/hand/left\", \"profile\": "
                              "\"/interaction_profiles/valve/index_controller\"")
                  .size(),
              1u);
}

// Sets up its actions by hand so as to suggest bindings for the simple controller alone. The
// script asks for a different profile, which leaves the runtime no suggestion that matches it.
TEST(XrRuntime, AProfileTheApplicationDidNotSuggestFallsBackToTheSimpleController) {
    const auto dir = TestFolder();
    UseScript(dir, Script("", "\"profile\": \"/interaction_profiles/htc/vive_controller\""));
    Client c;
    XR_OK(c.CreateInstance());
    c.hands[0] = c.Path("/user/hand/left");
    XrActionSetCreateInfo si{XR_TYPE_ACTION_SET_CREATE_INFO};
    std::strcpy(si.actionSetName, "few");
    std::strcpy(si.localizedActionSetName, "Few");
    XR_OK(xrCreateActionSet(c.instance, &si, &c.set));
    XrActionCreateInfo ai{XR_TYPE_ACTION_CREATE_INFO};
    std::strcpy(ai.actionName, "select");
    std::strcpy(ai.localizedActionName, "Select");
    ai.actionType = XR_ACTION_TYPE_BOOLEAN_INPUT;
    XR_OK(xrCreateAction(c.set, &ai, &c.actions[kPrimary]));
    // One binding on the left hand is enough, since the profile is asked for that hand only.
    XrActionSuggestedBinding b{c.actions[kPrimary], c.Path("/user/hand/left/input/select/click")};
    XrInteractionProfileSuggestedBinding sb{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
    sb.interactionProfile = c.Path("/interaction_profiles/khr/simple_controller");
    sb.countSuggestedBindings = 1;
    sb.suggestedBindings = &b;
    // Suggestions must be made before the action sets are attached; afterwards they are refused
    // with XR_ERROR_ACTIONSETS_ALREADY_ATTACHED.
    XR_OK(xrSuggestInteractionProfileBindings(c.instance, &sb));
    // The structure's next pointer stays null: a headless session takes no graphics binding.
    XrSessionCreateInfo ci{XR_TYPE_SESSION_CREATE_INFO};
    ci.systemId = c.system;
    XR_OK(xrCreateSession(c.instance, &ci, &c.session));
    XrSessionActionSetsAttachInfo at{XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO};
    at.countActionSets = 1;
    at.actionSets = &c.set;
    XR_OK(xrAttachSessionActionSets(c.session, &at));
    // The session has not been begun and no frame has run, so the fallback must already be settled
    // when the action sets are attached.
    EXPECT_EQ(c.Profile(0), "/interaction_profiles/khr/simple_controller");
}

// Focus is held in frames 0 and 1, gone in 2 and 3, and back in 4 and 5. The trigger is set once
// at the start without "frames", so its value has to outlast the gap.
TEST(XrRuntime, FocusLossMakesActionsInactiveAndDropsHaptics) {
    const auto dir = TestFolder();
    const auto record =
        UseScript(dir, Script(R"({"do": "feature", "node": "RightHand", "feature": "Trigger", "value": 0.9},
                                                {"runtime": "wait", "frames": 2},
                                                {"runtime": "focus", "value": false},
                                                {"runtime": "wait", "frames": 2},
                                                {"runtime": "focus", "value": true},
                                                {"runtime": "wait", "frames": 2})"));
    Client c;
    XR_OK(c.CreateInstance());
    XR_OK(c.CreateSession());
    c.Begin();
    c.Frames(2);
    EXPECT_EQ(c.state, XR_SESSION_STATE_VISIBLE) << "known before the frame that runs unfocused";
    c.StartFrame();
    // XR_SESSION_NOT_FOCUSED is a success code, not an error. The sync went through but left the
    // actions without input.
    EXPECT_EQ(c.lastSync, XR_SESSION_NOT_FOCUSED);
    bool active = true;
    // The script still holds the trigger at 0.9; it reads 0 because an unfocused application gets
    // no input.
    EXPECT_EQ(c.Float(kTrigger, 1, &active), 0.0f);
    EXPECT_FALSE(active);
    XrHapticActionInfo hi{XR_TYPE_HAPTIC_ACTION_INFO};
    hi.action = c.actions[kHaptic];
    XrHapticVibration vib{XR_TYPE_HAPTIC_VIBRATION};
    vib.amplitude = 0.5f;
    vib.duration = 1000000;
    // The call is accepted without an error, yet nothing may reach the record, which is checked at
    // the end of the test.
    EXPECT_EQ(xrApplyHapticFeedback(c.session, &hi, reinterpret_cast<XrHapticBaseHeader*>(&vib)),
              XR_SESSION_NOT_FOCUSED);
    c.FinishFrame();
    // Frame 3 is the second unfocused one. When it ends the focus step takes effect, ready for
    // frame 4.
    c.Frames(1);
    EXPECT_EQ(c.state, XR_SESSION_STATE_FOCUSED);
    c.StartFrame();
    EXPECT_EQ(c.lastSync, XR_SUCCESS);
    // The held value is back without another feature step.
    EXPECT_FLOAT_EQ(c.Float(kTrigger, 1, &active), 0.9f);
    EXPECT_TRUE(active);
    c.FinishFrame();
    EXPECT_TRUE(RecordLinesWith(record, "\"haptic\"").empty());
    EXPECT_EQ(RecordLinesWith(record, "\"frame\": 2, \"state\": \"XR_SESSION_STATE_VISIBLE\"").size(), 1u);
}

// States change one step at a time. Hiding a focused session passes through VISIBLE to
// SYNCHRONIZED, and showing it again passes through VISIBLE to FOCUSED, so two script steps give
// four events.
TEST(XrRuntime, HiddenSessionsGoDownToSynchronized) {
    const auto dir = TestFolder();
    UseScript(dir, Script(R"({"runtime": "wait", "frames": 1}, {"runtime": "visible", "value": false},
                             {"runtime": "wait", "frames": 1}, {"runtime": "visible", "value": true},
                             {"runtime": "wait", "frames": 1})"));
    Client c;
    XR_OK(c.CreateInstance());
    XR_OK(c.CreateSession());
    c.Begin();
    // Forgets the states of the start-up, so that the list below holds only what the script's
    // steps caused.
    c.states.clear();
    c.Frames(2);
    EXPECT_EQ(c.states, (std::vector<XrSessionState>{XR_SESSION_STATE_VISIBLE, XR_SESSION_STATE_SYNCHRONIZED,
                                                     XR_SESSION_STATE_VISIBLE, XR_SESSION_STATE_FOCUSED}));
}

// Tracking is lost in two ways here: the left hand by a runtime step and the head by its IsTracked
// feature. Both must show in frame 1, and the hand must be back in frame 2.
TEST(XrRuntime, ADeviceThatLosesTrackingLocatesWithoutValidBits) {
    const auto dir = TestFolder();
    UseScript(dir, Script(R"({"runtime": "wait", "frames": 1},
                             {"runtime": "tracking", "node": "LeftHand", "value": false},
                             {"do": "feature", "node": "Head", "feature": "IsTracked", "value": false},
                             {"runtime": "wait", "frames": 1},
                             {"runtime": "tracking", "node": "LeftHand", "value": true},
                             {"runtime": "wait", "frames": 1})"));
    Client c;
    XR_OK(c.CreateInstance());
    XR_OK(c.CreateSession());
    c.Begin();
    c.StartFrame();
    EXPECT_NE(c.Locate(c.handSpace[0], c.stage).locationFlags, 0u);
    c.FinishFrame();
    c.StartFrame();
    EXPECT_EQ(c.Locate(c.handSpace[0], c.stage).locationFlags, 0u);
    // The right hand shows that the loss belongs to one device and not to the stage it is located
    // in.
    EXPECT_NE(c.Locate(c.handSpace[1], c.stage).locationFlags, 0u);
    EXPECT_EQ(c.Locate(c.view, c.local).locationFlags, 0u);
    // Starts with a bit set, so that the 0 expected below must have been written by the call. The
    // views depend on the head and lose their valid bits with it.
    XrViewStateFlags flags = 1;
    c.Views(c.local, &flags);
    EXPECT_EQ(flags, 0u);
    c.FinishFrame();
    c.StartFrame();
    EXPECT_NE(c.Locate(c.handSpace[0], c.stage).locationFlags, 0u);
    c.FinishFrame();
}

// An exit step and the exitAtEnd setting must look alike to the application: the session goes to
// STOPPING once the script's waited frames are done.
TEST(XrRuntime, TheScriptAsksTheApplicationToLeave) {
    struct Case {
        const char* name;
        std::string script;
        int framesBeforeStopping;
    };
    const Case cases[] = {
        {"an exit step", Script(R"({"runtime": "wait", "frames": 3}, {"runtime": "exit"})"), 3},
        {"exit at the end", Script(R"({"runtime": "wait", "frames": 4})", "\"exitAtEnd\": true"), 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto dir = TestFolder();
        const auto record = UseScript(dir, k.script);
        Client c;
        XR_OK(c.CreateInstance());
        XR_OK(c.CreateSession());
        c.Begin();
        int frames = 0;
        // The limit of 10 frames ends the loop if STOPPING never comes, so that the test fails on
        // the count and does not hang.
        while (c.state != XR_SESSION_STATE_STOPPING && frames < 10) {
            c.Frames(1);
            ++frames;
        }
        EXPECT_EQ(frames, k.framesBeforeStopping);
        // Allowed without a request from the application, because the script has already brought
        // the session to STOPPING.
        c.End();
        EXPECT_EQ(RecordLinesWith(record, "\"exitRequest\"").size(), 1u);
    }
}

// Sends one impulse to the right hand, a stop, and one impulse without a hand. The last counts
// once for each hand, so three "haptic" lines are expected.
TEST(XrRuntime, HapticImpulsesAreRecordedWithTheirAmplitudeAndDuration) {
    const auto dir = TestFolder();
    const auto record = UseScript(dir, Script(R"({"runtime": "wait", "frames": 5})"));
    Client c;
    XR_OK(c.CreateInstance());
    XR_OK(c.CreateSession());
    c.Begin();
    // Frames 0 to 2 pass first, so that the impulses fall in frame 3 and the recorded number
    // differs from a mere 0.
    c.Frames(3);
    c.StartFrame();
    XrHapticActionInfo hi{XR_TYPE_HAPTIC_ACTION_INFO};
    hi.action = c.actions[kHaptic];
    hi.subactionPath = c.hands[1];
    XrHapticVibration vib{XR_TYPE_HAPTIC_VIBRATION};
    vib.amplitude = 0.75f;
    vib.duration = 500000000;
    vib.frequency = XR_FREQUENCY_UNSPECIFIED;
    XR_OK(xrApplyHapticFeedback(c.session, &hi, reinterpret_cast<XrHapticBaseHeader*>(&vib)));
    XR_OK(xrStopHapticFeedback(c.session, &hi));
    // A null subaction path addresses both of the action's hands; the record lists left before
    // right.
    hi.subactionPath = XR_NULL_PATH;
    vib.amplitude = 0.25f;
    // This constant is -1 and is recorded as it stands, not turned into a real length of time. In
    // the same way the unspecified frequency above is recorded as 0.
    vib.duration = XR_MIN_HAPTIC_DURATION;
    vib.frequency = 160.0f;
    XR_OK(xrApplyHapticFeedback(c.session, &hi, reinterpret_cast<XrHapticBaseHeader*>(&vib)));
    c.FinishFrame();
    const auto lines = RecordLinesWith(record, "\"haptic\"");
    // Stops the test if the count is wrong, because the lines are indexed below.
    ASSERT_EQ(lines.size(), 3u);
    // Compares the complete line, which also fixes the order of the keys and the way numbers are
    // written.
    EXPECT_EQ(lines[0],
              "{\"event\": \"haptic\", \"frame\": 3, \"hand\": \"/user/hand/right\", \"amplitude\": 0.75, "
              "\"duration\": 500000000, \"frequency\": 0}");
    EXPECT_NE(lines[1].find(
                  "\"hand\": \"/user/hand/left\", \"amplitude\": 0.25, \"duration\": -1, \"frequency\": 160"),
              std::string::npos);
    EXPECT_NE(lines[2].find("/user/hand/right"), std::string::npos) << "both hands without a subaction path";
    EXPECT_EQ(
        RecordLinesWith(record, "{\"event\": \"stopHaptic\", \"frame\": 3, \"hand\": \"/user/hand/right\"}")
            .size(),
        1u);
}

// Two instances with two sessions each play the script four times from its beginning, while their
// records gather in a single file.
TEST(XrRuntime, ASecondSessionAndASecondInstanceStartTheScriptAgain) {
    const auto dir = TestFolder();
    const auto record = UseScript(
        dir, Script(R"({"do": "feature", "node": "LeftHand", "feature": "Grip", "value": 0.5, "frames": 2},
                                                {"runtime": "wait", "frames": 2})"));
    for (int instance = 0; instance < 2; ++instance) {
        // Declared inside the loop so that the first client is gone before the second instance is
        // created.
        Client c;
        XR_OK(c.CreateInstance());
        for (int session = 0; session < 2; ++session) {
            SCOPED_TRACE("instance " + std::to_string(instance) + ", session " + std::to_string(session));
            XR_OK(c.CreateSession());
            c.Begin();
            c.StartFrame();
            EXPECT_FLOAT_EQ(c.Float(kGrip, 0), 0.5f);
            c.FinishFrame();
            // Together with the frames run by hand before and after, this makes four per session:
            // the grip is read in frame 0, where it is held, and in frame 3, after it has been let
            // go.
            c.Frames(2);
            c.StartFrame();
            EXPECT_FLOAT_EQ(c.Float(kGrip, 0), 0.0f);
            c.FinishFrame();
            XR_OK(xrRequestExitSession(c.session));
            c.End();
            c.DestroySession();
        }
    }
    // Frame numbers and counts start at 0 again with each session, so the four lines are alike.
    // Had a later instance emptied the file, fewer would be left.
    EXPECT_EQ(RecordLinesWith(record, "\"destroySession\", \"frame\": 4, \"framesSubmitted\": 4").size(), 4u)
        << "one record for the whole process";
}

TEST(XrRuntime, WithoutAStageTheApplicationFallsBackToLocal) {
    const auto dir = TestFolder();
    UseScript(dir, Script("", "\"stage\": false"));
    Client c;
    XR_OK(c.CreateInstance());
    XR_OK(c.CreateSession(nullptr, false));
    uint32_t n = 0;
    XrReferenceSpaceType types[4];
    XR_OK(xrEnumerateReferenceSpaces(c.session, 4, &n, types));
    // Without the stage, VIEW and LOCAL remain, the two that OpenXR requires of a runtime.
    EXPECT_EQ(n, 2u);
    XrReferenceSpaceCreateInfo rs{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
    rs.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_STAGE;
    // A quaternion of zeros is not a valid rotation. With w at 1 the pose is sound, so the only
    // thing left to refuse is the kind of space.
    rs.poseInReferenceSpace.orientation.w = 1.0f;
    XrSpace stage = XR_NULL_HANDLE;
    EXPECT_EQ(xrCreateReferenceSpace(c.session, &rs, &stage), XR_ERROR_REFERENCE_SPACE_UNSUPPORTED);
}

// After the recentre LOCAL lies exactly where the head is, in height as well: the head stands at
// 1.5 m, not at LOCAL's usual 1.6, and still must be found at y = 0.
TEST(XrRuntime, ARecentreMovesLocalToTheHeadAndSaysSo) {
    const auto dir = TestFolder();
    // The head half a metre right, turned 90 degrees to its right (about +Y in the engine).
    UseScript(
        dir, Script(R"({"do": "pose", "head": )" + Pose("[0.5, 1.5, 0]", "[0, 0.707106769, 0, 0.707106769]") +
                    R"(}, {"runtime": "recenter"}, {"runtime": "wait", "frames": 1})"));
    Client c;
    XR_OK(c.CreateInstance());
    XR_OK(c.CreateSession());
    c.Begin();
    EXPECT_TRUE(c.spaceChanges.empty());
    // A pose step without "frames" lasts one frame. The recentre follows when that frame ends, and
    // its event is already known here.
    c.Frames(1);
    ASSERT_EQ(c.spaceChanges.size(), 1u);
    EXPECT_EQ(c.spaceChanges[0].referenceSpaceType, XR_REFERENCE_SPACE_TYPE_LOCAL);
    EXPECT_TRUE(c.spaceChanges[0].poseValid);
    c.StartFrame();
    const XrSpaceLocation head = c.Locate(c.view, c.local);
    EXPECT_NEAR(head.pose.position.x, 0.0f, 1e-6f);
    EXPECT_NEAR(head.pose.position.y, 0.0f, 1e-6f);
    // For a unit quaternion a w of 1 leaves nothing for x, y and z, so this one check covers the
    // whole rotation.
    EXPECT_NEAR(head.pose.orientation.w, 1.0f, 1e-6f) << "the head looks along LOCAL's forward";
    c.FinishFrame();
}

// Asks for the bounds before and after the step, since the change must show in the values and also
// be announced as an event.
TEST(XrRuntime, ANewPlayAreaChangesTheStagesBounds) {
    const auto dir = TestFolder();
    UseScript(dir, Script(R"({"runtime": "wait", "frames": 1}, {"runtime": "stage", "bounds": [2.5, 4]},
                             {"runtime": "wait", "frames": 1})"));
    Client c;
    XR_OK(c.CreateInstance());
    XR_OK(c.CreateSession());
    c.Begin();
    XrExtent2Df bounds{};
    XR_OK(xrGetReferenceSpaceBoundsRect(c.session, XR_REFERENCE_SPACE_TYPE_STAGE, &bounds));
    // The play area's width when the script's settings say nothing about it.
    EXPECT_EQ(bounds.width, 3.0f);
    // LOCAL has no play area. The answer is a success code, so code that looks only for errors
    // would miss that there are no bounds.
    EXPECT_EQ(xrGetReferenceSpaceBoundsRect(c.session, XR_REFERENCE_SPACE_TYPE_LOCAL, &bounds),
              XR_SPACE_BOUNDS_UNAVAILABLE);
    c.Frames(1);
    ASSERT_EQ(c.spaceChanges.size(), 1u);
    EXPECT_EQ(c.spaceChanges[0].referenceSpaceType, XR_REFERENCE_SPACE_TYPE_STAGE);
    XR_OK(xrGetReferenceSpaceBoundsRect(c.session, XR_REFERENCE_SPACE_TYPE_STAGE, &bounds));
    // The script's pair is width, then height; for a floor rectangle OpenXR's height is the extent
    // along Z.
    EXPECT_EQ(bounds.width, 2.5f);
    EXPECT_EQ(bounds.height, 4.0f);
}

// No session is begun here: attaching the actions is enough for their sources to be known.
TEST(XrRuntime, AnActionsBoundSourcesAreNamedForThePlayer) {
    const auto dir = TestFolder();
    UseScript(dir, Script(""));
    Client c;
    XR_OK(c.CreateInstance());
    XR_OK(c.CreateSession());
    XrBoundSourcesForActionEnumerateInfo bi{XR_TYPE_BOUND_SOURCES_FOR_ACTION_ENUMERATE_INFO};
    bi.action = c.actions[kTrigger];
    uint32_t n = 0;
    // With a capacity of 0 the call only reports how many sources there are; the second call fills
    // a list of that size.
    XR_OK(xrEnumerateBoundSourcesForAction(c.session, &bi, 0, &n, nullptr));
    ASSERT_EQ(n, 2u);
    std::vector<XrPath> sources(n);
    XR_OK(xrEnumerateBoundSourcesForAction(c.session, &bi, n, &n, sources.data()));
    // Paths can be compared as numbers because an instance gives the same text the same XrPath.
    // The left hand's source comes first, the right hand's second.
    EXPECT_EQ(sources[1], c.Path("/user/hand/right/input/trigger/value"));
    XrInputSourceLocalizedNameGetInfo li{XR_TYPE_INPUT_SOURCE_LOCALIZED_NAME_GET_INFO};
    li.sourcePath = sources[1];
    // Asks for the three parts of the name. They come back in this order, joined by spaces: the
    // hand, the controller, then the input.
    li.whichComponents = XR_INPUT_SOURCE_LOCALIZED_NAME_USER_PATH_BIT |
                         XR_INPUT_SOURCE_LOCALIZED_NAME_INTERACTION_PROFILE_BIT |
                         XR_INPUT_SOURCE_LOCALIZED_NAME_COMPONENT_BIT;
    char name[128];
    XR_OK(xrGetInputSourceLocalizedName(c.session, &li, sizeof name, &n, name));
    EXPECT_STREQ(name, "Right Hand Oculus Touch Controller Trigger Value");
}

// Bad calls get the error codes OpenXR gives them, never a crash.
TEST(XrRuntimeBadInput, BadCallsGetTheirErrorCodes) {
    const auto dir = TestFolder();
    UseScript(dir, Script(""));
    Client c;
    XR_OK(c.CreateInstance());
    XR_OK(c.CreateSession());
    const XrSession stale = reinterpret_cast<XrSession>(static_cast<uintptr_t>(0x1234));
    XrFrameState fs{XR_TYPE_FRAME_STATE};
    XrSpaceLocation loc{XR_TYPE_SPACE_LOCATION};
    XrPath p = XR_NULL_PATH;
    // An event buffer must come in with XR_TYPE_EVENT_DATA_BUFFER; this type is one the runtime
    // fills in, so polling into it has to be refused.
    XrEventDataBuffer wrongType{XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED};
    XrActionStateGetInfo gi{XR_TYPE_ACTION_STATE_GET_INFO};
    gi.action = c.actions[kTrigger];
    XrActionStateBoolean asBool{XR_TYPE_ACTION_STATE_BOOLEAN};
    XrFrameEndInfo ei{XR_TYPE_FRAME_END_INFO};
    // A time other than 0, so that the frame's end is judged by the order of the calls and not by
    // its time.
    ei.displayTime = 1;
    ei.environmentBlendMode = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
    XrSessionBeginInfo bi{XR_TYPE_SESSION_BEGIN_INFO};
    struct Case {
        const char* call;
        XrResult got, want;
    };
    // The calls run while this table is built, from top to bottom, and they depend on each other.
    // The rows above "begin with a mono view" need a session that is not running, and those below
    // need the one it starts, so moving a row changes the results.
    const Case cases[] = {
        {"wait frame on a stale handle", xrWaitFrame(stale, nullptr, &fs), XR_ERROR_HANDLE_INVALID},
        {"wait frame before begin", xrWaitFrame(c.session, nullptr, &fs), XR_ERROR_SESSION_NOT_RUNNING},
        {"end a session that is not running", xrEndSession(c.session), XR_ERROR_SESSION_NOT_RUNNING},
        {"locate without a location", xrLocateSpace(c.view, c.stage, 1, nullptr),
         XR_ERROR_VALIDATION_FAILURE},
        {"locate at time 0", xrLocateSpace(c.view, c.stage, 0, &loc), XR_ERROR_TIME_INVALID},
        {"a path with capitals", xrStringToPath(c.instance, "/user/Hand", &p), XR_ERROR_PATH_FORMAT_INVALID},
        {"a path with a trailing slash", xrStringToPath(c.instance, "/user/hand/", &p),
         XR_ERROR_PATH_FORMAT_INVALID},
        {"a path never made", xrPathToString(c.instance, 9999, 0, reinterpret_cast<uint32_t*>(&p), nullptr),
         XR_ERROR_PATH_INVALID},
        {"poll into a wrong structure", xrPollEvent(c.instance, &wrongType), XR_ERROR_VALIDATION_FAILURE},
        {"a float action read as a boolean", xrGetActionStateBoolean(c.session, &gi, &asBool),
         XR_ERROR_ACTION_TYPE_MISMATCH},
        {"end frame without a frame", xrEndFrame(c.session, &ei), XR_ERROR_SESSION_NOT_RUNNING},
        {"begin with a mono view",
         (bi.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_MONO,
          xrBeginSession(c.session, &bi)),
         XR_SUCCESS},  // a headless session ignores the view configuration
        {"begin twice", xrBeginSession(c.session, &bi), XR_ERROR_SESSION_RUNNING},
        {"begin a frame before waiting", xrBeginFrame(c.session, nullptr), XR_ERROR_CALL_ORDER_INVALID},
        {"end a frame before beginning", xrEndFrame(c.session, &ei), XR_ERROR_CALL_ORDER_INVALID},
        {"end a session that was not asked to stop", xrEndSession(c.session), XR_ERROR_SESSION_NOT_STOPPING},
    };
    // Nothing is called here; the loop only compares the results already collected.
    for (const Case& k : cases)
        EXPECT_EQ(k.got, k.want) << k.call;
    // This binding would be refused for its path as well, since a trigger's value gives no pose.
    // The expected code shows that the attached action sets are noticed first.
    XrActionSuggestedBinding wrong{c.actions[kPose], c.Path("/user/hand/left/input/trigger/value")};
    XrInteractionProfileSuggestedBinding sb{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
    sb.interactionProfile = c.Path("/interaction_profiles/oculus/touch_controller");
    sb.countSuggestedBindings = 1;
    sb.suggestedBindings = &wrong;
    EXPECT_EQ(xrSuggestInteractionProfileBindings(c.instance, &sb), XR_ERROR_ACTIONSETS_ALREADY_ATTACHED);
    PFN_xrVoidFunction f = nullptr;
    EXPECT_EQ(xrGetInstanceProcAddr(c.instance, "xrGetOpenGLGraphicsRequirementsKHR", &f),
              XR_ERROR_FUNCTION_UNSUPPORTED)
        << "its extension was not enabled";
    EXPECT_EQ(xrGetInstanceProcAddr(c.instance, "xrCreateHandTrackerEXT", &f), XR_ERROR_FUNCTION_UNSUPPORTED);
    char text[XR_MAX_RESULT_STRING_SIZE];
    XR_OK(xrResultToString(c.instance, XR_ERROR_SESSION_NOT_STOPPING, text));
    EXPECT_STREQ(text, "XR_ERROR_SESSION_NOT_STOPPING");
    char type[XR_MAX_STRUCTURE_NAME_SIZE];
    XR_OK(xrStructureTypeToString(c.instance, XR_TYPE_HAPTIC_VIBRATION, type));
    EXPECT_STREQ(type, "XR_TYPE_HAPTIC_VIBRATION");
}

// Creates the actions but no session, because suggestions are closed once action sets are
// attached. A refusal here is therefore about the binding itself.
TEST(XrRuntimeBadInput, SuggestedBindingsThatAProfileDoesNotHaveAreRefused) {
    const auto dir = TestFolder();
    UseScript(dir, Script(""));
    Client c;
    XR_OK(c.CreateInstance());
    c.CreateActions();
    struct Case {
        const char* profile;
        const char* binding;
        // Also the index into the client's actions. It matters to the result: the right trigger is
        // accepted for a boolean action but refused for a pose.
        Feature action;
        XrResult want;
    };
    const Case cases[] = {
        {"/interaction_profiles/oculus/touch_controller", "/user/hand/right/input/x/click", kPrimary,
         XR_ERROR_PATH_UNSUPPORTED},  // x is on the left controller only
        {"/interaction_profiles/oculus/touch_controller", "/user/hand/right/input/trigger", kPrimary,
         XR_SUCCESS},  // a parent path: the value, read as pressed from 0.5
        {"/interaction_profiles/oculus/touch_controller", "/user/hand/right/input/trigger/value", kPose,
         XR_ERROR_PATH_UNSUPPORTED},
        {"/interaction_profiles/valve/index_controller", "/user/hand/left/input/menu/click", kMenu,
         XR_ERROR_PATH_UNSUPPORTED},
        {"/interaction_profiles/htc/vive_controller", "/user/hand/left/input/trackpad", kStick, XR_SUCCESS},
        {"/interaction_profiles/acme/teleporter", "/user/hand/left/input/select/click", kPrimary,
         XR_ERROR_PATH_UNSUPPORTED},
        {"/interaction_profiles/khr/simple_controller", "/user/head/input/select/click", kPrimary,
         XR_ERROR_PATH_UNSUPPORTED},
    };
    for (const Case& k : cases) {
        XrActionSuggestedBinding b{c.actions[k.action], c.Path(k.binding)};
        XrInteractionProfileSuggestedBinding sb{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
        sb.interactionProfile = c.Path(k.profile);
        sb.countSuggestedBindings = 1;
        sb.suggestedBindings = &b;
        EXPECT_EQ(xrSuggestInteractionProfileBindings(c.instance, &sb), k.want)
            << k.profile << " " << k.binding;
    }
}

// A script is read when the instance is created, so a mistake in it shows as a failed
// xrCreateInstance and a message on stderr. The message must name the file and, where a certain
// entry is wrong, the path to it, such as steps[0].left.position.
TEST(XrRuntimeBadInput, AScriptThatIsNotRightStopsTheInstanceWithTheFileAndThePlace) {
    struct Case {
        std::string script;
        const char* message;
    };
    // The last row has its brackets properly paired and fails for its depth alone: 100 levels
    // against a limit of 64.
    const Case cases[] = {
        {"{\"steps\": [", "not JSON"},
        {Script(R"({"runtime": "focsu"})"), "steps[0].runtime: unknown runtime step \"focsu\""},
        {Script(R"({"do": "pose", "left": {"position": [0, 1], "rotation": [0, 0, 0, 1]}})"),
         "steps[0].left.position: must be a list of three numbers"},
        {Script(R"({"do": "feature", "node": "LeftHand", "feature": "Trigger", "value": 2})"),
         "steps[0].value: must be a number from 0 to 1"},
        {Script("", "\"profile\": \"/interaction_profiles/acme/teleporter\""),
         "is not an interaction profile"},
        {Script("", "\"stages\": false"), "runtime.stages: not a runtime setting"},
        {std::string(100, '[') + std::string(100, ']'), "nest deeper than 64 levels"},
    };
    for (const Case& k : cases) {
        const auto dir = TestFolder();
        UseScript(dir, k.script);
        ::testing::internal::CaptureStderr();
        // Stderr is already being captured at this point, since the message is written during the
        // creation below. Fetching the text afterwards also ends the capture, which lets the next
        // case start its own.
        Client c;
        EXPECT_EQ(c.CreateInstance(), XR_ERROR_INITIALIZATION_FAILED) << k.script;
        const std::string err = ::testing::internal::GetCapturedStderr();
        // Two separate searches: the first wants the runtime's name followed by the full path of
        // this case's script, the second the case's own message.
        EXPECT_NE(err.find("keyhole test runtime: " + (dir / "script.json").string()), std::string::npos)
            << err;
        EXPECT_NE(err.find(k.message), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace keyhole::testing
