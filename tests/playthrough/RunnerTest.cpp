// The runner's stepping and expectation rules, on a small scene built in code (no rig), so
// that only waits, calls and expectations are involved.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Reflection.h"
#include "playthrough/Runner.h"

namespace keyhole {
namespace {

// Logs given lines at given frames and counts its ticks.
class Chatter : public Component {
    KEYHOLE_COMPONENT(Chatter)
public:
    int ticks = 0;
    std::map<int, std::string> lines;  // frame -> text ("!" prefix: error level)
    void OnFrameTick() override {
        ++ticks;
        auto it = lines.find(ticks);
        if (it == lines.end())
            return;
        if (it->second[0] == '!')
            LogError(it->second.substr(1));
        else
            LogInfo(it->second);
    }
    Callback OnShouted;
    void Say(std::string text) { LogInfo("said " + text); }
    void Point(SceneObject* o) { LogInfo(std::string("pointed at ") + (o ? o->Name() : "nothing")); }
    void SetVolume(float v) { LogInfo("volume " + std::to_string(v).substr(0, 4)); }
    void Shout() {
        LogInfo("shouted");
        OnShouted.Raise();
    }
};
void Chatter::Describe(TypeBuilder<Chatter>& type) {
    type.Field("ticks", &Chatter::ticks);
    type.Operation("Shout", &Chatter::Shout);
    type.Callback("OnShouted", &Chatter::OnShouted);
    type.Operation("Say", &Chatter::Say);
    type.Operation("Point", &Chatter::Point);
    type.Operation("SetVolume", &Chatter::SetVolume);
}

class RunnerTest : public ::testing::Test {
protected:
    RunnerTest() {
        RegisterEngineTypes(registry);
        registry.Register<Chatter>();
    }

    RunResult Run(const std::string& steps, std::map<int, std::string> lines,
                  const std::string& settings = "") {
        engine = std::make_unique<Engine>(&registry);
        SceneObject& room = engine->GetScene().CreateObject("Room");
        SceneObject& o = engine->GetScene().CreateObject("Speaker", &room.GetTransform());
        o.AddComponent<Chatter>()->lines = std::move(lines);
        const std::string text =
            "{" + settings + (settings.empty() ? "" : ",") + "\"steps\": [" + steps + "]}";
        PlaythroughParse parsed = ParsePlaythrough(text, "test.json");
        EXPECT_TRUE(parsed.Ok()) << (parsed.errors.empty() ? "" : parsed.errors.front());
        if (!parsed.Ok())
            return {};
        script = *parsed.playthrough;
        PlaythroughRunner runner(*engine, script, {});
        return runner.Run();
    }

    TypeRegistry registry;
    std::unique_ptr<Engine> engine;
    Playthrough script;
};

TEST_F(RunnerTest, LogExpectationsMatchInOrderAndWaitUpToTheirBudget) {
    const std::map<int, std::string> lines = {{3, "alpha"}, {8, "beta"}, {9, "alpha"}};
    struct Case {
        const char* name;
        const char* steps;
        bool passes;
        const char* report;  // a part of the failure report
    };
    const Case cases[] = {
        {"in order", R"({"expect": "log", "line": "alpha"}, {"expect": "log", "line": "beta"})", true, ""},
        {"the same line twice needs two lines",
         R"({"expect": "log", "line": "alpha"}, {"expect": "log", "line": "alpha"}, {"expect": "log", "line": "alpha", "within": 20})",
         false, "not seen within 20 frames"},
        {"out of order",
         R"({"expect": "log", "line": "beta"}, {"expect": "log", "contains": "bet", "within": 5})", false,
         "it was logged earlier, at frame 8"},
        {"budget too short", R"({"expect": "log", "line": "beta", "within": 4})", false,
         "not seen within 4 frames"},
        {"budget just long enough", R"({"expect": "log", "line": "beta", "within": 8})", true, ""},
        {"contains", R"({"expect": "log", "contains": "lph"})", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = Run(c.steps, lines, R"("settleFrames": 0)");
        EXPECT_EQ(r.passed, c.passes) << r.failure;
        if (!c.passes) {
            EXPECT_NE(r.failure.find(c.report), std::string::npos) << r.failure;
        }
    }
}

TEST_F(RunnerTest, FailureReportNamesTheStepThePreviousLineAndTheLogSince) {
    const RunResult r =
        Run(R"({"expect": "log", "line": "alpha"}, {"expect": "log", "line": "gamma", "within": 10})",
            {{2, "alpha"}, {5, "beta"}});
    ASSERT_FALSE(r.passed);
    EXPECT_NE(r.failure.find("FAILED steps[1] (expect log \"gamma\")"), std::string::npos) << r.failure;
    EXPECT_NE(r.failure.find("after the previous expected line \"alpha\" at frame 2"), std::string::npos)
        << r.failure;
    EXPECT_NE(r.failure.find("[frame 5 t=0.083] INFO beta"), std::string::npos) << r.failure;
    EXPECT_EQ(r.frames, 12) << "the run stops at the failure";
}

TEST_F(RunnerTest, NoLogHoldsFromItsStepToTheEndIncludingTheSettleFrames) {
    struct Case {
        const char* name;
        const char* steps;
        bool passes;
    };
    const std::map<int, std::string> lines = {{2, "early"}, {6, "late"}};
    const Case cases[] = {
        {"line before the step",
         R"({"do": "wait", "frames": 4}, {"expect": "noLog", "line": "early"}, {"do": "wait", "frames": 1})",
         true},
        {"line after the step", R"({"expect": "noLog", "line": "late"}, {"do": "wait", "frames": 3})", false},
        {"line in the settle frames", R"({"expect": "noLog", "contains": "lat"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = Run(c.steps, lines);
        EXPECT_EQ(r.passed, c.passes) << r.failure;
        if (!c.passes) {
            EXPECT_NE(r.failure.find("the line appeared at frame 6"), std::string::npos) << r.failure;
        }
    }
}

TEST_F(RunnerTest, ErrorLinesFailTheRunUnlessAllowed) {
    const std::map<int, std::string> lines = {{3, "!something broke"}};
    RunResult r = Run(R"({"do": "wait", "frames": 5})", lines);
    EXPECT_FALSE(r.passed);
    EXPECT_NE(r.failure.find("an error was logged at frame 3"), std::string::npos) << r.failure;
    EXPECT_NE(r.failure.find("ERROR something broke"), std::string::npos) << r.failure;
    r = Run(R"({"do": "wait", "frames": 5})", lines, R"("allowErrors": true)");
    EXPECT_TRUE(r.passed) << r.failure;
}

TEST_F(RunnerTest, FieldAndActiveExpectationsReadTheSceneThroughTheRegistry) {
    struct Case {
        const char* name;
        const char* steps;
        bool passes;
        const char* report;
    };
    const Case cases[] = {
        {"field now",
         R"({"do": "wait", "frames": 4}, {"expect": "field", "object": "Room/Speaker", "component": "Chatter", "field": "ticks", "equals": 4})",
         true, ""},
        {"field later, waiting",
         R"({"expect": "field", "object": "Speaker", "component": "Chatter", "field": "ticks", "equals": 6, "within": 6})",
         true, ""},
        {"field wrong",
         R"({"expect": "field", "object": "Speaker", "component": "Chatter", "field": "ticks", "equals": 9})",
         false, "expected 9, but ticks is 0"},
        {"enabled flag",
         R"({"expect": "field", "object": "Speaker", "component": "Chatter", "field": "enabled", "equals": true})",
         true, ""},
        {"misspelt field",
         R"({"expect": "field", "object": "Speaker", "component": "Chatter", "field": "tick", "equals": 1, "within": 50})",
         false, "did you mean \"ticks\""},
        {"missing component",
         R"({"expect": "field", "object": "Speaker", "component": "Renderer", "field": "materials", "equals": []})",
         false, "'Room/Speaker' has no Renderer (it has: Chatter)"},
        {"unknown type",
         R"({"expect": "field", "object": "Speaker", "component": "Chater", "field": "ticks", "equals": 1})",
         false, "did you mean \"Chatter\""},
        {"missing object", R"({"expect": "active", "object": "Room/Nobody", "equals": true})", false,
         "'Room' has no child named 'Nobody'"},
        {"active", R"({"expect": "active", "object": "Room", "equals": true})", true, ""},
        {"active wrong", R"({"expect": "active", "object": "Room/Speaker", "equals": false})", false,
         "'Room/Speaker' is active"},
        {"call",
         R"({"do": "call", "object": "Speaker", "component": "Chatter", "operation": "Shout"}, {"expect": "log", "line": "shouted", "within": 0})",
         true, ""},
        {"a described code callback is watched",
         R"({"do": "call", "object": "Speaker", "component": "Chatter", "operation": "Shout"}, {"expect": "log", "line": "shouted", "within": 0}, {"expect": "log", "line": "[playthrough] Speaker: OnShouted raised", "within": 0})",
         true, ""},
        {"call with a string",
         R"({"do": "call", "object": "Speaker", "component": "Chatter", "operation": "Say", "argument": "hi"}, {"expect": "log", "line": "said hi", "within": 0})",
         true, ""},
        {"call with an object",
         R"({"do": "call", "object": "Speaker", "component": "Chatter", "operation": "Point", "argument": "Room"}, {"expect": "log", "line": "pointed at Room", "within": 0})",
         true, ""},
        {"call with a number",
         R"({"do": "call", "object": "Speaker", "component": "Chatter", "operation": "SetVolume", "argument": 0.5}, {"expect": "log", "line": "volume 0.50", "within": 0})",
         true, ""},
        {"call with an argument of the wrong kind",
         R"({"do": "call", "object": "Speaker", "component": "Chatter", "operation": "Say", "argument": 3})",
         false, "Chatter.Say takes a string argument, not 3"},
        {"call with a missing object",
         R"({"do": "call", "object": "Speaker", "component": "Chatter", "operation": "Point", "argument": "Nobody"})",
         false, "no object 'Nobody' at the root of the scene"},
        {"call with a number too large for a float",
         R"({"do": "call", "object": "Speaker", "component": "Chatter", "operation": "SetVolume", "argument": 1e300})",
         false, "Chatter.SetVolume takes a float argument, not 1e+300"},
        {"call unknown operation",
         R"({"do": "call", "object": "Speaker", "component": "Chatter", "operation": "Whisper"})", false,
         "no public operation \"Whisper\""},
        {"call with a needless argument",
         R"({"do": "call", "object": "Speaker", "component": "Chatter", "operation": "Shout", "argument": 1})",
         false, "takes no argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = Run(c.steps, {});
        EXPECT_EQ(r.passed, c.passes) << r.failure;
        if (!c.passes) {
            EXPECT_NE(r.failure.find(c.report), std::string::npos) << r.failure;
        }
    }
}

TEST_F(RunnerTest, FrameLimitStopsARunThatNeedsMore) {
    const RunResult r = Run(R"({"do": "wait", "frames": 50})", {}, R"("maxFrames": 20)");
    EXPECT_FALSE(r.passed);
    EXPECT_NE(r.failure.find("limit of 20 frames"), std::string::npos) << r.failure;
    EXPECT_EQ(r.frames, 20);
}

TEST_F(RunnerTest, FixedFrameTimeFollowsTheFrameRate) {
    const RunResult r = Run(R"({"do": "wait", "seconds": 1.0})", {}, R"("frameRate": 72, "settleFrames": 0)");
    EXPECT_TRUE(r.passed) << r.failure;
    EXPECT_EQ(r.frames, 72);
    EXPECT_NEAR(r.simulatedSeconds, 1.0, 1e-4);
}

}  // namespace
}  // namespace keyhole
