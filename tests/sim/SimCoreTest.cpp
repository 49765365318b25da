// The simulator's logic without a window: hands by mouse and keyboard recorded and replayed,
// the field adapter, time controls and the PNG writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Rendering.h"
#include "game/AllTypes.h"
#include "playthrough/Runner.h"
#include "playthrough/steps/input/InputSteps.h"
#include "sim/FieldAdapter.h"
#include "sim/Png.h"
#include "sim/SimSession.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"

namespace keyhole {
namespace {

// Drives the simulator's session, recorder, field adapter and PNG code in-process and compares
// exact results. The recording tests feed SimInput frames to a SimSession, write what its recorder
// kept as JSON, and run that JSON through the playthrough parser and runner in a second engine;
// the trace and log lines of both runs must then match, or differ where the recording was altered.
// The session tests check frame counts and load errors. The field tests read a component's field
// into a FieldValue, change it and write it back through a shared type registry.
const std::filesystem::path& Scenes() {
    static const std::filesystem::path folder = DefaultScenesFolder();
    return folder;
}

std::vector<std::string> TraceLines(Engine& e) {
    std::vector<std::string> out;
    for (const TraceEntry& t : e.trace.Entries())
        out.push_back(Trace::Format(t));
    return out;
}

// The scene's own log lines (the runner adds lines marked "[playthrough]").
std::vector<std::string> SceneLog(const std::vector<LogLine>& lines) {
    std::vector<std::string> out;
    for (const LogLine& l : lines) {
        // rfind with position 0 tests the prefix only, so a scene line that mentions the marker
        // further on is kept.
        if (l.text.rfind("[playthrough]", 0) != 0)
            out.push_back(FormatLogLine(l));
    }
    return out;
}

// What a second run of a recording left behind. After a failed parse or load it stays empty with
// `passed` false, so a comparison with a real trace fails too.
struct Replay {
    std::vector<std::string> trace;
    std::vector<std::string> log;
    bool passed = false;
};

// The engine is given this sink by address and does not own it: it must be removed before the
// collector is destroyed.
struct LogCollector : LogSink {
    void Write(const LogLine& l) override { lines.push_back(l); }
    std::vector<LogLine> lines;
};

// Plays a recording from its text alone: scene and seed come from the JSON, not from the caller.
// The checks are EXPECT with an early return because ASSERT cannot be used in a function that
// returns a value.
Replay ReplayRecording(const std::string& json) {
    Replay r;
    PlaythroughParse parsed = ParsePlaythrough(json, "recorded.json");
    EXPECT_TRUE(parsed.Ok()) << (parsed.errors.empty() ? "" : parsed.errors.front());
    if (!parsed.Ok())
        return r;
    std::vector<std::string> problems;
    auto engine = LoadPlayScene(Scenes(), parsed.playthrough->scene, parsed.playthrough->seed, problems);
    EXPECT_TRUE(engine) << (problems.empty() ? "" : problems.front());
    if (!engine)
        return r;
    LogCollector log;
    // Attached only after loading, as HandsByMouse attaches its own after building the session, so
    // both logs begin at the same point.
    engine->log.AddSink(&log);
    PlaythroughRunner runner(*engine, *parsed.playthrough);
    const RunResult result = runner.Run();
    // `log` is declared after `engine` and so is destroyed before it; without this line the engine
    // would be left holding a dead sink while it is torn down.
    engine->log.RemoveSink(&log);
    r.passed = result.passed;
    EXPECT_TRUE(result.passed) << result.failure;
    r.trace = TraceLines(*engine);
    r.log = SceneLog(log.lines);
    return r;
}

// A scripted mouse and keyboard: press the menu's start button with the left hand's ray,
// walk, take the right hand and close its grip, look around.
struct HandsByMouse {
    // Seed 5 and 60 logic frames a second; a replay must use the same values to reach the same
    // trace.
    SimSession session{Scenes() / "escape_room.scene.json", 5, 60.0};
    LogCollector log;

    // Recording starts before the first frame, so the recorder's frame count can be compared with
    // the engine's own.
    HandsByMouse() {
        session.GetEngine().log.AddSink(&log);
        session.TakeControls();
        session.StartRecording();
    }
    ~HandsByMouse() { session.GetEngine().log.RemoveSink(&log); }

    // Repeats one input for a number of frames. One-shot requests such as takeLeft or gripToggle
    // are therefore run for a single frame, or they would be asked for again in the next.
    void Run(SimInput in, int frames) {
        for (int i = 0; i < frames; ++i)
            session.Frame(in);
    }
    // Puts the cursor where the object's position appears in the session's present camera. The
    // result holds only while camera and object stay put, so it is computed just before use. A
    // missing object fails the test and leaves the cursor at its default.
    SimInput AimAt(const std::string& name) {
        SimInput in;
        const SceneObject* o = session.GetEngine().GetScene().Find(name);
        EXPECT_TRUE(o) << name;
        if (o)
            session.Camera(session.viewAspect).Project(o->GetTransform().Position(), in.cursor);
        in.cursorInView = true;
        return in;
    }
    // The order matters: the left hand is taken before it aims, and the aim is held for 4 frames
    // before the trigger closes. The script is 6 + 1 + 4 + 2 + 3 + 20 + 1 + 10 + 5 = 52 frames
    // long.
    void Play() {
        Run({}, 6);
        SimInput take = AimAt("Start Button");
        take.takeLeft = true;
        Run(take, 1);
        SimInput aim = AimAt("Start Button");
        Run(aim, 4);
        // Down for two frames, then up for three, so the recording holds both the press and the
        // release.
        aim.trigger = true;
        Run(aim, 2);
        aim.trigger = false;
        Run(aim, 3);
        SimInput walk;
        walk.move = Vec3(0.3f, 0.0f, 1.0f);
        Run(walk, 20);
        SimInput right;
        right.takeRight = true;
        right.gripToggle = true;
        Run(right, 1);
        SimInput look;
        look.look = Vec2(4.0f, -1.0f);
        look.wheel = 1.0f;
        Run(look, 10);
        Run({}, 5);
    }
};

TEST(SimRecording, ReplaysThroughPlayToTheSameLogAndTrace) {
    HandsByMouse hands;
    ASSERT_TRUE(hands.session.Ok());
    hands.Play();
    const std::vector<std::string> trace = TraceLines(hands.session.GetEngine());
    const std::vector<std::string> log = SceneLog(hands.log.lines);
    // The mouse pressed the start button: the menu went away.
    bool menuHidden = false;
    for (const std::string& t : trace)
        menuHidden = menuHidden || t.find("Start Menu") != std::string::npos;
    EXPECT_TRUE(menuHidden) << "the start button was not pressed";
    EXPECT_FALSE(hands.session.GetEngine().GetScene().Find("Start Menu"));

    const std::string json = hands.session.Recorder()->ToJson("escape_room", hands.session.Seed(), 60.0);
    // Equal counts mean that no frame ran unrecorded.
    EXPECT_EQ(hands.session.Recorder()->Frames(), hands.session.GetEngine().time.frameCount);
    const Replay replay = ReplayRecording(json);
    EXPECT_EQ(replay.trace, trace);
    EXPECT_EQ(replay.log, log);
}

// The counterpart of the test above: it shows that the trace comparison notices a lost input. The
// altered recording must still parse and pass, since ReplayRecording expects both.
TEST(SimRecording, AReplayWithoutTheTriggerDiffers) {
    HandsByMouse hands;
    ASSERT_TRUE(hands.session.Ok());
    hands.Play();
    std::string json = hands.session.Recorder()->ToJson("escape_room", hands.session.Seed(), 60.0);
    const std::string pressed = "\"trigger\": 1,";
    ASSERT_NE(json.find(pressed), std::string::npos);
    // The search resumes at the spot just replaced; as the new text no longer matches, the loop
    // moves on and ends.
    for (size_t at = json.find(pressed); at != std::string::npos; at = json.find(pressed, at))
        json.replace(at, pressed.size(), "\"trigger\": 0,");
    const Replay replay = ReplayRecording(json);
    EXPECT_NE(replay.trace, TraceLines(hands.session.GetEngine()));
}

// F and LeftControl are held for two frames, LeftControl alone for one more, then nothing for
// four. The recorder must turn these sets of held keys into hold and release steps, with
// LeftControl written as the button Fire1 and not as a key.
TEST(SimRecording, KeysReachTheSceneAndReplayAsKeyAndButtonSteps) {
    SimSession session(Scenes() / "props_gallery.scene.json", 3, 60.0);
    ASSERT_TRUE(session.Ok());
    LogCollector log;
    session.GetEngine().log.AddSink(&log);
    session.TakeControls();
    session.StartRecording();
    SimInput in;
    session.Frame(in);
    in.keys = {KeyCode::F, KeyCode::LeftControl};  // the torch's key, and Fire1's first key
    session.Frame(in);
    session.Frame(in);
    // F goes up one frame before LeftControl, so the two releases fall into different frames.
    in.keys = {KeyCode::LeftControl};
    session.Frame(in);
    in.keys = {};
    for (int i = 0; i < 4; ++i)
        session.Frame(in);
    session.GetEngine().log.RemoveSink(&log);
    const auto* torch = session.GetEngine().GetScene().Find("Torch Light");
    ASSERT_TRUE(torch);
    EXPECT_NE(session.GetEngine().trace.Count("light"), 0u);

    const std::string json = session.Recorder()->ToJson("props_gallery", session.Seed(), 60.0);
    EXPECT_NE(json.find("{\"do\": \"key\", \"key\": \"F\", \"hold\": true}"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"do\": \"key\", \"key\": \"F\", \"release\": true}"), std::string::npos);
    EXPECT_NE(json.find("{\"do\": \"button\", \"name\": \"Fire1\", \"hold\": true}"), std::string::npos);
    EXPECT_NE(json.find("{\"do\": \"button\", \"name\": \"Fire1\", \"release\": true}"), std::string::npos);
    const Replay replay = ReplayRecording(json);
    EXPECT_EQ(replay.trace, TraceLines(session.GetEngine()));
    EXPECT_EQ(replay.log, SceneLog(log.lines));
    // Without the keys the torch stays dark: the keys made the difference.
    std::string dark = json;
    // The comma and line break are cut along with the step, which leaves the list valid JSON. If a
    // step is not found, erase throws std::out_of_range and the test fails. The Fire1 steps stay
    // in.
    for (const char* step : {"{\"do\": \"key\", \"key\": \"F\", \"hold\": true},\n",
                             "{\"do\": \"key\", \"key\": \"F\", \"release\": true},\n"})
        dark.erase(dark.find(step), std::string(step).size());
    EXPECT_NE(ReplayRecording(dark).trace, replay.trace);
}

// Seven idle frames must give one pose step with a count of 7, not seven steps. No settle frames
// may be added either.
TEST(SimRecording, EqualFramesBecomeOneStep) {
    HandsByMouse hands;
    hands.Run({}, 7);
    const std::string json = hands.session.Recorder()->ToJson("escape_room", 5, 60.0);
    const PlaythroughParse parsed = ParsePlaythrough(json, "recorded.json");
    ASSERT_TRUE(parsed.Ok()) << parsed.errors.front();
    ASSERT_EQ(parsed.playthrough->steps.size(), 1u);
    EXPECT_EQ(parsed.playthrough->steps[0]->As<PoseStep>().frames, 7);
    EXPECT_EQ(parsed.playthrough->settleFrames, 0);
}

// A recording or a screenshot that the disk cannot take is a failure with its reason, not
// a success with a lost file (the buffered write only fails when it is flushed).
TEST(SimRecording, AFullDiskIsReportedWithItsReason) {
    // On Linux this device opens normally and refuses the data with "no space left", so the
    // failure comes from writing and not from opening. Systems without it skip the test.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    HandsByMouse hands;
    hands.Run({}, 3);
    std::string error;
    EXPECT_FALSE(hands.session.Recorder()->Write("/dev/full", "escape_room", 5, 60.0, error));
    EXPECT_EQ(error, "/dev/full: cannot write the recording (No space left on device)");
    Image img;
    img.width = 64;
    img.height = 64;
    // Four bytes a pixel: 64 * 64 * 4 = 16384.
    img.rgba.assign(64 * 64 * 4, 200);
    // `error` still holds the recording's message here; the exact comparison below shows that it
    // is replaced, not added to.
    EXPECT_FALSE(WritePng("/dev/full", img, error));
    EXPECT_EQ(error, "/dev/full: cannot write the screenshot (No space left on device)");
}

// FramesDue takes elapsed seconds and carries the unused part over to the next call. At 50 frames
// a second one frame is 0.02 s, so the calls depend on each other and cannot be reordered.
TEST(SimSession, RunsWholeLogicFramesWhateverTheDrawingRate) {
    SimSession session(Scenes() / "escape_room.scene.json", 1, 50.0);
    ASSERT_TRUE(session.Ok());
    EXPECT_EQ(session.FramesDue(0.01), 0);  // half a frame
    EXPECT_EQ(session.FramesDue(0.01), 1);  // the other half
    // 0.05 s is 2.5 frames: two are due and half a frame is carried on.
    EXPECT_EQ(session.FramesDue(0.05), 2);
    session.speed = 2.0;
    // At double speed 0.05 s counts as 0.1 s, or 5 frames; with the half carried over that makes
    // 5.5, so 5 are due.
    EXPECT_EQ(session.FramesDue(0.05), 5);
    // One second at double speed would be 100 frames. Eight are given and the rest is forgotten,
    // so the next 0.02 s yields just its own 2.
    EXPECT_EQ(session.FramesDue(1.0), 8) << "a stall is capped";
    EXPECT_EQ(session.FramesDue(0.02), 2) << "and its backlog dropped";
    session.paused = true;
    EXPECT_EQ(session.FramesDue(1.0), 0);
}

// A failed load is reported through Ok and Problems, not thrown by the constructor. The list is
// asserted to be non-empty first because front() on an empty vector is undefined.
TEST(SimSession, ABrokenSceneNamesItsProblem) {
    SimSession session(Scenes() / "no_such_room.scene.json", 1);
    EXPECT_FALSE(session.Ok());
    ASSERT_FALSE(session.Problems().empty());
    EXPECT_NE(session.Problems().front().find("no_such_room"), std::string::npos)
        << session.Problems().front();
}

// Gives each test a fresh engine with one Light on an object "Lamp". `light` and `type` are
// borrowed pointers, into the engine's scene and the shared registry.
class FieldAdapterTest : public ::testing::Test {
protected:
    FieldAdapterTest() : engine(&Registry()) {
        light = engine.GetScene().CreateObject("Lamp").AddComponent<Light>();
        type = Registry().TypeOf(*light);
    }
    // Built on first use, shared by the tests and never deleted, so pointers and references into
    // it stay valid until the process ends. Since it is shared, a test must not change its
    // entries.
    static const TypeRegistry& Registry() {
        static const TypeRegistry* r = [] {
            auto* reg = new TypeRegistry;
            RegisterAllTypes(*reg);
            return reg;
        }();
        return *r;
    }
    // Looks only among Light's fields, and the name must exist there because the result is
    // dereferenced unchecked. Fields of other components are looked up through their own TypeInfo.
    const FieldInfo& Field(const char* name) { return *type->FindField(name); }
    Engine engine;
    Light* light = nullptr;
    const TypeInfo* type = nullptr;
};

TEST_F(FieldAdapterTest, ReadsAndWritesEachKindThroughTheRegistry) {
    FieldValue intensity = ReadFieldValue(*light, Field("intensity"));
    EXPECT_EQ(intensity.view, FieldView::Number);
    EXPECT_FALSE(intensity.integer);
    EXPECT_EQ(intensity.number, 1.0);
    // 2.5, like the colour parts below, is exact in binary, so double and float can be compared
    // for equality.
    intensity.number = 2.5;
    EXPECT_TRUE(WriteFieldValue(*light, Field("intensity"), intensity));
    EXPECT_EQ(light->Intensity(), 2.5f);

    FieldValue kind = ReadFieldValue(*light, Field("type"));
    EXPECT_EQ(kind.view, FieldView::Enum);
    EXPECT_EQ(kind.enumIndex, static_cast<int>(LightType::Point));
    kind.enumIndex = static_cast<int>(LightType::Spot);
    EXPECT_TRUE(WriteFieldValue(*light, Field("type"), kind));
    EXPECT_EQ(light->type, LightType::Spot);
    // A refused write must leave the component as it was: the type is still the Spot written
    // before.
    kind.enumIndex = 99;
    EXPECT_FALSE(WriteFieldValue(*light, Field("type"), kind)) << "no such enum value";
    EXPECT_EQ(light->type, LightType::Spot);

    FieldValue color = ReadFieldValue(*light, Field("color"));
    EXPECT_EQ(color.view, FieldView::Color);
    color.c = Color{0.5f, 0.25f, 0.0f, 1.0f};
    EXPECT_TRUE(WriteFieldValue(*light, Field("color"), color));
    EXPECT_EQ(light->GetColor(), (Color{0.5f, 0.25f, 0.0f, 1.0f}));

    FieldValue enabled = ReadFieldValue(*light, Field("enabled"));
    EXPECT_EQ(enabled.view, FieldView::Bool);
    EXPECT_TRUE(enabled.b);

    FieldValue cookie = ReadFieldValue(*light, Field("cookie"));
    EXPECT_EQ(cookie.view, FieldView::Text);
    EXPECT_EQ(cookie.text, "null") << "as the field codec writes it";
    EXPECT_FALSE(cookie.editable);
    // Even the unchanged value is refused: a field that is not editable takes no write at all.
    EXPECT_FALSE(WriteFieldValue(*light, Field("cookie"), cookie));
}

// A number out of range is no error: the write succeeds and stores the nearest limit, so 500
// becomes 179. Callers that need the stored value must read the field again.
TEST_F(FieldAdapterTest, ClampsNumbersToTheDescribedRange) {
    FieldValue v = ReadFieldValue(*light, Field("spotAngle"));
    v.number = 500.0;
    EXPECT_TRUE(WriteFieldValue(*light, Field("spotAngle"), v));
    EXPECT_EQ(light->spotAngle, 179.0f);
    v.view = FieldView::Bool;
    EXPECT_FALSE(WriteFieldValue(*light, Field("spotAngle"), v)) << "a value of another view is refused";
    EXPECT_EQ(light->spotAngle, 179.0f);
}

TEST_F(FieldAdapterTest, ShowsListsAsTextAndRefusesReadOnlyFields) {
    Renderer* r = light->Owner().AddComponent<Renderer>();
    auto m = std::make_shared<Material>();
    m->name = "Glass";
    // The empty slot must survive as `null` in its place, and the material is shown by its name.
    r->SetSharedMaterials({m, nullptr});
    const TypeInfo* rt = Registry().TypeOf(*r);
    const FieldValue list = ReadFieldValue(*r, *rt->FindField("materials"));
    EXPECT_EQ(list.view, FieldView::Text);
    EXPECT_EQ(list.text, "[\"Glass\",null]") << "as the field codec writes it";
    EXPECT_FALSE(list.editable);

    // A copy of the registry's entry, so that setting the flag does not make meshSize read-only
    // for the other tests.
    FieldInfo readOnly = *rt->FindField("meshSize");
    readOnly.readOnly = true;
    FieldValue size = ReadFieldValue(*r, readOnly);
    EXPECT_FALSE(size.editable);
    size.v = Vec3(2.0f);
    EXPECT_FALSE(WriteFieldValue(*r, readOnly, size));
    EXPECT_EQ(r->meshSize, Vec3(1.0f));
}

// Notes and the message list are multi-line texts: the inspector edits them as text areas,
// whole, however long; an ordinary string stays a one-line field.
TEST_F(FieldAdapterTest, EditsMultiLineTextsWholeWithoutACap) {
    // The components are created by their registered names and held as plain Component pointers;
    // TypeOf then finds the description from the object itself.
    Component* notes = Registry().Find("Notes")->create(light->Owner());
    Component* messages = Registry().Find("ShowMessageFromList")->create(light->Owner());
    const FieldInfo& notesField = *Registry().TypeOf(*notes)->FindField("notes");
    const FieldInfo& messagesField = *Registry().TypeOf(*messages)->FindField("messages");
    EXPECT_EQ(notesField.textAreaLines, std::make_pair(20, 1000));

    FieldValue text = ReadFieldValue(*notes, notesField);
    EXPECT_EQ(text.view, FieldView::TextArea);
    EXPECT_EQ(text.text, "- Add notes here");
    std::string longText;
    // 400 lines make 12290 characters, enough to show up a fixed-size edit buffer.
    for (int i = 0; i < 400; ++i)
        longText += "line " + std::to_string(i) + " of the author's notes\n";
    text.text = longText;
    EXPECT_TRUE(WriteFieldValue(*notes, notesField, text));
    EXPECT_EQ(ReadFieldValue(*notes, notesField).text, longText) << "nothing cut short";

    FieldValue list = ReadFieldValue(*messages, messagesField);
    EXPECT_EQ(list.view, FieldView::TextList);
    EXPECT_TRUE(list.editable);
    // The first entry has a line break of its own, so reading back two entries shows that breaks
    // inside a text are not taken for the border between texts.
    list.texts = {"Welcome.\nFind the fuses.", longText};
    EXPECT_TRUE(WriteFieldValue(*messages, messagesField, list));
    EXPECT_EQ(ReadFieldValue(*messages, messagesField).texts, list.texts);
}

TEST(Png, RoundTripsAndRefusesDamage) {
    Image img;
    img.width = 300;
    img.height = 260;
    img.rgba.resize(static_cast<size_t>(img.width) * img.height * 4);
    // The product alone would repeat every 256 bytes; adding i / 1000 shifts the pattern along the
    // 312000 bytes, so misplaced data is less likely to compare equal.
    for (size_t i = 0; i < img.rgba.size(); ++i)
        img.rgba[i] = static_cast<uint8_t>(i * 7 + i / 1000);
    std::vector<uint8_t> bytes = EncodePng(img);
    Image back;
    ASSERT_TRUE(DecodePng(bytes, back));
    EXPECT_EQ(back.width, 300);
    EXPECT_EQ(back.height, 260);
    EXPECT_EQ(back.rgba, img.rgba);
    std::vector<uint8_t> damaged = bytes;
    // Flips one bit halfway through the file, well inside the pixel data; a CRC-32 detects any
    // single-bit change.
    damaged[damaged.size() / 2] ^= 0x40;
    EXPECT_FALSE(DecodePng(damaged, back)) << "a damaged chunk fails its checksum";
    Image other = img;
    other.height = 259;
    // The 33 bytes copied below are the 8-byte signature and the 25-byte header chunk with its own
    // checksum. The header is therefore valid in itself, and the refusal has to come from the data
    // being one row short.
    std::vector<uint8_t> shorter = EncodePng(other);
    // The header of the taller picture over the data of the shorter one.
    std::copy(bytes.begin(), bytes.begin() + 33, shorter.begin());
    EXPECT_FALSE(DecodePng(shorter, back)) << "data that does not fill the picture";
    EXPECT_FALSE(DecodePng({1, 2, 3}, back));
}

}  // namespace
}  // namespace keyhole
