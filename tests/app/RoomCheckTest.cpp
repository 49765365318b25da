// The room checks of `keyhole check`: each case is a small room that loads; the check warns
// exactly when the room cannot work, at the place the author has to change.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/Commands.h"
#include "engine/Engine.h"
#include "engine/FieldCodec.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "runtime/Runtime.h"
#include "scenefile/RoomChecks.h"
#include "scenefile/SceneFile.h"
#include "tests/support/TextEdits.h"

namespace keyhole {
namespace {

// The root of the source tree, given by a macro when the test is compiled. The tests here read the
// bundled project and scenes from below it and write their own rooms to temporary folders.
const std::filesystem::path kSource = KEYHOLE_SOURCE_DIR;

// Gives each test a fresh registry and an engine set up with the bundled project's settings. Tests
// that need just the findings pass room text to Warnings. Tests of the command's printed output,
// or of prefab files, write real files into a RoomFolder and call RunCheck on them.
class RoomCheckTest : public ::testing::Test {
protected:
    // The registry is filled before the engine gets a pointer to it, and the project settings are
    // applied last because they go into the engine. A fatal failure here makes gtest skip the test
    // body, so no test runs against a half-prepared engine.
    void SetUp() override {
        BuildTypeRegistry(registry);
        engine = MakeRuntime({.registry = &registry});
        std::ostringstream err;
        ASSERT_TRUE(SetUpProject(*engine, kSource / "scenes/project.json", {}, err)) << err.str();
    }
    // Builds `text` (which must load) and returns its warnings.
    std::vector<SceneProblem> Warnings(const std::string& text, const ProjectSettings* settings = nullptr) {
        // The name is a label for the problems: the text comes from memory, and the cases expect
        // this same name back in each warning's file. Places are kept because the cases also
        // require a line and a column.
        SceneBuild build = BuildScene(*engine, text, "room.scene.json", {.keepPlaces = true});
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not
        // compile in a function that returns a vector. A room that fails to load returns no
        // warnings, but the failure is already recorded, so a case that expects none cannot pass
        // by accident.
        EXPECT_TRUE(build.Ok()) << (build.problems.empty() ? "" : FormatProblem(build.problems[0]));
        if (!build.Ok())
            return {};
        // The settings passed here affect the check alone, since the room was already built with
        // the engine's own. As the room is not on disk, the scenes folder is passed too: the asset
        // cases name files relative to it, such as assets/sounds/hum.wav.
        return CheckRoom(*build.scene, build.data, registry, settings ? *settings : engine->settings,
                         kSource / "scenes");
    }
    // A scratch room folder with the bundled project file and a prefabs folder.
    static std::filesystem::path RoomFolder(const std::string& name) {
        // The process id keeps test processes that run at the same time apart: with id 4242, the
        // name roomcheck gives keyhole-roomcheck-4242.
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("keyhole-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "prefabs");
        // Overwriting lets a folder left behind under the same name be used again; without the
        // option, copy_file fails when the target exists.
        std::filesystem::copy_file(kSource / "scenes/project.json", dir / "project.json",
                                   std::filesystem::copy_options::overwrite_existing);
        return dir;
    }
    // Declared before the engine so that it is destroyed after it: the engine holds a pointer to
    // this registry.
    TypeRegistry registry;
    std::unique_ptr<Engine> engine;
};

std::string Room(const std::string& objects) {
    return "{\"objects\": [\n" + objects + "\n]}";
}

// A socket whose unlocker names itself and the Cabinet, so both of its references are filled and
// it adds no warning of its own. It takes two lines, which matters to the line on which the
// Cabinet lands.
const std::string kSocket =
    R"({"name": "Socket", "components": [{"type": "SocketInteractor"},
         {"type": "KeySocketUnlocker", "socket": "Socket", "lockable": "Cabinet"}]})";

// Puts the key at index 0, the socket at 1 and the cabinet at 2, so a lock warning points into
// /objects/2. The key's identifier is inserted as it is, without JSON escaping, and lockFields is
// raw JSON members, so a case can add more of them, such as isLocked.
std::string KeyAndLock(const std::string& keyID, const std::string& lockFields) {
    return Room(R"({"name": "Key", "components": [{"type": "VRKey", "keyID": ")" + keyID + R"("}]},)" + "\n" +
                kSocket + ",\n" + R"({"name": "Cabinet", "components": [{"type": "LockableObject", )" +
                lockFields + "}]}");
}

// Builds a box with its slots as children, followed by loose fuses. The four numbers vary
// independently, so a case can break one condition and keep the other: (2, 2, 1, 1) has slots
// enough but one working fuse, while (3, 2, 3, 0) has fuses enough but two slots.
std::string FuseBox(int required, int slots, int working, int broken) {
    std::string objects =
        R"({"name": "Box", "components": [{"type": "FuseBoxManager", "requiredWorkingFuses": )" +
        std::to_string(required) + R"(, "fuseSlots": [)";
    // The manager refers to its slots by path, Box/Slot 0, Box/Slot 1 and so on. These must match
    // the names given to the children below, or the references would name objects that are not
    // there.
    for (int i = 0; i < slots; ++i)
        objects += std::string(i ? ", " : "") + "\"Box/Slot " + std::to_string(i) + "\"";
    objects += "]}], \"children\": [";
    for (int i = 0; i < slots; ++i)
        objects +=
            std::string(i ? ", " : "") + R"({"name": "Slot )" + std::to_string(i) +
            R"(", "components": [{"type": "SocketInteractor"}, {"type": "FuseBoxSlot", "socket": "Box/Slot )" +
            std::to_string(i) + "\"}]}";
    objects += "]}";
    // The working fuses come first: with working 2 and broken 1, fuses 0 and 1 get true and fuse 2
    // gets false. The comma can lead each fuse because the box always stands before them.
    for (int i = 0; i < working + broken; ++i)
        objects += R"(, {"name": "Fuse", "components": [{"type": "FuseID", "isWorkingFuse": )" +
                   std::string(i < working ? "true" : "false") + "}]}";
    return Room(objects);
}

// The plug is object 0 and the slot is the second component of object 1, hence the pointer
// /objects/1/components/1/correctPlugID when the two identifiers differ.
std::string Plug(const std::string& plugID, const std::string& expected) {
    return Room(R"({"name": "Plug", "components": [{"type": "PlugID", "plugID": ")" + plugID + R"("}]},
{"name": "Plug Socket", "components": [{"type": "SocketInteractor"},
  {"type": "SocketPuzzleSlot", "socket": "Plug Socket", "correctPlugID": ")" +
                expected + "\"}]}");
}

// Written out in full because Room has no place for the assets member. The speaker uses the asset
// by its id, so the file name is the one thing that varies between the sound cases.
std::string Sound(const std::string& file) {
    return R"({"assets": {"sounds": [{"id": "hum", "file": ")" + file + R"("}]},
"objects": [{"name": "Speaker", "components": [{"type": "AudioSource", "clip": "hum"}]}]})";
}

TEST_F(RoomCheckTest, WarnsExactlyWhenTheRoomCannotWork) {
    // Each room that should warn has one fault and is otherwise complete, because the loop demands
    // exactly one warning. The drawer, for instance, names itself as handleGrab and has a
    // GrabInteractable, so that its key is all that can be complained about.
    const struct {
        const char* what;
        std::string scene;
        std::string warning;  // empty: no warning
        std::string pointer;
    } cases[] = {
        {"the key fits", KeyAndLock("CAB-1", R"("requiredKeyID": "CAB-1")"), "", ""},
        {"no key fits (case differs)", KeyAndLock("cab-1", R"("requiredKeyID": "CAB-1")"),
         "LockableObject on 'Cabinet' needs the key \"CAB-1\", but no VRKey in the scene carries it (the "
         "keys "
         "carry \"cab-1\"; identifiers must match exactly)",
         "/objects/2/components/0/requiredKeyID"},
        {"an open lock needs no key", KeyAndLock("other", R"("requiredKeyID": "CAB-1", "isLocked": false)"),
         "", ""},
        {"a drawer no key fits",
         Room(R"({"name": "Drawer", "components": [{"type": "VRLockableDrawer", "requiredKeyID": "D-7",
                  "handleGrab": "Drawer"}, {"type": "GrabInteractable"}]})"),
         "VRLockableDrawer on 'Drawer' needs the key \"D-7\", but no VRKey in the scene carries it",
         "/objects/0/components/0/requiredKeyID"},
        {"the plug fits", Plug("P1", "P1"), "", ""},
        {"no plug fits", Plug("P1", "P2"),
         "SocketPuzzleSlot on 'Plug Socket' expects the plug \"P2\", but no PlugID in the scene carries it",
         "/objects/1/components/1/correctPlugID"},
        {"enough slots and working fuses", FuseBox(2, 2, 2, 1), "", ""},
        {"too few working fuses", FuseBox(2, 2, 1, 1),
         "FuseBoxManager on 'Box' needs 2 working fuses, but the scene has only 1 working fuse",
         "/objects/0/components/0/requiredWorkingFuses"},
        {"too few slots", FuseBox(3, 2, 3, 0),
         "FuseBoxManager on 'Box' needs 3 working fuses, but has only 2 fuse slots to hold them",
         "/objects/0/components/0/requiredWorkingFuses"},
        {"a required reference left empty",
         Room(R"({"name": "Socket", "components": [{"type": "SocketInteractor"},
                  {"type": "KeySocketUnlocker", "socket": "Socket"}]})"),
         "KeySocketUnlocker on 'Socket' needs \"lockable\" (a LockableObject), which is empty",
         "/objects/0/components/1/lockable"},
        {"a required reference set to null",
         Room(R"({"name": "Door", "components": [{"type": "DoorLock", "doorHandle": null}]})"),
         "DoorLock on 'Door' needs \"doorHandle\"", "/objects/0/components/0/doorHandle"},
        {"a required input action left empty",
         Room(R"({"name": "Ray", "components": [{"type": "RayInteractor"},
                  {"type": "SimulatorRayToggle", "ray": "Ray"}]})"),
         "SimulatorRayToggle on 'Ray' needs \"toggleAction\", which is empty",
         "/objects/0/components/1/toggleAction"},
        {"a required input action set", Room(R"({"name": "Ray", "components": [{"type": "RayInteractor"},
                  {"type": "SimulatorRayToggle", "ray": "Ray", "toggleAction": {"type": "Button"}}]})"),
         "", ""},
        {"a control without its moving part", Room(R"({"name": "Knob", "components": [{"type": "XRKnob"}]})"),
         "XRKnob on 'Knob' needs \"knobTransform\" (a Transform), which is empty",
         "/objects/0/components/0/knobTransform"},
        {"a tag the project defines",
         Room(R"({"name": "Corner", "components": [{"type": "OnTrigger", "requiredTag": "Torch"}]})"), "",
         ""},
        {"a misspelt tag",
         Room(R"({"name": "Corner", "components": [{"type": "OnTrigger", "requiredTag": "torch"}]})"),
         "OnTrigger on 'Corner' names the tag \"torch\" in \"requiredTag\", which the project does not "
         "define, "
         "so nothing ever matches it — did you mean 'Torch'?",
         "/objects/0/components/0/requiredTag"},
        {"an asset file that exists", Sound("assets/sounds/hum.wav"), "", ""},
        {"an asset file that does not exist", Sound("assets/sounds/hum2.wav"),
         "asset \"hum\" names the file \"assets/sounds/hum2.wav\", which does not exist",
         "/assets/sounds/0/file"},
        {"an asset file that is not a sound", Sound("project.json"),
         "asset \"hum\": ", "/assets/sounds/0/file"},
    };
    for (const auto& c : cases) {
        // Adds the case's description to any failure below, since the cases all share the same
        // assertion lines.
        SCOPED_TRACE(c.what);
        const std::vector<SceneProblem> warnings = Warnings(c.scene);
        if (c.warning.empty()) {
            // The text after an assertion is evaluated only when it fails, which here means that
            // there is a first warning to print.
            EXPECT_TRUE(warnings.empty()) << FormatProblem(warnings[0]);
            continue;
        }
        // A count other than one on a list that is not empty means at least two, so index 1 exists
        // when this message is built; it shows the surplus warning. The assertion is fatal because
        // the lines after it read the first warning.
        ASSERT_EQ(warnings.size(), 1u) << (warnings.empty() ? "" : FormatProblem(warnings[1]));
        // The expected text need only occur in the message, so a case may give just its start, as
        // the one for a file that is not a sound does. The pointer, in contrast, must match in
        // full.
        EXPECT_NE(warnings[0].message.find(c.warning), std::string::npos) << warnings[0].message;
        EXPECT_EQ(warnings[0].pointer, c.pointer);
        EXPECT_EQ(warnings[0].file, "room.scene.json");
        // A position is required even where the field is not in the text at all, as with the
        // missing lockable: the pointer names the field, and the line and column still have to
        // lead somewhere in the room.
        EXPECT_GT(warnings[0].line, 0u);
        EXPECT_GT(warnings[0].column, 0u);
    }
}

// The references a component cannot work without are marked so, and `check` warns on them.
TEST_F(RoomCheckTest, RequiredReferencesAreMarked) {
    // Pairs of component type and field. The room cases above show the warning itself for a few of
    // them; this table checks the flag in the registry, without building a room for each.
    const std::pair<const char*, const char*> required[] = {
        {"RayModeManager", "leftHandRay"},
        {"RayToggle", "ray"},
        {"SimulatorRayToggle", "ray"},
        {"SimulatorRayToggle", "toggleAction"},
        {"XRButton", "buttonTransform"},
        {"XRKnob", "knobTransform"},
        {"XRLever", "handle"},
        {"XRSlider", "handle"},
        {"XRSlider", "start"},
        {"XRSlider", "end"},
        {"XRJoystick", "handle"},
        {"SetMaterialColor", "material"},
        {"MatchRotation", "targetTransform"},
        {"ShowMessageFromList", "messageOutput"},
        {"SpawnObject", "originalObject"},
        {"SpawnObject", "spawnPosition"},
        {"SpawnFromList", "spawnPoint"},
        {"LaunchProjectile", "projectileTemplate"},
        {"LaunchProjectile", "startPoint"},
        {"CreateTrail", "trailTemplate"},
        {"ToggleRay", "directInteractor"},
        {"ManuallySelectObject", "interactable"},
        {"ExampleBullet", "bullet"},
    };
    for (const auto& [type, field] : required) {
        const TypeInfo* t = registry.Find(type);
        // Fatal, like the check on the field below, because the next statement goes through the
        // pointer. A type or field that was renamed thus fails by name here instead of crashing
        // the test.
        ASSERT_NE(t, nullptr) << type;
        const FieldInfo* f = t->FindField(field);
        ASSERT_NE(f, nullptr) << type << "." << field;
        EXPECT_TRUE(f->required) << type << "." << field;
    }
}

// A value edited from text (the playthrough's `set`, the inspector's text entry) goes through
// the codec: an authored value outside its authoring range is taken, an engine limit refuses.
TEST_F(RoomCheckTest, EditsFromTextTakeAuthoringRangesButKeepEngineLimits) {
    // The knob names itself as its moving part. Its starting value of 1.5 has to survive loading
    // unchanged, which is checked before any edit is made.
    SceneBuild build = BuildScene(*engine, Room(R"({"name": "Knob", "components": [{"type": "XRKnob",
        "knobTransform": "Knob", "defaultValue": 1.5}, {"type": "RigidBody"}]})"),
                                  "room.scene.json");
    ASSERT_TRUE(build.Ok()) << FormatProblem(build.problems[0]);
    SceneObject* knob = build.scene->Find("Knob");
    ASSERT_NE(knob, nullptr);
    // Components are taken by position, in the order the room lists them: the knob first, the body
    // second. Reordering them in the text would make the field lookups below search the wrong
    // type.
    Component* control = knob->Components()[0].get();
    Component* body = knob->Components()[1].get();
    const FieldInfo& defaultValue = *registry.TypeOf(*control)->FindField("defaultValue");
    const FieldInfo& mass = *registry.TypeOf(*body)->FindField("mass");
    EXPECT_EQ(FormatField(defaultValue, defaultValue.address(control)), "1.5") << "loaded as written";
    // Takes the problems of both edits below. That exactly one is found at the end therefore also
    // shows that the edit of defaultValue, which was accepted, reported nothing.
    testing::TextEdits edits(engine->settings);
    // The codec writes straight into the component through the field's address, so formatting the
    // same address afterwards shows the stored value. The text -2 comes back as -2.0, because it
    // is formatted from the number and not kept as typed.
    EXPECT_TRUE(ParseField(defaultValue, defaultValue.address(control), "-2", edits));
    EXPECT_EQ(FormatField(defaultValue, defaultValue.address(control)), "-2.0");
    // The same text is refused for mass, which has an engine limit: the call returns false and the
    // reason, with the permitted range, is added to the collected problems.
    EXPECT_FALSE(ParseField(mass, mass.address(body), "-2", edits));
    ASSERT_EQ(edits.problems.size(), 1u);
    EXPECT_NE(edits.problems[0].find("must be between 0 and 1e+06"), std::string::npos) << edits.problems[0];
}

TEST_F(RoomCheckTest, NamesTheComponentsLookUpMustBeInTheProject) {
    // None of the layer, tag and button names expected below is written in this room; they belong
    // to the component types. That is why the warnings point at whole components and not at
    // fields.
    const std::string scene = Room(R"({"name": "Cup", "components": [{"type": "XRGrabCollisionControl"},
        {"type": "XRGrabIgnoreEnvironment"}]},
      {"name": "Monitor", "components": [{"type": "ExplodableMonitor"}]},
      {"name": "Gun", "components": [{"type": "ExampleBullet", "bullet": "Cup"}]})");
    EXPECT_TRUE(Warnings(scene).empty()) << "the bundled project has them all";
    // Default settings, which define none of these names. The engine still builds the room with
    // the bundled project, so the difference between the two results comes from the check alone.
    const ProjectSettings bare;
    const std::vector<SceneProblem> warnings = Warnings(scene, &bare);
    ASSERT_EQ(warnings.size(), 4u);
    const char* expected[] = {"the physics layer \"HeldObject\"", "the tag \"Environment\"",
                              "the tag \"bullet\"", "the input button \"Fire1\""};
    const char* pointers[] = {"/objects/0/components/0", "/objects/0/components/1", "/objects/1/components/0",
                              "/objects/2/components/0"};
    // Compared by position, so the order counts too: warnings follow the objects and, within the
    // Cup, its components.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NE(warnings[i].message.find(expected[i]), std::string::npos) << warnings[i].message;
        EXPECT_EQ(warnings[i].pointer, pointers[i]);
    }
}

TEST_F(RoomCheckTest, BundledScenesHaveNoWarnings) {
    for (const auto& e : std::filesystem::directory_iterator(kSource / "scenes")) {
        // The folder also holds files that are not scenes, such as project.json and
        // scene.schema.json. The latter ends in .schema.json and so does not match.
        if (!e.path().string().ends_with(".scene.json"))
            continue;
        SceneBuild build = BuildSceneFile(*engine, e.path(), {.keepPlaces = true});
        ASSERT_TRUE(build.Ok()) << e.path();
        // A non-fatal failure for each warning, so one run lists them all, across all the scenes
        // that load.
        for (const SceneProblem& w : CheckRoom(*build.scene, build.data, registry, engine->settings))
            ADD_FAILURE() << FormatProblem(w);
    }
}

TEST_F(RoomCheckTest, CheckPrintsWarningsAndFailsOnThemOnlyWhenStrict) {
    const std::filesystem::path dir = RoomFolder("roomcheck");
    const std::string file = (dir / "room.scene.json").string();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the command reads it.
    std::ofstream(file, std::ios::binary) << KeyAndLock("cab-1", R"("requiredKeyID": "CAB-1")");
    std::ostringstream out, err;
    EXPECT_EQ(RunCheck({{file}, "", false}, out, err), kExitOk);
    EXPECT_NE(out.str().find(file + ":5:80: warning: LockableObject on 'Cabinet' needs the key"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find(file + ": ok (1 warning)"), std::string::npos) << out.str();
    CheckOptions strict{{file}, "", false};
    strict.strict = true;
    std::ostringstream out2, err2;
    // The same file gives the other exit code once strict is set. The error stream has to name the
    // option, so that a run with nothing but warnings explains why it failed.
    EXPECT_EQ(RunCheck(strict, out2, err2), kExitProblems);
    EXPECT_NE(err2.str().find("--strict"), std::string::npos) << err2.str();
    // The same room with the key's identifier fixed: no warning.
    std::ofstream(file, std::ios::binary) << KeyAndLock("CAB-1", R"("requiredKeyID": "CAB-1")");
    std::ostringstream out3, err3;
    EXPECT_EQ(RunCheck(strict, out3, err3), kExitOk);
    // Compared in full, not searched, so any leftover warning or count would show.
    EXPECT_EQ(out3.str(), file + ": ok\n");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// A warning about a part of an instance that the prefab gives is at the prefab file's line and
// column, naming the instance (each one, when instances nest), not at the instance as a whole;
// one about a field the instance sets is where the instance sets it.
TEST_F(RoomCheckTest, WarningsInsideAnInstanceAreLocatedInThePrefabFile) {
    const std::filesystem::path dir = RoomFolder("roomcheck-prefab");
    std::ofstream(dir / "prefabs/lock.prefab.json", std::ios::binary)
        << "{\"object\": {\"name\": \"Cabinet\", \"components\": [\n"
           "  {\"type\": \"LockableObject\", \"requiredKeyID\": \"CAB-1\"}],\n"
           "  \"children\": [{\"name\": \"Socket\", \"components\": [{\"type\": \"SocketInteractor\"},\n"
           "    {\"type\": \"KeySocketUnlocker\", \"socket\": \"Cabinet/Socket\"}]}]}}\n";
    std::ofstream(dir / "prefabs/pair.prefab.json", std::ios::binary)
        << "{\"object\": {\"name\": \"Pair\", \"children\": [\n"
           "  {\"instance\": \"prefabs/lock.prefab.json\"}]}}\n";
    const std::string room = (dir / "room.scene.json").string();
    const std::string lock = (dir / "prefabs/lock.prefab.json").string();
    const std::string pair = (dir / "prefabs/pair.prefab.json").string();
    const std::string key = R"({"name": "Key", "components": [{"type": "VRKey", "keyID": "cab-1"}]})";
    struct Case {
        std::string instance;  // the room's second line
        std::vector<std::string> warnings;
    };
    const std::string needsKey = "warning: LockableObject on 'Cabinet' needs the key \"CAB-1\"";
    const std::string needsLock = "warning: KeySocketUnlocker on 'Cabinet/Socket' needs \"lockable\"";
    const Case cases[] = {
        {R"({"instance": "prefabs/lock.prefab.json"})",
         {lock + ":2:47: " + needsKey,
          "(in the instance at " + room + ":3:1) (at /object/components/0/requiredKeyID)",
          lock + ":4:5: " + needsLock,
          "(in the instance at " + room + ":3:1) (at /object/children/0/components/1/lockable)"}},
        // Set where it is instanced: at the instance's own value, in the scene file.
        {R"({"instance": "prefabs/lock.prefab.json", "components": [{"type": "LockableObject", "requiredKeyID": "X"}]})",
         {room + ":3:101: warning: LockableObject on 'Cabinet' needs the key \"X\"",
          "(at /objects/1/components/0/requiredKeyID)", lock + ":4:5: " + needsLock}},
        {R"({"instance": "prefabs/pair.prefab.json"})",
         {lock + ":2:47: warning: LockableObject on 'Pair/Cabinet' needs the key \"CAB-1\"",
          "(in the instance at " + pair + ":2:3, in the instance at " + room + ":3:1)"}},
    };
    for (const Case& c : cases) {
        std::ofstream(room, std::ios::binary) << "{\"objects\": [\n"
                                              << key << ",\n"
                                              << c.instance << "\n]}\n";
        std::ostringstream out, err;
        EXPECT_EQ(RunCheck({{room}, "", false}, out, err), kExitOk) << out.str() << err.str();
        for (const std::string& w : c.warnings)
            EXPECT_NE(out.str().find(w), std::string::npos) << c.instance << "\nwanted: " << w << "\n"
                                                            << out.str();
        // The colon after the column matters: without it, the second case's warning at 3:101 would
        // match as well.
        EXPECT_EQ(out.str().find(room + ":3:1: warning"), std::string::npos)
            << "not at the instance as a whole\n"
            << out.str();
    }
    // The report for programs names the prefab file of a warning that is in one.
    std::ostringstream out, err;
    // The last flag selects the JSON report. The room file still holds the last case, the nested
    // pair, so both warnings come from the lock prefab, two levels down, while the entry they
    // belong to is that of the room.
    EXPECT_EQ(RunCheck({{room}, "", true}, out, err), kExitOk);
    const nlohmann::json report = nlohmann::json::parse(out.str());
    const nlohmann::json& warnings = report["files"][0]["warnings"];
    ASSERT_EQ(warnings.size(), 2u) << report.dump(2);
    EXPECT_EQ(warnings[0]["file"], lock) << report.dump(2);
    EXPECT_EQ(warnings[0]["line"], 2);
    EXPECT_EQ(report["files"][0]["file"], room);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// A prefab checked on its own may name assets: the scenes that instance it give them. It says
// which, where they are named; a scene that instances it without them has a problem there.
TEST_F(RoomCheckTest, APrefabOnItsOwnNamesTheAssetsItsScenesGive) {
    const std::filesystem::path dir = RoomFolder("roomcheck-assets");
    const std::string lamp = (dir / "prefabs/lamp.prefab.json").string();
    std::ofstream(lamp, std::ios::binary)
        << "{\"object\": {\"name\": \"Lamp\",\n  \"components\": [{\"type\": \"Renderer\", \"materials\": "
           "[\"metal\", \"glass\"]}]}}\n";
    std::ostringstream out, err;
    EXPECT_EQ(RunCheck({{lamp}, "", false}, out, err), kExitOk) << out.str();
    EXPECT_NE(
        out.str().find(lamp + ":2:53: warning: the prefab names the asset \"metal\" in element 0 of field "
                              "'materials', which it does not hold"),
        std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find(lamp + ":2:62: warning: the prefab names the asset \"glass\""),
              std::string::npos)
        << out.str();
    CheckOptions strict{{lamp}, "", false};
    strict.strict = true;
    std::ostringstream out2, err2;
    EXPECT_EQ(RunCheck(strict, out2, err2), kExitProblems);
    // Instanced by a scene that gives one of the two: the other is a problem, in the prefab.
    const std::string room = (dir / "room.scene.json").string();
    std::ofstream(room, std::ios::binary)
        << R"({"assets": {"materials": [{"id": "metal"}]}, "objects": [{"instance": "prefabs/lamp.prefab.json"}]})";
    std::ostringstream out3, err3;
    // The run is not strict, so this exit code shows that the missing asset is now a problem and
    // not a warning. It is still placed at the name in the prefab, 2:62.
    EXPECT_EQ(RunCheck({{room}, "", false}, out3, err3), kExitProblems);
    EXPECT_NE(out3.str().find(lamp + ":2:62: unknown asset id 'glass'"), std::string::npos) << out3.str();
    // The scene supplies metal, so the output must not mention it anywhere.
    EXPECT_EQ(out3.str().find("'metal'"), std::string::npos) << out3.str();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST_F(RoomCheckTest, ANameThatMatchesNoSceneSaysWhereItLooked) {
    std::ostringstream out, err;
    CheckOptions options{{"no_such_room"}, "", false};
    // Where a bare name is looked up. The message has to show the file name that was tried, with
    // .scene.json added.
    options.scenes = (kSource / "scenes").string();
    EXPECT_EQ(RunCheck(options, out, err), kExitProblems);
    EXPECT_NE(out.str().find("no scene 'no_such_room': looked for"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("no_such_room.scene.json"), std::string::npos) << out.str();
    std::ostringstream gout, gerr;
    EXPECT_EQ(RunGraph({"no_such_room", "", "", (kSource / "scenes").string()}, gout, gerr), kExitProblems);
    // The graph command puts the explanation on the error stream, whereas the check command above
    // prints it with its results.
    EXPECT_NE(gerr.str().find("looked for"), std::string::npos) << gerr.str();
}

}  // namespace
}  // namespace keyhole
