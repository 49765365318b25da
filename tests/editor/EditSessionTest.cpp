#include "editor/EditSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "game/AllTypes.h"
#include "runtime/Runtime.h"
#include "scenefile/LineDiff.h"
#include "scenefile/SceneFix.h"
#include "tests/support/Files.h"

namespace keyhole {
namespace {

const TypeRegistry& Registry() {
    static const TypeRegistry* registry = [] {
        auto* r = new TypeRegistry;
        RegisterAllTypes(*r);
        return r;
    }();
    return *registry;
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

class EditSessionTest : public ::testing::Test {
protected:
    EditSessionTest() : runtime(MakeRuntime({.registry = &Registry()})) {
        folder =
            std::filesystem::temp_directory_path() /
            ("keyhole_edit_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        file = folder / "edit_room.scene.json";
        Write(kRoom);
        std::vector<SceneProblem> problems;
        session = EditSession::Open(*runtime, file, problems);
        EXPECT_TRUE(session) << (problems.empty() ? "" : FormatProblem(problems[0]));
    }
    ~EditSessionTest() override {
        session.reset();
        std::filesystem::remove_all(folder);
    }
    void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    // What `keyhole check` (with the authoring steps) says of a text.
    void ExpectClean(const std::string& text) {
        auto engine = MakeRuntime({.registry = &Registry()});
        AuthoringReport report = RunAuthoringSteps(*engine, text, file.string());
        EXPECT_TRUE(report.loaded);
        for (const SceneProblem& p : report.errors)
            ADD_FAILURE() << FormatProblem(p);
        for (const SceneProblem& p : report.warnings)
            ADD_FAILURE() << FormatProblem(p);
        EXPECT_FALSE(report.changed);
    }

    std::unique_ptr<Engine> runtime;
    std::filesystem::path folder;
    std::filesystem::path file;
    std::unique_ptr<EditSession> session;
};

TEST_F(EditSessionTest, EditsPatchOnlyTheirValuesAndSaveTheText) {
    ASSERT_TRUE(session);
    EXPECT_FALSE(session->Dirty());
    ASSERT_TRUE(session->SetPosition("Lamp", {0.5f, 2.25f, -1.0f}).ok);
    ASSERT_TRUE(session->SetRotation("Shelf", {0, 90, 0}).ok);
    EditResult moved = session->Reparent("Switch", "Shelf");
    ASSERT_TRUE(moved.ok) << moved.error;
    EditResult added = session->AddComponent("Shelf", "ToggleLight");
    ASSERT_TRUE(added.ok) << added.error;
    EditResult wired =
        session->WireEvent("Shelf/Switch", "OnSceneLoad", "OnLoad", "Lamp:Light", "SetIntensity", 3);
    ASSERT_TRUE(wired.ok) << wired.error;
    EXPECT_TRUE(session->Dirty());
    EXPECT_EQ(session->Save(), "");
    EXPECT_FALSE(session->Dirty());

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
    EXPECT_EQ(sw->Parent(), session->Find("Shelf"));
    EXPECT_FLOAT_EQ(session->Find("Lamp")->GetTransform().LocalPosition().x, 0.5f);
}

// The starter room, with its prefab instances: one moved instance is one changed line.
TEST_F(EditSessionTest, AMoveInTheStarterRoomRewritesOneLine) {
    session.reset();
    const std::filesystem::path scenes = std::filesystem::path(KEYHOLE_SOURCE_DIR) / "scenes";
    std::filesystem::copy(scenes / "prefabs", folder / "prefabs", std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(scenes / "starter.scene.json", file,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(scenes / "project.json", folder / "project.json");
    const std::string before = testing::ReadText(file);
    std::vector<SceneProblem> problems;
    ProjectFile project;
    ASSERT_TRUE(LoadProjectFile(folder / "project.json", project, problems));
    ApplyProjectFile(*runtime, project);
    session = EditSession::Open(*runtime, file, problems);
    ASSERT_TRUE(session) << (problems.empty() ? "" : FormatProblem(problems[0]));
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
    ASSERT_TRUE(session->Duplicate("Bookshelf").ok);
    ASSERT_TRUE(session->Delete("Lamp").ok);
    ASSERT_TRUE(session->AddObject("Bookshelf", "Book").ok);
    const std::string edited = session->Text();
    EXPECT_TRUE(session->Find("Bookshelf/Book"));
    EXPECT_TRUE(session->Find("Bookshelf (2)"));
    EXPECT_FALSE(session->Find("Lamp"));
    while (session->CanUndo())
        ASSERT_TRUE(session->Undo());
    EXPECT_EQ(session->Text(), kRoom);
    EXPECT_FALSE(session->Dirty());
    EXPECT_TRUE(session->Find("Lamp"));
    EXPECT_TRUE(session->Find("Shelf"));
    while (session->CanRedo())
        ASSERT_TRUE(session->Redo());
    EXPECT_EQ(session->Text(), edited);
    EXPECT_TRUE(session->Dirty());
    // A new command after an undo drops what could have been redone.
    ASSERT_TRUE(session->Undo());
    ASSERT_TRUE(session->SetScale("Bookshelf", {2, 2, 2}).ok);
    EXPECT_FALSE(session->CanRedo());
}

TEST_F(EditSessionTest, RefusedCommandsSayWhyAndChangeNothing) {
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->AddComponent("Shelf", "ToggleLight").ok);
    const std::string before = session->Text();
    const size_t history = session->CanUndo();
    struct Case {
        const char* name;
        std::function<EditResult()> command;
        const char* error;
    };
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
             return session->SetPosition("Nowhere", {1, 2, 3});
         },
         "no object is at 'Nowhere'"},
        {"control characters", [&] { return session->Rename("No\x1b[2Jwhere", "x"); },
         "no object is at 'No\\x1B[2Jwhere'"},
        {"bad operation",
         [&] { return session->WireEvent("Switch", "OnSceneLoad", "OnLoad", "Lamp", "Explode"); },
         "the scene would not load:"},
    };
    for (const Case& c : cases) {
        EditResult r = c.command();
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.name << ": " << r.error;
        EXPECT_EQ(session->Text(), before) << c.name;
    }
    EXPECT_EQ(session->CanUndo(), history);
    // The loader's own problem, at its place in the text.
    EditResult bad = session->SetField("Lamp", "Light", "intensity", "bright");
    EXPECT_NE(bad.error.find("edit_room.scene.json:10:"), std::string::npos) << bad.error;
}

TEST_F(EditSessionTest, SetFieldKeepsNumbersInsideTheAuthoringRange) {
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->AddComponent("Shelf", "ConvertValueToHue").ok);
    EditResult inside = session->SetField("Shelf", "ConvertValueToHue", "saturation", 0.5);
    ASSERT_TRUE(inside.ok) << inside.error;
    EXPECT_TRUE(inside.warnings.empty());
    EditResult outside = session->SetField("Shelf", "ConvertValueToHue", "saturation", 1.5);
    ASSERT_TRUE(outside.ok) << outside.error;
    ASSERT_EQ(outside.warnings.size(), 1u);
    EXPECT_EQ(outside.warnings[0],
              "ConvertValueToHue on 'Shelf': 'saturation' is kept inside its authoring range 0 to 1: set to "
              "1, not 1.5");
    // The existing value is replaced in place.
    EXPECT_NE(session->Text().find("\"saturation\": 1.0}"), std::string::npos) << session->Text();
    EXPECT_EQ(session->Text().find("0.5"), std::string::npos);
}

TEST_F(EditSessionTest, SaveIsRefusedWhenTheFileChangedOnDisk) {
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->Rename("Shelf", "Cupboard").ok);
    const std::string theirs = std::string(kRoom) + "// edited elsewhere\n";
    Write(theirs);
    const std::string why = session->Save();
    EXPECT_EQ(why, "cannot save " + file.string() + ": it changed since it was read");
    EXPECT_EQ(testing::ReadText(file), theirs);
    EXPECT_TRUE(session->Dirty());
    // No temporary file is left beside it.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(EditSessionTest, AFileWithWindowsLineEndingsKeepsThem) {
    session.reset();
    std::string crlf;
    for (const char c : std::string(kRoom))
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Write(crlf);
    std::vector<SceneProblem> problems;
    session = EditSession::Open(*runtime, file, problems);
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->Reparent("Lamp", "Shelf").ok);
    ASSERT_TRUE(session->AddComponent("Shelf", "ToggleLight").ok);
    const std::string& text = session->Text();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "a bare line feed at " << i << " of\n" << text;
        }
    }
    EXPECT_NE(text.find("\"children\": [\r\n      {\r\n        \"name\": \"Lamp\",\r\n        // where"),
              std::string::npos)
        << text;
}

TEST_F(EditSessionTest, EditsInsideAnInstanceAreRefused) {
    session.reset();
    std::filesystem::create_directories(folder / "prefabs");
    std::ofstream(folder / "prefabs" / "lamp.prefab.json")
        << R"({"object": {"name": "Lamp", "children": [{"name": "Bulb", "components": [{"type": "Light"}]}]}})";
    Write(R"({"name": "edit_room", "objects": [{"instance": "prefabs/lamp.prefab.json"}]})");
    std::vector<SceneProblem> problems;
    session = EditSession::Open(*runtime, file, problems);
    ASSERT_TRUE(session) << (problems.empty() ? "" : FormatProblem(problems[0]));
    EditResult inside = session->SetField("Lamp/Bulb", "Light", "intensity", 2);
    EXPECT_FALSE(inside.ok);
    EXPECT_EQ(inside.error,
              "'Lamp/Bulb' is part of an instance of 'prefabs/lamp.prefab.json'; edits inside "
              "instances are not supported yet: edit 'prefabs/lamp.prefab.json'");
    EXPECT_FALSE(session->AddComponent("Lamp", "Light").ok);
    // The instance itself is placed in this file.
    EditResult moved = session->SetPosition("Lamp", {1, 0, 0});
    EXPECT_TRUE(moved.ok) << moved.error;
}

}  // namespace
}  // namespace keyhole
