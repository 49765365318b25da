// The steps that drive dropdowns and count live objects, and the object and collision
// arguments of `call`, on a small scene built in code.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Dropdown.h"
#include "engine/Engine.h"
#include "game/AllTypes.h"
#include "game/actions/ScaleObject.h"
#include "game/actions/StickToObject.h"
#include "playthrough/Runner.h"
#include "runtime/Runtime.h"
#include "xr/GrabInteractable.h"

namespace keyhole {
namespace {

// Drives a small scene built in code with JSON steps and checks what select, count and call do to
// it and how they word their failures. The fixture fills the scene, Run turns step text into a
// playthrough and plays it on the fixture's engine, and the tests then read the result, the scene
// and the recorded choices. Runs within one test share that engine, so changes made by an earlier
// run are still there for the next. The parse test needs no engine, since its steps are refused
// before anything could run.
const TypeRegistry& Registry() {
    // Built once, on the first call. Being static, it outlives every fixture, so the address
    // passed to MakeRuntime stays valid.
    static TypeRegistry registry = [] {
        TypeRegistry r;
        RegisterAllTypes(r);
        return r;
    }();
    return registry;
}

// The framework makes a new fixture for each test, so every test starts with its own engine and an
// empty list of choices.
class StepsTest : public ::testing::Test {
protected:
    // The reference binds to what runtime points at, which works because runtime is declared
    // before engine and members are initialised in that order.
    StepsTest() : runtime(MakeRuntime({.registry = &Registry()})), engine(*runtime) {
        Scene& s = engine.GetScene();
        dropdown = s.CreateObject("Menu").AddComponent<Dropdown>();
        dropdown->SetOptions({"Cube", "Sphere", "Capsule"});
        // Keeps the position from each event, so a test can check both that the event fired and in
        // what order.
        dropdown->onValueChanged.AddListener([this](int v) { chosen.push_back(v); });
        // The count test picks crates by index: Menu is created first at 0, and the crates follow
        // at 1 to 3. A new object placed ahead of them would shift those indexes.
        for (int i = 0; i < 3; ++i)
            s.CreateObject("Crate").SetTag("Untagged");
        s.CreateObject("Block").AddComponent<GrabInteractable>();
        s.CreateObject("Plain");
        s.CreateObject("Scaler").AddComponent<ScaleObject>()->targetScale = Vec3(2.0f);
        s.CreateObject("Magnet").AddComponent<StickToObject>();
    }

    // Takes the steps without their surrounding brackets, separated by commas. Text that does not
    // parse marks the test as failed and gives back a default result. The check is an EXPECT
    // because a fatal assertion cannot be used in a function that returns a value.
    RunResult Run(const std::string& steps) {
        PlaythroughParse parsed = ParsePlaythrough("{\"steps\": [" + steps + "]}", "t.json");
        EXPECT_TRUE(parsed.Ok()) << (parsed.errors.empty() ? "" : parsed.errors.front());
        if (!parsed.Ok())
            return {};
        // Kept in the fixture so that a test can still read the parsed settings, such as
        // settleFrames, after the run.
        script = *parsed.playthrough;
        return PlaythroughRunner(engine, script, {}).Run();
    }

    std::unique_ptr<Engine> runtime;
    Engine& engine = *runtime;
    Playthrough script;
    Dropdown* dropdown = nullptr;
    std::vector<int> chosen;
};

TEST(SelectCountParse, BadStepsAreReportedWithTheirPlace) {
    struct Case {
        const char* step;
        const char* error;
    };
    // Each error is only a part of the expected message, so the wording around it may change
    // freely.
    const Case cases[] = {
        {R"({"do": "select", "object": "Menu"})",
         "\"option\" (a position of at least 0, or an option's text) is required"},
        {R"({"do": "select", "object": "Menu", "option": -1})", "\"option\""},
        {R"({"do": "select", "object": "Menu", "option": ""})", "\"option\""},
        {R"({"do": "select", "option": 1})", "\"object\" is required"},
        {R"({"expect": "count", "equals": 1})", "give \"name\", \"tag\" or both"},
        {R"({"expect": "count", "name": "Crate"})", "\"equals\" (a whole number of at least 0) is required"},
        {R"({"expect": "count", "name": "Crate", "equals": 1.5})", "\"equals\""},
        {R"({"expect": "count", "name": "Crate", "equals": 1, "colour": "red"})",
         "not a setting of \"count\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // Each case is the only step of its document, so its error must name steps[0].
        const PlaythroughParse p = ParsePlaythrough(std::string("{\"steps\": [") + c.step + "]}", "t.json");
        ASSERT_FALSE(p.Ok());
        ASSERT_FALSE(p.errors.empty());
        EXPECT_NE(p.errors[0].find(": steps[0]"), std::string::npos) << p.errors[0];
        EXPECT_NE(p.errors[0].find(c.error), std::string::npos) << p.errors[0];
    }
}

TEST_F(StepsTest, SelectChoosesByTextOrPositionAndFiresTheEvent) {
    const RunResult r = Run(R"({"do": "select", "object": "Menu", "option": "Capsule"},
                               {"do": "select", "object": "Menu", "option": 0})");
    ASSERT_TRUE(r.passed) << r.failure;
    // Capsule is the third option, position 2, and the second step asks for position 0, so the
    // listener sees 2 and then 0.
    EXPECT_EQ(chosen, (std::vector<int>{2, 0}));
    // Two selects take one frame each, and the run then adds its settle frames.
    EXPECT_EQ(engine.time.frameCount, 2 + script.settleFrames) << "each select lets one frame pass";
}

TEST_F(StepsTest, SelectFailsClearlyForUnknownOptionsAndUnusableControls) {
    RunResult r = Run(R"({"do": "select", "object": "Menu", "option": "Cone"})");
    EXPECT_FALSE(r.passed);
    EXPECT_NE(
        r.failure.find("'Menu' has no option \"Cone\" (its options: \"Cube\", \"Sphere\", \"Capsule\")"),
        std::string::npos)
        << r.failure;
    // The three options hold positions 0 to 2, so 3 is the first position out of range.
    r = Run(R"({"do": "select", "object": "Menu", "option": 3})");
    EXPECT_NE(r.failure.find("'Menu' has no option 3"), std::string::npos) << r.failure;
    r = Run(R"({"do": "select", "object": "Plain", "option": 0})");
    EXPECT_NE(r.failure.find("'Plain' has no Dropdown"), std::string::npos) << r.failure;
    // Position 1 is a valid option, so the refusal that follows can only come from the control
    // being switched off.
    dropdown->interactable = false;
    r = Run(R"({"do": "select", "object": "Menu", "option": 1})");
    EXPECT_NE(r.failure.find("'Menu' cannot be used now"), std::string::npos) << r.failure;
    // None of the four refused selects may have fired the event.
    EXPECT_TRUE(chosen.empty());
}

TEST_F(StepsTest, CountSeesLiveObjectsByNameAndTag) {
    engine.settings.tags.push_back("Respawn");
    // One crate now has the new tag and two keep Untagged. Counting by name and tag together must
    // therefore give 2, which shows that both conditions apply at once.
    engine.GetScene().Objects()[1]->SetTag("Respawn");
    EXPECT_TRUE(Run(R"({"expect": "count", "name": "Crate", "equals": 3},
                       {"expect": "count", "tag": "Respawn", "equals": 1},
                       {"expect": "count", "name": "Crate", "tag": "Untagged", "equals": 2},
                       {"expect": "count", "name": "Nobody", "equals": 0})")
                    .passed);
    // Switching off one of the three crates leaves 2 active. Nothing switches it on again, so the
    // expectation of 3 uses up its two frames of waiting and fails.
    engine.GetScene().Objects()[2]->SetActive(false);
    const RunResult r = Run(R"({"expect": "count", "name": "Crate", "equals": 3, "within": 2})");
    EXPECT_FALSE(r.passed);
    EXPECT_NE(r.failure.find("2 such objects are active (waited 2 frames)"), std::string::npos) << r.failure;
}

TEST_F(StepsTest, CallPassesTheComponentAnObjectArgumentNames) {
    // The argument is only an object's name, while the operation takes an Interactable. Block has
    // a GrabInteractable to pass, and Plain, used in the second run, has no such component.
    RunResult r = Run(
        R"({"do": "call", "object": "Scaler", "component": "ScaleObject", "operation": "ApplyTargetScale", "argument": "Block"})");
    ASSERT_TRUE(r.passed) << r.failure;
    SceneObject* block = engine.GetScene().Find("Block");
    EXPECT_EQ(block->GetTransform().LocalScale(), Vec3(2.0f));
    r = Run(
        R"({"do": "call", "object": "Scaler", "component": "ScaleObject", "operation": "ApplyTargetScale", "argument": "Plain"})");
    EXPECT_NE(r.failure.find("ScaleObject.ApplyTargetScale takes an Interactable, but 'Plain' has none"),
              std::string::npos)
        << r.failure;
}

TEST_F(StepsTest, CallBuildsCollisionRecordsAndRefusesOtherShapes) {
    RunResult r = Run(
        R"({"do": "call", "object": "Magnet", "component": "StickToObject", "operation": "AlignWithSurface",
                          "argument": {"object": "Plain", "contacts": [{"point": [0, 0, 0], "normal": [1, 0, 0]}]}})");
    ASSERT_TRUE(r.passed) << r.failure;
    // The contact's normal points along +x, so an aligned magnet has its up direction there too.
    const Vec3 up = engine.GetScene().Find("Magnet")->GetTransform().Up();
    EXPECT_NEAR(up.x, 1.0f, 1e-5f);
    // The four shapes are plain text, a normal with two numbers, the unknown key "contact", and a
    // contact with the extra key "depth".
    for (const char* bad : {R"("floor")", R"({"contacts": [{"normal": [0, 1]}]})", R"({"contact": []})",
                            R"({"contacts": [{"normal": [0, 1, 0], "depth": 2}]})"}) {
        SCOPED_TRACE(bad);
        // The argument is pasted in as raw JSON, and the added brace closes the step around it.
        r = Run(
            std::string(
                R"({"do": "call", "object": "Magnet", "component": "StickToObject", "operation": "AlignWithSurface", "argument": )") +
            bad + "}");
        EXPECT_FALSE(r.passed);
        EXPECT_NE(r.failure.find("StickToObject.AlignWithSurface takes a record argument"), std::string::npos)
            << r.failure;
    }
}

}  // namespace
}  // namespace keyhole
