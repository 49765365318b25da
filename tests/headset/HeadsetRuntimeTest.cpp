// The backend against the project's scripted OpenXR runtime, through the real loader: what a
// script's head and controllers do reaches the engine's devices, for every controller
// profile; focus, tracking and profile changes; haptics out; session life; comfort.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "headset/HeadsetRun.h"
#include "headset/XrAxes.h"
#include "tests/support/Files.h"
#include "tests/support/XrWorld.h"
#include "xr/InputSystem.h"

namespace keyhole {
namespace {

using nlohmann::json;

// Names the folder after the running test, as in "HeadsetRuntime.TheFrameTimeIsTheDisplayPeriod".
// It has to be called while a test runs, because GoogleTest's current_test_info() is null
// otherwise. Repeated calls within one test give the same path, so several worlds made in one test
// share their files.
std::filesystem::path TestFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // One folder for the process, removed when it ends.
    static const testing::ScratchFolder root("keyhole_headset_");
    std::filesystem::path dir = root.Path() / (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::create_directories(dir);
    return dir;
}

// An engine with a rig, and a headless session of the test runtime playing `steps`.
struct HeadsetWorld {
    // Member order matters here. The world comes first because `rig` refers into it, and `run` is
    // declared after it, so it is destroyed before the engine it was attached to.
    test::XrWorld w;
    test::XrRig& rig = w.MakeRig();
    std::filesystem::path dir = TestFolder();
    std::unique_ptr<HeadsetRun> run;
    std::vector<std::string> problems;
    // Decides whether the destructor calls Finish. A test that finishes the run itself must clear
    // this, or Finish would be called a second time.
    bool attached = false;
    // The frame time the runtime gave for the latest frame that went ahead; it stays 0 until the
    // first one.
    float lastSeconds = 0.0f;

    // `steps` is the inside of a JSON array: step objects separated by commas, without the
    // brackets. `settings` becomes the script's "runtime" object, where tests choose the profile,
    // the stage or the local height.
    explicit HeadsetWorld(const std::string& steps, const json& settings = json::object(),
                          ComfortSettings comfort = {}, double frameRate = 72.0) {
        // The stream is a temporary, so the script is flushed and closed at the end of this
        // statement, before the runtime is started below. json::parse throws on malformed steps,
        // so a typing error in a test's script shows up here and not as a runtime failure.
        std::ofstream(dir / "script.json") << json{
            {"frameRate", frameRate},
            {"runtime", settings},
            {"steps",
             json::parse("[" + steps + "]")}}.dump(2);
        // Overwriting is on because tests in one process follow each other and each needs its own
        // paths. setenv copies the text, so the temporary path may go away. Both variables must be
        // set before Attach, which is where a bad script is reported.
        setenv("KEYHOLE_XR_SCRIPT", (dir / "script.json").c_str(), 1);
        setenv("KEYHOLE_XR_RECORD", (dir / "record.jsonl").c_str(), 1);
        HeadsetRunOptions options;
        options.session.headless = true;
        options.comfort = comfort;
        run = std::make_unique<HeadsetRun>(options);
        // A failed Attach does not throw: it returns false and leaves the reasons in `problems`.
        // That is why tests assert `attached` first and print the front problem, an expression
        // GoogleTest evaluates only when the assertion fails.
        attached = run->Attach(w.engine, PlayRequest{}, problems);
    }
    // Runs also when an ASSERT leaves the test early, so the session is closed before the next
    // world attaches one.
    ~HeadsetWorld() {
        if (attached)
            run->Finish(w.engine, RunResult{});
    }
    // One engine frame paced by the runtime; false when the session ended or failed.
    bool Frame() {
        // Only a starting value. BeforeFrame takes it by reference and replaces it with the
        // display's period, which is what the engine is then stepped by.
        float seconds = 1.0f / 60.0f;
        if (!run->BeforeFrame(seconds))
            return false;
        // Kept only once BeforeFrame has agreed to the frame, so a refused frame leaves the
        // previous value standing.
        lastSeconds = seconds;
        w.engine.Step(seconds);
        return run->AfterFrame();
    }
    // Stops at the first frame that fails, so a true result means that all `n` frames were run to
    // their end.
    bool Frames(int n) {
        for (int i = 0; i < n; ++i) {
            if (!Frame())
                return false;
        }
        return true;
    }
    const XRDeviceState& Device(XRNode node) const { return w.input->Device(node); }
    // The record's lines of one event.
    std::vector<json> Records(const std::string& event) const {
        std::vector<json> out;
        // The file is opened afresh on each call, so lines written since the last call are seen. A
        // record that does not exist reads as no lines, which makes an empty result alone no proof
        // that recording worked.
        std::ifstream in(dir / "record.jsonl");
        for (std::string line; std::getline(in, line);) {
            // Parsing with exceptions off turns an unreadable line into a discarded value, which
            // is not an object and is therefore passed over.
            const json j = json::parse(line, nullptr, false);
            if (j.is_object() && j.value("event", "") == event)
                out.push_back(j);
        }
        return out;
    }
};

// Both arguments are pasted in as they are, so they must be JSON arrays already: x, y, z for the
// position and x, y, z, w for the rotation. The closing brace is included, so a hand that also
// needs a trigger or grip value is written out by hand instead.
std::string Pose(const std::string& position, const std::string& rotation) {
    return R"({"position": )" + position + R"(, "rotation": )" + rotation + "}";
}

// Positions and rotations are compared exactly, since any detour through another handedness or a
// second rounding would show in the last bits. Only the rig's world transform gets a tolerance,
// because it is composed from its parents.
TEST(HeadsetRuntime, HeadAndHandsArriveInTheRigsTrackingSpaceBitForBit) {
    // Asymmetric turns with every component set, as the runtime normalises them.
    const Quat head = glm::normalize(EulerToQuat({12.0f, -37.0f, 5.0f}));
    const Quat hand = glm::normalize(EulerToQuat({-71.0f, 23.0f, 141.0f}));
    auto q = [](const Quat& r) {
        char b[160];
        // Nine significant digits are enough to bring any float back unchanged from decimal text,
        // so the script holds exactly the quaternion the test computed.
        std::snprintf(b, sizeof b, "[%.9g, %.9g, %.9g, %.9g]", r.x, r.y, r.z, r.w);
        return std::string(b);
    };
    HeadsetWorld h(R"({"do": "pose", "head": )" + Pose("[0.25, 1.625, -0.375]", q(head)) +
                   R"(, "right": {"position": [0.3, 1.1, 0.45], "rotation": )" + q(hand) +
                   R"(, "grip": 0.25, "trigger": 0.75, "primary": true}, "frames": 3})");
    ASSERT_TRUE(h.attached) << h.problems.front();
    ASSERT_TRUE(h.Frames(2));
    const XRDeviceState& headState = h.Device(XRNode::Head);
    EXPECT_EQ(headState.position, Vec3(0.25f, 1.625f, -0.375f));
    // `head` is already normalised, but normalising again can still move the last bit. The
    // expected value must go through the same extra step as the one read from the script.
    const Quat headRead = glm::normalize(head);
    // Compares bytes and not values, so even a zero with the wrong sign would be noticed.
    EXPECT_EQ(std::memcmp(&headState.rotation, &headRead, sizeof headRead), 0);
    const XRDeviceState& right = h.Device(XRNode::RightHand);
    EXPECT_EQ(right.position, Vec3(0.3f, 1.1f, 0.45f));
    // As a playthrough's reader takes the printed rotation: normalised once more.
    const Quat read = glm::normalize(hand);
    EXPECT_EQ(std::memcmp(&right.rotation, &read, sizeof read), 0);
    EXPECT_EQ(right.trigger, 0.75f);
    EXPECT_EQ(right.grip, 0.25f);
    EXPECT_TRUE(right.primaryButton);
    // The rig's objects follow: the head stands where the script put it, in the rig's frame.
    EXPECT_NEAR(glm::length(h.rig.head->GetTransform().Position() - Vec3(0.25f, 1.625f, -0.375f)), 0.0f,
                1e-6f);
    // The sine of 37 degrees is about 0.60 and the small pitch takes little away from it, so -0.5
    // leaves room for the other angles yet still fails for a turn of the wrong sign.
    const Vec3 forward = h.rig.head->GetTransform().Rotation() * kVecForward;
    EXPECT_LT(forward.x, -0.5f);  // turned to the left by the script's -37 degrees
}

TEST(HeadsetRuntime, WithoutAStageTheLocalSpaceIsLoweredByTheCameraHeight) {
    // The local space starts 1.6 m above the floor, so a head at 1.75 m reads as 0.15 m there.
    // Adding the camera height of 1.6 m gives 1.75 m again, as a stage would have reported it.
    HeadsetWorld h(R"({"do": "pose", "head": )" + Pose("[0.5, 1.75, 0.25]", "[0, 0, 0, 1]") + "}",
                   {{"stage", false}, {"localHeight", 1.6}});
    ASSERT_TRUE(h.attached) << h.problems.front();
    // Set before the first frame so that the height used for lowering the space equals the
    // script's localHeight; with different values the head would be off by their difference.
    h.rig.origin->cameraYOffset = 1.6f;
    ASSERT_TRUE(h.Frames(1));
    EXPECT_NEAR(glm::length(h.Device(XRNode::Head).position - Vec3(0.5f, 1.75f, 0.25f)), 0.0f, 1e-6f);
}

// The seated head is at the origin of the local space, since both are at 1.2 m. What remains after
// the raise is exactly the rig's camera height, whatever its value. Here the choice is made before
// the session starts; a later test makes it during play.
TEST(HeadsetRuntime, SeatedPlayRaisesTheSeatedHeadToTheStandingHeight) {
    ComfortSettings seated;
    seated.seated = true;
    HeadsetWorld h(R"({"do": "pose", "head": )" + Pose("[0, 1.2, 0]", "[0, 0, 0, 1]") + "}",
                   {{"localHeight", 1.2}}, seated);
    ASSERT_TRUE(h.attached) << h.problems.front();
    ASSERT_TRUE(h.Frames(1));
    EXPECT_NEAR(h.Device(XRNode::Head).position.y, h.rig.origin->cameraYOffset, 1e-6f);
}

// What each profile's suggested bindings make of the same controller state (the right hand,
// and the left hand's menu button).
TEST(HeadsetRuntime, EachProfilesBindingsReachTheDeviceFeatures) {
    // The values expected on the device for one profile. `stick` stands for both the axis and its
    // click, as a profile here has either both or neither.
    struct Case {
        const char* profile;
        float trigger, grip;
        bool primary, secondary, menuRight, menuLeft;
        bool stick;
    };
    // The script asks for trigger 0.75 and grip 0.625 every time. Where a profile has only a click
    // for an input, the value arrives as 1.0, as with the Vive controller's grip; where it has an
    // analog one, the number comes through unchanged.
    const Case cases[] = {
        // One select button: it both grabs and clicks.
        {"/interaction_profiles/khr/simple_controller", 1.0f, 1.0f, false, false, true, true, false},
        {"/interaction_profiles/oculus/touch_controller", 0.75f, 0.625f, true, true, false, true, true},
        {"/interaction_profiles/valve/index_controller", 0.75f, 0.625f, true, true, false, false, true},
        // The menu button is the primary button too; the trackpad is the stick.
        {"/interaction_profiles/htc/vive_controller", 0.75f, 1.0f, true, false, true, true, true},
        {"/interaction_profiles/microsoft/motion_controller", 0.75f, 1.0f, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        // The feature steps carry no frame count, so they take effect together with the pose after
        // them, and three frames are enough to see them all. The world lives inside the loop so
        // that each session is finished before the next profile starts.
        HeadsetWorld h(R"({"do": "feature", "node": "RightHand", "feature": "PrimaryButton", "value": true},
                          {"do": "feature", "node": "RightHand", "feature": "SecondaryButton", "value": true},
                          {"do": "feature", "node": "RightHand", "feature": "MenuButton", "value": true},
                          {"do": "feature", "node": "LeftHand", "feature": "MenuButton", "value": true},
                          {"do": "feature", "node": "RightHand", "feature": "Primary2DAxis", "value": [0.25, -0.5]},
                          {"do": "feature", "node": "RightHand", "feature": "Primary2DAxisClick", "value": true},
                          {"do": "pose", "right": {"position": [0.2, 1.2, 0.3], "rotation": [0, 0, 0, 1],
                                                   "trigger": 0.75, "grip": 0.625, "primary": true}, "frames": 4})",
                       {{"profile", c.profile}});
        ASSERT_TRUE(h.attached) << h.problems.front();
        ASSERT_TRUE(h.Frames(3)) << c.profile;
        const XRDeviceState& r = h.Device(XRNode::RightHand);
        EXPECT_EQ(r.trigger, c.trigger) << c.profile;
        EXPECT_EQ(r.grip, c.grip) << c.profile;
        EXPECT_EQ(r.primaryButton, c.primary) << c.profile;
        EXPECT_EQ(r.secondaryButton, c.secondary) << c.profile;
        EXPECT_EQ(r.menuButton, c.menuRight) << c.profile;
        EXPECT_EQ(h.Device(XRNode::LeftHand).menuButton, c.menuLeft) << c.profile;
        EXPECT_EQ(r.primary2DAxis, c.stick ? Vec2(0.25f, -0.5f) : Vec2(0.0f)) << c.profile;
        EXPECT_EQ(r.primary2DAxisClick, c.stick) << c.profile;
        // The engine's own reading of the device: the buttons follow from the analog values.
        bool triggerButton = false;
        // TriggerButton is not set by the script. It is worked out from the analog trigger, and
        // 0.75 is enough to count as pressed for each profile here.
        EXPECT_TRUE(
            h.w.input->DeviceAtNode(XRNode::RightHand).TryGetFeatureValue("TriggerButton", triggerButton));
        EXPECT_TRUE(triggerButton) << c.profile;
        ASSERT_FALSE(h.Records("profile").empty());
        // All the loop's sessions write to the same record, so only the last entry is sure to
        // belong to this profile.
        EXPECT_EQ(h.Records("profile").back().value("profile", ""), c.profile);
    }
}

// The script moves the right hand and pulls its trigger while focus is away. The old values must
// hold for those three frames, and the new ones must appear once focus returns.
TEST(HeadsetRuntime, LosingFocusPausesTheGameWithTheDevicesHeld) {
    HeadsetWorld h(
        R"({"do": "pose", "right": {"position": [0.2, 1.2, 0.3], "rotation": [0, 0, 0, 1]}, "frames": 2},
                      {"runtime": "focus", "value": false},
                      {"do": "pose", "right": {"position": [0.5, 1.0, 0.6], "rotation": [0, 0, 0, 1],
                                               "trigger": 1}, "frames": 3},
                      {"runtime": "focus", "value": true},
                      {"runtime": "wait", "frames": 3})");
    ASSERT_TRUE(h.attached) << h.problems.front();
    ASSERT_TRUE(h.Frames(2));
    // Copied here as the mark that game time must not pass during the pause and must pass after
    // it.
    const double timeBefore = h.w.engine.time.time;
    EXPECT_GT(timeBefore, 0.0);
    ASSERT_TRUE(h.Frames(2));
    EXPECT_EQ(h.w.engine.time.timeScale, 0.0f);
    EXPECT_EQ(h.w.engine.time.time, timeBefore);  // no game time passed
    EXPECT_EQ(h.Device(XRNode::RightHand).position, Vec3(0.2f, 1.2f, 0.3f));
    EXPECT_EQ(h.Device(XRNode::RightHand).trigger, 0.0f);
    // A pulse sent meanwhile is not played.
    EXPECT_TRUE(h.rig.right.controller->SendHapticImpulse(1.0f, 0.1f));
    ASSERT_TRUE(h.Frames(1));
    EXPECT_EQ(h.w.engine.time.time, timeBefore);
    // Two frames before the pulse and one after it.
    EXPECT_EQ(h.run->PausedFrames(), 3);
    ASSERT_TRUE(h.Frames(2));
    EXPECT_EQ(h.w.engine.time.timeScale, 1.0f);
    EXPECT_GT(h.w.engine.time.time, timeBefore);
    // The script's later steps only wait, so this is the pose that was set during the pause, now
    // let through.
    EXPECT_EQ(h.Device(XRNode::RightHand).position, Vec3(0.5f, 1.0f, 0.6f));
    EXPECT_EQ(h.Device(XRNode::RightHand).trigger, 1.0f);
    EXPECT_TRUE(h.run->Error().empty()) << h.run->Error();
    EXPECT_TRUE(h.Records("haptic").empty());
}

// The left hand is moved while it is untracked, so its position shows whether the last tracked
// place is held or the hidden movement leaks through.
TEST(HeadsetRuntime, AHandThatLosesTrackingReadsAsNotTrackedWhereItWas) {
    HeadsetWorld h(
        R"({"do": "pose", "left": {"position": [-0.3, 1.1, 0.2], "rotation": [0, 0, 0, 1]}, "frames": 2},
                      {"runtime": "tracking", "node": "LeftHand", "value": false},
                      {"do": "pose", "left": {"position": [-0.6, 1.4, 0.5], "rotation": [0, 0, 0, 1]}, "frames": 2},
                      {"runtime": "tracking", "node": "LeftHand", "value": true},
                      {"runtime": "wait", "frames": 2})");
    ASSERT_TRUE(h.attached) << h.problems.front();
    ASSERT_TRUE(h.Frames(2));
    EXPECT_TRUE(h.Device(XRNode::LeftHand).tracked);
    ASSERT_TRUE(h.Frames(2));
    EXPECT_FALSE(h.Device(XRNode::LeftHand).tracked);
    EXPECT_TRUE(h.Device(XRNode::RightHand).tracked);
    EXPECT_EQ(h.Device(XRNode::LeftHand).position, Vec3(-0.3f, 1.1f, 0.2f));
    // Starts as true so that a read which left it untouched would fail the check below.
    bool tracked = true;
    EXPECT_TRUE(h.w.input->DeviceAtNode(XRNode::LeftHand).TryGetFeatureValue("IsTracked", tracked));
    EXPECT_FALSE(tracked);
    ASSERT_TRUE(h.Frames(1));
    EXPECT_TRUE(h.Device(XRNode::LeftHand).tracked);
    EXPECT_EQ(h.Device(XRNode::LeftHand).position, Vec3(-0.6f, 1.4f, 0.5f));
}

// One pulse goes through the rig's controller and the other straight through the input device, so
// both ways out are covered. Seconds become nanoseconds on the way: 0.5 s is 500000000 and 0.125 s
// is 125000000. The amplitudes are exact in binary, so they can be compared without a tolerance.
TEST(HeadsetRuntime, AHapticImpulseReachesTheRuntimeWithItsAmplitudeAndDuration) {
    HeadsetWorld h(R"({"runtime": "wait", "frames": 10})");
    ASSERT_TRUE(h.attached) << h.problems.front();
    ASSERT_TRUE(h.Frames(1));
    EXPECT_TRUE(h.rig.right.controller->SendHapticImpulse(0.75f, 0.5f));
    EXPECT_TRUE(h.w.input->DeviceAtNode(XRNode::LeftHand).SendHapticImpulse(0.25f, 0.125f));
    // Another frame is run between sending the pulses and reading the record.
    ASSERT_TRUE(h.Frames(1));
    const std::vector<json> haptics = h.Records("haptic");
    ASSERT_EQ(haptics.size(), 2u);
    EXPECT_EQ(haptics[0].value("hand", ""), "/user/hand/right");
    EXPECT_EQ(haptics[0].value("amplitude", 0.0), 0.75);
    EXPECT_EQ(haptics[0].value("duration", int64_t{0}), 500000000);
    EXPECT_EQ(haptics[1].value("hand", ""), "/user/hand/left");
    EXPECT_EQ(haptics[1].value("duration", int64_t{0}), 125000000);
    // The trace keeps its entries.
    EXPECT_EQ(h.w.engine.trace.Count("haptic"), 2u);
}

// A null profile takes the controller away from the named hand only, and a profile given later
// brings one back. The left hand must stay connected throughout.
TEST(HeadsetRuntime, AProfileChangeDisconnectsAndConnectsTheHand) {
    HeadsetWorld h(R"({"runtime": "wait", "frames": 2},
                      {"runtime": "profile", "value": null, "hand": "right"},
                      {"runtime": "wait", "frames": 2},
                      {"runtime": "profile", "value": "/interaction_profiles/valve/index_controller", "hand": "right"},
                      {"runtime": "wait", "frames": 2})");
    ASSERT_TRUE(h.attached) << h.problems.front();
    ASSERT_TRUE(h.Frames(2));
    // This handle is kept through the whole test: it must turn invalid on the disconnect and must
    // not come back to life when a controller returns to the same hand.
    const InputDevice before = h.w.input->DeviceAtNode(XRNode::RightHand);
    EXPECT_TRUE(before.IsValid());
    ASSERT_TRUE(h.Frames(2));
    EXPECT_FALSE(h.w.input->DeviceConnected(XRNode::RightHand));
    EXPECT_FALSE(before.IsValid());
    // With no device behind it the controller refuses the pulse, unlike during a loss of focus,
    // when it accepts one.
    EXPECT_FALSE(h.rig.right.controller->SendHapticImpulse(0.5f, 0.1f));
    EXPECT_TRUE(h.w.input->DeviceConnected(XRNode::LeftHand));
    ASSERT_TRUE(h.Frames(2));
    EXPECT_TRUE(h.w.input->DeviceConnected(XRNode::RightHand));
    EXPECT_TRUE(h.w.input->DeviceAtNode(XRNode::RightHand).IsValid());
    EXPECT_FALSE(before.IsValid());  // a new controller is a new device
}

TEST(HeadsetRuntime, TheRuntimesExitEndsTheRunAndASecondSessionStartsAfresh) {
    {
        HeadsetWorld h(
            R"({"runtime": "wait", "frames": 3}, {"runtime": "exit"}, {"runtime": "wait", "frames": 50})");
        ASSERT_TRUE(h.attached) << h.problems.front();
        int frames = 0;
        // The limit of 20 keeps the loop short of the 50 waiting frames, so an exit that went
        // unnoticed fails on the count.
        while (frames < 20 && h.Frame())
            ++frames;
        EXPECT_EQ(frames, 3);
        EXPECT_EQ(h.run->Ended(), "the runtime ended the session");
        EXPECT_TRUE(h.run->Error().empty()) << h.run->Error();
        EXPECT_EQ(h.Records("end").size(), 1u);
    }
    HeadsetWorld second(
        R"({"do": "pose", "head": {"position": [0, 1.5, 0], "rotation": [0, 0, 0, 1]}, "frames": 5})");
    ASSERT_TRUE(second.attached) << second.problems.front();
    // One frame fewer than the script holds, so this session is still running when the application
    // ends it.
    ASSERT_TRUE(second.Frames(4));
    EXPECT_EQ(second.Device(XRNode::Head).position, Vec3(0.0f, 1.5f, 0.0f));
    // Finished by hand and not by the destructor, because the record of the ending has to be read
    // while the world still exists.
    second.run->Finish(second.w.engine, RunResult{});
    second.attached = false;
    // The application's own end: it asked, the runtime stopped, the session ended.
    // (The record holds both sessions, the runtime's exit and then the application's.)
    const std::vector<json> exits = second.Records("exitRequest");
    ASSERT_EQ(exits.size(), 2u);
    EXPECT_EQ(exits[0].value("by", ""), "runtime");
    EXPECT_EQ(exits[1].value("by", ""), "application");
    EXPECT_EQ(second.Records("end").size(), 2u);
}

// The loss comes without a warning frame: the two waiting frames succeed and the very next one is
// refused, with the reason in Ended().
TEST(HeadsetRuntime, ALostSessionEndsTheRunWithItsReason) {
    HeadsetWorld h(
        R"({"runtime": "wait", "frames": 2}, {"runtime": "lost"}, {"runtime": "wait", "frames": 5})");
    ASSERT_TRUE(h.attached) << h.problems.front();
    ASSERT_TRUE(h.Frames(2));
    EXPECT_FALSE(h.Frame());
    EXPECT_NE(h.run->Ended().find("loss pending"), std::string::npos) << h.run->Ended() << h.run->Error();
}

// The world helper is not used, as it can only write well-formed scripts. The JSON here stops
// inside an array, so the runtime cannot load it, and the failure has to come back from Attach as
// a single problem.
TEST(HeadsetRuntime, ABrokenRuntimeIsOneLineNamingTheCallAndTheResult) {
    std::ofstream(TestFolder() / "broken.json") << "{\"steps\": [";
    setenv("KEYHOLE_XR_SCRIPT", (TestFolder() / "broken.json").c_str(), 1);
    test::XrWorld w;
    HeadsetRunOptions options;
    options.session.headless = true;
    HeadsetRun run(options);
    std::vector<std::string> problems;
    EXPECT_FALSE(run.Attach(w.engine, PlayRequest{}, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "xrCreateInstance failed: XR_ERROR_INITIALIZATION_FAILED");
}

// None of the rates is 60, the rate Frame() starts from, so a match proves that the runtime's
// period was taken over.
TEST(HeadsetRuntime, TheFrameTimeIsTheDisplayPeriod) {
    for (double rate : {72.0, 90.0, 120.0}) {
        HeadsetWorld h(R"({"runtime": "wait", "frames": 3})", json::object(), {}, rate);
        ASSERT_TRUE(h.attached) << h.problems.front();
        ASSERT_TRUE(h.Frames(2));
        EXPECT_EQ(h.lastSeconds, static_cast<float>(1.0 / rate)) << rate;
    }
}

// The head stands away from the rig's origin, at x 0.4 and z 0.2. Turning by 45 degrees about the
// origin instead would move it by about 0.34 m, far beyond the tolerance.
TEST(HeadsetRuntime, TheRightStickSnapsTheRigAboutTheHead) {
    HeadsetWorld h(
        R"({"do": "pose", "head": {"position": [0.4, 1.6, 0.2], "rotation": [0, 0, 0, 1]}, "frames": 1},
                      {"do": "feature", "node": "RightHand", "feature": "Primary2DAxis", "value": [0.9, 0], "frames": 3},
                      {"runtime": "wait", "frames": 2})");
    ASSERT_TRUE(h.attached) << h.problems.front();
    ASSERT_TRUE(h.Frames(2));
    const Vec3 headBefore = h.rig.head->GetTransform().Position();
    ASSERT_TRUE(h.Frames(5));
    // One snap of 45 degrees to the right for the whole push, about the head.
    const Vec3 forward = h.rig.root->GetTransform().Rotation() * kVecForward;
    // Forward is +Z, so the angle is taken as atan2(x, z): zero straight ahead and positive to the
    // right.
    EXPECT_NEAR(glm::degrees(std::atan2(forward.x, forward.z)), 45.0f, 1e-3f);
    EXPECT_NEAR(glm::length(h.rig.head->GetTransform().Position() - headBefore), 0.0f, 1e-5f);
}

TEST(HeadsetRuntime, RecentringPutsTheHeadAtTheRigOriginOnRequestAndByTheMenuButton) {
    const float s = std::sqrt(0.5f);
    char turned[96];
    // Equal y and w parts of the square root of one half make a turn of 90 degrees about the
    // vertical axis.
    std::snprintf(turned, sizeof turned, "[0, %.9g, 0, %.9g]", s, s);  // facing +X
    HeadsetWorld h(R"({"do": "pose", "head": )" + Pose("[1, 1.6, 2]", turned) + R"(, "frames": 2},
                      {"runtime": "recenter"},
                      {"runtime": "wait", "frames": 2},
                      {"do": "pose", "head": )" +
                   Pose("[-1, 1.6, 0.5]", "[0, 0, 0, 1]") + R"(, "frames": 2},
                      {"do": "feature", "node": "LeftHand", "feature": "MenuButton", "value": true, "frames": 80},
                      {"runtime": "wait", "frames": 2})");
    ASSERT_TRUE(h.attached) << h.problems.front();
    ASSERT_TRUE(h.Frames(2));
    // Shows that the start is not recentred already; otherwise the next check would prove nothing.
    EXPECT_NEAR(h.Device(XRNode::Head).position.x, 1.0f, 1e-6f);
    ASSERT_TRUE(h.Frames(2));  // the runtime's request: its LOCAL moved; the stage-based rig follows here
    // Recentring clears the horizontal place and the heading but keeps the height, so y is still
    // 1.6.
    EXPECT_NEAR(glm::length(h.Device(XRNode::Head).position - Vec3(0.0f, 1.6f, 0.0f)), 0.0f, 1e-5f);
    EXPECT_NEAR((h.Device(XRNode::Head).rotation * kVecForward).z, 1.0f, 1e-5f);
    // At 72 frames a second, 80 frames last about 1.11 s. Without the second recentring the head
    // would read about (1.5, 1.6, -2), its new place seen from the first centre.
    ASSERT_TRUE(h.Frames(2 + 80));  // held for more than a second: recentred on the new place
    EXPECT_NEAR(glm::length(h.Device(XRNode::Head).position - Vec3(0.0f, 1.6f, 0.0f)), 0.0f, 1e-5f);
}

}  // namespace
}  // namespace keyhole

namespace keyhole {
namespace {

// The comfort choices of the start menu and of playthroughs reach the session through the
// input system's comfort seam.

TEST(HeadsetRuntime, SeatedPlayChosenInGameRaisesTheHeadByTheStandingHeightAboveTheSeatedOne) {
    // A seated player: the runtime's LOCAL space starts at the seated head (1.1 m above the floor).
    HeadsetWorld h(
        R"({"do": "pose", "head": )" + Pose("[0.3, 1.1, 0.2]", "[0, 0, 0, 1]") + R"(, "frames": 20})",
        {{"localHeight", 1.1}});
    ASSERT_TRUE(h.attached) << h.problems.front();
    // Changes made through this interface need a frame before they show in the device poses, hence
    // the single frame after each one.
    ComfortControl& comfort = InputSystem::Of(h.w.engine).Comfort();
    ASSERT_TRUE(h.Frames(2));
    EXPECT_NEAR(glm::length(h.Device(XRNode::Head).position - Vec3(0.3f, 1.1f, 0.2f)), 0.0f, 1e-6f);
    comfort.SetSeated(true);
    // The setting itself is readable at once, before a frame has applied it.
    EXPECT_TRUE(comfort.Settings().seated);
    ASSERT_TRUE(h.Frames(1));
    // Raised by the rig's standing camera height less the seated head's: 1.6 - 1.1.
    EXPECT_NEAR(glm::length(h.Device(XRNode::Head).position - Vec3(0.3f, 1.6f, 0.2f)), 0.0f, 1e-6f);
    // Going back must land on the first height again, so the raise of 0.5 m is taken off in full
    // and does not pile up.
    comfort.SetSeated(false);
    ASSERT_TRUE(h.Frames(1));
    EXPECT_NEAR(glm::length(h.Device(XRNode::Head).position - Vec3(0.3f, 1.1f, 0.2f)), 0.0f, 1e-6f);
}

TEST(HeadsetRuntime, ARecentreChosenInGameMovesTheRigAsTheRuntimesRequestDoes) {
    const float s = std::sqrt(0.5f);
    char turned[96];
    std::snprintf(turned, sizeof turned, "[0, %.9g, 0, %.9g]", s, s);  // facing +X
    const std::string walk = R"({"do": "pose", "head": )" + Pose("[1, 1.6, 2]", turned) + R"(, "right": )" +
                             R"({"position": [1.25, 1.2, 2.5], "rotation": [0, 0, 0, 1]}, "frames": 2})";
    // Holds copies, because each world is gone by the time the two results are compared.
    struct Seen {
        Vec3 head, right, headWorld;
        Quat headRotation;
    };
    const auto seen = [](HeadsetWorld& h) {
        return Seen{h.Device(XRNode::Head).position, h.Device(XRNode::RightHand).position,
                    h.rig.head->GetTransform().Position(), h.Device(XRNode::Head).rotation};
    };
    Seen requested, chosen;
    {
        HeadsetWorld h(walk + R"(, {"runtime": "recenter"}, {"runtime": "wait", "frames": 3})");
        ASSERT_TRUE(h.attached) << h.problems.front();
        ASSERT_TRUE(h.Frames(2 + 2));
        requested = seen(h);
    }
    {
        HeadsetWorld h(walk + R"(, {"runtime": "wait", "frames": 3})");
        ASSERT_TRUE(h.attached) << h.problems.front();
        ASSERT_TRUE(h.Frames(2));
        EXPECT_NEAR(h.Device(XRNode::Head).position.x, 1.0f, 1e-6f);  // not recentred by itself
        // Called after the same two frames at which the other script makes its request, and two
        // more frames follow in both, so the states are taken at matching moments.
        InputSystem::Of(h.w.engine).Comfort().Recentre();
        ASSERT_TRUE(h.Frames(2));
        chosen = seen(h);
    }
    // Ties the pair to a known place. Without it, the comparisons below would also hold if neither
    // way had recentred anything.
    EXPECT_NEAR(glm::length(requested.head - Vec3(0.0f, 1.6f, 0.0f)), 0.0f, 1e-5f);
    EXPECT_EQ(chosen.head, requested.head);
    // The hand is moved with the head's frame: it was 0.25 m ahead of a head facing +X and 0.5 m
    // to its left, so it now reads about (-0.5, 1.2, 0.25).
    EXPECT_EQ(chosen.right, requested.right);
    EXPECT_EQ(chosen.headWorld, requested.headWorld);
    EXPECT_EQ(chosen.headRotation, requested.headRotation);
}

}  // namespace
}  // namespace keyhole

namespace keyhole {
namespace {

// The hand is turned 30 degrees about the vertical, so its forward lies along no axis and a ray
// that ignored the hand's rotation would be caught.
TEST(HeadsetRuntime, AHandsRayCastsAlongThePointingPoseUnlessItKeepsTheScenesOffset) {
    // The test runtime's pointing pose is the grip pose; the scene puts the ray 10 cm ahead
    // of the hand, tilted down by 30 degrees.
    HeadsetWorld h(
        R"({"do": "pose", "right": {"position": [0.3, 1.1, 0.45], "rotation": [0, 0.258819, 0, 0.9659258]}, "frames": 3})");
    ASSERT_TRUE(h.attached) << h.problems.front();
    Transform& rayPlace = h.rig.right.rayObject->GetTransform();
    rayPlace.SetLocalPosition({0.0f, 0.0f, 0.1f});
    rayPlace.SetLocalRotation(EulerToQuat({30.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(h.Frames(2));
    const Transform& hand = h.rig.right.object->GetTransform();
    RayInteractor& ray = *h.rig.right.ray;
    for (const bool follow : {true, false}) {
        SCOPED_TRACE(follow ? "following the pointing pose" : "keeping the scene's offset");
        // Switched with no frame in between, so RayPose must work out its answer from the flag at
        // the moment it is called.
        ray.followAimPose = follow;
        Vec3 origin{0.0f}, direction{0.0f};
        ray.RayPose(origin, direction);
        const Vec3 wantOrigin = follow ? hand.Position() : rayPlace.Position();
        const Vec3 wantDirection = follow ? hand.Forward() : rayPlace.Forward();
        EXPECT_NEAR(glm::length(origin - wantOrigin), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::length(direction - wantDirection), 0.0f, 1e-5f);
    }
    // Guards the loop above: if the ray object stood at the hand, both settings would give the
    // same origin and the choice between them would go untested.
    EXPECT_GT(glm::length(rayPlace.Position() - hand.Position()), 0.09f);  // the two differ
}

}  // namespace
}  // namespace keyhole

namespace keyhole {
namespace {

TEST(HeadsetRuntime, SmoothTurningChosenInGameTurnsTheRigWithTheStick) {
    HeadsetWorld h(
        R"({"do": "pose", "head": {"position": [0.4, 1.6, 0.2], "rotation": [0, 0, 0, 1]}, "frames": 1},
                      {"do": "feature", "node": "RightHand", "feature": "Primary2DAxis", "value": [0.5, 0], "frames": 36},
                      {"runtime": "wait", "frames": 2})");
    ASSERT_TRUE(h.attached) << h.problems.front();
    // Chosen before the first frame, so no push of the stick is handled by the snap turning that
    // the default settings give.
    InputSystem::Of(h.w.engine).Comfort().SetTurn(ComfortSettings::Turn::Smooth);
    ASSERT_TRUE(h.Frames(1 + 36 + 2));
    // Half a deflection for 36 frames of 1/72 s at 90 degrees a second: 22.5 degrees, not a snap.
    const Vec3 forward = h.rig.root->GetTransform().Rotation() * kVecForward;
    // One frame at half deflection turns 0.625 degrees, so the tolerance of 0.05 would reveal a
    // single frame too many or too few, including a stick still pushed in the two waiting frames.
    EXPECT_NEAR(glm::degrees(std::atan2(forward.x, forward.z)), 22.5f, 0.05f);
}

}  // namespace
}  // namespace keyhole
