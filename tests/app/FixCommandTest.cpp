// `keyhole check` over the authoring steps and `keyhole check --fix`: needed components
// reported and added, edit-time steps reported and applied, the file written back with its
// comments, and a game that never runs any of it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Commands.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "game/actions/SpawnFromList.h"
#include "game/conditions/OnVelocity.h"
#include "runtime/Runtime.h"
#include "scenefile/SceneFile.h"
#include "scenefile/SceneFix.h"

#include "tests/support/Files.h"

namespace keyhole {
namespace {

const std::filesystem::path kSource = KEYHOLE_SOURCE_DIR;

using keyhole::testing::ReadText;

// An OnVelocity without its rigid body and a SpawnFromList without a spawn point.
constexpr const char* kUnfixed = R"({
  // Authoring fixture: the crate and the spawner lack what the tools give them.
  "name": "unfixed",
  "objects": [
    {
      "name": "Crate",
      "components": [
        {
          "type": "OnVelocity",
          "beginThreshold": 2 // faster than the default
        }
      ]
    },
    /* The spawner copies into itself. */
    {
      "name": "Spawner",
      "components": [
        {
          "type": "SpawnFromList",
          "attachToSpawnPoint": true
        }
      ]
    }
  ]
}
)";

// Compared byte for byte with the file after a fix. The new component is put behind the last one
// and the new member behind the last member, each with a comma added to the text before it and
// indented like its neighbours; the comments and all other text stay as they are.
constexpr const char* kFixed = R"({
  // Authoring fixture: the crate and the spawner lack what the tools give them.
  "name": "unfixed",
  "objects": [
    {
      "name": "Crate",
      "components": [
        {
          "type": "OnVelocity",
          "beginThreshold": 2 // faster than the default
        },
        {
          "type": "RigidBody"
        }
      ]
    },
    /* The spawner copies into itself. */
    {
      "name": "Spawner",
      "components": [
        {
          "type": "SpawnFromList",
          "attachToSpawnPoint": true,
          "spawnPoint": "Spawner"
        }
      ]
    }
  ]
}
)";

// Most tests write a scene, run the check or the fix on it through Check() and compare both the
// output and the file that is left behind.
class FixCommandTest : public ::testing::Test {
protected:
    // The options built in Check() name no project file, so the command has to find one by itself;
    // this copy beside the scenes is the one that ProjectLine() expects it to report.
    void SetUp() override {
        dir = testing::MakeScratchFolder("keyhole-fix-");
        std::filesystem::copy_file(kSource / "scenes/project.json", dir / "project.json");
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Writes in binary, so the line endings and control characters that some tests depend on reach
    // the disk unchanged. An existing file of that name is replaced, which the loops below use to
    // start each case afresh.
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    // Runs the fix or the plain check in the test's process. dryRun counts only together with fix;
    // a plain check ignores it.
    int Check(const std::string& file, bool fix, bool dryRun, std::string& out) {
        std::ostringstream o, e;
        CheckOptions options{{file}, "", false, ""};
        const int code = fix ? RunFix(options, FixFlags{true, dryRun}, o, e) : RunCheck(options, o, e);
        // The error stream is put after the whole standard output, not mixed in as it was written.
        // That is why ProjectLine(), which goes to the error stream, comes last in the expected
        // texts.
        out = o.str() + e.str();
        return code;
    }
    // Runs the built program instead, for what only its command line shows, such as a combination
    // of flags that it refuses.
    int Keyhole(const std::string& args, std::string* out) {
        const std::string outFile = (dir / "stdout.txt").string();
        const std::string cmd = std::string(KEYHOLE_EXE) + " " + args + " >" + outFile + " 2>&1";
        const int status = std::system(cmd.c_str());
        *out = ReadText(outFile);
        // -1 matches none of the exit codes the tests expect, so an end by a signal fails the
        // comparison.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // What check says of the project file it used (the one copied beside the scenes).
    std::string ProjectLine() const {
        return "keyhole check: project settings from '" + (dir / "project.json").string() + "'\n";
    }
    std::filesystem::path dir;
};

TEST_F(FixCommandTest, FixingAddsTheRigidBodyAndTheSpawnPointAndKeepsTheComments) {
    const std::string file = Write("unfixed.scene.json", kUnfixed);
    std::string out;
    EXPECT_EQ(Check(file, true, false, out), kExitOk) << out;
    // The two changes are the RigidBody for the crate and the spawn point for the spawner. The
    // comparison is exact, so it also shows that a fix prints no project line.
    EXPECT_EQ(out, file + ": fixed (2 changes)\n");
    EXPECT_EQ(ReadText(file), kFixed);
    // A fixed file has nothing left to fix, and the check finds it clean.
    EXPECT_EQ(Check(file, true, false, out), kExitOk);
    EXPECT_EQ(out, file + ": nothing to fix\n");
    // The second fix must leave the same bytes, otherwise each run over a scene would make a new
    // difference.
    EXPECT_EQ(ReadText(file), kFixed);
    EXPECT_EQ(Check(file, false, false, out), kExitOk);
    EXPECT_EQ(out, file + ": ok\n" + ProjectLine());
}

TEST_F(FixCommandTest, CheckReportsTheMissingComponentAsAnErrorAndTheStepsAsWarnings) {
    const std::string file = Write("unfixed.scene.json", kUnfixed);
    std::string out;
    // The missing RigidBody alone makes this fail; the edit-time step is only a warning.
    EXPECT_EQ(Check(file, false, false, out), kExitProblems);
    EXPECT_NE(
        out.find(file + ":9:19: OnVelocity on 'Crate' needs a RigidBody on its scene object; --fix adds one "
                        "(at /objects/0/components/0/type)"),
        std::string::npos)
        << out;
    // The file has no 'spawnPoint' member to point at, so the warning is placed at the component's
    // type.
    EXPECT_NE(
        out.find(file +
                 ":19:19: warning: the edit-time step of SpawnFromList on 'Spawner' sets 'spawnPoint' to "
                 "\"Spawner\" (was empty) (at /objects/1/components/0/type)"),
        std::string::npos)
        << out;
    EXPECT_EQ(ReadText(file), kUnfixed);  // checking never writes

    // Warnings alone leave the check passing; they are located at the value when it is there.
    const std::string warned = Write("warned.scene.json", R"({"objects": [
  {"name": "Speaker", "components": [
    {"type": "AudioSource", "loop": false},
    {"type": "PlayContinuousSound"}]}]})");
    EXPECT_EQ(Check(warned, false, false, out), kExitOk) << out;
    EXPECT_NE(
        out.find(warned +
                 ":3:37: warning: the edit-time step of PlayContinuousSound on 'Speaker' sets 'loop' of "
                 "AudioSource to true (was false) (at /objects/0/components/0/loop)"),
        std::string::npos)
        << out;
    // 'playOnAwake' is not written and is true by default. With no value to point at, the warning
    // falls back to the type of the AudioSource, the component that is changed and not the one
    // whose step changes it.
    EXPECT_NE(
        out.find("sets 'playOnAwake' of AudioSource to false (was true) (at /objects/0/components/0/type)"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find(warned + ": ok (2 warnings)\n"), std::string::npos) << out;
}

// A needed component that is missing: an error where the game then writes error lines, a
// located warning where the component copes quietly; --fix adds both.
TEST_F(FixCommandTest, AMissingNeedIsAnErrorOnlyWhereTheGameWouldWriteOne) {
    struct Case {
        const char* components;
        // Exit code of the plain check before anything is fixed.
        int exit;
        const char* message;
    };
    const Case cases[] = {
        {R"([{"type": "OnVelocity"}])", kExitProblems,
         ": OnVelocity on 'Thing' needs a RigidBody on its scene object; --fix adds one (at "
         "/objects/0/components/0/type)"},
        {R"([{"type": "HandModelHider"}])", kExitOk,
         ": warning: HandModelHider on 'Thing' needs an Interactor on its scene object (without one it never "
         "hides the hand model); --fix adds a DirectInteractor (at /objects/0/components/0/type)"},
        {R"([{"type": "MoveWithVelocity", "origin": "Thing"}])", kExitOk,
         ": warning: MoveWithVelocity on 'Thing' needs a RigidBody on its scene object (without one it adds "
         "a "
         "rigid body of its own when it is created); --fix adds one"},
    };
    // Each round checks, fixes and checks again: the first check must report the need, the last
    // must no longer mention it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.components);
        const std::string file =
            Write("case.scene.json",
                  std::string(R"({"objects": [{"name": "Thing", "components": )") + c.components + "}]}");
        std::string out;
        EXPECT_EQ(Check(file, false, false, out), c.exit) << out;
        EXPECT_NE(out.find(file + ":1:"), std::string::npos) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // An assertion, because the checks after it would otherwise judge a file that was never
        // fixed.
        ASSERT_EQ(Check(file, true, false, out), kExitOk) << out;
        EXPECT_EQ(Check(file, false, false, out), kExitOk) << out;
        // "needs a" is also the beginning of "needs an", so this covers the Interactor message
        // too.
        EXPECT_EQ(out.find("needs a"), std::string::npos) << out;
    }
}

// Authoring ranges are the authoring tool's: a value outside loads and works, `check` warns
// at the value naming the range (and `--strict` fails), and `--fix` brings it inside.
TEST_F(FixCommandTest, AValueOutsideItsAuthoringRangeLoadsWarnsAndIsBroughtInside) {
    struct Case {
        const char* components;  // the "components" list of one object named "Thing"
        const char* warning;
        // Text the fixed file must hold. The closing brace belongs to it: without the brace,
        // '"defaultValue": 1' would also be found in the unfixed '"defaultValue": 1.5'.
        const char* fixedMember;
    };
    // A value goes to the nearer end of its range: 1.5 becomes 1, -0.5 becomes 0 and -200 becomes
    // -180. The other members, such as the handles and the AudioSource that already has
    // playOnAwake off, keep needs and edit-time steps from adding changes of their own.
    const Case cases[] = {
        {R"([{"type": "XRKnob", "knobTransform": "Thing", "defaultValue": 1.5}])",
         "XRKnob on 'Thing': 'defaultValue' is 1.5, outside its authoring range 0 to 1 (it loads and works "
         "as it "
         "is); --fix sets it to 1",
         R"("defaultValue": 1})"},
        {R"([{"type": "XRSlider", "handle": "Thing", "start": "Thing", "end": "Thing", "defaultValue": -0.5}])",
         "'defaultValue' is -0.5, outside its authoring range 0 to 1", R"("defaultValue": 0})"},
        {R"([{"type": "ConvertValueToHue", "value": 1.5}])",
         "'value' is 1.5, outside its authoring range 0 to 1", R"("value": 1})"},
        {R"([{"type": "AudioSource", "playOnAwake": false}, {"type": "PlayQuickSound", "randomPitchVariance": 2}])",
         "'randomPitchVariance' is 2, outside its authoring range 0 to 1", R"("randomPitchVariance": 1})"},
        {R"([{"type": "RotateObject", "sensitivity": 3}])",
         "'sensitivity' is 3, outside its authoring range 0 to 1", R"("sensitivity": 1})"},
        {R"([{"type": "XRKnob", "knobTransform": "Thing", "minimum": -200}])",
         "'minimum' is -200, outside its authoring range -180 to 0", R"("minimum": -180})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.components);
        const std::string file =
            Write("case.scene.json",
                  std::string(R"({"objects": [{"name": "Thing", "components": )") + c.components + "}]}");
        std::string out;
        ASSERT_EQ(Check(file, false, false, out), kExitOk) << out;
        EXPECT_NE(out.find(c.warning), std::string::npos) << out;
        EXPECT_NE(out.find(file + ":1:"), std::string::npos) << "located: " << out;
        std::ostringstream o, e;
        CheckOptions strict{{file}, "", false, ""};
        // The same file that has just passed with a warning must now fail, so strictness changes
        // the exit code and not what is found.
        strict.strict = true;
        EXPECT_EQ(RunCheck(strict, o, e), kExitProblems) << o.str();
        ASSERT_EQ(Check(file, true, false, out), kExitOk) << out;
        EXPECT_NE(ReadText(file).find(c.fixedMember), std::string::npos) << ReadText(file);
        EXPECT_EQ(Check(file, false, false, out), kExitOk) << out;
        // Searches for the words shared by all these warnings, so a fix that brought one value
        // inside but left another out would be noticed.
        EXPECT_EQ(out.find("authoring range"), std::string::npos) << out;
    }
    // An engine limit stays an error of the file.
    const std::string heavy =
        Write("heavy.scene.json",
              R"({"objects": [{"name": "Thing", "components": [{"type": "RigidBody", "mass": -2}]}]})");
    std::string out;
    // Unlike the ranges above, this is an error without strict as well, and the value is refused
    // when the file is read.
    EXPECT_EQ(Check(heavy, false, false, out), kExitProblems) << out;
    EXPECT_NE(out.find("field 'mass' must be between 0 and 1e+06, got -2"), std::string::npos) << out;
}

// Covers one edit-time step per row. Where the step's result depends on the starting value, the
// row begins with the opposite: isTrigger is on for OnCollision, which turns it off, and left at
// its default for OnTrigger, which turns it on.
TEST_F(FixCommandTest, EachEditStepChangesWhatItOwnsAndSettlesAfterOneRun) {
    struct Case {
        const char* components;   // the "components" list of one object named "Thing"
        const char* fixedMember;  // a text the fixed file holds
    };
    // Members missing from the file are written as well, as with '"spawnPosition": "Thing"', where
    // the component names its own object.
    const Case cases[] = {
        {R"([{"type": "BoxCollider", "isTrigger": true}, {"type": "OnCollision"}])", R"("isTrigger": false)"},
        {R"([{"type": "BoxCollider"}, {"type": "OnTrigger"}])", R"("isTrigger": true)"},
        {R"([{"type": "AudioSource"}, {"type": "PlayQuickSound"}])", R"("playOnAwake": false)"},
        {R"([{"type": "AudioSource"}, {"type": "PlaySoundsFromList", "shouldLoop": true}])",
         R"("loop": true)"},
        {R"([{"type": "SpawnObject"}])", R"("spawnPosition": "Thing")"},
        {R"([{"type": "MoveWithVelocity"}])", R"("origin": "Thing")"},
        {R"([{"type": "Light"}, {"type": "ToggleLight"}])", R"("enabled": false)"},
        {R"([{"type": "ParticleSystem"}, {"type": "ToggleParticle"}])", R"("playOnAwake": false)"},
        {R"([{"type": "VideoPlayer"}, {"type": "Renderer"}, {"type": "PlayVideo"}])",
         R"("videoMaterial": "Video Material")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.components);
        const std::string file =
            Write("case.scene.json",
                  std::string(R"({"objects": [{"name": "Thing", "components": )") + c.components + "}]}");
        std::string out;
        ASSERT_EQ(Check(file, true, false, out), kExitOk) << out;
        const std::string fixed = ReadText(file);
        EXPECT_NE(fixed.find(c.fixedMember), std::string::npos) << fixed;
        EXPECT_EQ(Check(file, true, false, out), kExitOk) << out;
        // One run has to be enough. If the outcome of one step gave another step something to do,
        // the second run would change the text again.
        EXPECT_EQ(ReadText(file), fixed);
        // The plain check must agree with the fix that nothing is wrong any more.
        EXPECT_EQ(Check(file, false, false, out), kExitOk) << out;
    }
}

// A fix inside an instance is an override at the instance: the prefab file, which other
// scenes instance too, stays as it is.
TEST_F(FixCommandTest, AFixInsideAnInstanceIsWrittenAtTheInstance) {
    // The scenes below name their prefabs relative to the scratch folder, so the subfolder has to
    // be there before the two files are written.
    std::filesystem::create_directories(dir / "prefabs");
    // Kept in a variable because the end of the test compares the file with it. The prefab has an
    // AudioSource on the object and another on its child, so a change can be aimed at either
    // level.
    const std::string speaker = R"({"object": {"name": "Speaker", "components": [{"type": "AudioSource"}],
  "children": [{"name": "Horn", "components": [{"type": "AudioSource"}]}]}}
)";
    const std::string mover = R"({"object": {"name": "Mover", "components": [{"type": "OnVelocity"}]}}
)";
    Write("prefabs/speaker.prefab.json", speaker);
    Write("prefabs/mover.prefab.json", mover);
    // The instance is put into a scene of its own, and the fixed form is compared as a whole,
    // comments and spacing included.
    struct Case {
        const char* instance;  // the scene's one object
        int exit;              // of `keyhole check`
        // Begins with the colon of the place, as it is joined directly to the file name.
        const char* check;     // what it says, after the file's name
        const char* fixed;     // the object, fixed
    };
    // The place is the nearest text the scene itself has. A value that comes from the prefab has
    // none, so the first case points at the instance (2:3) and the child case at the child's entry
    // (3:18). An override written in the scene is marked at its value (4:46), and a child the
    // scene adds is marked at the component's type (3:59).
    const Case cases[] = {
        // A component the instance adds, whose step changes one the prefab gives.
        {R"({"instance": "prefabs/speaker.prefab.json", "components": [{"type": "PlayQuickSound"}]})",
         kExitOk,
         ":2:3: warning: the edit-time step of PlayQuickSound on 'Speaker' sets 'playOnAwake' of AudioSource "
         "to false (was true) (at /objects/0)",
         R"({"instance": "prefabs/speaker.prefab.json", "components": [{"type": "PlayQuickSound"}, {"type": "AudioSource", "playOnAwake": false}]})"},
        // The same on a child: the entry of the child is written too.
        {R"({"instance": "prefabs/speaker.prefab.json",
    "children": [{"name": "Horn", "components": [{"type": "PlayQuickSound"}]}]})",
         kExitOk,
         ":3:18: warning: the edit-time step of PlayQuickSound on 'Horn' sets 'playOnAwake' of AudioSource "
         "to false (was true) (at /objects/0/children/0)",
         R"({"instance": "prefabs/speaker.prefab.json",
    "children": [{"name": "Horn", "components": [{"type": "PlayQuickSound"}, {"type": "AudioSource", "playOnAwake": false}]}]})"},
        // An override the file writes already is changed where it stands.
        {R"({"instance": "prefabs/speaker.prefab.json",
    "components": [
      {"type": "AudioSource", "playOnAwake": true},  // on at first
      {"type": "PlayQuickSound"}
    ]})",
         kExitOk,
         ":4:46: warning: the edit-time step of PlayQuickSound on 'Speaker' sets 'playOnAwake' of "
         "AudioSource to false (was true) (at /objects/0/components/0/playOnAwake)",
         R"({"instance": "prefabs/speaker.prefab.json",
    "components": [
      {"type": "AudioSource", "playOnAwake": false},  // on at first
      {"type": "PlayQuickSound"}
    ]})"},
        // What the prefab itself lacks is added at the instance all the same.
        {R"({"instance": "prefabs/mover.prefab.json", "name": "Cart"})", kExitProblems,
         ":2:3: OnVelocity on 'Cart' needs a RigidBody on its scene object; --fix adds one; the instanced "
         "'prefabs/mover.prefab.json' has it too: check --fix on that file fixes every scene that instances "
         "it "
         "(at /objects/0)",
         R"({"instance": "prefabs/mover.prefab.json", "name": "Cart", "components": [{"type": "RigidBody"}]})"},
        // A child the instance adds is written in the scene: it is fixed there.
        {R"({"instance": "prefabs/speaker.prefab.json",
    "children": [{"name": "Bell", "components": [{"type": "AudioSource"}, {"type": "PlayQuickSound"}]}]})",
         kExitOk,
         ":3:59: warning: the edit-time step of PlayQuickSound on 'Bell' sets 'playOnAwake' of AudioSource "
         "to false (was true) (at /objects/0/children/0/components/0/type)",
         R"({"instance": "prefabs/speaker.prefab.json",
    "children": [{"name": "Bell", "components": [{"type": "AudioSource", "playOnAwake": false}, {"type": "PlayQuickSound"}]}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instance);
        const auto scene = [](const std::string& object) {
            return "{\"objects\": [\n  " + object + "\n]}\n";
        };
        const std::string file = Write("room.scene.json", scene(c.instance));
        std::string out;
        EXPECT_EQ(Check(file, false, false, out), c.exit) << out;
        // With the file name in front, a problem reported in the prefab file would not match.
        EXPECT_NE(out.find(file + c.check), std::string::npos) << out;
        ASSERT_EQ(Check(file, true, false, out), kExitOk) << out;
        EXPECT_EQ(ReadText(file), scene(c.fixed));
        // An override written at the instance must be taken into account when the steps run again,
        // or the fix would add it a second time.
        EXPECT_EQ(Check(file, true, false, out), kExitOk) << out;
        EXPECT_EQ(out, file + ": nothing to fix\n");
        EXPECT_EQ(Check(file, false, false, out), kExitOk) << out;
        EXPECT_EQ(out, file + ": ok\n" + ProjectLine());
    }
    // Compared after the last case, so a write to a prefab in any of the rounds would show here.
    EXPECT_EQ(ReadText(dir / "prefabs/speaker.prefab.json"), speaker);
    EXPECT_EQ(ReadText(dir / "prefabs/mover.prefab.json"), mover);
}

// Objects whose path is shared are named by id; the fix gives them the id it writes.
TEST_F(FixCommandTest, ObjectsOfASharedPathGetTheIdTheirReferencesUse) {
    // Both objects have the path "Spawner", so that path cannot tell them apart. The first has no
    // id and the second already has one, which covers both ways of getting a reference.
    const std::string file = Write("twins.scene.json", R"({"objects": [
  {"name": "Spawner", "components": [{"type": "SpawnFromList"}]},
  {"name": "Spawner", "id": "second", "components": [{"type": "SpawnObject", "originalObject": "#second"}]}
]}
)");
    std::string out;
    EXPECT_EQ(Check(file, true, false, out), kExitOk) << out;
    // The first object receives "object-1", added behind its components, and its spawn point
    // refers to it as "#object-1". The second keeps the id "second", and only the reference is
    // added.
    EXPECT_EQ(ReadText(file), R"({"objects": [
  {"name": "Spawner", "components": [{"type": "SpawnFromList", "spawnPoint": "#object-1"}], "id": "object-1"},
  {"name": "Spawner", "id": "second", "components": [{"type": "SpawnObject", "originalObject": "#second", "spawnPosition": "#second"}]}
]}
)");
    EXPECT_EQ(Check(file, false, false, out), kExitOk);
    EXPECT_EQ(out, file + ": ok\n" + ProjectLine());
}

TEST_F(FixCommandTest, ADryRunPrintsTheLineDiffAndWritesNothing) {
    const std::string file = Write("unfixed.scene.json", kUnfixed);
    std::string out;
    // Goes through the program so that the two flags are read from a command line.
    EXPECT_EQ(Keyhole("check --fix --dry-run " + file, &out), kExitOk) << out;
    // The hunks carry three lines of context. The first covers 6 old lines and adds 3, hence 8,6
    // and 8,9. The second therefore starts 3 lines further down in the new text, at 20 instead of
    // 17, and swaps one line for two because the old last member gains a comma, hence 7 and 8.
    EXPECT_EQ(out, "--- " + file + "\n+++ " + file + " (fixed)\n" +
                       R"(@@ -8,6 +8,9 @@
         {
           "type": "OnVelocity",
           "beginThreshold": 2 // faster than the default
+        },
+        {
+          "type": "RigidBody"
         }
       ]
     },
@@ -17,7 +20,8 @@
       "components": [
         {
           "type": "SpawnFromList",
-          "attachToSpawnPoint": true
+          "attachToSpawnPoint": true,
+          "spawnPoint": "Spawner"
         }
       ]
     }
)");
    EXPECT_EQ(ReadText(file), kUnfixed);
    // A dry run without a fix has no meaning and is refused as wrong usage, not ignored.
    EXPECT_EQ(Keyhole("check --dry-run " + file, &out), kExitUsage) << out;
}

TEST_F(FixCommandTest, AFileWithProblemsIsNotTouched) {
    // The type is misspelt, so the tool cannot know what the component needs, and a fix would work
    // on a scene that was only partly understood.
    const std::string text = R"({"objects": [{"name": "Crate", "components": [{"type": "OnVelocty"}]}]})";
    const std::string file = Write("broken.scene.json", text);
    std::string out;
    EXPECT_EQ(Check(file, true, false, out), kExitProblems);
    EXPECT_NE(out.find("unknown component type 'OnVelocty'"), std::string::npos) << out;
    EXPECT_NE(out.find(file + ": not fixed, the file has problems"), std::string::npos) << out;
    // Refusing must leave the bytes alone, not write the same scene back in another form.
    EXPECT_EQ(ReadText(file), text);
    // A file that does not exist is a problem of the input, with the same exit code as a broken
    // scene, and not an error of usage.
    EXPECT_EQ(Check((dir / "missing.scene.json").string(), true, false, out), kExitProblems);
    EXPECT_NE(out.find("cannot read the file"), std::string::npos) << out;
}

// The link planted where the old writer put its temporary file is not followed, and the
// scene stays a regular file.
TEST_F(FixCommandTest, FixingFollowsNoLinkPlantedBesideTheScene) {
    const std::string file = Write("unfixed.scene.json", kUnfixed);
    Write("victim.txt", "victim\n");
    // The target is relative, and links are resolved from the folder they lie in, so it leads to
    // the victim.txt written just before. A writer that opened this name would overwrite that
    // file.
    std::filesystem::create_symlink("victim.txt", dir / "unfixed.scene.json.fix-tmp");
    std::string out;
    EXPECT_EQ(Check(file, true, false, out), kExitOk) << out;
    EXPECT_EQ(ReadText(dir / "victim.txt"), "victim\n");
    // Had the planted link been renamed over the scene, the scene's own name would now be a link.
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_EQ(ReadText(file), kFixed);
}

// A scene reached through a link is fixed where it lies; one with two names is not split.
TEST_F(FixCommandTest, FixingKeepsLinksAndModes) {
    std::filesystem::create_directories(dir / "real");
    Write("real/unfixed.scene.json", kUnfixed);
    // 0600 is narrower than what a new file usually gets, so a writer that replaced the scene
    // without carrying over the mode would be found out.
    std::filesystem::permissions(dir / "real/unfixed.scene.json",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_symlink("real/unfixed.scene.json", dir / "link.scene.json");
    std::string out;
    EXPECT_EQ(Check((dir / "link.scene.json").string(), true, false, out), kExitOk) << out;
    // The link must survive: a replacement made at the link's own name would leave a separate file
    // there and the real scene unfixed.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.scene.json"));
    EXPECT_EQ(ReadText(dir / "real/unfixed.scene.json"), kFixed);
    // The mask keeps the read, write and execute bits and drops the special ones, so only the mode
    // set above is compared.
    EXPECT_EQ(
        std::filesystem::status(dir / "real/unfixed.scene.json").permissions() & std::filesystem::perms::all,
        std::filesystem::perms(0600));

    const std::string file = Write("twin.scene.json", kUnfixed);
    // Replacing a file under one name leaves the other name with the old content. The fix refuses
    // when it counts more than one link, here two, so the two names go on sharing one text.
    std::filesystem::create_hard_link(file, dir / "twin2.scene.json");
    EXPECT_EQ(Check(file, true, false, out), kExitProblems);
    EXPECT_NE(out.find(file + ": not fixed, cannot write the fixed scene: it has 2 hard links"),
              std::string::npos)
        << out;
    EXPECT_EQ(ReadText(file), kUnfixed);
}

// Inserted lines end as the file's lines do (CRLF, or CR alone, whose "//" comments end at
// the CR), and the result settles.
TEST_F(FixCommandTest, InsertedLinesUseTheFilesLineEnding) {
    // Both endings use the same file name; the second round overwrites what the first one left.
    for (const std::string eol : {"\r\n", "\r"}) {
        SCOPED_TRACE(eol == "\r" ? "CR" : "CRLF");
        // Turns each "\n" into the ending under test and copies everything else. Input and
        // expectation go through the same conversion, so one inserted line with a plain "\n" is
        // enough to fail the comparison.
        auto withEnding = [&](std::string text) {
            std::string out;
            for (const char c : text)
                out += c == '\n' ? eol : std::string(1, c);
            return out;
        };
        const std::string file = Write("crlf.scene.json", withEnding(kUnfixed));
        std::string out;
        EXPECT_EQ(Check(file, true, false, out), kExitOk) << out;
        EXPECT_EQ(ReadText(file), withEnding(kFixed));
        EXPECT_EQ(Check(file, true, false, out), kExitOk);
        EXPECT_EQ(out, file + ": nothing to fix\n");
    }
}

// The diff shows the file's control characters escaped, as check does, so that a name or a
// comment can neither forge a line nor drive the terminal.
TEST_F(FixCommandTest, TheDryRunDiffEscapesControlCharacters) {
    std::string text = kUnfixed;
    // 23 is the length of the phrase searched for, so exactly that is replaced, and the comment
    // then holds an escape sequence and a bell character. The comment stands close enough to the
    // inserted component to appear in the diff as context.
    text.replace(text.find("faster than the default"), 23, "faster\x1b[2J than\x07");
    // The file name has an escape character as well, because the diff prints it in its two header
    // lines.
    const std::string file = Write("esc\x1b[31m.scene.json", text);
    std::string out;
    EXPECT_EQ(Check(file, true, true, out), kExitOk) << out;
    // Searches the whole output, so neither the name nor the text may let the raw character
    // through; the two searches below then make sure that it was escaped and not dropped.
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    EXPECT_NE(out.find("// faster\\x1B[2J than\\x07"), std::string::npos) << out;
    EXPECT_NE(out.find("+++ " + (dir / "esc\\x1B[31m.scene.json").string() + " (fixed)"), std::string::npos)
        << out;
}

// The read for the steps is the loader's bounded one: a device is refused, not read.
TEST_F(FixCommandTest, TheFixReadsNoDevice) {
    // The link has the name of a scene, so only the kind of its target can give it away. Reading
    // that device would never come to an end.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.scene.json");
    std::string out;
    EXPECT_EQ(Check((dir / "zero.scene.json").string(), true, false, out), kExitProblems);
    EXPECT_NE(out.find("cannot read the file: it does not exist or is not a regular file"), std::string::npos)
        << out;
}

// check says which project file applied, as play does, and warns of a key name that no key
// has (the input layer ignores it), at its place.
TEST_F(FixCommandTest, CheckNamesItsProjectFileAndWarnsOfUnknownKeys) {
    Write("project.json", R"({"tags": ["Untagged"],
  "inputButtons": [{"name": "Use", "keys": ["E", "Joystick9"]}]})");
    const std::string file = Write("room.scene.json", R"({"objects": []})");
    std::ostringstream o, e;
    // The same scene is given twice to show that the project file's warning is reported once and
    // not again for each scene.
    EXPECT_EQ(RunCheck(CheckOptions{{file, file}, "", false, ""}, o, e), kExitOk) << o.str() << e.str();
    // The two streams are compared separately here: the project line and the summary belong to the
    // error stream, the findings to the standard output.
    EXPECT_EQ(e.str(), ProjectLine() + "1 of 2 file(s) have warnings (1 in all)\n");
    // The warning counts towards the first file only: it ends in "ok (1 warning)", the second in a
    // plain "ok".
    EXPECT_EQ(o.str(),
              (dir / "project.json").string() +
                  ":2:50: warning: input button 'Use' names the key 'Joystick9', which is no key; it is "
                  "ignored (at /inputButtons/0/keys/1)\n" +
                  file + ": ok (1 warning)\n" + file + ": ok\n");
}

// Every bundled scene is as its authoring steps leave it: nothing to add, nothing that a
// fix would change under its playthroughs.
TEST_F(FixCommandTest, TheBundledScenesAreSettled) {
    std::vector<std::string> scenes;
    for (const auto& e : std::filesystem::directory_iterator(kSource / "scenes")) {
        // The folder also holds files that are no scenes, such as project.json. The iterator does
        // not go into subfolders.
        if (e.path().string().ends_with(".scene.json"))
            scenes.push_back(e.path().string());
    }
    // Directory order differs between systems; sorting keeps the traces and the long expected text
    // the same everywhere.
    std::sort(scenes.begin(), scenes.end());
    // With no scenes the loop would have nothing to check and the test would pass without proving
    // anything.
    ASSERT_FALSE(scenes.empty());
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        // Each scene gets its own registry and engine, so nothing that one scene sets up can hide
        // a problem in the next.
        TypeRegistry registry;
        BuildTypeRegistry(registry);
        std::unique_ptr<Engine> engine = MakeRuntime({.registry = &registry});
        std::ostringstream err;
        // Must come before the steps, as it applies the project's settings to the engine. The
        // empty path leaves it to find the project file from the scene.
        ASSERT_TRUE(SetUpProject(*engine, "", scene, err)) << err.str();
        FileReadResult read;
        const AuthoringReport report = RunAuthoringStepsOnFile(*engine, scene, read);
        // A scene that failed to load might report no steps at all, so this is checked apart from
        // the errors.
        EXPECT_TRUE(report.loaded);
        for (const SceneProblem& p : report.errors)
            ADD_FAILURE() << FormatProblem(p);
    }
    std::ostringstream o, e;
    // The second flag makes it a dry run, so the bundled scenes in the source tree are not written
    // even if one of them has something to fix.
    EXPECT_EQ(RunFix(CheckOptions{scenes, "", false, ""}, FixFlags{true, true}, o, e), kExitOk)
        << o.str() << e.str();
    std::string expected;
    for (const std::string& scene : scenes)
        expected += scene + ": nothing to fix\n";
    // Comparing both streams joined together also requires the error stream to be empty.
    EXPECT_EQ(o.str() + e.str(), expected);
}

// Loading and playing a scene runs none of the authoring steps: the spawn point stays empty,
// the audio source keeps its flags and no rigid body is added for the velocity condition.
TEST_F(FixCommandTest, PlayingASceneRunsNoAuthoringStep) {
    // Declared before the engine, which is given a pointer to it, so the registry is destroyed
    // after the engine.
    TypeRegistry registry;
    BuildTypeRegistry(registry);
    std::unique_ptr<Engine> engine = MakeRuntime({.registry = &registry});
    std::ostringstream err;
    ASSERT_TRUE(SetUpProject(*engine, kSource / "scenes/project.json", dir, err)) << err.str();
    // Each object lacks something that an authoring step or a fix would supply: a rigid body, a
    // spawn point, the flags of an audio source.
    SceneBuild build = BuildScene(*engine, std::string(R"({"objects": [
      {"name": "Crate", "components": [{"type": "OnVelocity"}]},
      {"name": "Spawner", "components": [{"type": "SpawnFromList"}]},
      {"name": "Speaker", "components": [{"type": "AudioSource"}, {"type": "PlayContinuousSound"}]},
      {"name": "Zone", "components": [{"type": "BoxCollider"}, {"type": "OnCollision"}, {"type": "OnTrigger"}]}
    ]})"),
                                  "play.scene.json");
    // An assertion, since the next line installs what was built and a failed build has nothing to
    // play.
    ASSERT_TRUE(build.Ok());
    Scene& scene = InstallScene(*engine, build);
    // Ten steps of 0.02 make 0.2 seconds of play, so the components have been created and updated
    // before they are looked at. A step that ran late would be caught as well.
    for (int i = 0; i < 10; ++i)
        engine->Step(0.02f);
    // Gives the first object of that name, or null if there is none. Empty slots in the list are
    // skipped before the name is read.
    auto find = [&](const std::string& name) -> SceneObject* {
        for (const auto& o : scene.Objects()) {
            if (o && o->Name() == name)
                return o.get();
        }
        return nullptr;
    };
    SceneObject* crate = find("Crate");
    SceneObject* spawner = find("Spawner");
    SceneObject* speaker = find("Speaker");
    SceneObject* zone = find("Zone");
    // The lines below use these pointers without a further test, so a missing object has to end
    // the test here.
    ASSERT_TRUE(crate && spawner && speaker && zone);
    // The velocity condition runs without its rigid body: what the check reports as an error does
    // not make the game add one.
    EXPECT_EQ(crate->GetComponent<RigidBody>(), nullptr);
    EXPECT_FALSE(spawner->GetComponent<SpawnFromList>()->spawnPoint);
    // These two are the AudioSource's defaults. The step of PlayContinuousSound would have
    // reversed both, to false and true.
    EXPECT_TRUE(speaker->GetComponent<AudioSource>()->playOnAwake);
    EXPECT_FALSE(speaker->GetComponent<AudioSource>()->loop);
    EXPECT_FALSE(zone->GetComponent<BoxCollider>()->isTrigger);
    // The steps themselves would have changed each of these.
    std::string text = R"({"objects": [{"name": "Spawner", "components": [{"type": "SpawnFromList"}]}]})";
    // A second engine, so the authoring steps do not touch the scene that was just played. It
    // shares the registry, which outlives both.
    std::unique_ptr<Engine> tool = MakeRuntime({.registry = &registry});
    EXPECT_TRUE(RunAuthoringSteps(*tool, text, "play.scene.json").changed);
}

}  // namespace
}  // namespace keyhole
