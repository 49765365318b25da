// The starter room and its playthrough, and the expectations about hands and sockets run
// against it: each one shown failing when the room does not do what it says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "playthrough/Runner.h"
#include "tests/support/Files.h"

namespace keyhole {
namespace {

namespace fs = std::filesystem;

// Plays the starter room, and altered copies of it, through Play and checks both the runs that
// should pass and the exact complaints of those that should not. The fixture gives each test a
// scratch folder, where PlaySteps writes a playthrough around the given steps before playing it.
// Tests that need a damaged room edit the scene's text, write it to the same folder and pass its
// path to PlaySteps. Exit code 0 stands for a pass, 1 for a run that failed and 2 for a
// playthrough or scene refused before any frame ran.
fs::path Scenes() {
    return DefaultScenesFolder();
}

// A scratch folder per test and run, removed afterwards.
class StarterRoom : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own name becomes part of the folder name, so a folder can be traced to the
        // test that made it.
        dir = testing::MakeScratchFolder(
            "keyhole_starter_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_");
    }
    void TearDown() override { fs::remove_all(dir); }

    // The temporary stream closes at the end of its statement, so the file is complete when the
    // path is returned. Binary mode keeps line ends as they are in the text.
    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // A playthrough of the starter scene (or `scene`) with these steps.
    PlayOutcome PlaySteps(const std::string& steps, const std::string& scene = "",
                          const std::string& settings = "") {
        // A scene given by the caller is passed on untouched, so it may be a full path or a bare
        // name that Play has to look up.
        const std::string sceneFile = scene.empty() ? (Scenes() / "starter.scene.json").string() : scene;
        // Dumping the path as JSON quotes it and escapes characters such as backslashes. The
        // settings are pasted in after the frame rate, so a non-empty value must begin with a
        // comma. Each call overwrites the same p.json.
        const fs::path file =
            Write("p.json", "{\"scene\": " + nlohmann::json(sceneFile).dump() + ", \"frameRate\": 72" +
                                settings + ", \"steps\": [" + steps + "]}");
        PlayRequest request;
        request.scenesFolder = Scenes();
        request.playthroughFile = file;
        return Play(request);
    }

    fs::path dir;
};

// Joins the problems into one text for assertion messages. A refused playthrough explains itself
// here, while a failed run does so in run.failure.
std::string Problems(const PlayOutcome& o) {
    std::string out;
    for (const auto& p : o.problems)
        out += p + "\n";
    return out;
}

TEST_F(StarterRoom, ItsPlaythroughPassesAndFindsTheSceneByTheNameItGives) {
    PlayRequest request;
    request.scenesFolder = dir;  // not the bundled folder: the scene is found next to the playthrough
    request.playthroughFile = Scenes() / "playthroughs" / "starter.json";
    const PlayOutcome o = Play(request);
    ASSERT_EQ(o.exitCode, 0) << Problems(o) << o.run.failure;
    // Canonical paths are compared so that links or dots in either spelling do not matter.
    EXPECT_EQ(fs::canonical(o.sceneFile), fs::canonical(Scenes() / "starter.scene.json"));
    EXPECT_NE(o.run.OutputText().find("INFO 🔓 Drawer unlocked\n"), std::string::npos);
}

// Two steps with no comma at the end, so the text can stand alone or be followed by a comma and
// more steps.
constexpr const char* kTakeKey =
    R"({"do": "move", "hand": "right", "to": [-0.5, 1.1, -0.3], "frames": 12},
       {"do": "grab", "hand": "right", "object": "Drawer Key", "frames": 20})";

TEST_F(StarterRoom, HandSocketAndGrabExpectationsFailWhenTheRoomDisagrees) {
    struct Case {
        const char* name;
        // Held as a string and not a pointer, because several cases join their steps from pieces
        // that would otherwise be gone by the time they are played.
        std::string steps;
        bool passes;
        // Read only for cases that must fail, so passing cases leave it empty.
        const char* report;
    };
    // Takes the key, carries it to the chest and puts it in the socket, then expects the unlock
    // message, so steps added after it start with the drawer unlocked.
    const std::string put = std::string(kTakeKey) +
                            R"(, {"do": "move", "hand": "right", "to": [0.3, 1.1, 0.0], "frames": 20},
                                 {"do": "put", "hand": "right", "into": "Chest/Key Socket", "frames": 20},
                                 {"expect": "log", "line": "🔓 Drawer unlocked"})";
    // Most expectations appear both where they hold and where they do not. For the grab that
    // should have been refused, the last closing brace of kTakeKey, which ends its grab step, is
    // replaced by the "fails" setting and a new brace.
    const Case cases[] = {
        {"a locked handle is not grabbable",
         R"({"expect": "grabbable", "object": "Chest/Drawer/Handle", "equals": true})", false,
         "'Chest/Drawer/Handle' cannot be grabbed: GrabInteractable is disabled"},
        {"the key is", R"({"expect": "grabbable", "object": "Drawer Key", "hand": "right", "equals": true})",
         true, ""},
        {"the table has nothing to grab", R"({"expect": "grabbable", "object": "Table", "equals": true})",
         false, "it has no interactable"},
        {"a grab expected to fail that succeeds",
         std::string(kTakeKey).replace(std::string(kTakeKey).rfind('}'), 1, R"(, "fails": true})"), false,
         "picked up 'Drawer Key', which was expected to refuse it"},
        {"the hand holds the key",
         std::string(kTakeKey) + R"(, {"expect": "holds", "hand": "right", "equals": "Drawer Key"})", true,
         ""},
        {"the hand does not hold the key", R"({"expect": "holds", "hand": "right", "equals": "Drawer Key"})",
         false, "the right hand holds nothing"},
        {"the hand holds something",
         std::string(kTakeKey) + R"(, {"expect": "holds", "hand": "right", "equals": null})", false,
         "the right hand holds 'Drawer Key'"},
        {"the socket holds the key",
         put + R"(, {"expect": "holds", "object": "Chest/Key Socket", "equals": "Drawer Key"})", true, ""},
        {"the empty socket", R"({"expect": "holds", "object": "Chest/Key Socket", "equals": "Drawer Key"})",
         false, "'Chest/Key Socket' holds nothing"},
        {"the table holds nothing at all",
         R"({"expect": "holds", "object": "Table", "equals": null, "within": 50})", false,
         "'Table' has no interactor"},
        {"the unlocked handle is grabbable",
         put + R"(, {"expect": "grabbable", "object": "Chest/Drawer/Handle", "equals": true})", true, ""},
        {"and no longer refuses a grab",
         put + R"(, {"do": "move", "hand": "right", "to": [0.4, 0.6, -0.2], "frames": 12},
                   {"do": "grab", "hand": "right", "object": "Chest/Drawer/Handle", "frames": 20, "fails": true})",
         false, "which was expected to refuse it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayOutcome o = PlaySteps(c.steps);
        // Code 2 would mean the steps never ran, and a case meant to fail would then look right
        // for the wrong reason.
        ASSERT_NE(o.exitCode, 2) << Problems(o);
        EXPECT_EQ(o.exitCode == 0, c.passes) << o.run.failure;
        if (!c.passes) {
            EXPECT_NE(o.run.failure.find(c.report), std::string::npos) << o.run.failure;
        }
    }
}

TEST_F(StarterRoom, ADrawerWithoutItsHandleFailsTheRunWithTheLineItLoggedWhileBuilt) {
    std::ifstream in(Scenes() / "starter.scene.json");
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The drawer's handle reference, emptied where the chest is instanced.
    const std::string drawer = R"({"type": "VRLockableDrawer", "requiredKeyID": "DRAWER-1")";
    // Stops the test if the scene's text no longer has this wording, since the insertion below
    // needs a real position.
    ASSERT_NE(text.find(drawer), std::string::npos);
    // Goes in right after the key ID, still inside the same component, so it becomes one more
    // field of the drawer.
    text.insert(text.find(drawer) + drawer.size(), R"(, "handleGrab": null)");
    fs::copy_file(Scenes() / "project.json", dir / "project.json");  // the room's tags and layers
    fs::copy(Scenes() / "prefabs", dir / "prefabs");                 // and the rig it instances
    const std::string scene = Write("broken.scene.json", text).string();

    PlayOutcome o = PlaySteps(R"({"do": "wait", "frames": 5})", scene);
    // The scene still loads, so the code is 1 and not 2: the logged error is what fails the run.
    ASSERT_EQ(o.exitCode, 1) << Problems(o);
    EXPECT_NE(o.run.failure.find("an error was logged at frame 0 while the scene was built"),
              std::string::npos)
        << o.run.failure;
    EXPECT_NE(o.run.failure.find("[frame 0 t=0.000] ERROR Handle Gripper not assigned!"), std::string::npos)
        << o.run.failure;

    // Expecting the error accounts for it, and the run passes. No waiting is needed, as the line
    // was logged before the first step.
    o = PlaySteps(R"({"expect": "log", "line": "Handle Gripper not assigned!", "level": "error", "within": 0},
                     {"do": "wait", "frames": 5})",
                  scene);
    EXPECT_EQ(o.exitCode, 0) << Problems(o) << o.run.failure;
    // With errors allowed, the same scene passes without any expectation about the message.
    o = PlaySteps(R"({"do": "wait", "frames": 5})", scene, R"(, "allowErrors": true)");
    EXPECT_EQ(o.exitCode, 0) << Problems(o) << o.run.failure;
}

TEST_F(StarterRoom, AKeySocketWithoutItsSocketReportsTheEmptyReferenceOfItsEnabling) {
    std::ifstream in(Scenes() / "starter.scene.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The key socket's socket reference, emptied where the chest is instanced.
    const std::string children = R"("children": [{"name": "Drawer")";
    ASSERT_NE(text.find(children), std::string::npos);
    // The first 13 characters are "children", its quotes, the colon, the space and the opening
    // bracket. The new child thus lands just inside the list, and its trailing comma separates it
    // from Drawer.
    text.insert(text.find(children) + 13,
                R"({"name": "Key Socket", "components": [{"type": "DrawerKeySocket", "socket": null}]}, )");
    // The changed scene lives in the scratch folder, so the project settings and prefabs it uses
    // are copied beside it.
    fs::copy_file(Scenes() / "project.json", dir / "project.json");
    fs::copy(Scenes() / "prefabs", dir / "prefabs");
    const std::string scene = Write("socket.scene.json", text).string();

    const PlayOutcome o = PlaySteps(R"({"do": "wait", "frames": 2})", scene);
    ASSERT_EQ(o.exitCode, 1) << Problems(o);
    EXPECT_NE(o.run.failure.find("an error was logged at frame 0 while the scene was built"),
              std::string::npos)
        << o.run.failure;
    // The message must name the field that was emptied, not only say that something is missing.
    EXPECT_NE(o.run.failure.find("required reference 'socket'"), std::string::npos) << o.run.failure;
}

TEST_F(StarterRoom, MisspeltObjectsAreFoundBeforeTheRunStarts) {
    PlayOutcome o =
        PlaySteps(R"({"do": "wait", "frames": 1}, {"do": "grab", "hand": "right", "object": "Drawer Kye"})");
    ASSERT_EQ(o.exitCode, 2);
    ASSERT_EQ(o.problems.size(), 1u) << Problems(o);
    EXPECT_NE(o.problems[0].find(
                  "steps[1].object: no object 'Drawer Kye' in the scene — did you mean 'Drawer Key'?"),
              std::string::npos)
        << o.problems[0];
    EXPECT_EQ(o.run.frames, 0) << "nothing ran";

    // A path that names a real object under another parent may become true at run time,
    // and so may one an exists expectation names.
    o = PlaySteps(R"({"expect": "exists", "object": "Chest/Ghost", "equals": false},
                     {"expect": "active", "object": "Chest/Drawer Key", "equals": true, "within": 0})");
    // Code 1 shows that both paths were let through to the run and that the failure came from
    // playing.
    ASSERT_EQ(o.exitCode, 1) << Problems(o);
    EXPECT_EQ(o.warnings.size(), 1u);
    // The first step passes, since no such child exists and that is what it expects, so the
    // failure reported belongs to the second.
    EXPECT_NE(o.run.failure.find("'Chest' has no child named 'Drawer Key'"), std::string::npos)
        << o.run.failure;
}

TEST_F(StarterRoom, AnUnknownSceneSaysWhereItLooked) {
    // A bare name is looked up, and the message must list both places tried: beside the
    // playthrough and in the scenes folder.
    const PlayOutcome o = PlaySteps(R"({"do": "wait", "frames": 1})", "nowhere");
    ASSERT_EQ(o.exitCode, 2);
    ASSERT_EQ(o.problems.size(), 1u);
    const std::string& p = o.problems[0];
    EXPECT_NE(p.find("no scene 'nowhere': looked for"), std::string::npos) << p;
    EXPECT_NE(p.find((dir / "nowhere.scene.json").string()), std::string::npos) << p;
    EXPECT_NE(p.find((Scenes() / "nowhere.scene.json").string()), std::string::npos) << p;
    EXPECT_NE(p.find("--scenes"), std::string::npos) << p;
}

}  // namespace
}  // namespace keyhole
