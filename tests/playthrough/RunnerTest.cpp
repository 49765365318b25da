// The runner's stepping and expectation rules, on a small scene built in code (no rig), so
// that only waits, calls and expectations are involved.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Reflection.h"
#include "playthrough/RunContext.h"
#include "playthrough/Runner.h"
#include "playthrough/SceneQuery.h"
#include "runtime/Runtime.h"

namespace keyhole {
namespace {

// Logs given lines at given frames and counts its ticks.
class Chatter : public Component {
    // The out-of-class definition of Chatter::Describe below compiles because this macro declares
    // it, so the macro and that definition have to stay together.
    KEYHOLE_COMPONENT(Chatter)
public:
    // Doubles as the frame number: the first tick makes it 1, so after the Nth frame it holds N.
    // The field tests rely on this, for example waiting 4 frames and then expecting 4.
    int ticks = 0;
    // A fractional value that grows by a tenth per tick, so that field tolerances can be tried on
    // a number that is not whole.
    float level = 0.0f;
    // Keys are compared with ticks after it has been raised, so the lowest frame that can speak is
    // 1. An entry at 0 would stay silent; text for frame 0 has to come from code that runs while
    // the scene is built, as Grumbler's does.
    std::map<int, std::string>
        lines;  // frame -> text ("!" prefix: error level, "~" sound trace entries split by "|")
    void OnFrameTick() override {
        // Raised before the lookup, so a key of 3 speaks during the third frame and is reported as
        // frame 3.
        ++ticks;
        // Computed from the count rather than added up, so rounding errors do not build up over a
        // long run. After 3 ticks it is about 0.3.
        level = 0.1f * static_cast<float>(ticks);
        // Uses find, not the index operator, which would insert an empty text for a frame without
        // one and then log it.
        auto it = lines.find(ticks);
        if (it == lines.end())
            return;
        // Reading the first character is defined even for an empty text: std::string yields a null
        // character there, so such an entry falls through to an empty info line.
        if (it->second[0] == '!')
            LogError(it->second.substr(1));
        else if (it->second[0] == '~')
            for (size_t from = 1; from <= it->second.size();) {  // "~a|b": two entries
                // A missing bar gives npos, which min turns into the end of the text. For "~a|b",
                // of size 4, the first pass has from 1 and bar 2 and records "a"; the second has
                // from 3 and bar 4 and records "b".
                const size_t bar = std::min(it->second.find('|', from), it->second.size());
                GetEngine().trace.Record("sound", Owner().Name(), it->second.substr(from, bar - from));
                // Steps over the bar. After the last entry this gives size + 1, which is past the
                // loop's limit and ends it.
                from = bar + 1;
            }
        else
            LogInfo(it->second);
    }
    // Removes the whole object, not just this component. The scripts that call it either allow
    // some frames for the object to go or wait one frame before looking for it.
    void Vanish() { GetEngine().GetScene().Destroy(Owner()); }
    // Logs x alone, and std::to_string prints six decimals, so a script passing [2, 0, 0] has to
    // expect exactly "aimed 2.000000".
    void Aim(Vec3 at) { LogInfo("aimed " + std::to_string(at.x)); }
    // Described to the registry under the same name, which is how the runner can watch it and log
    // "[playthrough] Speaker: OnShouted raised" when Shout raises it.
    Callback OnShouted;
    void Say(std::string text) { LogInfo("said " + text); }
    // A null object is accepted and logged as "pointed at nothing".
    void Point(SceneObject* o) { LogInfo(std::string("pointed at ") + (o ? o->Name() : "nothing")); }
    // Cuts the six-decimal text to four characters: 0.5 becomes "0.500000" and then "0.50". Values
    // of 10 or more would keep fewer decimals.
    void SetVolume(float v) { LogInfo("volume " + std::to_string(v).substr(0, 4)); }
    // The order matters. A script expects "shouted" first and the callback's line second, and log
    // expectations match in order, so raising before logging would make it fail.
    void Shout() {
        LogInfo("shouted");
        OnShouted.Raise();
    }
};
// The strings here are the names that playthrough steps use for fields and operations, and the
// ones offered in "did you mean" hints. Renaming one breaks the scripts below, even though the C++
// member is unchanged. The lines map is not described.
void Chatter::Describe(TypeBuilder<Chatter>& type) {
    type.Field("ticks", &Chatter::ticks);
    type.Field("level", &Chatter::level);
    type.Operation("Shout", &Chatter::Shout);
    type.Operation("Vanish", &Chatter::Vanish);
    type.Operation("Aim", &Chatter::Aim);
    type.Callback("OnShouted", &Chatter::OnShouted);
    type.Operation("Say", &Chatter::Say);
    type.Operation("Point", &Chatter::Point);
    type.Operation("SetVolume", &Chatter::SetVolume);
}

// Logs an error while it is created, as a drawer without its handle does.
class Grumbler : public Component {
    KEYHOLE_COMPONENT(Grumbler)
public:
    // Runs as part of adding the component, before any frame has been stepped, so the line is
    // reported at frame 0 when the component is added through the `built` argument of Run.
    void OnCreated() override { LogError("Handle Gripper not assigned!"); }
};
// Nothing to describe, but the definition is still needed because the macro declares the function.
void Grumbler::Describe(TypeBuilder<Grumbler>&) {}

// googletest constructs a new fixture for each test, so the registry and options start fresh
// there. Within one test they are shared by all calls to Run, while the engine, scene and script
// are replaced on each call.
class RunnerTest : public ::testing::Test {
protected:
    // The types are registered before any engine exists, because Run hands this registry to the
    // runtime and the scripts then look components up in it by name.
    RunnerTest() {
        RegisterEngineTypes(registry);
        registry.Register<Chatter>();
        registry.Register<Grumbler>();
    }

    // `built` runs between the runner's construction and the run, as a scene load does.
    RunResult Run(const std::string& steps, std::map<int, std::string> lines,
                  const std::string& settings = "", std::function<void(Engine&)> built = {}) {
        // A new runtime for each call, so ticks, log lines and destroyed objects from one case
        // cannot reach the next. The new one is built before the assignment destroys the old one,
        // so two exist for a moment.
        engine = MakeRuntime({.registry = &registry});
        SceneObject& room = engine->GetScene().CreateObject("Room");
        // Being a child of Room gives the path "Room/Speaker", which failure reports use even
        // where the step said just "Speaker".
        SceneObject& o = engine->GetScene().CreateObject("Speaker", &room.GetTransform());
        // The rotation cases measure against this 90 degree turn about y, and the near cases
        // against the position set next. Changing either one shifts their expected distances.
        o.GetTransform().SetLocalEulerAngles(Vec3(0.0f, 90.0f, 0.0f));
        o.GetTransform().SetLocalPosition(Vec3(1.0f, 0.0f, 0.0f));
        o.AddComponent<Chatter>()->lines = std::move(lines);
        // The settings are the inside of a JSON object without a trailing comma. Passing
        // "settleFrames": 0 gives {"settleFrames": 0,"steps": [...]}, and empty settings leave the
        // comma out, since a leading one would not be valid JSON.
        const std::string text =
            "{" + settings + (settings.empty() ? "" : ",") + "\"steps\": [" + steps + "]}";
        PlaythroughParse parsed = ParsePlaythrough(text, "test.json");
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a RunResult. The message checks for an empty error list first,
        // since front() on an empty vector is undefined.
        EXPECT_TRUE(parsed.Ok()) << (parsed.errors.empty() ? "" : parsed.errors.front());
        // Stops here because there is no playthrough to dereference. The caller gets a default
        // RunResult, and the failed expectation above already marks the test as failed.
        if (!parsed.Ok())
            return {};
        script = *parsed.playthrough;
        // Constructed before `built` is called, so that the runner is already there when building
        // the scene logs something. The frame-zero tests depend on this order.
        PlaythroughRunner runner(*engine, script, options);
        if (built)
            built(*engine);
        return runner.Run();
    }

    // Declared before the engine so that it is destroyed after it: members go in reverse order,
    // and the engine was given a pointer to this registry.
    TypeRegistry registry;
    std::unique_ptr<Engine> engine;
    Playthrough script;
    // Read by Run on each call, so a test sets what it needs before calling and the setting stays
    // in force for its later calls.
    RunOptions options;
};

// A matched line is used up: the next expectation looks only after it. "within" counts frames from
// the step's own start and includes the last one, so from frame 0 a budget of 8 finds the line of
// frame 8 and a budget of 4 does not.
TEST_F(RunnerTest, LogExpectationsMatchInOrderAndWaitUpToTheirBudget) {
    // "alpha" comes twice, on both sides of "beta". That lets two expectations of "alpha" succeed,
    // at frames 3 and 9, while a third has nothing left to match.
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
        // Without settle frames a run ends with its last step, so lines logged later play no part
        // in the result.
        const RunResult r = Run(c.steps, lines, R"("settleFrames": 0)");
        EXPECT_EQ(r.passed, c.passes) << r.failure;
        // Passing cases carry an empty report, so the text is checked just for the failing ones.
        if (!c.passes) {
            EXPECT_NE(r.failure.find(c.report), std::string::npos) << r.failure;
        }
    }
}

// The second expectation starts at frame 2, where "alpha" matched, and waits 10 frames, which is
// why the run stops at frame 12. The report should still show "beta", logged in between.
TEST_F(RunnerTest, FailureReportNamesTheStepThePreviousLineAndTheLogSince) {
    const RunResult r =
        Run(R"({"expect": "log", "line": "alpha"}, {"expect": "log", "line": "gamma", "within": 10})",
            {{2, "alpha"}, {5, "beta"}});
    // The checks that follow read the failure text, which has no use if the run passed, so the
    // test stops here.
    ASSERT_FALSE(r.passed);
    EXPECT_NE(r.failure.find("FAILED steps[1] (expect log \"gamma\")"), std::string::npos) << r.failure;
    EXPECT_NE(r.failure.find("after the previous expected line \"alpha\" at frame 2"), std::string::npos)
        << r.failure;
    // The time is the frame number over the default rate: 5 / 60 = 0.083 seconds.
    EXPECT_NE(r.failure.find("[frame 5 t=0.083] INFO beta"), std::string::npos) << r.failure;
    EXPECT_EQ(r.frames, 12) << "the run stops at the failure";
}

// The report ends with what the failing frame traced, whether the run keeps the trace or
// drops what it has shown (as `keyhole play` does), bounded and escaped.
TEST_F(RunnerTest, FailureReportShowsTheTraceOfTheLastFrame) {
    // Builds "~e1|e2|...|e20", which Chatter splits into twenty trace entries within a single
    // frame, enough to go over the report's limit of sixteen.
    std::string twenty = "~";
    for (int i = 1; i <= 20; ++i)
        twenty += (i > 1 ? "|e" : "e") + std::to_string(i);
    struct Case {
        const char* name;
        std::map<int, std::string> lines;
        std::vector<std::string> shown;
        std::vector<std::string> notShown;
    };
    // The runs fail at frame 3, so entries from frame 2 must stay out, and with nothing traced in
    // frame 3 the whole section is absent. Of twenty entries the last sixteen are e5 to e20. The
    // newline after "e5" and "e4" marks the end of the entry, so a longer text cannot match by
    // accident.
    const Case cases[] = {
        {"the failing frame's entries",
         {{2, "~early"}, {3, "~beep|boop"}},
         {"  trace of the last frame (frame 3):\n    [frame 3 t=0.050] sound Speaker: beep\n"
          "    [frame 3 t=0.050] sound Speaker: boop"},
         {"early"}},
        {"nothing traced in the failing frame", {{2, "~early"}}, {}, {"trace of the last frame", "early"}},
        {"at most sixteen, the last ones",
         {{3, twenty}},
         {"(frame 3, its last 16 of 20 entries):", "sound Speaker: e5\n", "sound Speaker: e20"},
         {"sound Speaker: e4\n"}},
        {"control characters escaped", {{3, "~red\x1b[31m"}}, {"sound Speaker: red\\x1B[31m"}, {"\x1b"}},
    };
    // The same reports are demanded with and without keeping the trace, so the report must not
    // depend on the full trace still being there at the end.
    for (const bool keep : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (keep ? ", trace kept" : ", trace dropped once shown"));
            options.keepTrace = keep;
            // No case logs "never", so the budget of 3 runs out and fixes the failing frame at 3.
            const RunResult r = Run(R"({"expect": "log", "line": "never", "within": 3})", c.lines);
            ASSERT_FALSE(r.passed);
            // Pins the frame that the expected texts above name, so a change in how budgets are
            // counted shows up here first.
            EXPECT_EQ(r.frames, 3);
            for (const std::string& part : c.shown)
                EXPECT_NE(r.failure.find(part), std::string::npos) << r.failure;
            for (const std::string& part : c.notShown)
                EXPECT_EQ(r.failure.find(part), std::string::npos) << r.failure;
        }
    }
}

// The check begins at its step and is not undone by later steps. Lines logged before it do not
// count: "early" at frame 2 is harmless to a step reached at frame 4.
TEST_F(RunnerTest, NoLogHoldsFromItsStepToTheEndIncludingTheSettleFrames) {
    struct Case {
        const char* name;
        const char* steps;
        bool passes;
    };
    // "late" comes at frame 6, after the steps of both failing cases are done: one ends at frame 3
    // and the other at frame 0. It is the default settle frames that reach it, so shortening that
    // default below 6 would break this test.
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
        // No settings are passed, on purpose: the default settle frames are part of what is
        // tested.
        const RunResult r = Run(c.steps, lines);
        EXPECT_EQ(r.passed, c.passes) << r.failure;
        if (!c.passes) {
            EXPECT_NE(r.failure.find("the line appeared at frame 6"), std::string::npos) << r.failure;
        }
    }
}

// The script expects nothing about the log, so the error alone has to fail the run. The second run
// repeats the same script and lines, with allowErrors as the one difference.
TEST_F(RunnerTest, ErrorLinesFailTheRunUnlessAllowed) {
    const std::map<int, std::string> lines = {{3, "!something broke"}};
    // Five frames are enough to pass frame 3, where the error is logged.
    RunResult r = Run(R"({"do": "wait", "frames": 5})", lines);
    EXPECT_FALSE(r.passed);
    EXPECT_NE(r.failure.find("an error was logged at frame 3"), std::string::npos) << r.failure;
    EXPECT_NE(r.failure.find("ERROR something broke"), std::string::npos) << r.failure;
    r = Run(R"({"do": "wait", "frames": 5})", lines, R"("allowErrors": true)");
    EXPECT_TRUE(r.passed) << r.failure;
}

// The first step runs before the first frame, so ticks is 0 there; hence "ticks is 0" in the
// report of the wrong field. Calls are followed by expectations with a budget of 0, which shows
// that the operation's log lines are there without stepping a frame.
TEST_F(RunnerTest, FieldAndActiveExpectationsReadTheSceneThroughTheRegistry) {
    struct Case {
        const char* name;
        const char* steps;
        bool passes;
        const char* report;
    };
    // The failing rows pin the wording that helps a script's author: near names for misspellings,
    // the components an object does have, and the kind of argument an operation takes. 1e300 is a
    // valid JSON number but does not fit a float, so it must be refused rather than turned into
    // infinity. "enabled" works although Chatter does not describe it.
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
         false, "— did you mean 'ticks'?"},
        {"missing component",
         R"({"expect": "field", "object": "Speaker", "component": "Renderer", "field": "materials", "equals": []})",
         false, "'Room/Speaker' has no Renderer (it has: Chatter)"},
        {"unknown type",
         R"({"expect": "field", "object": "Speaker", "component": "Chater", "field": "ticks", "equals": 1})",
         false, "— did you mean 'Chatter'?"},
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
        {"call with a vector",
         R"({"do": "call", "object": "Speaker", "component": "Chatter", "operation": "Aim", "argument": [2, 0, 0]}, {"expect": "log", "line": "aimed 2.000000", "within": 0})",
         true, ""},
        {"call with a vector of texts",
         R"({"do": "call", "object": "Speaker", "component": "Chatter", "operation": "Aim", "argument": ["a", 0, 0]})",
         false, "takes a"},
        {"call with a needless argument",
         R"({"do": "call", "object": "Speaker", "component": "Chatter", "operation": "Shout", "argument": 1})",
         false, "takes no argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Chatter gets no lines, so the log holds just what the called operations produce.
        const RunResult r = Run(c.steps, {});
        EXPECT_EQ(r.passed, c.passes) << r.failure;
        if (!c.passes) {
            EXPECT_NE(r.failure.find(c.report), std::string::npos) << r.failure;
        }
    }
}

// An error logged before the first step is treated like one from a frame: it fails the run unless
// the opening expectations match it or errors are allowed.
TEST_F(RunnerTest, LinesLoggedWhileTheSceneIsBuiltCountAtFrameZero) {
    // Passed as `built`, so the drawer is created after the runner exists and before it runs, and
    // Grumbler logs its error at that point.
    auto build = [](Engine& e) { e.GetScene().CreateObject("Drawer").AddComponent<Grumbler>(); };
    struct Case {
        const char* name;
        const char* steps;
        const char* settings;
        bool passes;
        const char* report;
    };
    // A budget of 0 is enough to match the line, as it is already logged when the first step
    // begins. In "expected too late" the wait comes first, so the error has failed the run before
    // the expectation is reached. The wrong level fails as an unseen line.
    const Case cases[] = {
        {"an unexpected error fails the run", R"({"do": "wait", "frames": 3})", R"("settleFrames": 0)", false,
         "an error was logged at frame 0 while the scene was built, before the first step"},
        {"a log expectation expects it",
         R"({"expect": "log", "line": "Handle Gripper not assigned!", "level": "error", "within": 0}, {"do": "wait", "frames": 3})",
         R"("settleFrames": 0)", true, ""},
        {"the wrong level does not",
         R"({"expect": "log", "line": "Handle Gripper not assigned!", "level": "info", "within": 0})",
         R"("settleFrames": 0)", false, "not seen within 0 frames"},
        {"expected too late",
         R"({"do": "wait", "frames": 1}, {"expect": "log", "line": "Handle Gripper not assigned!"})",
         R"("settleFrames": 0)", false, "an error was logged at frame 0"},
        {"allowed", R"({"do": "wait", "frames": 3})", R"("allowErrors": true)", true, ""},
        {"counted like any other",
         R"({"expect": "log", "contains": "not assigned", "count": 1, "within": 2})", "", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = Run(c.steps, {}, c.settings, build);
        EXPECT_EQ(r.passed, c.passes) << r.failure;
        if (!c.passes) {
            EXPECT_NE(r.failure.find(c.report), std::string::npos) << r.failure;
        }
        // Guards the front() below, which is undefined on an empty vector.
        ASSERT_FALSE(r.output.empty());
        // Holds for passing and failing cases alike: expecting or allowing the error does not
        // remove it from the output, where it comes first.
        EXPECT_EQ(r.output.front(), "[frame 0 t=0.000] ERROR Handle Gripper not assigned!");
    }
}

// After an action, the log expectations that follow it directly may claim errors logged during it.
// The next action closes that chance, and an error left unclaimed fails the run.
TEST_F(RunnerTest, AnErrorIsExpectedOnlyByTheExpectationsRightAfterItsStep) {
    // The error comes one frame before "after". Expecting "after" first moves the matching
    // position past the error, so the expectation of "broke" behind it can no longer claim it.
    const std::map<int, std::string> lines = {{3, "!socket broke"}, {4, "after"}};
    struct Case {
        const char* name;
        const char* steps;
        bool passes;
    };
    // In the last case a second wait stands between the error and its expectation, so the run
    // fails although the right line is named. The third case needs no earlier action, because the
    // error arrives while the expectation itself is waiting. It also names no level, so leaving
    // the level out does not restrict the match to info lines.
    const Case cases[] = {
        {"expected right after",
         R"({"do": "wait", "frames": 5}, {"expect": "log", "line": "after"}, {"expect": "log", "contains": "broke"})",
         false},
        {"in order",
         R"({"do": "wait", "frames": 5}, {"expect": "log", "contains": "broke", "level": "error"}, {"expect": "log", "line": "after"}, {"do": "wait", "frames": 2})",
         true},
        {"while waiting for it",
         R"({"expect": "log", "contains": "broke", "within": 10}, {"do": "wait", "frames": 2})", true},
        {"an action in between",
         R"({"do": "wait", "frames": 5}, {"do": "wait", "frames": 1}, {"expect": "log", "contains": "broke"})",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = Run(c.steps, lines, R"("settleFrames": 0)");
        EXPECT_EQ(r.passed, c.passes) << r.failure;
        if (!c.passes) {
            // The failing cases must blame the error itself, not the expectation that found no
            // line.
            EXPECT_NE(r.failure.find("an error was logged at frame 3"), std::string::npos) << r.failure;
        }
    }
}

// A count is judged over its whole window, so a surplus line fails it just as a missing one does.
// Unlike log expectations, noLog and noTrace steps do not hold up the script; the steps after them
// run while the window is open.
TEST_F(RunnerTest, CountsLevelsAndWindowsOfNeverExpectations) {
    // The frames are placed at the window edges. After the "ping" at frame 2, a window of 6 ends
    // at frame 8, so it counts the one at frame 4 and just misses the one at frame 9.
    const std::map<int, std::string> lines = {{2, "ping"}, {4, "ping"}, {6, "~one-shot 'buzz'"}, {9, "ping"}};
    struct Case {
        const char* name;
        const char* steps;
        bool passes;
        const char* report;
    };
    // A noTrace window of 4 begun at frame 1 covers frames up to 5 and misses the sound at frame
    // 6; a window of 5 reaches it. In the same way a noLog window of 1 from the start ends before
    // the "ping" at frame 2, and a window of 2 includes it.
    const Case cases[] = {
        {"exactly twice in the window", R"({"expect": "log", "line": "ping", "count": 2, "within": 6})", true,
         ""},
        {"not three times", R"({"expect": "log", "line": "ping", "count": 3, "within": 6})", false,
         "expected 3 such lines, but 2 appeared"},
        {"more than once is not once", R"({"expect": "log", "line": "ping", "count": 1, "within": 6})", false,
         "expected 1 such line, but 2 appeared"},
        {"none", R"({"expect": "log", "line": "ping", "count": 0, "within": 1})", true, ""},
        {"counting starts after the previous expected line",
         R"({"expect": "log", "line": "ping"}, {"expect": "log", "line": "ping", "count": 1, "within": 6})",
         true, ""},
        {"info is not error", R"({"expect": "log", "line": "ping", "level": "error", "within": 10})", false,
         "not seen within 10 frames"},
        {"noLog for a window that ends before",
         R"({"expect": "noLog", "line": "ping", "frames": 1}, {"do": "wait", "frames": 12})", true, ""},
        {"noLog for a window that covers it",
         R"({"expect": "noLog", "line": "ping", "frames": 2}, {"do": "wait", "frames": 12})", false,
         "the line appeared at frame 2"},
        {"noLog of errors only",
         R"({"expect": "noLog", "line": "ping", "level": "error"}, {"do": "wait", "frames": 12})", true, ""},
        {"noTrace to the end",
         R"({"expect": "noTrace", "kind": "sound", "contains": "'buzz'"}, {"do": "wait", "frames": 12})",
         false, "the trace entry appeared at frame 6"},
        {"noTrace on another object",
         R"({"expect": "noTrace", "kind": "sound", "object": "Room"}, {"do": "wait", "frames": 12})", true,
         ""},
        {"noTrace for a window",
         R"({"do": "wait", "frames": 1}, {"expect": "noTrace", "kind": "sound", "frames": 4}, {"do": "wait", "frames": 12})",
         true, ""},
        {"noTrace window just long enough",
         R"({"do": "wait", "frames": 1}, {"expect": "noTrace", "kind": "sound", "frames": 5}, {"do": "wait", "frames": 12})",
         false, "the trace entry appeared at frame 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settle frames are off, so the windows and waits written in the script alone decide which
        // lines are reached.
        const RunResult r = Run(c.steps, lines, R"("settleFrames": 0)");
        EXPECT_EQ(r.passed, c.passes) << r.failure;
        if (!c.passes) {
            EXPECT_NE(r.failure.find(c.report), std::string::npos) << r.failure;
        }
    }
}

// Each tolerance is tried just inside and just outside, so a tolerance read wrongly (or
// scaled) fails one of the two.
TEST_F(RunnerTest, ToleranceEdgesOfNearFieldAndRotation) {
    struct Case {
        const char* name;
        const char* steps;
        bool passes;
        const char* report;
    };
    // The pairs enclose the defaults: 0.009 passes and 0.011 fails for near, 0.0009 and 0.0011 for
    // fields, 0.9 and 1.1 degrees for rotation. Tolerances of the step's own sit just below the
    // real difference, such as 0.19 against 0.2. Three waited frames bring level to about 0.3, and
    // a turn of -270 degrees equals one of 90.
    const Case cases[] = {
        // Speaker stands at (1, 0, 0), turned 90 degrees about y.
        {"near inside", R"({"expect": "near", "object": "Room/Speaker", "to": [1.009, 0, 0]})", true, ""},
        {"near just outside", R"({"expect": "near", "object": "Room/Speaker", "to": [1.011, 0, 0]})", false,
         "0.011 m from"},
        {"near with its own tolerance",
         R"({"expect": "near", "object": "Room/Speaker", "to": [1, 0.2, 0], "tolerance": 0.19})", false,
         "0.200 m from"},
        {"near to an object",
         R"({"expect": "near", "object": "Room/Speaker", "to": "Room", "offset": [1, 0, 0.0005], "tolerance": 0.001})",
         true, ""},
        {"field inside",
         R"({"do": "wait", "frames": 3}, {"expect": "field", "object": "Speaker", "component": "Chatter", "field": "level", "equals": 0.3009})",
         true, ""},
        {"field just outside",
         R"({"do": "wait", "frames": 3}, {"expect": "field", "object": "Speaker", "component": "Chatter", "field": "level", "equals": 0.3011})",
         false, "expected 0.3011"},
        {"field with its own tolerance",
         R"({"do": "wait", "frames": 3}, {"expect": "field", "object": "Speaker", "component": "Chatter", "field": "level", "equals": 0.35, "tolerance": 0.049})",
         false, "expected 0.35"},
        {"rotation", R"({"expect": "rotation", "object": "Room/Speaker", "equals": [0, 90, 0]})", true, ""},
        {"rotation inside", R"({"expect": "rotation", "object": "Room/Speaker", "equals": [0, 90.9, 0]})",
         true, ""},
        {"rotation just outside",
         R"({"expect": "rotation", "object": "Room/Speaker", "equals": [0, 91.1, 0]})", false,
         "1.10 degrees from"},
        {"rotation with its own tolerance",
         R"({"expect": "rotation", "object": "Room/Speaker", "equals": [0, 80, 0], "tolerance": 9.9})", false,
         "10.00 degrees from"},
        {"rotation the same turn written otherwise",
         R"({"expect": "rotation", "object": "Room/Speaker", "equals": [0, -270, 0]})", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = Run(c.steps, {}, R"("settleFrames": 0)");
        EXPECT_EQ(r.passed, c.passes) << r.failure;
        if (!c.passes) {
            EXPECT_NE(r.failure.find(c.report), std::string::npos) << r.failure;
        }
    }
}

// A null parent means that the object is at the root. An exists step without "equals" demands that
// the object is there.
TEST_F(RunnerTest, ParentAndExistence) {
    struct Case {
        const char* name;
        const char* steps;
        bool passes;
        const char* report;
    };
    // The two Vanish cases look at the same removal from both sides: one waits up to 2 frames for
    // the object to be gone, the other steps one frame and then fails to find it.
    const Case cases[] = {
        {"parent", R"({"expect": "parent", "object": "Speaker", "equals": "Room"})", true, ""},
        {"root", R"({"expect": "parent", "object": "Room", "equals": null})", true, ""},
        {"wrong parent", R"({"expect": "parent", "object": "Speaker", "equals": null})", false,
         "'Room/Speaker' is a child of 'Room'"},
        {"not a root", R"({"expect": "parent", "object": "Room", "equals": "Speaker"})", false,
         "'Room' is a root object"},
        {"exists", R"({"expect": "exists", "object": "Room/Speaker"})", true, ""},
        {"does not exist", R"({"expect": "exists", "object": "Room/Ghost", "equals": false})", true, ""},
        {"exists, but should not", R"({"expect": "exists", "object": "Room/Speaker", "equals": false})",
         false, "'Room/Speaker' still exists"},
        {"destroyed while waiting",
         R"({"do": "call", "object": "Speaker", "component": "Chatter", "operation": "Vanish"}, {"expect": "exists", "object": "Room/Speaker", "equals": false, "within": 2})",
         true, ""},
        {"destroyed, then looked for",
         R"({"do": "call", "object": "Speaker", "component": "Chatter", "operation": "Vanish"}, {"do": "wait", "frames": 1}, {"expect": "exists", "object": "Speaker"})",
         false, "'Speaker' does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own scene, so an object destroyed by Vanish is back for the next one.
        const RunResult r = Run(c.steps, {}, R"("settleFrames": 0)");
        EXPECT_EQ(r.passed, c.passes) << r.failure;
        if (!c.passes) {
            EXPECT_NE(r.failure.find(c.report), std::string::npos) << r.failure;
        }
    }
}

// An object's physics layer, by the project's name or by number; a name the project does not
// have fails at once, with the name that comes close.
TEST_F(RunnerTest, LayerExpectationsReadTheObjectsPhysicsLayer) {
    // Given to Run as `built`, so the layer name is set after the script is parsed and the runner
    // constructed. The step's name therefore has to be looked up during the run, not while
    // parsing.
    auto held = [](Engine& e) {
        e.settings.layerNames[8] = "HeldObject";
        // The result is dereferenced without a check; Run creates Room/Speaker before it calls
        // this function, so the path resolves.
        FindByPath(e.GetScene(), "Room/Speaker")->SetLayer(8);
    };
    // The same layer is checked by name and by number, and Room, whose layer nobody sets, must
    // still be on "Default".
    const RunResult ok = Run(R"({"expect": "layer", "object": "Room/Speaker", "equals": "HeldObject"},)"
                             R"( {"expect": "layer", "object": "Room/Speaker", "equals": 8},)"
                             R"( {"expect": "layer", "object": "Room", "equals": "Default"})",
                             {}, "", held);
    EXPECT_TRUE(ok.passed) << ok.failure;
    // A layer given by name is reported with both number and name, while one given by number that
    // has no name is reported as the bare number 3. The first row compares the whole message,
    // including the 2 frames waited.
    const struct {
        const char* step;
        const char* failure;
    } cases[] = {
        {R"({"expect": "layer", "object": "Room/Speaker", "equals": "UI", "within": 2})",
         R"(FAILED steps[0] (expect Room/Speaker layer == "UI"): 'Room/Speaker' is on layer 8 ("HeldObject"), not 5 ("UI") (waited 2 frames))"},
        {R"({"expect": "layer", "object": "Room", "equals": 3})",
         "'Room' is on layer 0 (\"Default\"), not 3"},
        {R"({"expect": "layer", "object": "Room/Speaker", "equals": "HeldObjct", "within": 5})",
         "the project has no layer named \"HeldObjct\" — did you mean 'HeldObject'?"},
    };
    for (const auto& c : cases) {
        const RunResult r = Run(c.step, {}, "", held);
        EXPECT_FALSE(r.passed) << c.step;
        EXPECT_NE(r.failure.find(c.failure), std::string::npos) << r.failure;
    }
    // Three values that must be refused while parsing, all with one message: 32 is just above the
    // highest layer, 31; an empty name names nothing; and the third leaves the value out.
    for (const char* bad : {R"({"steps": [{"expect": "layer", "object": "A", "equals": 32}]})",
                            R"({"steps": [{"expect": "layer", "object": "A", "equals": ""}]})",
                            R"({"steps": [{"expect": "layer", "object": "A"}]})"}) {
        // Parsed directly, because Run expects its script to parse and would fail the test on
        // these.
        const PlaythroughParse p = ParsePlaythrough(bad, "layer.json");
        // Guards the front() below: a script that parsed would have no error to read.
        ASSERT_FALSE(p.Ok()) << bad;
        EXPECT_NE(
            p.errors.front().find("\"equals\" (a layer's name, or its number from 0 to 31) is required"),
            std::string::npos)
            << p.errors.front();
    }
}

// The wait of 50 frames cannot finish under a limit of 20, so the run fails with exactly 20 frames
// stepped rather than going over by one.
TEST_F(RunnerTest, FrameLimitStopsARunThatNeedsMore) {
    const RunResult r = Run(R"({"do": "wait", "frames": 50})", {}, R"("maxFrames": 20)");
    EXPECT_FALSE(r.passed);
    EXPECT_NE(r.failure.find("limit of 20 frames"), std::string::npos) << r.failure;
    EXPECT_EQ(r.frames, 20);
}

// A wait in seconds is turned into frames by the script's own rate: 1.0 second at 72 frames per
// second is 72 frames. With settle frames left on, the count would be higher.
TEST_F(RunnerTest, FixedFrameTimeFollowsTheFrameRate) {
    const RunResult r = Run(R"({"do": "wait", "seconds": 1.0})", {}, R"("frameRate": 72, "settleFrames": 0)");
    EXPECT_TRUE(r.passed) << r.failure;
    EXPECT_EQ(r.frames, 72);
    // Compared with a small margin, since 1/72 has no exact binary form and the frame times may
    // not add up to exactly 1.
    EXPECT_NEAR(r.simulatedSeconds, 1.0, 1e-4);
}

}  // namespace
}  // namespace keyhole

namespace keyhole {
namespace {

// With `notes` the output tells the story: the log lines and the notes of the steps, each at
// the frame its step began; without it (and with `trace`, whose STEP lines carry the notes)
// there are no NOTE lines.
TEST(RunnerNotes, NotesComeBetweenTheLogLinesOnlyWhenAskedFor) {
    // Declared outside the lambda so that it outlives the engines made there, which are given a
    // pointer to it.
    TypeRegistry registry;
    RegisterEngineTypes(registry);
    registry.Register<Chatter>();
    // Parsed once and used for all three runs, so the options are the one thing that differs
    // between them. The waits end at frame 5, after "alpha" at frame 4, so the second note has to
    // follow that line.
    PlaythroughParse parsed = ParsePlaythrough(
        R"({"settleFrames": 0, "steps": [{"do": "wait", "frames": 2, "note": "first"},)"
        R"( {"do": "wait", "frames": 3}, {"expect": "log", "line": "alpha", "note": "then"}]})",
        "notes.json");
    ASSERT_TRUE(parsed.Ok());
    // Builds a new engine on each call, so "alpha" is logged again at frame 4 in each run. It uses
    // EXPECT inside because a lambda that returns a value cannot use ASSERT.
    auto run = [&](bool notes, bool trace) {
        std::unique_ptr<Engine> engine = MakeRuntime({.registry = &registry});
        engine->GetScene().CreateObject("Speaker").AddComponent<Chatter>()->lines = {{4, "alpha"}};
        RunOptions options;
        options.notes = notes;
        options.trace = trace;
        PlaythroughRunner runner(*engine, *parsed.playthrough, options);
        const RunResult r = runner.Run();
        EXPECT_TRUE(r.passed) << r.failure;
        return r.output;
    };
    const std::vector<std::string> told = run(true, false);
    // An exact count, so an extra line of output fails the test too; it also makes the three
    // indexed reads below valid.
    ASSERT_EQ(told.size(), 3u);
    // The first step begins before any frame has been stepped, hence frame 0 and time 0.
    EXPECT_EQ(told[0], "[frame 0 t=0.000] NOTE first");
    EXPECT_NE(told[1].find("INFO alpha"), std::string::npos) << told[1];
    EXPECT_NE(told[2].find("NOTE then"), std::string::npos) << told[2];
    // What remains without notes is the log line "alpha" by itself.
    EXPECT_EQ(run(false, false).size(), 1u);
    // The trailing space in the searched text matches the NOTE tag as it is printed, not the
    // note's own words.
    for (const std::string& line : run(true, true))
        EXPECT_EQ(line.find("NOTE "), std::string::npos) << line;
}

}  // namespace
}  // namespace keyhole

namespace keyhole {
namespace {

// A driver whose devices come from elsewhere (a headset) writes them in `beforeStep`, once
// before every engine step; the script's other steps run at their frames as ever, and a
// step that would drive the devices itself is refused before the first frame.
TEST(RunnerHook, TheHookRunsBeforeEveryEngineStepAndDeviceStepsAreRefused) {
    // As in the notes test, the registry has to outlive the engines that the lambda creates.
    TypeRegistry registry;
    RegisterEngineTypes(registry);
    registry.Register<Chatter>();
    // The caller passes in the vector that the hook fills, so it can still be checked after the
    // runner and the engine are gone.
    auto run = [&](const std::string& steps, std::vector<int64_t>& frames) {
        PlaythroughParse parsed =
            ParsePlaythrough(R"({"settleFrames": 0, "steps": [)" + steps + "]}", "hook.json");
        EXPECT_TRUE(parsed.Ok()) << (parsed.errors.empty() ? "" : parsed.errors.front());
        std::unique_ptr<Engine> engine = MakeRuntime({.registry = &registry});
        engine->GetScene().CreateObject("Speaker").AddComponent<Chatter>()->lines = {{3, "alpha"}};
        RunOptions options;
        // This is the setting under which the grab step below is refused.
        options.devicesFromHook = true;
        // The vector is captured by reference; it belongs to the test body and so outlives the
        // runner. The frame count is read before the step, so the first call records 0.
        options.beforeStep = [&frames](RunContext& context) { frames.push_back(context.FrameCount()); };
        PlaythroughRunner runner(*engine, *parsed.playthrough, options);
        return runner.Run();
    };
    std::vector<int64_t> frames;
    // The wait uses frames 1 and 2, and the expectation needs one more to see "alpha" at frame 3.
    // The call and its expectation with budget 0 step no further frame, so three calls of the hook
    // are due, with counts 0, 1 and 2.
    const RunResult ok =
        run(R"({"do": "wait", "frames": 2}, {"expect": "log", "line": "alpha", "within": 2},)"
            R"( {"do": "call", "object": "Speaker", "component": "Chatter", "operation": "Shout"},)"
            R"( {"expect": "log", "line": "shouted", "within": 0})",
            frames);
    EXPECT_TRUE(ok.passed) << ok.failure;
    EXPECT_EQ(frames, (std::vector<int64_t>{0, 1, 2})) << "once per frame, before the frame is counted";

    // Emptied because the check at the end has to show that the second run called the hook not
    // even once.
    frames.clear();
    // The grab is the second step on purpose. If steps were checked as they are reached, the wait
    // before it would already have stepped a frame.
    const RunResult refused =
        run(R"({"do": "wait", "frames": 1}, {"do": "grab", "hand": "left", "object": "Speaker"})", frames);
    EXPECT_FALSE(refused.passed);
    EXPECT_NE(
        refused.failure.find("FAILED steps[1] (grab left 'Speaker' over 10 frames): the step drives the "
                             "player's hands, head or devices"),
        std::string::npos)
        << refused.failure;
    // Zero frames together with a failure naming steps[1] shows that the whole script is checked
    // before the run begins.
    EXPECT_EQ(refused.frames, 0);
    EXPECT_TRUE(frames.empty());
}

}  // namespace
}  // namespace keyhole
