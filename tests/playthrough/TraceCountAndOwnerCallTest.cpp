// The traceCount expectation and call steps that pass components (or nothing) as object
// arguments, on a small scene built in code.
#include <gtest/gtest.h>

#include <string>

#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Reflection.h"
#include "engine/TextLabel.h"
#include "playthrough/Runner.h"
#include "runtime/Runtime.h"

namespace keyhole {
namespace {

// Records in the trace which component (if any) each call named as its owner.
class OwnerProbe : public Component {
    KEYHOLE_COMPONENT(OwnerProbe)
public:
    // The object argument of a call step arrives here as the component it was resolved to, or as
    // null for a JSON null. The entry then names the component's type and the object it sits on,
    // such as "TextLabel on Owner", and the expectations below match on that wording.
    void Claim(Component* owner) {
        GetEngine().trace.Record(
            "probe", Owner().Name(),
            owner ? std::string(owner->TypeName()) + " on " + owner->Owner().Name() : "nobody");
    }
    void Ping() { GetEngine().trace.Record("probe", Owner().Name(), "ping"); }
};
void OwnerProbe::Describe(TypeBuilder<OwnerProbe>& type) {
    type.Operation("Claim", &OwnerProbe::Claim);
    type.Operation("Ping", &OwnerProbe::Ping);
}

class TraceCountTest : public ::testing::Test {
protected:
    TraceCountTest() {
        RegisterEngineTypes(registry);
        registry.Register<OwnerProbe>();
    }
    // Each run replaces the engine, so its trace starts empty and entries from an earlier run in
    // the same test are not counted. A script that does not parse fails the test and gives back a
    // default RunResult.
    RunResult Run(const std::string& steps) {
        engine = MakeRuntime({.registry = &registry});
        engine->GetScene().CreateObject("Probe").AddComponent<OwnerProbe>();
        SceneObject& owner = engine->GetScene().CreateObject("Owner");
        // TextLabel goes on before Button, and the test that passes plain "Owner" relies on this
        // order: it expects the first of the two.
        owner.AddComponent<TextLabel>();
        owner.AddComponent<Button>();
        PlaythroughParse parsed = ParsePlaythrough("{\"steps\": [" + steps + "]}", "test.json");
        EXPECT_TRUE(parsed.Ok()) << (parsed.errors.empty() ? "" : parsed.errors.front());
        if (!parsed.Ok())
            return {};
        // `parsed` ends with this method, while the copy in the member stays for as long as the
        // fixture.
        script = *parsed.playthrough;
        PlaythroughRunner runner(*engine, script, {});
        return runner.Run();
    }
    // Declared before the engine, which is handed a pointer to it. Members are destroyed in
    // reverse order, so the registry outlives the engine.
    TypeRegistry registry;
    std::unique_ptr<Engine> engine;
    Playthrough script;
};

TEST_F(TraceCountTest, CountsMatchingEntriesSoFarAndFailsOnAnyOtherNumber) {
    const std::string ping =
        R"({"do": "call", "object": "Probe", "component": "OwnerProbe", "operation": "Ping"})";
    // The count is 0 before the pings and 2 after them: it covers what is recorded when the step
    // is reached, not the whole run.
    EXPECT_TRUE(
        Run(R"({"expect": "traceCount", "kind": "probe", "equals": 0},)" + ping + "," + ping +
            R"(,{"expect": "traceCount", "kind": "probe", "object": "Probe", "contains": "ping", "equals": 2})")
            .passed);
    // One ping against an expected 0 fails, and the failure gives both the count and the entry
    // that matched.
    const RunResult r =
        Run(ping + R"(,{"expect": "traceCount", "kind": "probe", "contains": "ping", "equals": 0})");
    EXPECT_FALSE(r.passed);
    EXPECT_NE(r.failure.find("1 matching trace entries so far, not 0"), std::string::npos) << r.failure;
    EXPECT_NE(r.failure.find("probe Probe: ping"), std::string::npos) << r.failure;
    // The ping is recorded under "Probe", so the filter on "Other" leaves 0 entries where 1 is
    // expected.
    EXPECT_FALSE(
        Run(ping + R"(,{"expect": "traceCount", "kind": "probe", "object": "Other", "equals": 1})").passed);
}

TEST_F(TraceCountTest, ACountNeedsAWholeNumber) {
    for (const char* bad : {R"({"expect": "traceCount", "kind": "probe"})",
                            R"({"expect": "traceCount", "kind": "probe", "equals": -1})",
                            R"({"expect": "traceCount", "kind": "probe", "equals": 1.5})"}) {
        // A missing, a negative and a fractional number are refused by the parser with the same
        // message, so no engine is needed here.
        const PlaythroughParse p = ParsePlaythrough(std::string("{\"steps\": [") + bad + "]}", "t.json");
        ASSERT_FALSE(p.Ok()) << bad;
        EXPECT_NE(p.errors.front().find("\"equals\" is required"), std::string::npos) << p.errors.front();
    }
}

TEST_F(TraceCountTest, CallsPassTheFirstFittingComponentANamedOneOrNothing) {
    const RunResult r = Run(R"(
        {"do": "call", "object": "Probe", "component": "OwnerProbe", "operation": "Claim", "argument": "Owner"},
        {"expect": "trace", "kind": "probe", "contains": "TextLabel on Owner", "within": 0},
        {"do": "call", "object": "Probe", "component": "OwnerProbe", "operation": "Claim", "argument": "Owner:Button"},
        {"expect": "trace", "kind": "probe", "contains": "Button on Owner", "within": 0},
        {"do": "call", "object": "Probe", "component": "OwnerProbe", "operation": "Claim", "argument": null},
        {"expect": "trace", "kind": "probe", "contains": "nobody", "within": 0})");
    EXPECT_TRUE(r.passed) << r.failure;
    // The object "Owner" exists but carries no Light, so the step fails and names the argument as
    // it was written.
    const RunResult missing = Run(
        R"({"do": "call", "object": "Probe", "component": "OwnerProbe", "operation": "Claim", "argument": "Owner:Light"})");
    EXPECT_FALSE(missing.passed);
    EXPECT_NE(missing.failure.find("takes a Component, but 'Owner:Light' has none"), std::string::npos)
        << missing.failure;
}

}  // namespace
}  // namespace keyhole
