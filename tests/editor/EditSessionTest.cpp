/*
 * Drives editing sessions that change a scene by patching its JSON text, and checks that text, the
 * live objects built from it, the undo history and the error strings. The fixture gives a test its
 * own folder, a scene file and a session opened on the fixture's runtime; tests that need other
 * content replace the file and open the session again. Commands address objects by path and change
 * the text in memory, which reaches the disk on Save. Expected texts are compared byte for byte,
 * so spacing and comments inside the string literals matter. The last test needs no session: it
 * calls the function that re-points references for a copy.
 */
#include "editor/EditSession.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "editor/CopyReferences.h"
#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "runtime/Runtime.h"
#include "scenefile/LineDiff.h"
#include "scenefile/SceneFix.h"
#include "tests/support/AllTypes.h"
#include "tests/support/Files.h"

namespace keyhole {
namespace {

// The fixture's runtime and the one ExpectClean builds both take this address, so edits and checks
// judge a scene by the same component types. Tests also look up types and fields in it directly.
const TypeRegistry& Registry() {
    return test::AllTypesRegistry();
}

// A small room with comments in places that edits pass by.
constexpr const char* kRoom = R"(// A lamp, a switch and a shelf.
{
  "name": "edit_room",
  "objects": [
    {
      "name": "Lamp",
      // where the lamp hangs
      "transform": {"position": [0, 2, 0]},
      "components": [
        {"type": "Light", "intensity": 1.5}  // warm enough
      ]
    },
    {
      "name": "Switch",
      "components": [{"type": "OnSceneLoad"}]
    },
    {"name": "Shelf"}  // empty for now
  ]
}
)";

// Owns the runtime, the folder and the session. Tests begin by asserting that the session exists,
// or reset it and open their own, because a failed open in the constructor is reported but does
// not stop the test body.
class EditSessionTest : public ::testing::Test {
protected:
    // A constructor cannot use the ASSERT macros, since they return from the function. A failed
    // open is therefore recorded with EXPECT_TRUE here, and the tests guard against the null
    // session themselves.
    EditSessionTest() : runtime(MakeRuntime({.registry = &Registry()})) {
        // The process id too: other checkouts on the machine may run these tests at the same time.
        folder = std::filesystem::temp_directory_path() /
                 ("keyhole_edit_" + std::to_string(::getpid()) + "_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A process id can come round again, so a folder left by an aborted run may carry this
        // name. Removing a path that does not exist is no error.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Must be set before Write and Open, which both use it. The file name also turns up in
        // expected error texts, such as the "edit_room.scene.json:10:" of a refused value.
        file = folder / "edit_room.scene.json";
        Write(kRoom);
        std::vector<SceneProblem> problems;
        // Open reports failure by a null session and puts the reasons in problems. The message
        // below checks for an empty list first, because indexing it would be undefined.
        session = EditSession::Open(*runtime, file, problems);
        EXPECT_TRUE(session) << (problems.empty() ? "" : FormatProblem(problems[0]));
    }
    ~EditSessionTest() override {
        // Lets go of the session while its file still exists. The members would otherwise be
        // destroyed after this body, when the folder is already gone.
        session.reset();
        std::filesystem::remove_all(folder);
    }
    // Replaces the whole file. Binary mode keeps line endings as given, which the test of Windows
    // line endings depends on, and the temporary stream closes at the end of the statement, so the
    // text is on disk when this returns.
    void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    // What `keyhole check` (with the authoring steps) says of a text.
    void ExpectClean(const std::string& text, const ProjectFile* project = nullptr) {
        // A runtime of its own, so that objects or settings in the session's runtime cannot hide a
        // problem in the text. Settings a test changed directly on the fixture's runtime, such as
        // its tags, do not apply here either.
        auto engine = MakeRuntime({.registry = &Registry()});
        // Applied before the steps run, so that the text is judged under the project's settings.
        // Scenes that come without a project leave the pointer null and get the defaults.
        if (project)
            ApplyProjectFile(*engine, *project);
        // The text comes from the argument and not from the disk, so unsaved session text can be
        // checked too. The path says where the text belongs.
        AuthoringReport report = RunAuthoringSteps(*engine, text, file.string());
        EXPECT_TRUE(report.loaded);
        for (const SceneProblem& p : report.errors)
            ADD_FAILURE() << FormatProblem(p);
        // Warnings fail the test just as errors do: an edit may not leave behind even a scene that
        // loads with complaints.
        for (const SceneProblem& p : report.warnings)
            ADD_FAILURE() << FormatProblem(p);
        // The steps must find nothing to rewrite, so an edit has to leave the text in the form
        // they would give it.
        EXPECT_FALSE(report.changed);
    }

    // The bundled starter room with its prefabs and project, opened in place of the room.
    void OpenStarter() {
        // Dropped first, so that the session stays null if an assertion below leaves this helper
        // early.
        session.reset();
        const std::filesystem::path scenes = std::filesystem::path(KEYHOLE_SOURCE_DIR) / "scenes";
        // The scene names its prefabs by relative paths such as "prefabs/key.prefab.json", so they
        // are copied to the same place beside the scene file.
        std::filesystem::copy(scenes / "prefabs", folder / "prefabs",
                              std::filesystem::copy_options::recursive);
        // The constructor has already written the small room to this path. Without
        // overwrite_existing the copy would fail on the existing file.
        std::filesystem::copy_file(scenes / "starter.scene.json", file,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(scenes / "project.json", folder / "project.json");
        std::vector<SceneProblem> problems;
        // A failed ASSERT returns from this helper but not from the test that called it. Callers
        // therefore assert the session again after OpenStarter.
        ASSERT_TRUE(LoadProjectFile(folder / "project.json", project, problems));
        // Comes before Open, so that the scene is loaded under the project's settings.
        ApplyProjectFile(*runtime, project);
        session = EditSession::Open(*runtime, file, problems);
        ASSERT_TRUE(session) << (problems.empty() ? "" : FormatProblem(problems[0]));
    }

    // Declared before session and so destroyed after it: the session is opened on this engine by
    // reference. Tests also change its settings, the tags for example, and later commands of the
    // open session follow them.
    std::unique_ptr<Engine> runtime;
    // Filled by OpenStarter and otherwise left at its defaults. It is a member so that a test can
    // hand the same project to ExpectClean.
    ProjectFile project;
    std::filesystem::path folder;
    std::filesystem::path file;
    // Null after a failed open or a reset. Its text starts as the file's content and drifts from
    // it until Save.
    std::unique_ptr<EditSession> session;
};

TEST_F(EditSessionTest, EditsPatchOnlyTheirValuesAndSaveTheText) {
    ASSERT_TRUE(session);
    EXPECT_FALSE(session->Dirty());
    // These values have exact binary forms, and the text shows them in their shortest spelling:
    // -1.0f becomes -1.
    ASSERT_TRUE(session->SetPosition("Lamp", {0.5f, 2.25f, -1.0f}).ok);
    // Shelf has no transform yet and sits on one line, so this edit has to insert a member and not
    // just replace a value.
    ASSERT_TRUE(session->SetRotation("Shelf", {0, 90, 0}).ok);
    // From here on the object's path is "Shelf/Switch", which the WireEvent below has to use. The
    // move also re-indents the object's text under its new parent.
    EditResult moved = session->Reparent("Switch", "Shelf");
    ASSERT_TRUE(moved.ok) << moved.error;
    // ToggleLight needs a Light and Shelf has none, so one command adds both. The expected text
    // shows the Light written after it with "enabled": false.
    EditResult added = session->AddComponent("Shelf", "ToggleLight");
    ASSERT_TRUE(added.ok) << added.error;
    // The target "Lamp:Light" names a component on an object, with the colon between the object's
    // path and the type.
    EditResult wired =
        session->WireEvent("Shelf/Switch", "OnSceneLoad", "OnLoad", "Lamp:Light", "SetIntensity", 3);
    ASSERT_TRUE(wired.ok) << wired.error;
    EXPECT_TRUE(session->Dirty());
    // Save returns the reason for a failure, so an empty string means success.
    EXPECT_EQ(session->Save(), "");
    EXPECT_FALSE(session->Dirty());

    // The comments, the order of the members and the lines no edit touched must come out as they
    // went in. "// empty for now" still follows Shelf's closing brace although the object now
    // spans many lines.
    const std::string expected = R"(// A lamp, a switch and a shelf.
{
  "name": "edit_room",
  "objects": [
    {
      "name": "Lamp",
      // where the lamp hangs
      "transform": {"position": [0.5, 2.25, -1]},
      "components": [
        {"type": "Light", "intensity": 1.5}  // warm enough
      ]
    },
    {"name": "Shelf", "transform": {"rotation": [0, 90, 0]}, "children": [
      {
        "name": "Switch",
        "components": [{"type": "OnSceneLoad", "OnLoad": [
          {"target": "Lamp:Light", "operation": "SetIntensity", "argument": 3}
        ]}]
      }
    ], "components": [
      {"type": "ToggleLight"},
      {"type": "Light", "enabled": false}
    ]}  // empty for now
  ]
}
)";
    EXPECT_EQ(testing::ReadText(file), expected);
    ExpectClean(testing::ReadText(file));
    // The saved scene is what the edits made.
    SceneObject* sw = session->Find("Shelf/Switch");
    ASSERT_TRUE(sw);
    // Compares pointers: the parent must be the very object that the session finds at "Shelf", not
    // one that merely has the same name.
    EXPECT_EQ(sw->Parent(), session->Find("Shelf"));
    EXPECT_FLOAT_EQ(session->Find("Lamp")->GetTransform().LocalPosition().x, 0.5f);
}

// The starter room, with its prefab instances: one moved instance is one changed line.
TEST_F(EditSessionTest, AMoveInTheStarterRoomRewritesOneLine) {
    OpenStarter();
    ASSERT_TRUE(session);
    const std::string before = testing::ReadText(file);
    // -0.4f has no exact binary form. The diff below expects -0.4 in the text, so the number has
    // to be written as the shortest one that gives the same float, not as the widened
    // -0.4000000059.
    ASSERT_TRUE(session->SetPosition("Drawer Key", {-0.4f, 0.761f, 0.1f}).ok);
    ASSERT_EQ(session->Save(), "");
    EXPECT_EQ(LineDiff(before, testing::ReadText(file), "a", "b"),
              "--- a\n+++ b\n@@ -35,7 +35,7 @@\n     {\n"
              "       \"instance\": \"prefabs/key.prefab.json\",\n       \"name\": \"Drawer Key\",\n"
              "-      \"transform\": {\"position\": [-0.5, 0.761, 0]},\n"
              "+      \"transform\": {\"position\": [-0.4, 0.761, 0.1]},\n"
              "       \"components\": [{\"type\": \"VRKey\", \"keyID\": \"DRAWER-1\"}, "
              "{\"type\": \"Renderer\", \"materials\": [\"brass\"]}]\n"
              "     },\n     {\n");
}

TEST_F(EditSessionTest, UndoAndRedoWalkTheHistory) {
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->Rename("Shelf", "Bookshelf").ok);
    // The copy is named by adding a number to the original's name, hence the "Bookshelf (2)"
    // looked up below.
    ASSERT_TRUE(session->Duplicate("Bookshelf").ok);
    ASSERT_TRUE(session->Delete("Lamp").ok);
    ASSERT_TRUE(session->AddObject("Bookshelf", "Book").ok);
    // A copy of the text, kept for comparison after the undo and redo loops have changed the
    // session's own.
    const std::string edited = session->Text();
    EXPECT_TRUE(session->Find("Bookshelf/Book"));
    EXPECT_TRUE(session->Find("Bookshelf (2)"));
    EXPECT_FALSE(session->Find("Lamp"));
    while (session->CanUndo())
        ASSERT_TRUE(session->Undo());
    // No save took place, yet the session is no longer dirty: being dirty depends on whether the
    // text differs from the file's, not on whether commands have run.
    EXPECT_EQ(session->Text(), kRoom);
    EXPECT_FALSE(session->Dirty());
    EXPECT_TRUE(session->Find("Lamp"));
    EXPECT_TRUE(session->Find("Shelf"));
    while (session->CanRedo())
        ASSERT_TRUE(session->Redo());
    // Redo must restore the same bytes, including the name chosen for the copy, and brings the
    // unsaved state back with them.
    EXPECT_EQ(session->Text(), edited);
    EXPECT_TRUE(session->Dirty());
    // A new command after an undo drops what could have been redone.
    ASSERT_TRUE(session->Undo());
    // The undo above leaves one step that could be redone, the adding of Book. This command starts
    // a new branch of the history, and that step must go.
    ASSERT_TRUE(session->SetScale("Bookshelf", {2, 2, 2}).ok);
    EXPECT_FALSE(session->CanRedo());
}

// The history keeps the last 256 steps; each undo gives back the text before its step.
TEST_F(EditSessionTest, TheHistoryKeepsTheLast256Steps) {
    ASSERT_TRUE(session);
    // texts[0] is the text as opened and texts[i] the text after edit i, so the index doubles as
    // the step's number.
    std::vector<std::string> texts{session->Text()};
    // 260 edits are four more than the history holds. Each sets a new x, on Lamp for odd i and on
    // Shelf for even i, because setting a value that is already there might leave no step.
    for (int i = 1; i <= 260; ++i) {
        ASSERT_TRUE(session->SetPosition(i % 2 ? "Lamp" : "Shelf", {static_cast<float>(i), 0, 0}).ok);
        texts.push_back(session->Text());
    }
    // texts holds 261 entries, so i runs from 260 down to 5: that is 256 undos, each checked
    // against the text it starts from.
    for (size_t i = texts.size() - 1; i > texts.size() - 1 - 256; --i) {
        ASSERT_EQ(session->Text(), texts[i]);
        ASSERT_TRUE(session->Undo());
    }
    // Edits 1 to 4 have dropped out of the history, so the oldest text that can be reached is the
    // one after edit 4. One more undo returns false and leaves it so.
    EXPECT_EQ(session->Text(), texts[4]);
    EXPECT_FALSE(session->Undo());
    // Undoing to the end of the history must not shorten what can be redone: the same 256 steps
    // lead back to the last text.
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(session->Redo());
    EXPECT_EQ(session->Text(), texts.back());
    EXPECT_FALSE(session->Redo());
}

TEST_F(EditSessionTest, RefusedCommandsSayWhyAndChangeNothing) {
    ASSERT_TRUE(session);
    // Set on the runtime the session already uses, so that the unknown tag below has a near match
    // to suggest in its message.
    runtime->settings.tags = {"Untagged", "Environment"};
    // Sets up the first case: the Light added along with ToggleLight is the component that may not
    // be removed. It must run before the text is recorded, since it is a real change.
    ASSERT_TRUE(session->AddComponent("Shelf", "ToggleLight").ok);
    const std::string before = session->Text();
    const size_t history = session->CanUndo();
    // The error is the beginning of the expected message, not necessarily all of it. The command
    // is stored as a function, so that it runs in the loop below and not while the table is built.
    struct Case {
        const char* name;
        std::function<EditResult()> command;
        const char* error;
    };
    // The misspelt names, such as "Watr" and "Lmap", are the input itself: correcting them would
    // remove the refusal or change its reason. Where the entry reads "the scene would not load:",
    // the rest of the message is the loader's own and is left open.
    const std::vector<Case> cases = {
        {"needed component", [&] { return session->RemoveComponent("Shelf", "Light"); },
         "cannot remove Light from 'Shelf': ToggleLight needs it"},
        {"unknown type", [&] { return session->AddComponent("Shelf", "ToggleLigth"); },
         "there is no component type 'ToggleLigth'"},
        {"bad value", [&] { return session->SetField("Lamp", "Light", "intensity", "bright"); },
         "the scene would not load:"},
        {"unknown field", [&] { return session->SetField("Lamp", "Light", "brightness", 2); },
         "Light has no field 'brightness'"},
        {"into itself", [&] { return session->Reparent("Shelf", "Shelf"); },
         "cannot move 'Shelf' under itself or its own children"},
        {"no object",
         [&] {
             // The object is looked up before anything is written, so the message names the path
             // and not the value.
             return session->SetPosition("Nowhere", {1, 2, 3});
         },
         "no object is at 'Nowhere'"},
        {"control characters", [&] { return session->Rename("No\x1b[2Jwhere", "x"); },
         "no object is at 'No\\x1B[2Jwhere'"},
        {"bad operation",
         [&] { return session->WireEvent("Switch", "OnSceneLoad", "OnLoad", "Lamp", "Explode"); },
         "the scene would not load:"},
        {"unknown tag", [&] { return session->SetTag("Lamp", "Enviroment"); },
         "unknown tag 'Enviroment' — did you mean 'Environment'? (tags are listed in the project settings)"},
        {"unknown layer", [&] { return session->SetLayer("Lamp", "Watr"); },
         "unknown layer 'Watr' — did you mean 'Water'? (layers are named in the project settings)"},
        {"layer number", [&] { return session->SetLayer("Lamp", 32); },
         "a layer is a number from 0 to 31, not 32"},
        {"component index",
         [&] {
             // Indexes count from 0 among the components of one type. Lamp has a single Light, so
             // index 1 is already one too far.
             return session->SetField("Lamp", {"Light", 1}, "intensity", 2);
         },
         "'Lamp' has 1 Light component: index 1 is out of range (only 0)"},
        {"listener index", [&] { return session->RemoveListener("Switch", "OnSceneLoad", "OnLoad", 0); },
         "OnSceneLoad's 'OnLoad' on 'Switch' has no listeners: there is no listener 0"},
        {"no such listener",
         [&] { return session->RemoveListener("Switch", "OnSceneLoad", "OnLoad", "Lamp", "SetActive"); },
         "OnSceneLoad's 'OnLoad' on 'Switch' has no listener that calls 'SetActive' on 'Lamp'"},
        {"listener target",
         [&] { return session->RemoveListener("Switch", "OnSceneLoad", "OnLoad", "Lmap", "Play"); },
         "the target: no object is at 'Lmap'"},
    };
    for (const Case& c : cases) {
        EditResult r = c.command();
        EXPECT_FALSE(r.ok) << c.name;
        // rfind with position 0 can match at the start of the string alone, so this asks whether
        // the message begins with the expected text. A match further in gives npos, not 0.
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.name << ": " << r.error;
        // Checked after each case, so that a command which left a trace is named here and does not
        // spoil the cases that follow.
        EXPECT_EQ(session->Text(), before) << c.name;
    }
    EXPECT_EQ(session->CanUndo(), history);
    // The loader's own problem, at its place in the text.
    EditResult bad = session->SetField("Lamp", "Light", "intensity", "bright");
    // Lamp's Light stands on the tenth line of the room's text, counting the opening comment as
    // the first. The ToggleLight added to Shelf is further down and does not shift it.
    EXPECT_NE(bad.error.find("edit_room.scene.json:10:"), std::string::npos) << bad.error;
}

TEST_F(EditSessionTest, SetFieldKeepsNumbersInsideTheAuthoringRange) {
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->AddComponent("Shelf", "ConvertValueToHue").ok);
    EditResult inside = session->SetField("Shelf", "ConvertValueToHue", "saturation", 0.5);
    ASSERT_TRUE(inside.ok) << inside.error;
    // 0.5 lies within 0 to 1, so it is stored as given and without a word.
    EXPECT_TRUE(inside.warnings.empty());
    EditResult outside = session->SetField("Shelf", "ConvertValueToHue", "saturation", 1.5);
    // A number out of range is not refused: the command succeeds, stores the nearest limit, here 1
    // for 1.5, and says so in a warning. A caller that looks at ok alone would miss that the value
    // differs.
    ASSERT_TRUE(outside.ok) << outside.error;
    ASSERT_EQ(outside.warnings.size(), 1u);
    EXPECT_EQ(outside.warnings[0],
              "ConvertValueToHue on 'Shelf': 'saturation' is kept inside its authoring range 0 to 1: set to "
              "1, not 1.5");
    // The existing value is replaced in place.
    EXPECT_NE(session->Text().find("\"saturation\": 1.0}"), std::string::npos) << session->Text();
    // No other number in this scene contains "0.5", so its absence shows that the second edit
    // replaced the first value and did not add another member.
    EXPECT_EQ(session->Text().find("0.5"), std::string::npos);
}

TEST_F(EditSessionTest, SaveIsRefusedWhenTheFileChangedOnDisk) {
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->Rename("Shelf", "Cupboard").ok);
    const std::string theirs = std::string(kRoom) + "// edited elsewhere\n";
    // Written behind the session's back, after it read the file and made an edit of its own.
    // Saving now would overwrite this text.
    Write(theirs);
    const std::string why = session->Save();
    EXPECT_EQ(why, "cannot save " + file.string() + ": it changed since it was read");
    // The other text stays on disk, and the session stays dirty below, so neither side's work is
    // lost by the refusal.
    EXPECT_EQ(testing::ReadText(file), theirs);
    EXPECT_TRUE(session->Dirty());
    // No temporary file is left beside it.
    size_t files = 0;
    // The iterator does not enter subfolders, and the fixture puts nothing but the scene file
    // here, so the count must be 1.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(EditSessionTest, AFileWithWindowsLineEndingsKeepsThem) {
    session.reset();
    std::string crlf;
    // The room's text has bare line feeds, so putting a carriage return before each one gives
    // consistent Windows line endings without doubling any.
    for (const char c : std::string(kRoom))
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Write(crlf);
    std::vector<SceneProblem> problems;
    session = EditSession::Open(*runtime, file, problems);
    ASSERT_TRUE(session);
    // A member placed after the name, and an element after a line's comment.
    ASSERT_TRUE(session->SetActive("Lamp", false).ok);
    ASSERT_TRUE(session->AddComponent("Lamp", "Light").ok);
    // Comes after the two edits to Lamp, so that the lines they inserted pass through the move and
    // its re-indenting as well. These must keep their carriage returns too.
    ASSERT_TRUE(session->Reparent("Lamp", "Shelf").ok);
    ASSERT_TRUE(session->AddComponent("Shelf", "ToggleLight").ok);
    // A reference and not a copy. No command runs after this point, so the text it names stays as
    // it is.
    const std::string& text = session->Text();
    for (size_t i = 0; i < text.size(); ++i) {
        // The check for i > 0 comes first, because a line feed at the very start would otherwise
        // read the character before the text.
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "a bare line feed at " << i << " of\n" << text;
        }
    }
    EXPECT_NE(
        text.find(
            "\"children\": [\r\n      {\r\n        \"name\": \"Lamp\",\r\n        \"active\": false,\r\n"
            "        // where"),
        std::string::npos)
        << text;
    // The comma for the new element goes right after the brace and before the comment. Placed at
    // the end of the line it would be part of the comment, and the array would no longer parse.
    EXPECT_NE(text.find("{\"type\": \"Light\", \"intensity\": 1.5},  // warm enough\r\n"), std::string::npos)
        << text;
}

// Edits inside an instance are overrides at the instance: the prefab file stays as it is.
TEST_F(EditSessionTest, EditsInsideAnInstanceAreWrittenAsOverrides) {
    session.reset();
    std::filesystem::create_directories(folder / "prefabs");
    // The root is inactive, so that activating it at the instance differs from what the prefab
    // gives. Switch comes with a listener, so that wiring a second one shows whether the first is
    // carried into the override.
    const std::string prefab =
        R"({"object": {"name": "Lamp", "active": false, "components": [{"type": "Light"}], "children": [
  {"name": "Bulb", "components": [{"type": "Light"}]},
  {"name": "Switch", "components": [{"type": "OnSceneLoad", "OnLoad": [{"target": "Lamp", "operation": "SetActive", "argument": true}]}]}]}}
)";
    std::ofstream(folder / "prefabs" / "lamp.prefab.json") << prefab;
    // Wraps one instance entry into a whole scene text, so that the cases compare complete files
    // and a stray change outside the entry is caught too.
    const auto scene = [](const std::string& instance) {
        return "{\n  \"name\": \"edit_room\",\n  \"objects\": [\n    " + instance + "\n  ]\n}\n";
    };
    const std::string plain = R"({"instance": "prefabs/lamp.prefab.json"})";
    // The edit takes the session as a parameter because each case runs on a newly opened one.
    struct Case {
        std::function<EditResult(EditSession&)> edit;
        std::string instance;  // the instance's entry after it
    };
    // Each case starts again from the plain instance, so an expected entry holds just what its own
    // edit wrote. Entries under "children" are matched to the prefab's objects by "name", which is
    // why a renamed Bulb is still listed as "Bulb" with its new name under "rename".
    const Case cases[] = {
        {[](EditSession& s) {
             return s.SetPosition("Lamp/Bulb", {0, 1, 0.5f});
         },
         R"({"instance": "prefabs/lamp.prefab.json", "children": [{"name": "Bulb", "transform": {"position": [0, 1, 0.5]}}]})"},
        {[](EditSession& s) { return s.Rename("Lamp/Bulb", "Glow"); },
         R"({"instance": "prefabs/lamp.prefab.json", "children": [{"name": "Bulb", "rename": "Glow"}]})"},
        // At the instance itself a standard value is written all the same: it replaces the prefab's.
        {[](EditSession& s) { return s.SetActive("Lamp", true); },
         R"({"instance": "prefabs/lamp.prefab.json", "active": true})"},
        {[](EditSession& s) { return s.SetActive("Lamp/Switch", false); },
         R"({"instance": "prefabs/lamp.prefab.json", "children": [{"name": "Switch", "active": false}]})"},
        {[](EditSession& s) { return s.SetField("Lamp/Bulb", "Light", "intensity", 2); },
         R"({"instance": "prefabs/lamp.prefab.json", "children": [{"name": "Bulb", "components": [{"type": "Light", "intensity": 2}]}]})"},
        {[](EditSession& s) { return s.SetField("Lamp", "Light", "range", 4); },
         R"({"instance": "prefabs/lamp.prefab.json", "components": [{"type": "Light", "range": 4}]})"},
        // A second component of a type the object has: after an empty entry for the first.
        {[](EditSession& s) { return s.AddComponent("Lamp/Bulb", "Light"); },
         R"({"instance": "prefabs/lamp.prefab.json", "children": [{"name": "Bulb", "components": [{"type": "Light"}, {"type": "Light"}]}]})"},
        // What the added component needs is added with it.
        {[](EditSession& s) { return s.AddComponent("Lamp", "ToggleRay"); },
         R"({"instance": "prefabs/lamp.prefab.json", "components": [{"type": "ToggleRay"}, {"type": "RayInteractor"}]})"},
        {[](EditSession& s) { return s.AddObject("Lamp/Bulb", "Filament"); },
         R"({"instance": "prefabs/lamp.prefab.json", "children": [{"name": "Bulb", "children": [{"name": "Filament"}]}]})"},
        // A new child with the name of one the prefab gives comes after an entry for that one.
        {[](EditSession& s) { return s.AddObject("Lamp", "Bulb"); },
         R"({"instance": "prefabs/lamp.prefab.json", "children": [{"name": "Bulb"}, {"name": "Bulb"}]})"},
        // An object moved under one the instance copies is a child the instance adds.
        {[](EditSession& s) {
             // The empty path stands for the top level of the scene. An EditResult converts to
             // whether it succeeded, so a failed first step is handed back with its own error and
             // the second is not tried.
             EditResult added = s.AddObject("", "Shade");
             return added ? s.Reparent("Shade", "Lamp/Bulb") : added;
         },
         R"({"instance": "prefabs/lamp.prefab.json", "children": [{"name": "Bulb", "children": [{"name": "Shade"}]}]})"},
        // A scene event's override is its whole list.
        {[](EditSession& s) {
             // The prefab's listener is written out again before the new one. Leaving it out would
             // drop it from this instance, since the list replaces the prefab's and is not added
             // to it.
             return s.WireEvent("Lamp/Switch", "OnSceneLoad", "OnLoad", "Lamp/Bulb", "SetActive", false);
         },
         R"({"instance": "prefabs/lamp.prefab.json", "children": [{"name": "Switch", "components": [{"type": "OnSceneLoad", "OnLoad": [{"target": "Lamp", "operation": "SetActive", "argument": true}, {"target": "Lamp/Bulb", "operation": "SetActive", "argument": false}]}]}]})"},
        {[](EditSession& s) { return s.RemoveListener("Lamp/Switch", "OnSceneLoad", "OnLoad", 0); },
         R"({"instance": "prefabs/lamp.prefab.json", "children": [{"name": "Switch", "components": [{"type": "OnSceneLoad", "OnLoad": []}]}]})"},
        // What the instance adds is written in this file and edited there.
        {[](EditSession& s) {
             // Filament does not come from the prefab, so its position goes into the entry that
             // added it. No further override is made.
             EditResult added = s.AddObject("Lamp/Bulb", "Filament");
             return added ? s.SetPosition("Lamp/Bulb/Filament", {0, 0, 1}) : added;
         },
         R"({"instance": "prefabs/lamp.prefab.json", "children": [{"name": "Bulb", "children": [{"name": "Filament", "transform": {"position": [0, 0, 1]}}]}]})"},
        {[](EditSession& s) {
             EditResult added = s.AddComponent("Lamp/Bulb", "AudioSource");
             return added ? s.SetField("Lamp/Bulb", "AudioSource", "volume", 0.5) : added;
         },
         R"({"instance": "prefabs/lamp.prefab.json", "children": [{"name": "Bulb", "components": [{"type": "AudioSource", "volume": 0.5}]}]})"},
        {[](EditSession& s) {
             // Adding and then removing does not return to the plain instance: the entry for Bulb
             // stays, with an empty component list. That is harmless, as an override lists
             // additions and changes, and Bulb keeps the prefab's Light.
             EditResult added = s.AddComponent("Lamp/Bulb", "AudioSource");
             return added ? s.RemoveComponent("Lamp/Bulb", "AudioSource") : added;
         },
         R"({"instance": "prefabs/lamp.prefab.json", "children": [{"name": "Bulb", "components": []}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instance);
        // The previous case's edit was never saved, but writing the file anew keeps a case
        // independent of what ran before it.
        Write(scene(plain));
        std::vector<SceneProblem> problems;
        // The right side is evaluated first, so the new session is opened before the assignment
        // releases the one from the previous case.
        session = EditSession::Open(*runtime, file, problems);
        ASSERT_TRUE(session) << (problems.empty() ? "" : FormatProblem(problems[0]));
        const EditResult result = c.edit(*session);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(session->Text(), scene(c.instance));
        ExpectClean(session->Text());
    }
    // None of the cases may write to the prefab, whose content would change for its other
    // instances as well.
    EXPECT_EQ(testing::ReadText(folder / "prefabs" / "lamp.prefab.json"), prefab);

    // What an override cannot say is refused, with the reason.
    Write(scene(plain));
    std::vector<SceneProblem> problems;
    session = EditSession::Open(*runtime, file, problems);
    ASSERT_TRUE(session);
    // Delete, Duplicate and Reparent share this one message, which also names the file where the
    // change can be made.
    const std::string why =
        "'Lamp/Bulb' is part of an instance of 'prefabs/lamp.prefab.json': an instance changes "
        "and adds to what it copies, it cannot move, copy or delete it; do that in "
        "'prefabs/lamp.prefab.json'";
    EXPECT_EQ(session->Delete("Lamp/Bulb").error, why);
    EXPECT_EQ(session->Duplicate("Lamp/Bulb").error, why);
    // An empty new parent asks for the top level of the scene, and the move is refused all the
    // same because of where the object comes from.
    EXPECT_EQ(session->Reparent("Lamp/Bulb", "").error, why);
    EXPECT_EQ(
        session->RemoveComponent("Lamp/Bulb", "Light").error,
        "cannot remove Light from 'Lamp/Bulb': it comes from 'prefabs/lamp.prefab.json', and an instance "
        "changes and adds to what it copies; disable it, or remove it there");
    // A refused command must not leave a step behind, or an undo would appear to do nothing.
    EXPECT_FALSE(session->CanUndo());
    EXPECT_EQ(session->Text(), scene(plain));
    // The listeners of a copied component are shown as the prefab gives them.
    const auto listeners = session->Listeners("Lamp/Switch", "OnSceneLoad", "OnLoad");
    ASSERT_EQ(listeners.size(), 1u);
    EXPECT_EQ(listeners[0].target, "Lamp");
    EXPECT_EQ(listeners[0].operation, "SetActive");
    EXPECT_EQ(listeners[0].argument, "true");
}

// The starter room's rig: a hand's interactor moved and widened is one override in the saved
// file, which checks clean and opens again as edited.
TEST_F(EditSessionTest, AnEditOfTheStarterRigSavesOneOverride) {
    OpenStarter();
    ASSERT_TRUE(session);
    const std::string before = testing::ReadText(file);
    std::vector<SceneProblem> problems;
    // Follows the hierarchy as the loaded rig builds it. The first part is the name of the
    // instance's root, which the scene text does not have to spell out.
    const std::string hand = "XR Origin/Camera Offset/Right Controller/Right Direct Interactor";
    // The two edits that follow concern one object inside the rig, so they must end up in a single
    // entry: its transform and its component side by side.
    ASSERT_TRUE(session->SetPosition(hand, {0, 0, 0.05f}).ok);
    ASSERT_TRUE(session->SetField(hand, "DirectInteractor", "touchRadius", 0.08).ok);
    ASSERT_EQ(session->Save(), "");
    const std::string saved = testing::ReadText(file);
    EXPECT_EQ(
        LineDiff(before, saved, "a", "b"),
        "--- a\n+++ b\n@@ -20,7 +20,7 @@\n"
        "       \"instance\": \"prefabs/player_rig.prefab.json\",\n"
        "       \"transform\": {\"position\": [0, 0, -1]},\n"
        "       \"children\": [\n"
        "-        {\"name\": \"Camera Offset\", \"children\": [{\"name\": \"Left Controller\", \"active\": "
        "false}]}\n"
        "+        {\"name\": \"Camera Offset\", \"children\": [{\"name\": \"Left Controller\", \"active\": "
        "false}, "
        "{\"name\": \"Right Controller\", \"children\": [{\"name\": \"Right Direct Interactor\", "
        "\"transform\": "
        "{\"position\": [0, 0, 0.05]}, \"components\": [{\"type\": \"DirectInteractor\", \"touchRadius\": "
        "0.08}]}]}]}\n"
        "       ]\n"
        "     },\n"
        "     {\n");
    // The room's own project goes along, since the runtime built for this check starts without its
    // settings.
    ExpectClean(saved, &project);
    // Undo walks back to the file as it was; opened again, the file is as edited.
    ASSERT_TRUE(session->Undo());
    ASSERT_TRUE(session->Undo());
    EXPECT_EQ(session->Text(), before);
    ASSERT_TRUE(session->Redo());
    ASSERT_TRUE(session->Redo());
    EXPECT_EQ(session->Text(), saved);
    // The redone text equals what was saved, so there is nothing left to write, although undo and
    // redo have run since the save.
    EXPECT_FALSE(session->Dirty());
    // Built from the file alone, so the checks that follow show that the saved override is enough
    // to bring both edits back.
    session = EditSession::Open(*runtime, file, problems);
    ASSERT_TRUE(session);
    SceneObject* interactor = session->Find(hand);
    ASSERT_NE(interactor, nullptr);
    // An exact comparison, not a tolerance: 0.05 in the text has to read back as the same float
    // that was set.
    EXPECT_EQ(interactor->GetTransform().LocalPosition(), Vec3(0, 0, 0.05f));
    // One component, not two: the entry of type DirectInteractor changed the one from the prefab
    // and did not add another.
    ASSERT_EQ(interactor->Components().size(), 1u);
    Component& direct = *interactor->Components()[0];
    // Reads the field the way generic code does: the type's field entry gives the address inside
    // this object, and numberGet turns what is there into a number.
    const FieldInfo* radius = Registry().TypeOf(direct)->FindField("touchRadius");
    ASSERT_NE(radius, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(radius->numberGet(radius->address(&direct))), 0.08f);
    // The window shows it as editable, components too.
    const auto children = session->Children("XR Origin/Camera Offset/Right Controller");
    ASSERT_EQ(children.size(), 1u);
    EXPECT_TRUE(children[0].editable && children[0].componentsEditable) << children[0].whyNotEditable;
    EXPECT_EQ(children[0].instanceFile, "prefabs/player_rig.prefab.json");
}

// Tag, layer and active go where objects usually write them (after the name), a value that
// is already there is replaced, and a standard value where none is written is no change.
TEST_F(EditSessionTest, TagLayerAndActiveAreWrittenInTheirPlace) {
    ASSERT_TRUE(session);
    // The fixture's runtime has no project applied, so the tag has to be made known before the
    // SetTag cases can succeed.
    runtime->settings.tags = {"Untagged", "Environment"};
    struct Case {
        const char* name;
        std::function<EditResult()> command;
    };
    // Order matters for Lamp's tag. The last case sets "Untagged", a standard value, but a tag is
    // already written by then, so the value is replaced and the member stays.
    const std::vector<Case> cases = {
        {"tag", [&] { return session->SetTag("Lamp", "Environment"); }},
        {"layer by number", [&] { return session->SetLayer("Lamp", 4); }},
        {"layer by name", [&] { return session->SetLayer("Switch", "Water"); }},
        {"inactive", [&] { return session->SetActive("Shelf", false); }},
        {"tag again", [&] { return session->SetTag("Lamp", "Untagged"); }},
    };
    for (const Case& c : cases) {
        EditResult r = c.command();
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
    }
    // A layer is written the way it was given, as 4 or as "Water". Lamp's new members stand
    // between its name and the comment that belongs to its transform.
    const std::string expected = R"(// A lamp, a switch and a shelf.
{
  "name": "edit_room",
  "objects": [
    {
      "name": "Lamp",
      "tag": "Untagged",
      "layer": 4,
      // where the lamp hangs
      "transform": {"position": [0, 2, 0]},
      "components": [
        {"type": "Light", "intensity": 1.5}  // warm enough
      ]
    },
    {
      "name": "Switch",
      "layer": "Water",
      "components": [{"type": "OnSceneLoad"}]
    },
    {"name": "Shelf", "active": false}  // empty for now
  ]
}
)";
    EXPECT_EQ(session->Text(), expected);
    // "Water" in the text and 4 on the object are the same layer: the name is resolved when the
    // scene is built.
    EXPECT_EQ(session->Find("Switch")->Layer(), 4);
    EXPECT_FALSE(session->Find("Shelf")->ActiveSelf());
    // Already so: no change and no step to undo.
    const uint64_t changes = session->ChangeCount();
    // Switch has no "active" member and is active by default, so writing true would add text
    // without changing the scene. Success here means that the object is as asked, not that
    // something was written.
    ASSERT_TRUE(session->SetActive("Switch", true).ok);
    ASSERT_TRUE(session->SetLayer("Lamp", 4).ok);
    EXPECT_EQ(session->ChangeCount(), changes);
    EXPECT_EQ(session->Text(), expected);
    // One undo for each case and none for the two calls above. Had either left a step, the text
    // would not yet be the original one.
    for (size_t i = 0; i < cases.size(); ++i)
        ASSERT_TRUE(session->Undo());
    EXPECT_EQ(session->Text(), kRoom);
    EXPECT_FALSE(session->CanUndo());
}

TEST_F(EditSessionTest, ComponentsOfOneTypeAreChosenByIndex) {
    ASSERT_TRUE(session);
    // The new Light goes behind the existing one, so the original with intensity 1.5 keeps index 0
    // and the new one gets index 1.
    ASSERT_TRUE(session->AddComponent("Lamp", "Light").ok);
    ASSERT_TRUE(session->SetField("Lamp", {"Light", 1}, "intensity", 4).ok);
    EXPECT_NE(session->Text().find(R"({"type": "Light", "intensity": 1.5},  // warm enough)"),
              std::string::npos)
        << session->Text();
    EXPECT_NE(session->Text().find(R"({"type": "Light", "intensity": 4})"), std::string::npos)
        << session->Text();
    // With two Lights the valid indexes are 0 and 1. The message now gives a range, where a single
    // component gives "only 0".
    EditResult beyond = session->SetField("Lamp", {"Light", 2}, "intensity", 4);
    EXPECT_EQ(beyond.error, "'Lamp' has 2 Light components: index 2 is out of range (0 to 1)");
    // The listing names each by the index the commands take.
    const std::vector<ComponentSummary> listed = session->Components("Lamp");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].ref.type, "Light");
    // The index counts within the type, while position is a separate member. Both are 1 here
    // because Lamp holds nothing but Lights.
    EXPECT_EQ(listed[1].ref.index, 1u);
    EXPECT_EQ(listed[1].position, 1u);
    // Removes the original Light, whose 1.5 occurs nowhere else in the text. What remains must be
    // the one with intensity 4, which then moves up to index 0.
    ASSERT_TRUE(session->RemoveComponent("Lamp", {"Light", 0}).ok);
    EXPECT_EQ(session->Text().find("1.5"), std::string::npos) << session->Text();
    EXPECT_NE(session->Text().find(R"({"type": "Light", "intensity": 4})"), std::string::npos);
}

TEST_F(EditSessionTest, ListenersAreRemovedByIndexOrByTargetAndOperation) {
    ASSERT_TRUE(session);
    // Two of the three listeners differ in nothing but their argument, 3 and 5, so target and
    // operation alone cannot tell them apart. Listeners keep the order in which they were wired,
    // with indexes 0, 1 and 2.
    ASSERT_TRUE(session->WireEvent("Switch", "OnSceneLoad", "OnLoad", "Lamp:Light", "SetIntensity", 3).ok);
    ASSERT_TRUE(session->WireEvent("Switch", "OnSceneLoad", "OnLoad", "Lamp", "SetActive", false).ok);
    ASSERT_TRUE(session->WireEvent("Switch", "OnSceneLoad", "OnLoad", "Lamp:Light", "SetIntensity", 5).ok);
    const std::string wired = session->Text();
    std::vector<std::string> listed;
    for (const ListenerSummary& l : session->Listeners("Switch", "OnSceneLoad", "OnLoad"))
        listed.push_back(l.target + " " + l.operation + " " + l.argument);
    EXPECT_EQ(listed, (std::vector<std::string>{"Lamp:Light SetIntensity 3", "Lamp SetActive false",
                                                "Lamp:Light SetIntensity 5"}));
    // A target without a component matches listeners on the object's components too: "Lamp" finds
    // both on "Lamp:Light". With two matches the command does not guess, and the message lists
    // their indexes.
    EditResult twice = session->RemoveListener("Switch", "OnSceneLoad", "OnLoad", "Lamp", "SetIntensity");
    EXPECT_EQ(twice.error,
              "OnSceneLoad's 'OnLoad' on 'Switch' has 2 listeners that call 'SetIntensity' on 'Lamp' (0, 2): "
              "remove one by its index");
    // SetActive on Lamp occurs once, at index 1, so target and operation are enough here.
    EditResult byTarget = session->RemoveListener("Switch", "OnSceneLoad", "OnLoad", "Lamp", "SetActive");
    ASSERT_TRUE(byTarget.ok) << byTarget.error;
    // Indexes close up after a removal. The listener with argument 5 was at 2 and is now at 1, so
    // this removes it and leaves the one with argument 3.
    ASSERT_TRUE(session->RemoveListener("Switch", "OnSceneLoad", "OnLoad", 1).ok);
    EXPECT_NE(session->Text().find(R"("components": [{"type": "OnSceneLoad", "OnLoad": [
        {"target": "Lamp:Light", "operation": "SetIntensity", "argument": 3}
      ]}])"),
              std::string::npos)
        << session->Text();
    // When the last listener goes, the list stays in the text as an empty one: the member itself
    // is not removed.
    ASSERT_TRUE(session->RemoveListener("Switch", "OnSceneLoad", "OnLoad", "Lamp:Light", "SetIntensity").ok);
    EXPECT_NE(session->Text().find(R"("components": [{"type": "OnSceneLoad", "OnLoad": []}])"),
              std::string::npos)
        << session->Text();
    // Three undos for the three removals that succeeded. The ambiguous one was refused and left no
    // step.
    ASSERT_TRUE(session->Undo());
    ASSERT_TRUE(session->Undo());
    ASSERT_TRUE(session->Undo());
    EXPECT_EQ(session->Text(), wired);
}

// A copy of a tree with ids: the ids are new, and references inside it (by id or by path,
// in fields, listener targets and object arguments) name the copy; one from outside does not,
// nor does a text argument that reads like a path.
TEST_F(EditSessionTest, ADuplicateOfATreeWithIdsStandsOnItsOwn) {
    session.reset();
    // Outside already has the id "chest-2", so the copy's id has to skip to "chest-3", while
    // "drawer-2" and "handle-2" are free. References into the chest are written both by path and
    // by id, so that both forms are put to the test.
    Write(R"({"name": "edit_room", "objects": [
  {"name": "Chest", "id": "chest", "components": [
    {"type": "LockableObject", "handleGrab": "Chest/Drawer/Handle"},
    {"type": "OnSceneLoad", "OnLoad": [
      {"target": "#chest:LockableObject", "operation": "Unlock", "argument": "Chest/Key"},
      {"target": "Outside", "operation": "SetActive", "argument": true},
      {"target": "Chest/Drawer", "operation": "Unlock", "argument": "Chest/Key"}
    ]}
  ], "children": [
    {"name": "Drawer", "id": "drawer", "components": [{"type": "VRLockableDrawer", "handleGrab": "#handle"}],
     "children": [{"name": "Handle", "id": "handle", "components": [{"type": "GrabInteractable"}, {"type": "RigidBody"}]}]},
    {"name": "Key", "components": [{"type": "VRKey"}]},
    {"name": "Socket", "components": [{"type": "SocketInteractor"},
      {"type": "DrawerKeySocket", "drawer": "#drawer", "socket": "Chest/Socket"}]}
  ]},
  {"name": "Outside", "id": "chest-2", "components": [{"type": "DrawerKeySocket", "drawer": "#drawer"}]}
]}
)");
    std::vector<SceneProblem> problems;
    session = EditSession::Open(*runtime, file, problems);
    ASSERT_TRUE(session) << (problems.empty() ? "" : FormatProblem(problems[0]));
    EditResult copied = session->Duplicate("Chest");
    ASSERT_TRUE(copied.ok) << copied.error;
    const std::string& text = session->Text();
    // Starts just before the copy's name, so that the original's entries cannot satisfy the
    // searches below. If the name were missing, substr would throw and the test would fail here.
    const std::string copy = text.substr(text.find("\"Chest (2)\"") - 10);
    for (const char* expected :
         {R"("id": "chest-3")", R"("handleGrab": "Chest (2)/Drawer/Handle")",
          R"("target": "#chest-3:LockableObject", "operation": "Unlock", "argument": "Chest (2)/Key")",
          R"("target": "Outside")",
          // the drawer's Unlock takes a key's identifier: a text, not a reference
          R"("target": "Chest (2)/Drawer", "operation": "Unlock", "argument": "Chest/Key")",
          R"("id": "drawer-2")", R"("handleGrab": "#handle-2")", R"("id": "handle-2")",
          R"("drawer": "#drawer-2", "socket": "Chest (2)/Socket")"})
        EXPECT_NE(copy.find(expected), std::string::npos) << expected << " in\n" << copy;
    // The copy's references lead into the copy; the outside one still to the original.
    auto referenced = [&](const std::string& object, const char* type, const char* field) {
        // Looks for the field on the first component of the given type. The value is dumped as
        // JSON, so a found reference comes with its quotes, and "(none)" cannot be mistaken for
        // one.
        for (const ComponentSummary& c : session->Components(object)) {
            for (const FieldSummary& f : c.fields) {
                if (c.ref.type == type && f.info->name == field)
                    return f.value.dump();
            }
        }
        return std::string("(none)");
    };
    // The text says "#drawer-2" here, but the session gives the path of the object it leads to.
    // That makes this a check of where the reference really ends up and not of its spelling.
    EXPECT_EQ(referenced("Chest (2)/Socket", "DrawerKeySocket", "drawer"), "\"Chest (2)/Drawer\"");
    EXPECT_EQ(referenced("Chest (2)/Drawer", "VRLockableDrawer", "handleGrab"),
              "\"Chest (2)/Drawer/Handle\"");
    EXPECT_EQ(referenced("Outside", "DrawerKeySocket", "drawer"), "\"Chest/Drawer\"");
    // Takes the first copy away again, which frees "drawer-2" and "handle-2" for the copy made
    // next.
    ASSERT_TRUE(session->Undo());
    ASSERT_TRUE(session->Duplicate("Chest/Drawer").ok);
    // The text contains a closing parenthesis followed by a quote, in "Drawer (2)", which would
    // end a plain raw string. The x in the delimiter prevents that.
    EXPECT_NE(
        session->Text().find(
            R"x({"name": "Drawer (2)", "id": "drawer-2", "components": [{"type": "VRLockableDrawer", "handleGrab": "#handle-2"}])x"),
        std::string::npos)
        << session->Text();
}

// What a window shows comes from the session: the hierarchy, the components with their
// values, what can be added and removed, and a count that moves with every change.
TEST_F(EditSessionTest, TheQueriesShowTheSceneAsTheTextBuildsIt) {
    ASSERT_TRUE(session);
    std::vector<std::string> roots;
    // An empty path asks for the top level of the scene, in the order of the file.
    for (const ObjectSummary& o : session->Children(""))
        roots.push_back(o.path);
    EXPECT_EQ(roots, (std::vector<std::string>{"Lamp", "Switch", "Shelf"}));
    const uint64_t start = session->ChangeCount();
    ASSERT_TRUE(session->AddObject("Shelf", "Book").ok);
    ASSERT_TRUE(session->AddComponent("Shelf", "ToggleLight").ok);
    // One count for each command, even though AddComponent also brought in the Light that
    // ToggleLight needs.
    EXPECT_EQ(session->ChangeCount(), start + 2);
    EXPECT_FALSE(session->Rename("Nowhere", "x").ok);
    // A refused command changes nothing, so a window that watches the count has no reason to
    // refresh.
    EXPECT_EQ(session->ChangeCount(), start + 2);
    const std::vector<ObjectSummary> shelf = session->Children("Shelf");
    ASSERT_EQ(shelf.size(), 1u);
    EXPECT_EQ(shelf[0].path, "Shelf/Book");
    EXPECT_TRUE(shelf[0].editable && shelf[0].componentsEditable);
    std::string error;
    // An unknown path gives an empty list, just as an object without children would. The optional
    // error text is what tells the two apart.
    EXPECT_TRUE(session->Children("Shelf/Nothing", &error).empty());
    EXPECT_EQ(error, "no object is at 'Shelf/Nothing'");

    const std::vector<ComponentSummary> components = session->Components("Shelf");
    ASSERT_EQ(components.size(), 2u);
    // ToggleLight stands first because it was the one asked for, with the Light it needs behind
    // it. Nothing needs ToggleLight, so it can go, while the Light cannot go before it.
    EXPECT_EQ(components[0].ref.type, "ToggleLight");
    EXPECT_TRUE(components[0].removable);
    EXPECT_FALSE(components[1].removable);
    EXPECT_EQ(components[1].whyNotRemovable, "cannot remove Light from 'Shelf': ToggleLight needs it");
    // Gives the same answer and reason as the listing above, so a window can ask about one
    // component without building the whole list.
    EXPECT_FALSE(session->CanRemoveComponent("Shelf", "Light", &error));
    EXPECT_EQ(error, "cannot remove Light from 'Shelf': ToggleLight needs it");
    const std::vector<ComponentSummary> lamp = session->Components("Lamp");
    ASSERT_EQ(lamp.size(), 1u);
    bool shown = false;
    for (const FieldSummary& f : lamp[0].fields)
        shown = shown || (f.info->name == "intensity" && f.value == 1.5);
    EXPECT_TRUE(shown);

    const std::vector<std::string> addable = session->AddableTypes();
    EXPECT_NE(std::find(addable.begin(), addable.end(), "Light"), addable.end());
    // What is offered must be something that can be made, so the registry entry has to have a
    // create function.
    for (const std::string& type : addable)
        EXPECT_TRUE(Registry().Find(type)->create) << type;
    // Strictly fewer than the registered types: the registry also knows types that a user cannot
    // add.
    EXPECT_LT(addable.size(), Registry().Types().size());

    ASSERT_TRUE(session->Undo());
    ASSERT_TRUE(session->Redo());
    // Undo and redo count as changes of their own. After two commands, an undo and a redo the
    // count is 2 + 2 = 4 above the start, although the text is back where it was after the
    // commands; it does not run backwards.
    EXPECT_EQ(session->ChangeCount(), start + 4);
}

// Which reference texts a copy of "Room/Chest" re-points, and to what.
TEST(CopyReferences, OnlyReferencesIntoTheCopiedTreeArePointedAtTheCopy) {
    // Holds the path of the original, the path of the copy, and the new id for each id inside the
    // copied tree.
    const scenetext::CopyNames names{"Room/Chest", "Room/Chest (2)", {{"chest", "chest-2"}}};
    // A path is re-pointed when the original's path is followed by a slash, a colon or the end of
    // the text: in "Room/Chests" an s follows, so it stays. An id is looked up whole, up to a
    // colon, so "#chest" changes and "#chest-2" does not. "Chest" alone stays too, as paths are
    // compared from the top of the scene.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Room/Chest", "Room/Chest (2)"},
        {"Room/Chest/Drawer/Handle", "Room/Chest (2)/Drawer/Handle"},
        {"Room/Chest:LockableObject", "Room/Chest (2):LockableObject"},
        {"#chest", "#chest-2"},
        {"#chest:LockableObject", "#chest-2:LockableObject"},
        {"Room/Chest (3)/Drawer", "Room/Chest (3)/Drawer"},  // a sibling whose name starts alike
        {"Room/Chests", "Room/Chests"},
        {"Room", "Room"},
        {"#chest-2", "#chest-2"},
        {"#drawer", "#drawer"},
        {"Chest", "Chest"},
        {"", ""},
    };
    for (const auto& [reference, expected] : cases)
        EXPECT_EQ(scenetext::Repointed(reference, names), expected) << reference;
}

}  // namespace
}  // namespace keyhole
