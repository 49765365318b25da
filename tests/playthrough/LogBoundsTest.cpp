// Log expectations on any line of a level, and with bounds on how many lines appear.
#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Reflection.h"
#include "playthrough/Runner.h"
#include "runtime/Runtime.h"

namespace keyhole {
namespace {

// Logs a line per call, at the level the operation says.
class Talker : public Component {
    // The macro also declares Describe, which is defined below the class.
    KEYHOLE_COMPONENT(Talker)
public:
    // The number goes up before it is logged, so the lines read "talker 1", "talker 2" and so on:
    // each differs, and all contain "talker".
    void Say() { GetEngine().log.Info("talker " + std::to_string(++said_)); }
    void Shout() { GetEngine().log.Error("talker broke"); }

private:
    int said_ = 0;
};
// These strings are the names that "call" steps give as "operation".
void Talker::Describe(TypeBuilder<Talker>& type) {
    type.Operation("Say", &Talker::Say);
    type.Operation("Shout", &Talker::Shout);
}

class LogBoundsTest : public ::testing::Test {
protected:
    // The types are registered once, before Run hands the registry to a runtime, and serve every
    // run of the test.
    LogBoundsTest() {
        RegisterEngineTypes(registry);
        registry.Register<Talker>();
    }
    // Runs `steps`, or reports the parse error as the failure.
    RunResult Run(const std::string& steps) {
        // A new engine for each run, so that log lines and Talker's count do not carry over from
        // one case to the next.
        engine = MakeRuntime({.registry = &registry});
        engine->GetScene().CreateObject("Talker").AddComponent<Talker>();
        // "allowErrors" lets a run pass although Shout has logged an error, as the third case
        // needs.
        PlaythroughParse parsed =
            ParsePlaythrough("{\"allowErrors\": true, \"steps\": [" + steps + "]}", "test.json");
        // A parse error is turned into a failed result, so one table can hold both steps that fail
        // in the run and steps that are refused before it.
        if (!parsed.Ok()) {
            RunResult r;
            r.failure = "parse: " + parsed.errors.front();
            return r;
        }
        script = *parsed.playthrough;
        PlaythroughRunner runner(*engine, script, {});
        return runner.Run();
    }
    // Declared before the engine, which was given its address: members are destroyed in reverse
    // order, so the registry outlives the engine.
    TypeRegistry registry;
    std::unique_ptr<Engine> engine;
    Playthrough script;
};

// The trailing comma lets calls be stacked in front of another step, as in kSay + kSay + an
// expectation.
const std::string kSay = R"({"do": "call", "object": "Talker", "component": "Talker", "operation": "Say"},)";
const std::string kShout =
    R"({"do": "call", "object": "Talker", "component": "Talker", "operation": "Shout"},)";

TEST_F(LogBoundsTest, AnyLineOfALevelAndBoundsOnTheNumberOfLines) {
    struct Case {
        std::string steps;
        bool passes;
        std::string report;
    };
    // Bounds include their own number: two lines satisfy "atMost" 2 and three do not. A noLog
    // watches the steps after it, so it stands before the call it is to catch. The last three
    // cases are refused by the parser and never run.
    const Case cases[] = {
        {kSay + R"({"expect": "log", "level": "info", "within": 0})", true, ""},
        {kSay + R"({"expect": "log", "level": "error", "within": 2})", false, "expect error log (any line)"},
        {kShout + R"({"expect": "log", "level": "error", "within": 0})", true, ""},
        {R"({"expect": "noLog", "level": "error", "frames": 3},)" + kSay + R"({"do": "wait", "frames": 3})",
         true, ""},
        {R"({"expect": "noLog", "level": "error"},)" + kShout + R"({"do": "wait", "frames": 3})", false,
         "error log (any line)"},
        {kSay + kSay + kSay + R"({"expect": "log", "contains": "talker", "atLeast": 2, "within": 0})", true,
         ""},
        {kSay + R"({"expect": "log", "contains": "talker", "atLeast": 2, "within": 3})", false,
         "expected at least 2 such lines, but 1 appeared"},
        {kSay + kSay + R"({"expect": "log", "contains": "talker", "atMost": 2, "within": 3})", true, ""},
        {kSay + kSay + kSay + R"({"expect": "log", "contains": "talker", "atMost": 2, "within": 3})", false,
         "expected at most 2 such lines, but 3 appeared"},
        {kSay + kSay + R"({"expect": "log", "level": "info", "atLeast": 1, "atMost": 2, "within": 0})", true,
         ""},
        {kSay + R"({"expect": "log", "contains": "talker", "count": 1, "atMost": 2})", false,
         "give \"count\" (exactly) or \"atLeast\"/\"atMost\" (bounds), not both"},
        {R"({"expect": "log", "contains": "x", "atLeast": 3, "atMost": 2})", false,
         "\"atLeast\" is more than \"atMost\""},
        {R"({"expect": "log"})", false, "or only a \"level\" for any line of that level"},
    };
    for (const Case& c : cases) {
        const RunResult r = Run(c.steps);
        EXPECT_EQ(r.passed, c.passes) << c.steps << "\n" << r.failure;
        if (!c.passes) {
            // Only failing cases have a report to look for.
            EXPECT_NE(r.failure.find(c.report), std::string::npos) << c.steps << "\n" << r.failure;
        }
    }
}

}  // namespace
}  // namespace keyhole
