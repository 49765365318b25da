// The "key", "button" and "time" steps: how they parse, and what they do to a run of the
// props gallery (an expectation built on each passes with the step and fails without it).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "playthrough/Playthrough.h"
#include "playthrough/Runner.h"
#include "playthrough/steps/input/InputSteps.h"
#include "playthrough/steps/time/TimeSteps.h"
#include "tests/support/Files.h"

namespace keyhole {
namespace {

// Steps are addressed by their index in this array, 0 to 8, so a step inserted in the middle
// shifts every check after it.
TEST(InputSteps, ParseKeysButtonsAndTime) {
    const PlaythroughParse parsed = ParsePlaythrough(R"({"frameRate": 60, "steps": [
        {"do": "key", "key": "E"},
        {"do": "key", "key": "LeftControl", "press": 4},
        {"do": "key", "key": "F", "hold": true},
        {"do": "key", "key": "F", "release": true},
        {"do": "button", "name": "Fire1", "press": 2},
        {"do": "button", "name": "Jump", "hold": true},
        {"do": "time", "frameRate": 90},
        {"do": "time", "timeScale": 0},
        {"do": "time", "frameRate": 30, "timeScale": 0.5}
    ]})",
                                                     "input.json");
    // Has to be an ASSERT: the next line dereferences parsed.playthrough, which is of use only
    // after a clean parse.
    ASSERT_TRUE(parsed.Ok()) << parsed.errors.front();
    const auto& s = parsed.playthrough->steps;
    using A = KeyAction;
    // Key and button steps are both read as KeyStep, and the `button` flag tells them apart. The
    // reference points into `parsed`, which lives to the end of the test.
    auto key = [&](size_t i) -> const KeyStep& { return s[i]->As<KeyStep>(); };
    auto time = [&](size_t i) -> const TimeStep& { return s[i]->As<TimeStep>(); };
    EXPECT_FALSE(key(0).button);
    EXPECT_EQ(key(0).inputName, "E");
    EXPECT_EQ(key(0).keyAction, A::Press);
    // A step that gives neither "press", "hold" nor "release" is a press of one frame.
    EXPECT_EQ(key(0).frames, 1);
    EXPECT_EQ(key(1).frames, 4);
    EXPECT_EQ(key(2).keyAction, A::Hold);
    EXPECT_EQ(key(3).keyAction, A::Release);
    EXPECT_TRUE(key(4).button);
    EXPECT_EQ(s[4]->Describe(), "press button 'Fire1' for 2 frames");
    EXPECT_EQ(s[5]->Describe(), "hold button 'Jump'");
    // A time step keeps each setting as an optional value. Step 6 gives only a frame rate, so its
    // time scale stays unset, while step 7 gives a time scale of 0, which must count as set and
    // not as missing.
    EXPECT_EQ(*time(6).newFrameRate, 90.0);
    EXPECT_FALSE(time(6).newTimeScale);
    EXPECT_EQ(*time(7).newTimeScale, 0.0);
    EXPECT_EQ(s[8]->Describe(), "time frameRate 30 timeScale 0.5");
    EXPECT_FALSE(s[0]->IsExpectation());
    EXPECT_FALSE(s[8]->IsExpectation());
}

TEST(InputSteps, BadStepsAreReportedWithTheirPlace) {
    struct Case {
        const char* name;
        const char* step;
        const char* message;
    };
    // Each message is a fragment looked for in the first error only. Where it starts with
    // "steps[0]", it also pins the place inside the document.
    const Case cases[] = {
        {"key name case", R"({"do": "key", "key": "e"})",
         "steps[0].key: \"e\" is not a key name — did you mean 'E'?"},
        {"unknown key", R"({"do": "key", "key": "Banana"})", "\"Banana\" is not a key name (names such as"},
        {"no key", R"({"do": "key"})", "steps[0]: \"key\" is required"},
        {"two actions", R"({"do": "key", "key": "E", "press": 2, "hold": true})", "give at most one of"},
        {"hold false", R"({"do": "key", "key": "E", "hold": false})", "steps[0].hold: must be true"},
        {"zero frames", R"({"do": "button", "name": "Fire1", "press": 0})",
         "steps[0].press: must be a whole number"},
        {"no button name", R"({"do": "button", "key": "E"})", "steps[0].key: not a setting of \"button\""},
        {"empty time", R"({"do": "time"})", "a time step gives \"frameRate\", \"timeScale\" or both"},
        {"frame rate", R"({"do": "time", "frameRate": 0})",
         "steps[0].frameRate: must be between 1 and 10000"},
        {"time scale", R"({"do": "time", "timeScale": -1})", "steps[0].timeScale: must be between 0 and 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaythroughParse parsed =
            ParsePlaythrough(std::string(R"({"steps": [)") + c.step + "]}", "bad.json");
        ASSERT_FALSE(parsed.Ok());
        EXPECT_NE(parsed.errors.front().find(c.message), std::string::npos) << parsed.errors.front();
        // rfind with position 0 can match only at the start, so this is a prefix test: the file
        // name and line come before anything else in the message.
        EXPECT_EQ(parsed.errors.front().rfind("bad.json:1:", 0), 0u) << parsed.errors.front();
    }
}

// Runs short step lists against the props gallery. A test pairs a list that must pass with one
// that must fail, so that an expectation which would hold anyway cannot pass for proof that the
// step works.
class GalleryRun : public ::testing::Test {
protected:
    // `steps` goes between the array's brackets as it stands, so it carries its own commas between
    // steps. `settings` is pasted after "settleFrames" and has to begin with a comma.
    PlayOutcome Play(const std::string& steps, const std::string& settings = "") {
        // The file is named after the running test, so several calls in one test write the same
        // file again. That works because each run is over before the next call opens it.
        const std::filesystem::path file =
            scratch.Path() /
            (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".json");
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the run reads it.
        std::ofstream(file) << R"({"scene": "props_gallery", "frameRate": 60, "settleFrames": 0)" << settings
                            << R"(, "steps": [)" << steps << "]}";
        PlayRequest request;
        request.scenesFolder = DefaultScenesFolder();
        request.scene = "props_gallery";
        request.playthroughFile = file;
        // The qualification is needed: inside the class, plain Play would find this member and not
        // the function of the namespace.
        return keyhole::Play(request);
    }
    void ExpectPasses(const std::string& steps) {
        const PlayOutcome o = Play(steps);
        // A playthrough that could not be run explains itself in `problems`, one that ran and
        // failed in `run.failure`; whichever there is gets shown.
        EXPECT_EQ(o.exitCode, 0) << (o.problems.empty() ? o.run.failure : o.problems.front());
    }
    void ExpectFails(const std::string& steps, const std::string& report) {
        const PlayOutcome o = Play(steps);
        // Exactly 1 is asked for, not just any non-zero code, so a playthrough that is rejected
        // with another code does not count as the expected failure.
        EXPECT_EQ(o.exitCode, 1) << (o.problems.empty() ? "" : o.problems.front());
        EXPECT_NE(o.run.failure.find(report), std::string::npos) << o.run.failure;
    }

    const testing::ScratchFolder scratch{"keyhole_gallery_"};
};

// This and kTorchOff have no comma around them, so the step lists that use them add their own.
constexpr const char* kTorchOn =
    R"({"expect": "field", "object": "Torch Light", "component": "ElectricTorchOnOff", "field": "_flashLightOn", "equals": true})";
constexpr const char* kTorchOff =
    R"({"expect": "field", "object": "Torch Light", "component": "ElectricTorchOnOff", "field": "_flashLightOn", "equals": false})";

TEST_F(GalleryRun, KeyStepsPressHoldAndReleaseKeyboardKeys) {
    ExpectPasses(std::string(R"({"do": "wait", "frames": 2}, {"do": "key", "key": "F"}, )") + kTorchOn);
    // The same list with another key: the light must not come on by itself or by any key.
    ExpectFails(std::string(R"({"do": "wait", "frames": 2}, {"do": "key", "key": "G"}, )") + kTorchOn,
                "but _flashLightOn is false");
    // Held down, the key is one press however long it stays down; released, the next press counts.
    ExpectPasses(
        std::string(R"({"do": "wait", "frames": 2}, {"do": "key", "key": "F", "hold": true},
        {"do": "wait", "frames": 20}, )") +
        kTorchOn +
        R"(, {"do": "key", "key": "F", "release": true}, {"do": "wait", "frames": 1}, {"do": "key", "key": "F"}, )" +
        kTorchOff);
    // F is still held when the second F step comes, so that step makes no new press. The light was
    // switched on once and stays on; had the second step counted, it would be off again and
    // kTorchOff would pass.
    ExpectFails(std::string(R"({"do": "wait", "frames": 2}, {"do": "key", "key": "F", "hold": true},
        {"do": "key", "key": "F"}, )") +
                    kTorchOff,
                "but _flashLightOn is true");
}

// "within" leaves room for the monitor to break some time after the button step and not at once.
constexpr const char* kBroken =
    R"({"expect": "field", "object": "Monitor", "component": "ExplodableMonitor", "field": "broken", "equals": true, "within": 30})";

TEST_F(GalleryRun, ButtonStepsWorkNamedInputButtonsThroughTheirKeys) {
    ExpectPasses(std::string(R"({"do": "wait", "frames": 2}, {"do": "button", "name": "Fire1"}, )") +
                 kBroken);
    ExpectFails(std::string(R"({"do": "wait", "frames": 2}, {"do": "button", "name": "Fire2"}, )") + kBroken,
                "but broken is false");
    // An undefined button is found out by the run, not by the parser, so the report is in
    // run.failure. The fragment ends after "Fire2", so further buttons may follow in the list, but
    // these two must come first.
    ExpectFails(R"({"do": "button", "name": "Fire9"})",
                "the project defines no input button \"Fire9\" with a key (it defines: \"Fire1\", \"Fire2\"");
}

TEST_F(GalleryRun, TimeStepsChangeTheFrameTimeAndTheTimeScaleFromThereOn) {
    constexpr const char* kGreen =
        R"({"expect": "field", "object": "FPS Text", "component": "TextLabel", "field": "color", "equals": [0, 1, 0, 1]})";
    // At 100 frames per second the label turns green. The next run leaves out the time step, stays
    // at the file's 60, and must not be green.
    ExpectPasses(std::string(R"({"do": "time", "frameRate": 100}, {"do": "wait", "seconds": 2}, )") + kGreen);
    ExpectFails(std::string(R"({"do": "wait", "seconds": 2}, )") + kGreen, "expected [0,1,0,1]");
    // Waits given in seconds count frames at the frame rate in force.
    const PlayOutcome o = Play(R"({"do": "time", "frameRate": 20}, {"do": "wait", "seconds": 2})");
    ASSERT_EQ(o.exitCode, 0) << o.run.failure;
    // 2 seconds at 20 frames per second are 40 frames; at the file's 60 they would be 120.
    EXPECT_EQ(o.run.frames, 40);
    // A frame time of 1/20 second has no exact binary form, so the sum is compared with a
    // tolerance.
    EXPECT_NEAR(o.run.simulatedSeconds, 2.0, 1e-4);
    // Time scale 0 stops the turntable; 1 lets it go on.
    constexpr const char* kQuarter =
        R"({"expect": "near", "object": "Turntable/Marker", "to": [1.5, 0.5, 0.5], "tolerance": 0.005})";
    // The marker is where one second of turning takes it, and the second wait must not move it.
    // The run below differs only in its time scale of 1, so there the marker has moved on.
    ExpectPasses(
        std::string(
            R"({"do": "wait", "seconds": 1}, {"do": "time", "timeScale": 0}, {"do": "wait", "seconds": 1}, )") +
        kQuarter);
    ExpectFails(
        std::string(
            R"({"do": "wait", "seconds": 1}, {"do": "time", "timeScale": 1}, {"do": "wait", "seconds": 1}, )") +
            kQuarter,
        "'Turntable/Marker' stands at");
}

// The parameter is the name of a playthrough file in the scenes folder's "playthroughs".
class PropsPlaythrough : public ::testing::TestWithParam<const char*> {};

TEST_P(PropsPlaythrough, Passes) {
    PlayRequest request;
    request.scenesFolder = DefaultScenesFolder();
    request.scene = "props_gallery";
    request.playthroughFile = DefaultScenesFolder() / "playthroughs" / GetParam();
    const PlayOutcome o = Play(request);
    // Code 2 is checked first because its explanation is in `problems`; the line after it prints
    // the run's own failure and output.
    ASSERT_NE(o.exitCode, 2) << (o.problems.empty() ? "" : o.problems.front());
    EXPECT_EQ(o.exitCode, 0) << o.run.failure << "\n--- output ---\n" << o.run.OutputText();
}

INSTANTIATE_TEST_SUITE_P(Gallery, PropsPlaythrough,
                         ::testing::Values("props_torch.json", "props_monitor.json", "props_turntable.json",
                                           "props_fps.json"),
                         [](const auto& info) {
                             std::string n = info.param;
                             // Test names may not contain a dot, so "props_torch.json" becomes
                             // "props_torch".
                             return n.substr(0, n.find('.'));
                         });

// A new props_ file has to be added to the Values above, to the condition below and to the count.
TEST(PropsPlaythroughs, EveryPropsFileIsRunHere) {
    int found = 0;
    for (const auto& e : std::filesystem::directory_iterator(DefaultScenesFolder() / "playthroughs")) {
        const std::string name = e.path().filename().string();
        if (name.rfind("props_", 0) != 0)
            continue;
        ++found;
        EXPECT_TRUE(name == "props_torch.json" || name == "props_monitor.json" ||
                    name == "props_turntable.json" || name == "props_fps.json")
            << name << " is not in the list above";
    }
    // Catches a listed file that has gone, which the loop alone would not notice.
    EXPECT_EQ(found, 4);
}

TEST(PropsPlaythroughs, TheSameRunGivesTheSameTraceByteForByte) {
    PlayRequest request;
    request.scenesFolder = DefaultScenesFolder();
    request.scene = "props_gallery";
    request.playthroughFile = DefaultScenesFolder() / "playthroughs" / "props_monitor.json";
    request.options.trace = true;
    const PlayOutcome a = Play(request);
    const PlayOutcome b = Play(request);
    // Two runs that failed alike would also give equal output, so the first must have passed.
    ASSERT_EQ(a.exitCode, 0) << a.run.failure;
    EXPECT_EQ(a.run.OutputText(), b.run.OutputText());
}

}  // namespace
}  // namespace keyhole
