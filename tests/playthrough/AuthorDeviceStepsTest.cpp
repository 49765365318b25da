// What a scene author does in the editor (enable, activate, set, destroy), device features at
// tracked nodes, haptic impulses and time: how the steps parse, what they do to a run, and
// that expectations built on them fail when they should.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/CallInto.h"
#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Reflection.h"
#include "engine/Routine.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"
#include "game/AllTypes.h"
#include "game/props/turntable/RotatingObject.h"
#include "playthrough/Runner.h"
#include "playthrough/steps/expect/Expectations.h"
#include "playthrough/steps/input/InputSteps.h"
#include "runtime/Runtime.h"
#include "tests/support/Files.h"

namespace keyhole {
namespace {

// Counts scaled and unscaled seconds and logs "tick" every half second of scaled time.
class AuthorProbe : public Component {
    KEYHOLE_COMPONENT(AuthorProbe)
public:
    float speed = 1.0f;
    Vec3 offset{0.0f};
    Ref<RotatingObject> spinner;
    SceneEvent<> onTick;
    // Read back by the time test: with timeScale 0 this one stands still while unscaledSeconds
    // goes on.
    float scaledSeconds = 0.0f;
    float unscaledSeconds = 0.0f;
    int ticks = 0;

    void OnStarted() override { StartRoutine("Ticks", Ticks()); }
    void OnFrameTick() override {
        scaledSeconds += GetTime().deltaTime;
        unscaledSeconds += GetTime().unscaledDeltaTime;
    }
    void OnEnabled() override { LogInfo(Owner().Name() + ": enabled"); }
    void OnDisabled() override { LogInfo(Owner().Name() + ": disabled"); }
    void OnDestroyed() override { LogInfo(Owner().Name() + ": destroyed"); }

private:
    // The wait comes first, so the first tick falls at 0.5 s of scaled time and not at the start.
    // The loop has no exit; each pass suspends at co_await and hands the frame back.
    Routine Ticks() {
        for (;;) {
            co_await WaitSeconds{0.5f};
            ++ticks;
            LogInfo("tick");
        }
    }
};

void AuthorProbe::Describe(TypeBuilder<AuthorProbe>& type) {
    // The range is what makes a "set" to 12 fail while the field keeps its value.
    type.Field("speed", &AuthorProbe::speed).Range(0.0, 10.0);
    type.Field("offset", &AuthorProbe::offset);
    type.Field("spinner", &AuthorProbe::spinner);
    // Described so that a step can name it and be refused: a scene event holds listeners, which
    // "set" does not write.
    type.Field("onTick", &AuthorProbe::onTick);
    // ReadOnly lets expectations read a field but makes "set" refuse it as run-time state.
    type.Field("scaledSeconds", &AuthorProbe::scaledSeconds).ReadOnly();
    type.Field("unscaledSeconds", &AuthorProbe::unscaledSeconds).ReadOnly();
    type.Field("ticks", &AuthorProbe::ticks).ReadOnly();
}

// Built on the first call and shared by the tests that ask for it. The registry is not deleted, so
// its address stays valid for each runtime made with it, up to the end of the process.
const TypeRegistry& Registry() {
    static const TypeRegistry* registry = [] {
        auto* r = new TypeRegistry;
        RegisterAllTypes(*r);
        r->Register<AuthorProbe>();
        return r;
    }();
    return *registry;
}

std::string FirstError(const PlaythroughParse& p) {
    return p.errors.empty() ? std::string() : p.errors.front();
}

TEST(AuthorDeviceParse, EveryStepReadsItsSettings) {
    // No scene is involved: object and component names are taken as text and looked up when a step
    // runs, so Probe and Table need not exist here.
    const PlaythroughParse p = ParsePlaythrough(R"({"steps": [
        {"do": "feature", "node": "LeftHand", "feature": "Primary2DAxis", "value": [0.7, -0.2], "frames": 4},
        {"do": "feature", "node": "RightHand", "feature": "MenuButton", "value": true},
        {"do": "enable", "object": "Probe", "component": "AuthorProbe", "enabled": false},
        {"do": "activate", "object": "Probe", "active": false},
        {"do": "set", "object": "Probe", "component": "AuthorProbe", "field": "offset", "value": [1, 2, 3]},
        {"do": "destroy", "object": "Probe"},
        {"do": "destroy", "object": "Table", "component": "RotatingObject"},
        {"expect": "haptic", "hand": "right", "amplitude": 0.75, "duration": 0.5, "within": 3},
        {"expect": "haptic", "hand": "left"}
    ]})",
                                                "a.json");
    ASSERT_TRUE(p.Ok()) << FirstError(p);
    const auto& s = p.playthrough->steps;
    EXPECT_EQ(s[0]->Describe(), "feature Primary2DAxis of the device at LeftHand = [0.7,-0.2] for 4 frames");
    EXPECT_EQ(s[1]->Describe(), "feature MenuButton of the device at RightHand = true");
    // Zero stands for a "frames" left out; writing 0 in the script is an error, as the next test
    // shows.
    EXPECT_EQ(s[1]->As<FeatureStep>().frames, 0) << "stays until set again";
    // One kind of step covers both directions: "enabled": false turns the wording into "disable",
    // just as "active": false gives "deactivate".
    EXPECT_EQ(s[2]->Describe(), "disable Probe/AuthorProbe");
    EXPECT_EQ(s[3]->Describe(), "deactivate 'Probe'");
    EXPECT_EQ(s[4]->Describe(), "set Probe/AuthorProbe.offset = [1,2,3]");
    EXPECT_EQ(s[5]->Describe(), "destroy 'Probe'");
    EXPECT_EQ(s[6]->Describe(), "destroy Table/RotatingObject");
    EXPECT_EQ(s[7]->Describe(), "expect haptic impulse on the right hand amplitude 0.75 duration 0.5");
    EXPECT_EQ(s[7]->As<HapticExpectation>().within, 3);
    // A setting left out stays an empty optional, so the matching can tell "any amplitude" from an
    // amplitude of 0.
    EXPECT_FALSE(s[8]->As<HapticExpectation>().amplitude.has_value());
    EXPECT_EQ(s[8]->As<HapticExpectation>().within, -1) << "the script's default wait";
    EXPECT_TRUE(s[7]->IsExpectation());
    EXPECT_FALSE(s[6]->IsExpectation());
}

TEST(AuthorDeviceParse, BadStepsAreReportedWithTheirPlace) {
    struct Case {
        const char* step;
        const char* error;
    };
    // Values fail on kind as well as on range: a button wants a boolean, so 1 is refused; Trigger
    // runs from 0 to 1, so 1.5 is too much; each part of Primary2DAxis runs from -1 to 1, so 2 is
    // refused. A near miss in a name must bring a suggestion.
    const Case cases[] = {
        {R"({"do": "feature", "node": "LeftHnad", "feature": "Grip", "value": 1})",
         "steps[0].node: names no tracked node — did you mean 'LeftHand'?"},
        {R"({"do": "feature", "node": "LeftHand", "feature": "Primary2DAxsi", "value": [0, 0]})",
         "steps[0].feature: \"Primary2DAxsi\" is not a device feature — did you mean 'Primary2DAxis'?"},
        {R"({"do": "feature", "node": "LeftHand", "feature": "PrimaryButton", "value": 1})",
         "steps[0].value: must be true or false for the button \"PrimaryButton\""},
        {R"({"do": "feature", "node": "LeftHand", "feature": "Trigger", "value": 1.5})",
         "steps[0].value: must be a number from 0 to 1 for the axis \"Trigger\""},
        {R"({"do": "feature", "node": "LeftHand", "feature": "Primary2DAxis", "value": [2, 0]})",
         "each from -1 to 1"},
        {R"({"do": "feature", "node": "LeftHand", "feature": "Grip"})", "\"value\" is required"},
        {R"({"do": "feature", "node": "LeftHand", "feature": "Grip", "value": 1, "frames": 0})",
         "steps[0].frames: must be a whole number of at least 1"},
        {R"({"do": "enable", "object": "Probe", "enabled": false})", "\"component\" is required"},
        {R"({"do": "enable", "object": "Probe", "component": "AuthorProbe", "enabled": "no"})",
         "steps[0].enabled: must be true or false"},
        {R"({"do": "activate", "active": false})", "\"object\" is required"},
        {R"({"do": "set", "object": "Probe", "component": "AuthorProbe", "field": "speed"})",
         "\"value\" is required (JSON as in a scene file)"},
        {R"({"do": "set", "object": "Probe", "component": "AuthorProbe", "field": "speed", "valeu": 1})",
         "not a setting of \"set\" — did you mean 'value'?"},
        {R"({"do": "destroy", "object": "Probe", "component": ""})",
         "steps[0].component: must name a component type"},
        {R"({"expect": "haptic", "amplitude": 0.5})", "\"hand\" is required"},
        {R"({"expect": "haptic", "hand": "right", "amplitude": 2})",
         "steps[0].amplitude: must be from 0 to 1"},
        {R"({"expect": "haptic", "hand": "right", "duration": -1})", "steps[0].duration: must be a number"},
        {R"({"expect": "haptic", "hand": "right", "tolerance": -0.1})",
         "steps[0].tolerance: must not be negative"},
        {R"({"do": "haptic", "hand": "right"})", "\"haptic\" is an expectation: use \"expect\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // Each step stands alone in its script, so the place reported is steps[0] throughout.
        const PlaythroughParse p = ParsePlaythrough(std::string("{\"steps\": [") + c.step + "]}", "t.json");
        ASSERT_FALSE(p.Ok());
        // Only the first error is looked at, and c.error may be any part of it.
        EXPECT_NE(FirstError(p).find(c.error), std::string::npos) << FirstError(p);
    }
}

// Runs scripts in a small scene: a table turning at 90 degrees a second with a child named Marker,
// and a probe. The engine lives as long as one test, so a second Run carries on from where the
// first one left the scene.
class AuthorSteps : public ::testing::Test {
protected:
    AuthorSteps() : runtime(MakeRuntime({.registry = &Registry()})), engine(*runtime) {
        Scene& s = engine.GetScene();
        SceneObject& table = s.CreateObject("Table");
        spinner = table.AddComponent<RotatingObject>();
        spinner->rotationSpeed = 90.0f;
        probe = s.CreateObject("Probe").AddComponent<AuthorProbe>();
        s.CreateObject("Marker", &table.GetTransform());
    }

    // A settleFrames of 0 leaves the frame count to the steps alone. The settings are spliced in
    // right after that number, so they have to begin with a comma. A script that does not parse
    // records a failure and gives an empty result.
    RunResult Run(const std::string& steps, const std::string& settings = "") {
        PlaythroughParse parsed =
            ParsePlaythrough("{\"settleFrames\": 0" + settings + ", \"steps\": [" + steps + "]}", "t.json");
        EXPECT_TRUE(parsed.Ok()) << FirstError(parsed);
        if (!parsed.Ok())
            return {};
        script = *parsed.playthrough;
        return PlaythroughRunner(engine, script, {}).Run();
    }
    // Both checks are needed: the failure must carry the expected words, so a run that breaks for
    // another reason does not count.
    void ExpectFails(const std::string& steps, const std::string& report) {
        const RunResult r = Run(steps);
        EXPECT_FALSE(r.passed) << r.OutputText();
        EXPECT_NE(r.failure.find(report), std::string::npos) << r.failure;
    }

    // Declared before engine, which is bound to the object it owns; members are initialised in
    // this order.
    std::unique_ptr<Engine> runtime;
    Engine& engine;
    Playthrough script;
    RotatingObject* spinner = nullptr;
    AuthorProbe* probe = nullptr;
};

TEST_F(AuthorSteps, SetReadsTheValueAsASceneFileWouldAndTakesEffectAtOnce) {
    // Values take the scene file's form: a list for a vector, an object's name for a reference,
    // null for none. The speed becomes 0 before any frame has run, so after 30 frames the table
    // still stands at 0.
    const RunResult r = Run(R"(
        {"do": "set", "object": "Probe", "component": "AuthorProbe", "field": "offset", "value": [1, 2, 3]},
        {"expect": "field", "object": "Probe", "component": "AuthorProbe", "field": "offset", "equals": [1, 2, 3]},
        {"do": "set", "object": "Probe", "component": "AuthorProbe", "field": "spinner", "value": "Table"},
        {"expect": "field", "object": "Probe", "component": "AuthorProbe", "field": "spinner", "equals": "Table"},
        {"do": "set", "object": "Probe", "component": "AuthorProbe", "field": "spinner", "value": null},
        {"expect": "field", "object": "Probe", "component": "AuthorProbe", "field": "spinner", "equals": null},
        {"do": "set", "object": "Table", "component": "RotatingObject", "field": "rotationSpeed", "value": 0},
        {"do": "wait", "frames": 30},
        {"expect": "rotation", "object": "Table", "equals": [0, 0, 0]})");
    EXPECT_TRUE(r.passed) << r.failure;
    EXPECT_EQ(r.frames, 30) << "setting a field lets no frame pass";
    EXPECT_EQ(probe->offset, Vec3(1.0f, 2.0f, 3.0f));
    // The same setting with the old speed left turns the table: the expectation fails.
    ExpectFails(
        R"({"do": "set", "object": "Table", "component": "RotatingObject", "field": "rotationSpeed", "value": 45},
                   {"do": "wait", "frames": 30},
                   {"expect": "rotation", "object": "Table", "equals": [0, 0, 0]})",
        "degrees from (0, 0, 0)");
}

TEST_F(AuthorSteps, ABadSetFailsWithTheSceneFilesWords) {
    struct Case {
        const char* step;
        const char* failure;
    };
    // The two bad references fail for different reasons: "Tabel" names no object, while "Probe"
    // exists but carries no RotatingObject. In the last case it is the step's own target that
    // lacks the component.
    const Case cases[] = {
        {R"({"do": "set", "object": "Probe", "component": "AuthorProbe", "field": "sped", "value": 2})",
         "unknown field 'sped' on AuthorProbe — did you mean 'speed'?"},
        {R"({"do": "set", "object": "Probe", "component": "AuthorProbe", "field": "ticks", "value": 2})",
         "field 'ticks' of AuthorProbe is run-time state and cannot be set"},
        {R"({"do": "set", "object": "Probe", "component": "AuthorProbe", "field": "onTick", "value": []})",
         "is a scene event: its listeners are wiring, not a value"},
        {R"({"do": "set", "object": "Probe", "component": "AuthorProbe", "field": "speed", "value": 12})",
         "'Probe' AuthorProbe: field 'speed' must be between 0 and 10"},
        {R"({"do": "set", "object": "Probe", "component": "AuthorProbe", "field": "speed", "value": "fast"})",
         "'Probe' AuthorProbe: field 'speed' expects"},
        {R"({"do": "set", "object": "Probe", "component": "AuthorProbe", "field": "offset", "value": [1, 2]})",
         "field 'offset' expects"},
        {R"({"do": "set", "object": "Probe", "component": "AuthorProbe", "field": "spinner", "value": "Tabel"})",
         "reference 'Tabel' not found"},
        {R"({"do": "set", "object": "Probe", "component": "AuthorProbe", "field": "spinner", "value": "Probe"})",
         "reference of the wrong type: field 'spinner' takes a RotatingObject, but 'Probe' has none"},
        {R"({"do": "set", "object": "Probe", "component": "RotatingObject", "field": "rotationSpeed", "value": 1})",
         "'Probe' has no RotatingObject"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ExpectFails(c.step, c.failure);
    }
    // Checked after the whole table of cases, so none of them, not even [1, 2] with its missing
    // number, may have written a part of its value.
    EXPECT_EQ(probe->speed, 1.0f) << "a refused value leaves the field alone";
    EXPECT_EQ(probe->offset, Vec3(0.0f));
}

TEST_F(AuthorSteps, EnableAndActivateSwitchComponentsAndObjects) {
    // A "within" of 0 finds the log line without waiting, so the switch works at once. Leaving out
    // "enabled" or "active" means true. Marker is not switched itself: it goes inactive through
    // its parent. The table stands still for 30 frames, then turns for 60, one second at 90
    // degrees a second, and ends at 90.
    const RunResult r = Run(R"(
        {"do": "enable", "object": "Probe", "component": "AuthorProbe", "enabled": false},
        {"expect": "log", "line": "Probe: disabled", "within": 0},
        {"expect": "field", "object": "Probe", "component": "AuthorProbe", "field": "enabled", "equals": false},
        {"do": "enable", "object": "Probe", "component": "AuthorProbe"},
        {"expect": "log", "line": "Probe: enabled", "within": 0},
        {"do": "set", "object": "Probe", "component": "AuthorProbe", "field": "enabled", "value": false},
        {"expect": "log", "line": "Probe: disabled", "within": 0, "note": "as an inspector's check box does it"},
        {"do": "set", "object": "Probe", "component": "AuthorProbe", "field": "enabled", "value": true},
        {"expect": "log", "line": "Probe: enabled", "within": 0},
        {"do": "activate", "object": "Table", "active": false},
        {"do": "wait", "frames": 30},
        {"expect": "active", "object": "Table/Marker", "equals": false, "inHierarchy": true},
        {"expect": "rotation", "object": "Table", "equals": [0, 0, 0], "note": "an inactive turntable stands still"},
        {"do": "activate", "object": "Table"},
        {"do": "wait", "frames": 60},
        {"expect": "rotation", "object": "Table", "equals": [0, 90, 0]})");
    EXPECT_TRUE(r.passed) << r.failure << "\n" << r.OutputText();
    // Enabling what is already enabled changes nothing: the table goes on from 90 for half a
    // second to 135, so it cannot be at 0.
    ExpectFails(R"({"do": "enable", "object": "Table", "component": "RotatingObject", "enabled": true},
                   {"do": "wait", "frames": 30},
                   {"expect": "rotation", "object": "Table", "equals": [0, 0, 0]})",
                "degrees from (0, 0, 0)");
    ExpectFails(R"({"do": "enable", "object": "Table", "component": "AuthorProbe", "enabled": false})",
                "'Table' has no AuthorProbe (it has: RotatingObject)");
    // The table stands at 135 degrees now; deactivated, it does not go on to 180.
    ExpectFails(R"({"do": "activate", "object": "Table", "active": false},
                   {"do": "wait", "frames": 30},
                   {"expect": "rotation", "object": "Table", "equals": [0, 180, 0]})",
                "degrees from (0, 180, 0)");
    ExpectFails(R"({"do": "activate", "object": "Nowhere"})", "Nowhere");
}

TEST_F(AuthorSteps, DestroyWaitsForTheEndOfTheFrameLikeTheEngine) {
    // Removing the component leaves its object in place. The frame run by the step turns the table
    // once more, 90 / 60 = 1.5 degrees, and the 30 frames after it add nothing. The probe's log
    // line is there at once, since the frame of its own step has ended too.
    const RunResult r = Run(R"(
        {"do": "destroy", "object": "Table", "component": "RotatingObject"},
        {"expect": "exists", "object": "Table"},
        {"do": "wait", "frames": 30},
        {"expect": "rotation", "object": "Table", "equals": [0, 1.5, 0], "note": "it turned during its last frame"},
        {"do": "destroy", "object": "Probe"},
        {"expect": "log", "line": "Probe: destroyed", "within": 0},
        {"expect": "exists", "object": "Probe", "equals": false})");
    EXPECT_TRUE(r.passed) << r.failure << "\n" << r.OutputText();
    EXPECT_EQ(r.frames, 32) << "each destroy runs the frame at whose end it happens";
    ExpectFails(
        R"({"do": "destroy", "object": "Table/Marker"}, {"expect": "exists", "object": "Table/Marker"})",
        "does not exist");
}

TEST_F(AuthorSteps, TimeScaleZeroPausesScaledRoutinesButNotUnscaledTime) {
    // The first tick comes at 0.5 s. The 2 s waited at scale 0 must be unscaled, since scaled time
    // stands still: that gives 0.5 + 2 = 2.5 unscaled and 0.5 scaled. The tolerance of 0.02 is a
    // little over one frame, 1 / 60 s. After the pause the routine needs another half second, 30
    // frames, within the 40 allowed.
    const RunResult r = Run(R"(
        {"expect": "log", "line": "tick", "within": 40},
        {"do": "time", "timeScale": 0},
        {"do": "wait", "seconds": 2},
        {"expect": "log", "line": "tick", "count": 0, "within": 0, "note": "the routine waits on scaled time"},
        {"expect": "field", "object": "Probe", "component": "AuthorProbe", "field": "unscaledSeconds", "equals": 2.5, "tolerance": 0.02},
        {"expect": "field", "object": "Probe", "component": "AuthorProbe", "field": "scaledSeconds", "equals": 0.5, "tolerance": 0.02},
        {"do": "time", "timeScale": 1},
        {"expect": "log", "line": "tick", "within": 40})",
                            R"(, "frameRate": 60)");
    EXPECT_TRUE(r.passed) << r.failure << "\n" << r.OutputText();
    // The run before ended at scale 1, so a tick can come first. The 120 frames after it are two
    // seconds, room for four ticks if the scale had no effect.
    ExpectFails(R"({"expect": "log", "line": "tick", "within": 40}, {"do": "time", "timeScale": 0},
                   {"expect": "log", "line": "tick", "within": 120})",
                "not seen within 120 frames");
}

// The interface gallery's right controller vibrates through VibrateController.
class HapticRun : public ::testing::Test {
protected:
    // Writes the steps to a file and plays that with the scene loaded by name. Each call is a run
    // of its own, unlike in AuthorSteps, where runs share one engine.
    PlayOutcome Play(const std::string& steps, bool keepTrace = true) {
        // Named after the running test, so a later Play in the same test overwrites it.
        const std::filesystem::path file =
            scratch.Path() /
            (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".json");
        // The first frame latches the controllers' devices, which connect when the run starts.
        std::ofstream(file) << R"({"scene": "interface_gallery", "settleFrames": 0, "steps": [)"
                            << R"({"do": "wait", "frames": 1}, )" << steps << "]}";
        // The stream above is a temporary, closed at the end of its statement, so the file is
        // complete before the run opens it.
        PlayRequest request;
        request.scenesFolder = DefaultScenesFolder();
        request.scene = "interface_gallery";
        request.playthroughFile = file;
        request.options.keepTrace = keepTrace;
        // Qualified because the fixture's own Play hides the free function.
        return keyhole::Play(request);
    }
    // Takes exit code 1 and the words of the failure together; problems is only printed, to
    // explain any other code.
    void ExpectFails(const std::string& steps, const std::string& report) {
        const PlayOutcome o = Play(steps);
        EXPECT_EQ(o.exitCode, 1) << (o.problems.empty() ? "" : o.problems.front());
        EXPECT_NE(o.run.failure.find(report), std::string::npos) << o.run.failure;
    }

    const testing::ScratchFolder scratch{"keyhole_haptic_"};
};

// The argument 0.3 comes out as the impulse's duration, while its amplitude of 0.25 is not given
// here. The text ends in a comma, so another step must follow it.
constexpr const char* kWeak =
    R"({"do": "call", "object": "XR Origin/Camera Offset/Right Controller", "component": "VibrateController", "operation": "VibrateWeak", "argument": 0.3}, )";

TEST_F(HapticRun, AnImpulseMatchesByHandAmplitudeAndDurationWithinTheTolerance) {
    // Three impulses, each matched more loosely: exactly, with 0.26 against 0.25 inside the
    // default tolerance, and by hand alone. The frames waited in between keep them apart.
    const PlayOutcome ok =
        Play(std::string(kWeak) +
             R"({"expect": "haptic", "hand": "right", "amplitude": 0.25, "duration": 0.3, "within": 0},
                                   {"do": "wait", "frames": 5}, )" +
             kWeak + R"({"expect": "haptic", "hand": "right", "amplitude": 0.26},
                                           {"do": "wait", "frames": 5}, )" +
             kWeak + R"({"expect": "haptic", "hand": "right"})");
    EXPECT_EQ(ok.exitCode, 0) << (ok.problems.empty() ? ok.run.failure : ok.problems.front());

    // Another hand, another amplitude or duration, beyond the tolerance, or the same impulse twice.
    ExpectFails(std::string(kWeak) + R"({"expect": "haptic", "hand": "left", "within": 5})",
                "no such impulse on the left hand (LeftHand, Left Controller) within 5 frames");
    // The report shows the impulse that did arrive, so a wrong amplitude can be told from silence.
    ExpectFails(
        std::string(kWeak) + R"({"expect": "haptic", "hand": "right", "amplitude": 0.75, "within": 2})",
        "Right Controller: impulse amplitude 0.25 duration 0.30");
    ExpectFails(std::string(kWeak) + R"({"expect": "haptic", "hand": "right", "duration": 0.5, "within": 2})",
                "no such impulse on the right hand");
    // An amplitude off by 0.02 is refused while 0.01 was accepted above, so the default tolerance
    // lies between the two.
    ExpectFails(
        std::string(kWeak) + R"({"expect": "haptic", "hand": "right", "amplitude": 0.27, "within": 2})",
        "no such impulse");
    // The same 0.26 that passed with the default tolerance fails once it is 0.
    ExpectFails(
        std::string(kWeak) +
            R"({"expect": "haptic", "hand": "right", "amplitude": 0.26, "tolerance": 0.0, "within": 0})",
        "no such impulse");
    // An expectation uses up the impulse it matched, so one call of VibrateWeak cannot satisfy
    // two.
    ExpectFails(
        std::string(kWeak) +
            R"({"expect": "haptic", "hand": "right"}, {"expect": "haptic", "hand": "right", "within": 10})",
        "no haptic entries since the previous expected impulse");
}

// `keyhole play` drops trace entries once shown unless a step reads past ones; a haptic
// expectation reads the entries of the frames it waited through, so it keeps them.
TEST_F(HapticRun, AnImpulseIsFoundWhenShownEntriesAreDropped) {
    // After the two frames waited, the impulse is already an old entry when it is looked for, so
    // it is found only if dropping has spared it.
    const PlayOutcome o =
        Play(std::string(kWeak) + R"({"do": "wait", "frames": 2}, {"expect": "haptic", "hand": "right"})",
             /*keepTrace=*/false);
    EXPECT_EQ(o.exitCode, 0) << (o.problems.empty() ? o.run.failure : o.problems.front());
}

}  // namespace
}  // namespace keyhole
