// The editor without a window: the handles' drags and hits, and the document that joins the
// editing session with the view (field commits, undo, the title's mark, the question on
// leaving, play and stop).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "playthrough/Runner.h"
#include "playthrough/SceneQuery.h"
#include "sim/EditorDocument.h"
#include "sim/EditorHandles.h"
#include "sim/SimSession.h"
#include "tests/support/Files.h"

namespace keyhole {
namespace {

// The editor's test room: a floor, a crate that falls when played, and a lamp with two
// sound sources; comments where edits pass by.
const std::string& Room() {
    // Read once per test process; the tests compare against this text, so it stays const.
    static const std::string text = testing::ReadText(KEYHOLE_SIM_TEST_DATA "/editor_room.scene.json");
    return text;
}

// Lines of `after` that differ from `before` (texts of the same number of lines), by index.
std::vector<size_t> ChangedLines(const std::string& before, const std::string& after) {
    // Compares line by line at equal positions: "a\nb" against "a\nc" gives {1}. An inserted line
    // would shift all that follow, which is why both texts need the same number of lines.
    std::istringstream a(before), b(after);
    std::vector<size_t> changed;
    std::string la, lb;
    for (size_t i = 0; std::getline(a, la); ++i) {
        // If `after` ends early, the failed read alone counts the line as changed, and `lb` is not
        // compared.
        if (!std::getline(b, lb) || la != lb)
            changed.push_back(i);
    }
    // Extra lines at the end of `after` add one entry, the largest size_t, however many there are.
    if (std::getline(b, lb))
        changed.push_back(static_cast<size_t>(-1));
    return changed;
}

// Opens a private copy of the room for each test, in a scratch folder that carries the test's
// name, so saving or changing the file does not touch the test data. The constructor cannot use
// ASSERT macros, so a failed open is recorded there and the tests begin with their own check of
// `doc`.
class EditorDocumentTest : public ::testing::Test {
protected:
    EditorDocumentTest() {
        folder = testing::MakeScratchFolder(
            "keyhole_editor_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "_");
        file = folder / "editor_room.scene.json";
        EXPECT_FALSE(Room().empty());
        // The temporary stream closes at the end of this statement, so the whole text is on disk
        // before Open reads it.
        std::ofstream(file, std::ios::binary) << Room();
        std::vector<std::string> problems;
        doc = EditorDocument::Open(file, problems);
        EXPECT_TRUE(doc) << (problems.empty() ? "" : problems[0]);
    }
    ~EditorDocumentTest() override {
        // The document goes first, while the folder it was opened from still exists.
        doc.reset();
        std::filesystem::remove_all(folder);
    }
    SceneObject& ViewObject(const std::string& path) {
        // Looks in whatever scene the view holds now, so the same call serves before an edit,
        // after a rebuild and during play.
        SceneObject* o = FindByPath(doc->View().GetScene(), path);
        EXPECT_TRUE(o) << path;
        return *o;
    }
    Component& ViewComponent(const std::string& path, const std::string& type, int nth = 0) {
        for (const auto& c : ViewObject(path).Components()) {
            // `nth` counts from zero and drops only on a component of the right type, because &&
            // skips the decrement otherwise. With nth = 1 the first match lowers it to 0 and the
            // second is returned.
            if (c->TypeName() == type && nth-- == 0)
                return *c;
        }
        // A reference must be returned, so after recording the failure this falls back to the
        // object's first component.
        ADD_FAILURE() << type;
        return *ViewObject(path).Components().front();
    }
    // The entry describes a field of the type, not of one component. Tests can therefore keep it
    // and apply it to the component they look up after a rebuild.
    const FieldInfo& Field(Component& c, const std::string& name) {
        for (const FieldInfo& f : doc->View().Registry()->TypeOf(c)->fields) {
            if (f.name == name)
                return f;
        }
        ADD_FAILURE() << name;
        return doc->View().Registry()->TypeOf(c)->fields.front();
    }

    std::filesystem::path folder;
    std::filesystem::path file;
    std::unique_ptr<EditorDocument> doc;
};

TEST_F(EditorDocumentTest, AFieldEditedInTheViewIsOneUndoableCommandOnOneLine) {
    ASSERT_TRUE(doc);
    Component& light = ViewComponent("Lamp", "Light");
    const FieldInfo& intensity = Field(light, "intensity");
    // Writes straight into the view's component, which leaves the text alone; CommitField then
    // carries the value into the session's text.
    intensity.numberSet(intensity.address(&light), 3.25);
    ASSERT_TRUE(doc->CommitField(light, intensity)) << doc->Notice();
    EXPECT_EQ(doc->Title(), "editor_room.scene.json *");
    const std::string& text = doc->Session().Text();
    EXPECT_NE(text.find("\"intensity\": 3.25"), std::string::npos) << text;
    EXPECT_EQ(ChangedLines(Room(), text).size(), 1u) << text;
    // The view is rebuilt from the text: the new value is what it holds.
    Component& rebuilt = ViewComponent("Lamp", "Light");
    EXPECT_DOUBLE_EQ(intensity.numberGet(intensity.address(&rebuilt)), 3.25);
    ASSERT_TRUE(doc->Undo());
    // Undo has to restore the text exactly, comments and spacing included; the save below then has
    // to write the same bytes back.
    EXPECT_EQ(doc->Session().Text(), Room());
    EXPECT_EQ(doc->Title(), "editor_room.scene.json");
    ASSERT_TRUE(doc->Save());
    EXPECT_EQ(testing::ReadText(file), Room());
}

TEST_F(EditorDocumentTest, TheSecondComponentOfATypeIsEditedAsTheSecond) {
    ASSERT_TRUE(doc);
    Component& second = ViewComponent("Lamp", "AudioSource", 1);
    // The index matches the zero-based `nth` used for the lookup above.
    EXPECT_EQ(EditorDocument::RefOf(second).index, 1u);
    const FieldInfo& volume = Field(second, "volume");
    volume.numberSet(volume.address(&second), 0.25);
    ASSERT_TRUE(doc->CommitField(second, volume)) << doc->Notice();
    // The first AudioSource must stay bare: an edit that went by type alone would put the volume
    // there.
    EXPECT_NE(
        doc->Session().Text().find(R"({"type": "AudioSource"}, {"type": "AudioSource", "volume": 0.25})"),
        std::string::npos)
        << doc->Session().Text();
}

TEST_F(EditorDocumentTest, ARefusedEditPutsTheViewBackAndSaysWhy) {
    ASSERT_TRUE(doc);
    // (Every command rebuilds the view: components are looked up again after each.)
    const FieldInfo& intensity = Field(ViewComponent("Lamp", "Light"), "intensity");
    Component& light = ViewComponent("Lamp", "Light");
    intensity.numberSet(intensity.address(&light), 9.0);  // what a widget previewed
    // A string is valid JSON but no value for a number field, so the commit is refused. The
    // previewed 9 must give way to the 1.5 that the text still holds.
    EXPECT_FALSE(doc->CommitFieldText(light, intensity, "\"bright\""));
    EXPECT_FALSE(doc->Notice().empty());
    Component& back = ViewComponent("Lamp", "Light");
    EXPECT_DOUBLE_EQ(intensity.numberGet(intensity.address(&back)), 1.5);
    // This text is refused for a different reason: it does not parse as JSON at all.
    EXPECT_FALSE(doc->CommitFieldText(ViewComponent("Lamp", "Light"), intensity, "{oops"));
    EXPECT_NE(doc->Notice().find("JSON"), std::string::npos) << doc->Notice();
    EXPECT_FALSE(doc->Session().Dirty());
}

TEST_F(EditorDocumentTest, ATransformCommitWritesOnlyWhatChanged) {
    ASSERT_TRUE(doc);
    ViewObject("Crate").GetTransform().SetLocalPosition(Vec3(0.5f, 1.0f, 2.0f));
    ASSERT_TRUE(doc->CommitTransform(ViewObject("Crate"))) << doc->Notice();
    const std::vector<size_t> changed = ChangedLines(Room(), doc->Session().Text());
    ASSERT_EQ(changed.size(), 1u) << doc->Session().Text();
    // Only the position: no rotation or scale beside it.
    EXPECT_NE(doc->Session().Text().find("\"transform\": {\"position\": [0.5, 1, 2]},\n"), std::string::npos)
        << doc->Session().Text();
    // One command: one undo step.
    EXPECT_TRUE(doc->Undo());
    // A commit that recorded position, rotation and scale as separate commands would still have
    // steps left here.
    EXPECT_FALSE(doc->Session().CanUndo());
}

// An instance moved: only its position is written where it is instanced.
TEST(EditorDocument, AMovedInstanceWritesItsPositionOnly) {
    const testing::ScratchFolder scratch("keyhole_editor_instance_");
    const std::filesystem::path& folder = scratch.Path();
    // The scene is opened with its project settings and prefabs beside it; the recursive option
    // also brings in any folders inside prefabs.
    for (const char* part : {"starter.scene.json", "project.json", "prefabs"})
        std::filesystem::copy(DefaultScenesFolder() / part, folder / part,
                              std::filesystem::copy_options::recursive);
    std::vector<std::string> problems;
    auto doc = EditorDocument::Open(folder / "starter.scene.json", problems);
    ASSERT_TRUE(doc) << (problems.empty() ? "" : problems[0]);
    SceneObject* key = FindByPath(doc->View().GetScene(), "Drawer Key");
    ASSERT_TRUE(key);
    key->GetTransform().SetLocalPosition(Vec3(-0.4f, 0.761f, 0.0f));
    ASSERT_TRUE(doc->CommitTransform(*key)) << doc->Notice();
    // Nothing has been saved, so the file on disk still gives the text from before the move.
    const std::string before = testing::ReadText(folder / "starter.scene.json");
    const std::vector<size_t> changed = ChangedLines(before, doc->Session().Text());
    ASSERT_EQ(changed.size(), 1u) << doc->Session().Text();
    // The closing brace straight after the position shows that no rotation or scale was added.
    // Floats are written in short form: -0.4f as -0.4 and 0.0f as 0.
    EXPECT_NE(doc->Session().Text().find("\"transform\": {\"position\": [-0.4, 0.761, 0]},\n"),
              std::string::npos)
        << doc->Session().Text();
    doc.reset();
}

TEST_F(EditorDocumentTest, ASnappedTurnIsWrittenInWholeDegrees) {
    ASSERT_TRUE(doc);
    HandleSettings turn;
    turn.mode = HandleMode::Rotate;
    turn.snap = true;
    ViewCamera above;
    above.position = Vec3(0.0f, 5.0f, 2.0f);
    // The camera looks straight down, so kVecForward serves as its up direction; kVecUp would be
    // parallel to the view.
    above.rotation = LookRotation(-kVecUp, kVecForward);
    Transform& crate = ViewObject("Crate").GetTransform();
    const HandleFrame frame = FrameOf(crate, above, turn);
    // From +x round the y ring to 50 degrees, snapped to 45.
    const Vec3 c = frame.center;
    auto ray = [&](const Vec3& at) { return glm::normalize(at - above.position); };
    // Axis 1 is y. The drag remembers the grabbed point at +x as its start, and the turn is
    // measured from there.
    HandleDrag drag(crate, frame, HandlePart{1, false}, turn, above.position, ray(c + kVecRight));
    ASSERT_TRUE(drag.Active());
    const float a = glm::radians(50.0f);
    // A positive turn about y carries +x towards -z, hence the minus sign: at 50 degrees the point
    // lies about (0.64, 0, -0.77) from the centre.
    drag.To(crate, above.position, ray(c + Vec3(std::cos(a), 0.0f, -std::sin(a))));
    ASSERT_TRUE(doc->CommitTransform(ViewObject("Crate"))) << doc->Notice();
    EXPECT_NE(doc->Session().Text().find("\"rotation\": [0, 45, 0]"), std::string::npos)
        << doc->Session().Text();
}

TEST_F(EditorDocumentTest, LeavingWithUnsavedChangesAsks) {
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->RequestLeave());  // nothing unsaved: no question
    EXPECT_FALSE(doc->Asking());
    // `leaves` is what Answer should return, and `saved` tells whether the new name should be in
    // the file afterwards.
    struct Case {
        LeaveAnswer answer;
        bool leaves;
        bool saved;
    };
    // Save comes last because it leaves "Lantern" in the file, which would upset the check of the
    // file in any round after it.
    for (const Case& c : {Case{LeaveAnswer::Cancel, false, false}, Case{LeaveAnswer::Discard, true, false},
                          Case{LeaveAnswer::Save, true, true}}) {
        ASSERT_TRUE(doc->Apply(doc->Session().Rename("Lamp", "Lantern")) || doc->Session().Dirty());
        // False means the caller may not leave yet; the document is now waiting for Answer.
        EXPECT_FALSE(doc->RequestLeave());
        EXPECT_TRUE(doc->Asking());
        EXPECT_EQ(doc->Answer(c.answer), c.leaves);
        EXPECT_FALSE(doc->Asking());
        EXPECT_EQ(testing::ReadText(file).find("Lantern") != std::string::npos, c.saved);
        // The next round renames Lamp again, so a rename that was not saved is taken back first.
        if (!c.saved)
            doc->Undo();
    }
}

TEST_F(EditorDocumentTest, AFailedSaveOnLeavingKeepsTheQuestion) {
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->Apply(doc->Session().Rename("Lamp", "Lantern")));
    // Changes the file behind the document's back, so that the save on leaving has something to
    // refuse.
    std::ofstream(file, std::ios::binary | std::ios::app) << "\n// changed by someone else\n";
    EXPECT_FALSE(doc->RequestLeave());
    EXPECT_FALSE(doc->Answer(LeaveAnswer::Save));
    EXPECT_TRUE(doc->Asking());
    EXPECT_NE(doc->Notice().find("not saved"), std::string::npos) << doc->Notice();
    // The refused save must not have overwritten the other change with the renamed scene.
    EXPECT_EQ(testing::ReadText(file).find("Lantern"), std::string::npos);
}

TEST_F(EditorDocumentTest, PlayRunsTheEditedStateAndStopLeavesNoTrace) {
    ASSERT_TRUE(doc);
    // The move is committed but not saved, so finding x = 1 in the played scene shows that play
    // starts from the session's text and not from the file.
    ViewObject("Crate").GetTransform().SetLocalPosition(Vec3(1.0f, 1.0f, 2.0f));
    ASSERT_TRUE(doc->CommitTransform(ViewObject("Crate")));
    const std::string edited = doc->Session().Text();
    ASSERT_TRUE(doc->StartPlay()) << doc->Notice();
    ASSERT_TRUE(doc->Play());
    EXPECT_FLOAT_EQ(ViewObject("Crate").GetTransform().Position().x, 1.0f);  // from the edited state
    for (int i = 0; i < 30; ++i)
        doc->Play()->Frame(SimInput{});
    // The crate started at y = 1, so a drop of more than 5 cm within 30 frames shows that physics
    // ran.
    EXPECT_LT(ViewObject("Crate").GetTransform().Position().y, 0.95f);  // it fell
    doc->StopPlay();
    EXPECT_FALSE(doc->Playing());
    // After stopping, the view is a scene that has run no frames, with the crate back at its
    // edited height.
    EXPECT_EQ(doc->View().time.frameCount, 0);
    EXPECT_FLOAT_EQ(ViewObject("Crate").GetTransform().Position().y, 1.0f);
    EXPECT_EQ(doc->Session().Text(), edited);
    // Neither playing nor stopping saves: the file still lacks the edit.
    EXPECT_EQ(testing::ReadText(file), Room());
}

// ---- handles -------------------------------------------------------------------------

// A camera 4 m behind the origin, looking along +z.
ViewCamera Front() {
    // The square aspect fits the 400 by 400 view of the hit test, and the distance of 4 gives the
    // handle size of 0.72 that the drag cases count on.
    ViewCamera cam;
    cam.position = Vec3(0.0f, 0.0f, -4.0f);
    cam.aspect = 1.0f;
    return cam;
}

// The ray from the camera through a world point.
Vec3 Toward(const ViewCamera& cam, const Vec3& at) {
    return glm::normalize(at - cam.position);
}

TEST(EditorHandles, DragsMoveTurnAndScaleFromWhereTheyGrab) {
    struct Case {
        const char* name;
        HandleSettings settings;
        HandlePart part;
        Vec3 grab, to;  // world points the cursor ray passes through
        // The pose expected after the drag; whatever a case leaves out should still be at its
        // starting value.
        Vec3 position{0.0f};
        Vec3 euler{0.0f};
        Vec3 scale{1.0f};
    };
    // `move` and `snapped` keep the default mode, which the moving cases rely on.
    HandleSettings move, snapped, turn, snappedTurn, scale;
    snapped.snap = true;
    snapped.grid = 0.25f;
    turn.mode = snappedTurn.mode = HandleMode::Rotate;
    snappedTurn.snap = true;
    snappedTurn.angle = 15.0f;
    scale.mode = HandleMode::Scale;
    const float third = 0.3f;
    // Moves are the difference of the two points: 0.67 - 0.3 = 0.37, which a grid of 0.25 snaps to
    // 0.25. Turns are the angle between them: (0.8, 0.6) lies 36.9 degrees from +x and snaps to
    // 30. Scaling adds the drag divided by the handle size of 0.72: 0.72 along y gives 1 + 1 = 2,
    // and 0.36 from the centre gives 1.5 on all axes.
    const Case cases[] = {
        {"along x", move, {0, false}, {0.3f, 0, 0}, {0.67f, 0, 0}, {0.37f, 0, 0}},
        {"along x, snapped to the grid", snapped, {0, false}, {0.3f, 0, 0}, {0.67f, 0, 0}, {0.25f, 0, 0}},
        {"in the xy plane",
         move,
         {2, true},
         {third, third, 0},
         {0.5f, 0.1f, 0},
         {0.5f - third, 0.1f - third, 0}},
        {"about z", turn, {2, false}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 90}},
        {"about z, snapped to 15 degrees",
         snappedTurn,
         {2, false},
         {1, 0, 0},
         {0.8f, 0.6f, 0},
         {0, 0, 0},
         {0, 0, 30}},
        {"scaled along y",
         scale,
         {1, false},
         {0, 0.3f, 0},
         {0, 0.3f + 0.72f, 0},
         {0, 0, 0},
         {0, 0, 0},
         {1, 2, 1}},
        {"scaled evenly from the centre",
         scale,
         {kAllAxes, false},
         {0.02f, 0, 0},
         {0.38f, 0, 0},
         {0, 0, 0},
         {0, 0, 0},
         {1.5f, 1.5f, 1.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh engine for each case, so no pose carries over from the one before.
        Engine engine;
        Transform& object = engine.GetScene().CreateObject("Handled").GetTransform();
        const ViewCamera cam = Front();
        HandleFrame frame = FrameOf(object, cam, c.settings);
        // Fatal when it differs, since the expected scales are worked out from this size.
        ASSERT_FLOAT_EQ(frame.size, 0.72f);
        HandleDrag drag(object, frame, c.part, c.settings, cam.position, Toward(cam, c.grab));
        ASSERT_TRUE(drag.Active());
        drag.To(object, cam.position, Toward(cam, c.to));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(object.Position()[i], c.position[i], 1e-4f) << i;
            EXPECT_NEAR(object.LocalScale()[i], c.scale[i], 1e-4f) << i;
        }
        const Quat expected = EulerToQuat(c.euler);
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // dropped; a size of 1 means the rotations agree.
        EXPECT_NEAR(std::abs(glm::dot(object.Rotation(), expected)), 1.0f, 1e-5f);
    }
}

TEST(EditorHandles, TheCursorHitsThePartItIsOver) {
    const ViewCamera cam = Front();
    Engine engine;
    const Transform& object = engine.GetScene().CreateObject("Handled").GetTransform();
    const HandleFrame frame = FrameOf(object, cam, HandleSettings{});
    const Vec2 view(400.0f, 400.0f);
    // Project gives the position as a fraction of the view, and multiplying by the view's size
    // turns it into the cursor's pixels.
    auto at = [&](const Vec3& world) {
        Vec2 p;
        EXPECT_TRUE(cam.Project(world, p));
        return p * view;
    };
    // The points below are shares of the handle size, so they keep their place on the handle if
    // that size changes.
    const float s = frame.size;
    EXPECT_EQ(HitHandle(frame, HandleMode::Move, cam, at(Vec3(0.6f * s, 0, 0)), view),
              (HandlePart{0, false}));
    EXPECT_EQ(HitHandle(frame, HandleMode::Move, cam, at(Vec3(0, 0.8f * s, 0)), view),
              (HandlePart{1, false}));
    // A plane is named by the axis it faces: the square between the x and y arrows is axis 2 with
    // the plane flag set.
    EXPECT_EQ(HitHandle(frame, HandleMode::Move, cam, at(Vec3(0.35f * s, 0.35f * s, 0)), view),
              (HandlePart{2, true}));
    // Outside the plane's square and far from both arrows, so nothing is hit.
    EXPECT_FALSE(HitHandle(frame, HandleMode::Move, cam, at(Vec3(0.8f * s, 0.8f * s, 0)), view));
    EXPECT_EQ(HitHandle(frame, HandleMode::Scale, cam, at(Vec3(0.0f)), view), (HandlePart{kAllAxes, false}));
    EXPECT_EQ(HitHandle(frame, HandleMode::Scale, cam, at(Vec3(0.6f * s, 0, 0)), view),
              (HandlePart{0, false}));
    // 0.7071 on both axes is a distance of one handle size from the centre, which is on the z
    // ring.
    EXPECT_EQ(HitHandle(frame, HandleMode::Rotate, cam, at(Vec3(0.7071f * s, 0.7071f * s, 0)), view),
              (HandlePart{2, false}));
    // 0.5 on both axes is about 0.71 of the radius: inside the ring but not on it, and the inside
    // does not count as a hit.
    EXPECT_FALSE(HitHandle(frame, HandleMode::Rotate, cam, at(Vec3(0.5f * s, 0.5f * s, 0)), view));
}

}  // namespace
}  // namespace keyhole
