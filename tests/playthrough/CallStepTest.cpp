// `call` steps on an object's own operations and on operations that take an asset of the
// scene file, on a small scene read from text.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "engine/Reflection.h"
#include "engine/physics/Collision.h"
#include "game/actions/PlayContinuousSound.h"
#include "playthrough/Runner.h"
#include "runtime/Runtime.h"
#include "scenefile/SceneFile.h"
#include "tests/support/AllTypes.h"
#include "tests/support/RunSteps.h"

namespace keyhole {
namespace {

// The runtime built by Run() and the direct operation lookup in the last test share this one
// registry, so the operation found there comes from the same type descriptions the engine was
// built with.
const TypeRegistry& Registry() {
    return test::AllTypesRegistry();
}

// Each entry serves a case below. "chime" is the clip to swap in and the near miss for "chme", and
// "wood" is an asset of the wrong kind. Twins has two components with a Play operation, so an
// unqualified call to it is ambiguous. Lamp has no components, so just the object's own operations
// can answer there.
constexpr const char* kScene = R"({
  "assets": {"textures": [{"id": "wood"}], "sounds": [{"id": "hum", "name": "Hum"}, {"id": "chime", "name": "Chime"}]},
  "objects": [
    {"name": "Speaker", "components": [{"type": "AudioSource"}, {"type": "PlayContinuousSound", "sound": "hum"}]},
    {"name": "Twins", "components": [{"type": "AudioSource"}, {"type": "PlayContinuousSound"}, {"type": "PlayQuickSound"}]},
    {"name": "Lamp"}
  ]
})";

// The engine and the parsed script are members rather than locals of Run(), because tests look at
// both after the run: step descriptions through script, live components through engine.
class CallStep : public ::testing::Test {
protected:
    RunResult Run(const std::string& steps) {
        // Assigning a new runtime destroys the one from an earlier Run(), so a test that calls
        // Run() in a loop starts each case from an untouched scene. Pointers into the previous
        // scene do not survive this line.
        engine = MakeRuntime({.registry = &Registry()});
        SceneBuild build = BuildScene(*engine, kScene, "call.scene.json");
        // EXPECT is used because an ASSERT returns without a value and cannot stand in a function
        // that returns RunResult. The message checks for an empty list before it reads the first
        // problem.
        EXPECT_TRUE(build.Ok()) << (build.problems.empty() ? "" : FormatProblem(build.problems[0]));
        // Building only yields a SceneBuild; the steps look objects up in the engine's scene, so
        // the build has to be installed before they run.
        InstallScene(*engine, build);
        return test::RunSteps(*engine, steps, script);
    }
    std::unique_ptr<Engine> engine;
    Playthrough script;
};

// The second SetActive call addresses Lamp while it is inactive, so finding an object by name must
// not depend on its being active. Speaker has two components, and TogglePlay resolves without a
// "component" because one of them offers it.
TEST_F(CallStep, WithoutAComponentTheObjectsOwnOperationOrItsOneComponentsIsCalled) {
    const RunResult r = Run(R"(
        {"do": "call", "object": "Lamp", "operation": "SetActive", "argument": false},
        {"expect": "active", "object": "Lamp", "equals": false},
        {"do": "call", "object": "Lamp", "operation": "SetActive", "argument": true},
        {"expect": "active", "object": "Lamp", "equals": true},
        {"do": "call", "object": "Speaker", "operation": "TogglePlay"},
        {"expect": "trace", "kind": "sound", "object": "Speaker", "contains": "play 'Hum'", "within": 0})");
    EXPECT_TRUE(r.passed) << r.failure;
    // Expectations count as steps too, so index 4 is the fifth entry, the TogglePlay call. The
    // description names the object and the operation, not the component that the operation was
    // found on.
    EXPECT_EQ(script.steps[0]->Describe(), "call Lamp.SetActive");
    EXPECT_EQ(script.steps[4]->Describe(), "call Speaker.TogglePlay");
}

// The argument is the id "chime", while the field and the sound trace report the asset's name
// "Chime". Speaker starts with "hum", so the trace after Play shows that the new clip is in use
// and not just stored. A null argument is accepted and clears the field.
TEST_F(CallStep, AnAssetArgumentIsTheSceneFilesAssetByItsId) {
    const RunResult r = Run(R"(
        {"do": "call", "object": "Speaker", "component": "PlayContinuousSound", "operation": "SetClip", "argument": "chime"},
        {"expect": "field", "object": "Speaker", "component": "PlayContinuousSound", "field": "sound", "equals": "Chime"},
        {"do": "call", "object": "Speaker", "component": "PlayContinuousSound", "operation": "Play"},
        {"expect": "trace", "kind": "sound", "object": "Speaker", "contains": "play 'Chime'", "within": 0},
        {"do": "call", "object": "Speaker", "component": "PlayContinuousSound", "operation": "SetClip", "argument": null},
        {"expect": "field", "object": "Speaker", "component": "PlayContinuousSound", "field": "sound", "equals": null})");
    EXPECT_TRUE(r.passed) << r.failure;
}

// Each case is a single step that must fail, and the message must say what was wrong and, for a
// near miss, what was probably meant.
TEST_F(CallStep, WhatCannotBeCalledIsNamedWithWhatComesClose) {
    struct Case {
        const char* step;
        const char* failure;
    };
    // The first three cases spoil the asset argument in turn: an id that does not exist, an asset
    // of another kind, and a value that is no id at all. The next three spoil the operation: not
    // public, misspelt, and offered by two components. The last gives text where a bool is read.
    const Case cases[] = {
        {R"({"do": "call", "object": "Speaker", "component": "PlayContinuousSound", "operation": "SetClip", "argument": "chme"})",
         "unknown asset id 'chme' in PlayContinuousSound.SetClip — did you mean 'chime'?"},
        {R"({"do": "call", "object": "Speaker", "component": "PlayContinuousSound", "operation": "SetClip", "argument": "wood"})",
         "asset 'wood' is a texture, but PlayContinuousSound.SetClip takes a sound clip"},
        {R"({"do": "call", "object": "Speaker", "component": "PlayContinuousSound", "operation": "SetClip", "argument": 3})",
         "PlayContinuousSound.SetClip takes the id of a sound clip (or null), not 3"},
        {R"({"do": "call", "object": "Speaker", "component": "PlayContinuousSound", "operation": "AlignWithSurface", "argument": {}})",
         "PlayContinuousSound has no public operation \"AlignWithSurface\""},
        {R"({"do": "call", "object": "Lamp", "operation": "SetActiv", "argument": true})",
         "'Lamp' and its components have no public operation \"SetActiv\" — did you mean 'SetActive'?"},
        {R"({"do": "call", "object": "Twins", "operation": "Play"})",
         "operation \"Play\" is ambiguous on 'Twins': AudioSource and PlayContinuousSound have it; name the "
         "\"component\""},
        {R"({"do": "call", "object": "Lamp", "operation": "SetActive", "argument": "yes"})",
         "SetActive takes a bool argument, not \"yes\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const RunResult r = Run(c.step);
        EXPECT_FALSE(r.passed);
        // The expected text is searched for inside the failure, so whatever the runner puts around
        // it, such as the step's position, does not matter here.
        EXPECT_NE(r.failure.find(c.failure), std::string::npos) << r.failure;
    }
}

// A payload of another type than the operation reads is refused, never read as that type.
TEST_F(CallStep, AnOperationRefusesAPayloadOfAnotherType) {
    // The one-frame wait does nothing of interest; it is there so that Run() builds and installs
    // the scene, which the rest of the test then uses directly, without a call step.
    ASSERT_TRUE(Run(R"({"do": "wait", "frames": 1})").passed);
    // The component belongs to the engine's scene, so this pointer is good until the next Run()
    // replaces the engine.
    auto* sound = engine->GetScene().FindFirstComponent<PlayContinuousSound>();
    ASSERT_NE(sound, nullptr);
    const OperationInfo* setClip = Registry().Find("PlayContinuousSound")->FindOperation("SetClip");
    Collision collision;
    Argument wrong;
    wrong.kind = ValueKind::Opaque;
    wrong.opaque = &collision;
    // The opaque pointer does not carry its own type, so this tag is what tells the operation that
    // it points to a Collision and not to a sound clip.
    wrong.opaqueType = &typeid(Collision);
    EXPECT_THROW(setClip->invoke(sound, wrong), std::invalid_argument);
    // The clip from the scene file is still in place, so the refusal comes before the operation
    // changes the component.
    ASSERT_NE(sound->sound, nullptr);
    EXPECT_EQ(sound->sound->name, "Hum");
}

}  // namespace
}  // namespace keyhole
