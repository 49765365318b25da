// The editor window driven by synthetic mouse and key events in a hidden window (under
// xvfb-run with Mesa's software OpenGL): click to select, drag a handle, save, undo, play and
// stop. Without a display the tests skip. With KEYHOLE_EDITOR_SCREENSHOTS set to a folder,
// the pictures of docs/editor.md are written there.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "playthrough/Runner.h"
#include "playthrough/SceneQuery.h"
#include "sim/Editor.h"
#include "sim/EditorDocument.h"
#include "sim/EditorPanels.h"
#include "sim/Png.h"
#include "tests/sim/Display.h"
#include "tests/support/Files.h"

namespace keyhole {
namespace {

using testing::HasDisplay;
using testing::kLeakCheckedBuild;

void Motion(const Vec2& at) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<int>(at.x);
    e.motion.y = static_cast<int>(at.y);
    SDL_PushEvent(&e);
}

void Button(const Vec2& at, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(at.x);
    e.button.y = static_cast<int>(at.y);
    SDL_PushEvent(&e);
}

void Key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
}

// Lines of `after` that differ from `before`, by index (both of the same number of lines).
std::vector<std::string> ChangedLines(const std::string& before, const std::string& after) {
    std::istringstream a(before), b(after);
    std::vector<std::string> changed;
    std::string la, lb;
    while (std::getline(a, la)) {
        if (!std::getline(b, lb))
            lb = "(missing)";
        if (la != lb)
            changed.push_back(lb);
    }
    while (std::getline(b, lb))
        changed.push_back(lb);
    return changed;
}

class EditorViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasDisplay())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        if (kLeakCheckedBuild)
            GTEST_SKIP() << "the system's GL driver leaks at exit";
        folder = testing::MakeScratchFolder(
            "keyhole_editor_view_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_");
        file = folder / "editor_room.scene.json";
        original = testing::ReadText(KEYHOLE_SIM_TEST_DATA "/editor_room.scene.json");
        ASSERT_FALSE(original.empty());
        std::ofstream(file, std::ios::binary) << original;
        EditorOptions o;
        o.scenesFolder = folder;
        o.scene = file.string();
        o.hidden = true;
        o.width = 640;
        o.height = 360;
        o.lookFrom = Vec3(0.0f, 1.6f, -0.8f);
        o.lookAt = Vec3(0.0f, 1.0f, 2.0f);
        editor = std::make_unique<Editor>(o);
        std::ostringstream err;
        const int opened = editor->Open(err);
        if (opened == 3)
            GTEST_SKIP() << err.str();
        ASSERT_EQ(opened, 0) << err.str();
        editor->Frame();
    }
    void TearDown() override {
        editor.reset();
        std::filesystem::remove_all(folder);
    }
    // The window pixel of a world point.
    Vec2 At(const Vec3& world) {
        Vec2 p;
        EXPECT_TRUE(editor->Project(world, p));
        return p;
    }
    Vec3 CrateInView() {
        SceneObject* o = FindByPath(editor->Document().View().GetScene(), "Crate");
        EXPECT_TRUE(o);
        return o ? o->GetTransform().Position() : Vec3(0.0f);
    }
    // A click at a world point: the cursor goes there, a frame sees it, then the button.
    void ClickAt(const Vec2& pixel) {
        Motion(pixel);
        editor->Frame();
        Button(pixel, true);
        editor->Frame();
        Button(pixel, false);
        editor->Frame();
    }

    std::filesystem::path folder;
    std::filesystem::path file;
    std::string original;
    std::unique_ptr<Editor> editor;
};

TEST_F(EditorViewTest, DraggingTheXArrowMovesTheCrateInTheSavedFileOnOneLine) {
    ClickAt(At(CrateInView()));
    ASSERT_EQ(editor->Document().Selected(), "Crate");
    EXPECT_EQ(editor->Title(), "keyhole edit: editor_room.scene.json");

    // The X arrow, grabbed at two thirds of its length and pulled half a metre (snapped to
    // the grid, so the amount is exact).
    editor->Handles().snap = true;
    editor->Handles().grid = 0.25f;
    SceneObject* crate = FindByPath(editor->Document().View().GetScene(), "Crate");
    ASSERT_TRUE(crate);
    const HandleFrame frame = FrameOf(crate->GetTransform(), editor->Camera(), editor->Handles());
    const Vec3 grab = frame.center + kVecRight * (frame.size * 0.66f);
    Motion(At(grab));
    editor->Frame();
    Button(At(grab), true);
    editor->Frame();
    for (float step : {0.2f, 0.4f, 0.52f}) {
        Motion(At(grab + kVecRight * step));
        editor->Frame();
    }
    // While dragging the view moves, the file does not.
    EXPECT_NEAR(CrateInView().x, 0.5f, 1e-4f);
    EXPECT_EQ(editor->Document().Session().Text(), original);
    Button(At(grab + kVecRight * 0.52f), false);
    editor->Frame();
    EXPECT_EQ(editor->Title(), "keyhole edit: editor_room.scene.json *");

    Key(SDLK_s, KMOD_LCTRL);
    editor->Frame();
    EXPECT_EQ(editor->Title(), "keyhole edit: editor_room.scene.json");
    const std::string saved = testing::ReadText(file);
    const std::vector<std::string> changed = ChangedLines(original, saved);
    ASSERT_EQ(changed.size(), 1u) << saved;
    EXPECT_NE(changed[0].find("\"position\": [0.5, 1, 2]"), std::string::npos) << changed[0];

    // One drag, one undo step; redo brings it back.
    Key(SDLK_z, KMOD_LCTRL);
    editor->Frame();
    EXPECT_EQ(editor->Document().Session().Text(), original);
    EXPECT_NEAR(CrateInView().x, 0.0f, 1e-5f);
    EXPECT_FALSE(editor->Document().Session().CanUndo());
    Key(SDLK_z, KMOD_LCTRL | KMOD_LSHIFT);
    editor->Frame();
    EXPECT_NEAR(CrateInView().x, 0.5f, 1e-4f);
}

TEST_F(EditorViewTest, ClickingNothingClearsTheSelectionAndEscapeAsksBeforeLeaving) {
    ClickAt(At(CrateInView()));
    ASSERT_EQ(editor->Document().Selected(), "Crate");
    ClickAt(At(Vec3(0.0f, 3.0f, 2.0f)));  // the sky above the crate
    EXPECT_EQ(editor->Document().Selected(), "");
    // Unsaved changes: Esc puts the question instead of closing.
    ASSERT_TRUE(editor->Document().Apply(editor->Document().Session().Rename("Lamp", "Lantern")));
    Key(SDLK_ESCAPE);
    EXPECT_TRUE(editor->Frame());
    EXPECT_TRUE(editor->Document().Asking());
    editor->Document().Answer(LeaveAnswer::Discard);
    EXPECT_EQ(testing::ReadText(file), original);
}

TEST_F(EditorViewTest, AReferenceIsSetByClickingItsObjectInTheView) {
    ClickAt(At(CrateInView()));
    ASSERT_EQ(editor->Document().Selected(), "Crate");
    editor->Panels().PickFor({"Crate", "GrabInteractable", "attachTransform"});
    EXPECT_TRUE(editor->Panels().Picking());
    ClickAt(At(Vec3(0.0f, 0.0f, 1.0f)));  // the floor in front of the crate
    EXPECT_FALSE(editor->Panels().Picking());
    EXPECT_EQ(editor->Document().Selected(), "Crate");  // picking does not select
    const std::vector<std::string> changed = ChangedLines(original, editor->Document().Session().Text());
    ASSERT_EQ(changed.size(), 1u) << editor->Document().Session().Text();
    EXPECT_NE(changed[0].find(R"({"type": "GrabInteractable", "attachTransform": "Floor"})"),
              std::string::npos)
        << changed[0] << "\n"
        << editor->Document().Notice();
}

TEST_F(EditorViewTest, HierarchyCommandsKeepTheSelectionOnWhatTheyMade) {
    EditorPanels& panels = editor->Panels();
    EditorDocument& doc = editor->Document();
    panels.AddObject("");
    panels.AddObject("");
    EXPECT_EQ(doc.Selected(), "Object 1");  // a name of its own beside "Object"
    panels.Drop("Object 1", "Crate");
    EXPECT_EQ(doc.Selected(), "Crate/Object 1");
    ASSERT_TRUE(doc.SelectedInView()) << doc.Notice();
    EXPECT_EQ(doc.SelectedInView()->GetTransform().Parent(),
              &FindByPath(doc.View().GetScene(), "Crate")->GetTransform());
    panels.Drop("Crate/Object 1", "");
    EXPECT_EQ(doc.Selected(), "Object 1");
    // A refused drop (an object into its own child) leaves the selection and says why.
    panels.Drop("Object 1", "Object 1");
    EXPECT_EQ(doc.Selected(), "Object 1");
    EXPECT_FALSE(doc.Notice().empty());
}

TEST_F(EditorViewTest, PlayThenStopReturnsToTheEditedState) {
    ASSERT_TRUE(
        editor->Document().Apply(editor->Document().Session().SetPosition("Crate", Vec3(0.25f, 1, 2))));
    const std::string edited = editor->Document().Session().Text();
    Key(SDLK_F5);
    editor->Frame();
    ASSERT_TRUE(editor->Document().Playing()) << editor->Document().Notice();
    for (int i = 0; i < 30; ++i)
        editor->Frame();
    EXPECT_LT(CrateInView().y, 0.95f);  // it fell
    EXPECT_NEAR(CrateInView().x, 0.25f, 0.01f);
    Key(SDLK_F5);
    editor->Frame();
    EXPECT_FALSE(editor->Document().Playing());
    EXPECT_FLOAT_EQ(CrateInView().y, 1.0f);
    EXPECT_EQ(editor->Document().Session().Text(), edited);
    EXPECT_EQ(testing::ReadText(file), original);
}

// The pictures of docs/editor.md: `KEYHOLE_EDITOR_SCREENSHOTS=docs xvfb-run -a ...`.
TEST(EditorScreenshots, WrittenWhenAsked) {
    const char* folder = std::getenv("KEYHOLE_EDITOR_SCREENSHOTS");
    if (!folder || !*folder)
        GTEST_SKIP() << "KEYHOLE_EDITOR_SCREENSHOTS names no folder";
    if (!HasDisplay())
        GTEST_SKIP() << "no display (run under xvfb-run)";
    EditorOptions o;
    o.scenesFolder = DefaultScenesFolder();
    o.scene = "starter";
    o.hidden = true;
    o.width = 1280;
    o.height = 720;
    o.lookFrom = Vec3(0.9f, 1.6f, -1.6f);
    o.lookAt = Vec3(0.0f, 0.6f, 0.2f);
    o.select = "Drawer Key";
    Editor editor(o);
    std::ostringstream err;
    ASSERT_EQ(editor.Open(err), 0) << err.str();
    editor.Frame();
    editor.Frame();
    std::string error;
    ASSERT_TRUE(
        WritePng((std::filesystem::path(folder) / "editor-move.png").string(), editor.Capture(), error))
        << error;
    editor.Handles().mode = HandleMode::Rotate;
    editor.Frame();
    ASSERT_TRUE(
        WritePng((std::filesystem::path(folder) / "editor-rotate.png").string(), editor.Capture(), error))
        << error;
}

}  // namespace
}  // namespace keyhole
