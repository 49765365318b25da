// Input actions from a scene file, end to end: a shared action of the assets, an action of
// the top-level list and an action of a component's own, driven by name from a playthrough.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/Component.h"
#include "game/AllTypes.h"
#include "playthrough/Runner.h"
#include "runtime/Runtime.h"
#include "scenefile/SceneFile.h"
#include "scenefile/SceneWriter.h"
#include "xr/InputActionProperty.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"
#include "xr/XrTypes.h"

namespace keyhole {
namespace {

// Logs what its action reports: "performed <name> value 1.00 axis (0.60, 0.80)", "canceled <name>".
class ActionProbe : public Component {
    KEYHOLE_COMPONENT(ActionProbe)
public:
    // Holds either an action of the component's own or a reference to a shared one; the probe goes
    // through Action() and treats both alike.
    InputActionProperty action;
    int performedCount = 0;
    // Polled once a frame, unlike the counter, which changes when the action reports.
    bool pressed = false;

    // The property may resolve to no action, in which case there is nothing to subscribe to. The
    // listeners capture this component, so the returned tokens are kept for OnDisabled() to remove
    // them.
    void OnEnabled() override {
        action.Enable();
        if (InputAction* a = action.Action()) {
            performed_ = a->performed.Subscribe(
                [this](const InputActionContext& c) { Report("performed", c); }, this, "OnPerformed");
            canceled_ = a->canceled.Subscribe([this](const InputActionContext& c) { Report("canceled", c); },
                                              this, "OnCanceled");
        }
    }
    // The listeners go first, so whatever disabling the action may raise is no longer logged by
    // this probe. The tokens remove just this probe's listeners, which matters when several
    // components share the action.
    void OnDisabled() override {
        if (InputAction* a = action.Action()) {
            a->performed.Unsubscribe(performed_);
            a->canceled.Unsubscribe(canceled_);
        }
        action.Disable();
    }
    // The null check comes first, so a probe without an action simply reads as not pressed.
    void OnFrameTick() override { pressed = action.Action() && action.Action()->IsPressed(); }

private:
    void Report(const char* what, const InputActionContext& c) {
        char buf[160];
        // Compared as a string_view because comparing the two character pointers would compare
        // addresses. Only performed events are counted and carry numbers in the log line.
        if (std::string_view(what) == "performed") {
            ++performedCount;
            // snprintf cuts the text to the buffer, so very long object or action names shorten
            // the log line instead of writing past its end.
            std::snprintf(buf, sizeof buf, "%s: performed %s value %.2f axis (%.2f, %.2f)",
                          Owner().Name().c_str(), c.action->name.c_str(), c.value, c.axis.x, c.axis.y);
        } else {
            std::snprintf(buf, sizeof buf, "%s: canceled %s", Owner().Name().c_str(), c.action->name.c_str());
        }
        LogInfo(buf);
    }
    ListenerToken performed_ = 0;
    ListenerToken canceled_ = 0;
};

// The field names given here are the ones that scene files and action steps use, such as "field":
// "action". The two results are read-only.
void ActionProbe::Describe(TypeBuilder<ActionProbe>& type) {
    type.Field("action", &ActionProbe::action).Tooltip("The action this probe reports");
    type.Field("performedCount", &ActionProbe::performedCount).ReadOnly();
    type.Field("pressed", &ActionProbe::pressed).ReadOnly();
}

// Built on first use and never deleted, so it outlives every engine that points to it. ActionProbe
// exists only in this test and has to be registered beside the game's types, or the scene file
// could not name it.
const TypeRegistry& Registry() {
    static const TypeRegistry* registry = [] {
        auto* r = new TypeRegistry;
        RegisterAllTypes(*r);
        r->Register<ActionProbe>();
        return r;
    }();
    return *registry;
}

std::filesystem::path Data() {
    return std::filesystem::path(KEYHOLE_TEST_DATA_DIR);
}

// Returns null on any problem and leaves the reasons in the list. The project file is applied
// before the scene is loaded. A caller has to check the result before using it.
std::unique_ptr<Engine> LoadActions(std::vector<SceneProblem>& problems) {
    std::unique_ptr<Engine> engine = MakeRuntime({.registry = &Registry()});
    ProjectFile project;
    if (!LoadProjectFile(FindProjectFile(Data()), project, problems))
        return nullptr;
    ApplyProjectFile(*engine, project);
    problems = LoadSceneByName(*engine, Data(), "actions");
    // The explicit move is needed: inside a conditional expression the local is not moved
    // automatically, and a unique_ptr cannot be copied.
    return problems.empty() ? std::move(engine) : nullptr;
}

// A script that does not parse is recorded as a test failure and gives a default result, since
// there is no playthrough to run.
RunResult RunScript(Engine& engine, const std::string& text) {
    PlaythroughParse parsed = ParsePlaythrough(text, "script.json");
    EXPECT_TRUE(parsed.Ok()) << (parsed.errors.empty() ? "" : parsed.errors.front());
    if (!parsed.Ok())
        return {};
    PlaythroughRunner runner(engine, *parsed.playthrough, {});
    return runner.Run();
}

// Both the scene and the script come from the data folder, so this test covers the path from files
// to a finished run. The run's whole output is added to a failure, because the reason usually lies
// in the probes' log lines.
TEST(InputActionPlaythrough, ActionsOfASceneFileAreDrivenByName) {
    std::vector<SceneProblem> problems;
    std::unique_ptr<Engine> engine = LoadActions(problems);
    ASSERT_TRUE(engine) << (problems.empty() ? "" : FormatProblem(problems[0]));
    PlaythroughParse parsed = LoadPlaythrough((Data() / "actions.json").string());
    ASSERT_TRUE(parsed.Ok()) << parsed.errors.front();
    PlaythroughRunner runner(*engine, *parsed.playthrough, {});
    const RunResult r = runner.Run();
    EXPECT_TRUE(r.passed) << r.failure << "\n--- output ---\n" << r.OutputText();
}

// No playthrough is involved: a key press goes through the action's binding and must produce the
// same report that an action step does.
TEST(InputActionPlaythrough, BoundControlsDriveTheSameAction) {
    std::vector<SceneProblem> problems;
    std::unique_ptr<Engine> engine = LoadActions(problems);
    ASSERT_TRUE(engine);
    MemoryLogSink log;
    engine->log.AddSink(&log);
    // One frame passes with the key up, so that the next frame sees it go down.
    engine->Step(0.02f);
    InputSystem::Of(*engine).SetKey(KeyCode::Space, true);
    engine->Step(0.02f);
    // The whole log is compared, so a second report, or one from another probe, would fail the
    // test as well.
    EXPECT_EQ(log.Texts(),
              std::vector<std::string>{"Fire Probe: performed Fire value 1.00 axis (0.00, 0.00)"});
    // The sink is a local declared after the engine and is destroyed before it, so it must be
    // taken off the engine's log first.
    engine->log.RemoveSink(&log);
}

// These scripts parse; they fail only when run against the scene, because the names, the enabled
// state and the devices are known only there.
TEST(InputActionPlaythrough, BadActionStepsFailWithTheReason) {
    struct Case {
        const char* steps;
        const char* failure;
    };
    // The case with the js delimiter needs it because its text contains a closing bracket followed
    // by a quote, which would end a plain raw string early. That case fails on the axis alone:
    // (0.3, 0.4) has length 0.5 as expected, but the expected line has the two numbers swapped.
    const Case cases[] = {
        {R"({"do": "action", "name": "Fier", "press": true})",
         "no input action named 'Fier' (there are: fire, Jump, Move"},
        {R"({"do": "action", "name": "Idle", "press": true})", "input action 'Idle' is not enabled"},
        // By the component that owns it.
        {R"({"do": "action", "object": "Move Probe", "component": "ActionProbe", "field": "acton", "press": true})",
         "'Move Probe' ActionProbe has no input action field \"acton\" (its input action fields: action)"},
        {R"({"do": "action", "object": "Idle Probe", "component": "ActionProbe", "press": true})",
         "input action 'Idle' is not enabled"},
        {R"js({"do": "action", "object": "Move Probe", "component": "ActionProbe", "value": [0.3, 0.4]},
            {"expect": "log", "line": "Move Probe: performed Move value 0.50 axis (0.40, 0.30)"})js",
         "not seen within"},
        // Device features: the thumbstick of another node drives nothing bound to the left hand's.
        {R"({"do": "feature", "node": "RightHand", "feature": "Primary2DAxis", "value": [0.7, -0.2]},
            {"expect": "log", "contains": "Move Probe: performed", "within": 5})",
         "not seen within 5 frames"},
        {R"({"do": "feature", "node": "RightHand", "feature": "Trigger", "value": 0.4, "frames": 3},
            {"expect": "log", "contains": "Fire Probe: performed", "within": 5})",
         "not seen within 5 frames"},
        {R"({"do": "device", "node": "LeftHand", "connected": false},
            {"do": "feature", "node": "LeftHand", "feature": "PrimaryButton", "value": true})",
         "no device is connected at the node"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        std::vector<SceneProblem> problems;
        // A new engine for each case, since a step such as disconnecting a device would otherwise
        // carry over into the next one.
        std::unique_ptr<Engine> engine = LoadActions(problems);
        ASSERT_TRUE(engine);
        const RunResult r = RunScript(*engine, std::string("{\"steps\": [") + c.steps + "]}");
        EXPECT_FALSE(r.passed);
        EXPECT_NE(r.failure.find(c.failure), std::string::npos) << r.failure;
    }
}

// The counterpart of the test above: these mistakes show in the step itself, so they are reported
// without an engine. They concern settings that exclude one another, settings that are missing,
// and values of the wrong shape.
TEST(InputActionPlaythrough, ActionStepsAreCheckedWhenParsed) {
    struct Case {
        const char* step;
        const char* error;
    };
    const Case cases[] = {
        {R"({"do": "action", "name": "Fire"})",
         "exactly one of \"press\", \"hold\", \"release\" and \"value\""},
        {R"({"do": "action", "name": "Fire", "press": true, "hold": true})", "exactly one of"},
        {R"({"do": "action", "press": true})", "\"name\" is required"},
        {R"({"do": "action", "name": "Fire", "press": false})", "must be true"},
        {R"({"do": "action", "name": "Move", "value": [1, 2, 3]})", "a number or a list of two numbers"},
        {R"({"do": "action", "name": "Fire", "release": true, "frames": 2})",
         "goes with \"press\" or \"value\""},
        {R"({"do": "action", "name": "Fire", "object": "Fire Probe", "component": "ActionProbe", "press": true})",
         "not both"},
        {R"({"do": "action", "object": "Fire Probe", "press": true})", "\"component\" is required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        PlaythroughParse parsed = ParsePlaythrough(std::string("{\"steps\": [") + c.step + "]}", "p.json");
        // The next line reads the first error, so a script that parses after all must end the test
        // here.
        ASSERT_FALSE(parsed.Ok());
        EXPECT_NE(parsed.errors.front().find(c.error), std::string::npos) << parsed.errors.front();
    }
}

// The asset kind and the property's codec: errors at their place, and a written scene reads
// back to the same actions.
TEST(InputActionSceneFile, BadActionsAreReportedAtTheirPlace) {
    // The pointer is the path to the offending value inside the scene document, with list
    // positions counted from 0.
    struct Case {
        const char* text;
        const char* pointer;
        const char* message;
    };
    const Case cases[] = {
        {R"({"assets": {"inputActions": [{"id": "a", "type": "Buton"}]}})", "/assets/inputActions/0/type",
         "input action type expects one of Button, Value, PassThrough, TwoAxis — did you mean 'Button'?"},
        {R"({"assets": {"inputActions": [{"id": "a", "bindings": "<Keyboard>/f"}]}})",
         "/assets/inputActions/0/bindings", "'bindings' expects a list of binding paths"},
        {R"({"assets": {"inputActions": [{"id": "a", "binding": []}]}})", "/assets/inputActions/0/binding",
         "unknown member 'binding' in an input action — did you mean 'bindings'?"},
        {R"({"objects": [{"name": "P", "components": [{"type": "ActionProbe", "action": "nope"}]}]})",
         "/objects/0/components/0/action", "unknown asset id 'nope' in field 'action'"},
        {R"({"assets": {"materials": [{"id": "m"}]}, "objects": [{"name": "P", "components": [{"type": "ActionProbe", "action": "m"}]}]})",
         "/objects/0/components/0/action", "asset 'm' is a Material, but field 'action' takes a InputAction"},
        {R"({"objects": [{"name": "P", "components": [{"type": "ActionProbe", "action": {"type": "Trigger"}}]}]})",
         "/objects/0/components/0/action/type", "input action type expects one of"},
        {R"({"objects": [{"name": "P", "components": [{"type": "ActionProbe", "action": {"bindng": []}}]}]})",
         "/objects/0/components/0/action/bindng",
         "unknown member 'bindng' in the input action of field 'action'"},
        {R"({"objects": [{"name": "P", "components": [{"type": "ActionProbe", "action": 3}]}]})",
         "/objects/0/components/0/action", "field 'action' expects an input action id or an action"},
    };
    // One engine serves all cases because the builds are never installed into it.
    Engine engine(&Registry());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SceneBuild b = BuildScene(engine, c.text, "a.scene.json");
        // Exactly one problem is required, so a mistake must not set off further reports. When the
        // count is wrong and the list is not empty, there are at least two entries, and the
        // message shows the second, the unexpected one.
        ASSERT_EQ(b.problems.size(), 1u) << (b.problems.empty() ? "" : FormatProblem(b.problems[1]));
        // The place is compared exactly, the message only in part.
        EXPECT_EQ(b.problems[0].pointer, c.pointer);
        EXPECT_NE(b.problems[0].message.find(c.message), std::string::npos) << b.problems[0].message;
    }
}

// The scene is written, read back and written again, and the two texts must be equal. The first
// text is not compared with the file itself, whose layout may differ without any loss.
TEST(InputActionSceneFile, WrittenActionsReadBackTheSame) {
    Engine engine(&Registry());
    const SceneBuild first = BuildSceneFile(engine, Data() / "actions.scene.json");
    ASSERT_TRUE(first.Ok()) << FormatProblem(first.problems[0]);
    const std::string text = WriteScene(*first.scene, first.data, Registry());
    const SceneBuild second = BuildScene(engine, text, "again.scene.json");
    ASSERT_TRUE(second.Ok()) << text;
    EXPECT_EQ(WriteScene(*second.scene, second.data, Registry()), text);
    // The shared action stays in the assets, the top-level one at the top level.
    const nlohmann::json doc = nlohmann::json::parse(text);
    EXPECT_EQ(doc["assets"]["inputActions"].size(), 1u);
    EXPECT_EQ(doc["inputActions"].size(), 1u);
    // The cast gives null both when the id is missing and when the asset is of another kind, so
    // one check covers both.
    auto* fire = dynamic_cast<InputAction*>(second.data.FindAsset("fire").get());
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->name, "Fire");
    EXPECT_EQ(fire->bindings.size(), 2u);
}

// Two components sharing an action: one letting go leaves it enabled for the other.
TEST(InputActionSceneFile, SharedActionsStayEnabledWhileAUserRemains) {
    // The expected number of users of the action runs: 1 after a is enabled, still 1 after the
    // repeated call, 2 with b, 1 once a lets go, and 0 after b. The action is enabled as long as
    // the number is above 0.
    std::unique_ptr<Engine> runtime = MakeRuntime({.registry = &Registry()});
    InputSystem& input = InputSystem::Of(*runtime);
    InputActionRef fire = MakeInputAction("Fire", InputAction::Type::Button, {"<Keyboard>/space"});
    InputActionProperty a, b;
    // Without this flag each property would use an action of its own, and the shared reference
    // would play no part.
    a.useReference = b.useReference = true;
    a.reference = b.reference = fire;
    a.Enable(&input);
    a.Enable(&input);  // counts once
    b.Enable(&input);
    a.Disable();
    EXPECT_TRUE(fire->IsEnabled());
    const InputActionProperty copy = b;  // a copy starts disabled and releases nothing
    EXPECT_FALSE(copy.IsEnabled());
    b.Disable();
    EXPECT_FALSE(fire->IsEnabled());
    // Disabling a property that is already off is harmless and changes nothing.
    b.Disable();
    EXPECT_FALSE(fire->IsEnabled());
}

// A template copy gets an action of its own, not the original's.
TEST(InputActionSceneFile, CopiesOwnTheirOwnAction) {
    // Copying treats the two kinds of action differently: one held by the property is duplicated,
    // one held by reference stays shared.
    InputActionProperty p;
    p.action = MakeInputAction("Move", InputAction::Type::TwoAxis, {"<Keyboard>/w"});
    const InputActionProperty copy = p;
    ASSERT_NE(copy.action, nullptr);
    // The objects must differ while the bindings are equal, so the copy reacts to the same
    // controls but keeps its own state.
    EXPECT_NE(copy.action, p.action);
    EXPECT_EQ(copy.action->bindings, p.action->bindings);
    InputActionProperty shared;
    shared.useReference = true;
    shared.reference = p.action;
    // The copied property still resolves to the very same action, as components sharing one from
    // the assets need.
    EXPECT_EQ(InputActionProperty(shared).Action(), p.action.get());
}

}  // namespace
}  // namespace keyhole
