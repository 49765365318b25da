/*
 * Loads scenes and project settings from text and files and checks what comes out, for good input
 * and for bad. A build gives a SceneBuild with either a scene or a list of located problems, and
 * FinishScene then ends the batch so that components are created and enabled. Loading by name goes
 * through the scenes folder and replaces the engine's scene when it succeeds; a refused file
 * leaves the running scene as it was. The tests work on the engine, the scenes folder and the
 * lifecycle log of the shared fixture, and the later ones cover the size limits and the project
 * settings.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/Audio.h"
#include "engine/Button.h"
#include "engine/Rendering.h"
#include "engine/Scene.h"
#include "tests/scenefile/SceneFixture.h"

namespace keyhole::test {
namespace {

class LoaderTest : public SceneFileTest {};

TEST_F(LoaderTest, LoadsEveryKindOfValueReferenceAndListener) {
    // The numbers and names expected below are those written in this data file, so the two must be
    // changed together.
    SceneBuild b = BuildSceneFile(engine, DataDir() / "workshop.scene.json");
    ASSERT_TRUE(b.Ok()) << Problems(b);
    // Must come before the listeners are invoked and the button is clicked: until the batch ends,
    // no component has been created or enabled.
    FinishScene(b);
    Scene& s = *b.scene;
    SceneObject* door = FindPath(s, "Room/Door");
    SceneObject* lamp = FindPath(s, "Room/Lamp");
    SceneObject* panel = FindPath(s, "Room/Panel");
    SceneObject* room = FindPath(s, "Room");
    // Stops here when a path is not found, since the pointers are dereferenced from the next line
    // on.
    ASSERT_TRUE(door && lamp && panel && room);
    EXPECT_EQ(room->Tag(), "Environment");
    EXPECT_EQ(room->Layer(), engine.settings.LayerByName("Environment"));
    // One layer is checked through its name and this one as a plain number; a scene file may give
    // either.
    EXPECT_EQ(panel->Layer(), 9);
    EXPECT_FALSE(FindPath(s, "Room/Speaker")->ActiveSelf());

    const Transform& t = door->GetTransform();
    EXPECT_EQ(t.LocalPosition(), Vec3(1, 0, 2.5f));
    EXPECT_NEAR(t.LocalEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(t.LocalScale(), Vec3(1, 2, 1));

    auto* lock = door->GetComponent<TestLock>();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->requiredCount, 2);
    EXPECT_FLOAT_EQ(lock->volume, 0.75f);
    EXPECT_DOUBLE_EQ(lock->weight, 2.5);
    EXPECT_EQ(lock->smallCount, 200);
    EXPECT_FALSE(lock->locked);
    EXPECT_EQ(lock->label, "Front door");
    EXPECT_EQ(lock->offset, Vec3(0.5f, 1, 0));
    // The field holds a quaternion, not angles: 0.7071068 is sin(45 degrees), the y part of a 90
    // degree turn about the y axis.
    EXPECT_NEAR(lock->turn.y, 0.7071068f, 1e-6f);
    EXPECT_FLOAT_EQ(lock->tint.r, 1.0f);
    // A colour channel of 128 out of 255 becomes about 0.502, not exactly a half.
    EXPECT_NEAR(lock->tint.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(lock->mode, LockMode::Broken);
    // A layer mask has one bit for each layer, here layers 0 and 8, which makes 1 + 256 = 257.
    EXPECT_EQ(lock->hits.bits, (1u << 0) | (1u << 8));
    EXPECT_EQ(lock->door.TryGet(), door);
    // The field refers to a Transform, so the path of the child object leads to that object's
    // transform.
    EXPECT_EQ(lock->hinge.TryGet(), &FindPath(s, "Room/Door/Hinge")->GetTransform());
    EXPECT_EQ(lock->partner.TryGet(), panel->GetComponent<TestLock>());
    EXPECT_EQ(lock->lamp.TryGet(), lamp->GetComponent<Light>());
    ASSERT_TRUE(lock->glass);
    EXPECT_EQ(lock->glass->name, "GlassOn");
    EXPECT_EQ(lock->glass->GetColor("_EmissionColor"), (Color{0, 1, 0.4f, 1}));
    EXPECT_EQ(lock->glass->mainTexture->width, 64);
    ASSERT_TRUE(lock->clip);
    EXPECT_FLOAT_EQ(lock->clip->lengthSeconds, 0.25f);
    ASSERT_EQ(lock->spawns.size(), 2u);
    // A reference may also lead to a template, which is not an active object of the scene.
    EXPECT_TRUE(lock->spawns[1]->IsTemplate());
    EXPECT_EQ(lock->steps, (std::vector<float>{0.1f, 0.2f, 0.3f}));
    ASSERT_EQ(lock->points.size(), 1u);
    EXPECT_EQ(lock->materials.size(), 2u);
    EXPECT_EQ(lamp->GetComponent<Light>()->type, LightType::Spot);
    EXPECT_FLOAT_EQ(lamp->GetComponent<Light>()->Intensity(), 2.0f);
    EXPECT_FALSE(panel->GetComponent<TestLock>()->IsEnabled());

    // Listeners resolve to typed calls on their targets.
    ASSERT_EQ(lock->onOpen.PersistentListeners().size(), 4u);
    EXPECT_EQ(lock->onOpen.PersistentListeners()[1].description, "Room/Speaker/AudioSource.Play");
    // Firing the event runs the listeners read from the file. They switch the lamp off, pass a
    // string and pass the door as an object, so several kinds of argument are covered by one call.
    lock->onOpen.Invoke();
    EXPECT_FALSE(lamp->ActiveSelf());
    auto* panelLock = panel->GetComponent<TestLock>();
    EXPECT_EQ(panelLock->label, "opened");
    EXPECT_EQ(panelLock->aimed, door);
    // The volume takes the 0.25 that the event passes on, while requiredCount ends at 7, which
    // does not come from that value.
    lock->onValue.Invoke(0.25f);
    EXPECT_FLOAT_EQ(panelLock->volume, 0.25f);
    EXPECT_EQ(panelLock->requiredCount, 7);
    panel->GetComponent<Button>()->Click();
    // Exactly 1: the click on the panel's button reaches the door's lock, while firing onOpen
    // directly above did not count as an opening.
    EXPECT_EQ(lock->opened, 1);

    // The actions keep the order of the file, so they can be checked by index.
    ASSERT_EQ(b.data.inputActions.size(), 2u);
    EXPECT_EQ(b.data.inputActions[1].name, "Move");
    EXPECT_EQ(b.data.inputActions[1].type, "Value");
    EXPECT_EQ(b.data.inputActions[0].bindings[0], "<XRController>{LeftHand}/primaryButton");
    EXPECT_EQ(b.data.assets.size(), 5u);
    EXPECT_EQ(b.data.objectIds.at(door), "door");
}

TEST_F(LoaderTest, FieldsAndEventsAreInPlaceBeforeAnyComponentIsCreatedOrEnabled) {
    // The two objects refer to each other: A's listener targets B, which comes later in the text,
    // and B's partner is A. Neither order of reading alone would do, so references have to be
    // resolved once both objects exist.
    SceneBuild b = Build(R"({"objects": [
        {"name": "A", "components": [{"type": "TestLock", "requiredCount": 5,
                                      "onOpen": [{"target": "B", "operation": "Open"}]}]},
        {"name": "B", "components": [{"type": "TestLock", "partner": "A"}]}]})");
    ASSERT_TRUE(b.Ok()) << Problems(b);
    EXPECT_TRUE(LifecycleLog().empty()) << "nothing runs before the batch ends";
    FinishScene(b);
    // Both components are created before the first one is enabled, so code that runs on enabling
    // can count on the others having been created.
    EXPECT_EQ(LifecycleLog(), (std::vector<std::string>{"Created:A", "Created:B", "Enabled:A", "Enabled:B"}));
    auto* a = FindPath(*b.scene, "A")->GetComponent<TestLock>();
    // Taken by the component at the moment it was created. A value of 5 shows that the field from
    // the file was already in place, and the next line shows the same for its listener.
    EXPECT_EQ(a->countAtCreate, 5);
    EXPECT_EQ(a->listenersAtCreate, 1u);
}

TEST_F(LoaderTest, TemplatesAreKeptInactiveAndCopyWithTheirFields) {
    // The template refers to its own child by path, which is what makes the copy below worth
    // checking.
    SceneBuild b = Build(R"({"templates": [{"name": "Spark", "children": [{"name": "Glow"}],
        "components": [{"type": "TestLock", "label": "spark", "door": "Spark/Glow"}]}]})");
    ASSERT_TRUE(b.Ok()) << Problems(b);
    FinishScene(b);
    Scene& s = *b.scene;
    SceneObject* tmpl = FindPath(s, "Spark");
    ASSERT_TRUE(tmpl && tmpl->IsTemplate());
    EXPECT_FALSE(tmpl->ActiveInHierarchy());
    EXPECT_TRUE(LifecycleLog().size() == 1 && LifecycleLog()[0] == "Created:Spark")
        << "templates are created, never enabled";
    // The copy is made from the finished template and takes over its field values, such as the
    // label.
    SceneObject& copy = s.CopyTemplate(*tmpl);
    auto* c = copy.GetComponent<TestLock>();
    EXPECT_EQ(c->label, "spark");
    // The reference is moved along with the copy: it leads to the copy's own child, not to "Glow"
    // under the template.
    EXPECT_EQ(c->door.TryGet(), &copy.GetTransform().Child(0)->Owner());
}

TEST_F(LoaderTest, EmptyReferencesAndAssetsAreNotProblems) {
    // Null and the empty string both mean that nothing is referred to. Each field then stays empty
    // and no lookup is made that could fail.
    SceneBuild b = Build(R"({"objects": [{"name": "A", "components": [
        {"type": "TestLock", "door": null, "partner": "", "glass": null}]}]})");
    EXPECT_TRUE(b.Ok()) << Problems(b);
}

TEST_F(LoaderTest, CommentsAreAllowed) {
    // Covers both comment forms, in front of, inside and at the end of a line of the document.
    SceneBuild b = Build("// scene\n{ /* objects */ \"objects\": [] // none\n}");
    EXPECT_TRUE(b.Ok()) << Problems(b);
}

// Where components and their fields are written is kept only for a build that asks (the room
// checks), also when a streamed build is done again as a whole (the name after the objects).
TEST_F(LoaderTest, PlacesOfComponentsAreKeptOnlyWhenAsked) {
    const std::string streamed =
        "{\"objects\": [{\"name\": \"A\", \"components\": [\n  {\"type\": \"TestLock\",\n"
        "   \"requiredCount\": 3}]}]}";
    // The same objects, followed by the scene's name. The expected places are equal for both
    // texts, so the loop can share its checks.
    const std::string whole =
        "{\"objects\": [{\"name\": \"A\", \"components\": [\n  {\"type\": \"TestLock\",\n"
        "   \"requiredCount\": 3}]}], \"name\": \"late\"}";
    for (const std::string& text : {streamed, whole}) {
        SceneBuild plain = Build(text);
        ASSERT_TRUE(plain.Ok()) << Problems(plain);
        // A plain build succeeds just the same but records no places.
        EXPECT_TRUE(plain.data.componentPlaces.empty());
        SceneBuild kept = BuildScene(engine, text, "test.scene.json", {.keepPlaces = true});
        ASSERT_TRUE(kept.Ok()) << Problems(kept);
        ASSERT_EQ(kept.data.componentPlaces.size(), 1u);
        const ComponentPlace& place = kept.data.componentPlaces.begin()->second;
        EXPECT_EQ(place.at.pointer, "/objects/0/components/0");
        EXPECT_EQ(place.at.line, 2u);
        ASSERT_EQ(place.fields.count("requiredCount"), 1u);
        EXPECT_EQ(place.fields.at("requiredCount").line, 3u);
        // The place is that of the value, not of the key: 3 spaces, 15 characters for the quoted
        // name, a colon and a space come before it, so the 3 stands at column 21.
        EXPECT_EQ(place.fields.at("requiredCount").column, 21u);
    }
}

// A "//" comment ends at a line break of any kind, so that problems after it keep their line.
TEST_F(LoaderTest, ProblemsAfterACommentKeepTheirLineWhateverTheLineEnding) {
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(std::string(eol) == "\r" ? "CR" : std::string(eol) == "\n" ? "LF" : "CRLF");
        const std::string text = std::string("{\"objects\": [ // the objects") + eol + "  {\"name\": \"A\"," +
                                 eol + "   \"components\": [{\"type\": \"TestLok\"}]}]}";
        SceneBuild b = Build(text);
        ASSERT_EQ(b.problems.size(), 1u) << Problems(b);
        EXPECT_EQ(b.problems[0].line, 3u) << Problems(b);
    }
}

TEST_F(LoaderTest, ReportsEveryProblemNotJustTheFirst) {
    SceneBuild b = Build(R"({"objects": [
  {"name": "A", "tag": "Playr", "components": [{"type": "TestLok"}]},
  {"name": "B", "components": [{"type": "TestLock", "requiredCount": "two", "door": "Nowhere"}]}
]})");
    EXPECT_FALSE(b.Ok());
    // With any problem there is no scene at all, not a partly built one.
    EXPECT_EQ(b.scene, nullptr);
    ASSERT_EQ(b.problems.size(), 4u) << Problems(b);
    EXPECT_EQ(b.problems[0].line, 2u);
    EXPECT_EQ(b.problems[2].line, 3u);
    EXPECT_EQ(b.problems[3].line, 3u);
}

// One case per kind of problem. '@' marks where the problem is reported; it is removed
// before the text is loaded.
struct BadScene {
    // Becomes the name of the test, so it must be unique and hold just letters, digits and
    // underscores, as GoogleTest asks.
    const char* name;
    const char* text;
    // A part of the message is enough. It has to occur in one of the reported problems, not
    // necessarily in the first.
    const char* message;
    // The JSON pointer to the faulty place; it is empty for the root of the document.
    const char* pointer;
};

// The mark stands before the key when the member itself is wrong (unknown, repeated or read-only),
// before the value when the value is wrong, and before the opening brace when something is missing
// from an object. A duplicate is reported where it appears the second time, as with
// "/assets/sounds/1/id". In the syntax case the pointer is "/objects/1", the element that the
// trailing comma announces but that never comes.
const BadScene kBadScenes[] = {
    {"Syntax", R"({"objects": [{"name": "A"},@]})", "not valid JSON", "/objects/1"},
    {"RootNotObject", R"(@[1, 2])", "a scene file holds an object, got a list", ""},
    {"UnknownTopLevel", R"({@"objetcs": []})",
     "unknown member 'objetcs' in a scene — did you mean 'objects'?", "/objetcs"},
    {"DuplicateMember", R"({"name": "a", @"name": "b"})", "member 'name' appears more than once", "/name"},
    {"UnknownComponentType", R"({"objects": [{"name": "A", "components": [{"type": @"TestLok"}]}]})",
     "unknown component type 'TestLok' — did you mean 'TestLock'?", "/objects/0/components/0/type"},
    {"NotAComponentType", R"({"objects": [{"name": "A", "components": [{"type": @"Transform"}]}]})",
     "'Transform' is not a component type", "/objects/0/components/0/type"},
    {"MissingType", R"({"objects": [{"name": "A", "components": [@{"label": "x"}]}]})",
     "component has no 'type'", "/objects/0/components/0"},
    {"WrongFieldType",
     R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "requiredCount": @"3"}]}]})",
     "field 'requiredCount' expects an integer, got a string", "/objects/0/components/0/requiredCount"},
    {"FloatForInteger",
     R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "requiredCount": @2.5}]}]})",
     "field 'requiredCount' expects an integer, got a number", "/objects/0/components/0/requiredCount"},
    {"OutOfRange", R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "volume": @1.5}]}]})",
     "field 'volume' must be between 0 and 1, got 1.5", "/objects/0/components/0/volume"},
    {"DoesNotFitType",
     R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "smallCount": @300}]}]})",
     "field 'smallCount' does not fit its type (0 to 255)", "/objects/0/components/0/smallCount"},
    {"UnknownField",
     R"({"objects": [{"name": "A", "components": [{"type": "TestLock", @"requiredCont": 1}]}]})",
     "unknown field 'requiredCont' on TestLock — did you mean 'requiredCount'?",
     "/objects/0/components/0/requiredCont"},
    {"ReadOnlyField", R"({"objects": [{"name": "A", "components": [{"type": "TestLock", @"opened": 1}]}]})",
     "field 'opened' of TestLock is run-time state and cannot be set", "/objects/0/components/0/opened"},
    {"BadVector", R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "offset": @[1, 2]}]}]})",
     "field 'offset' expects a vector [x, y, z], got a list", "/objects/0/components/0/offset"},
    {"BadColour", R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "tint": @"#12345"}]}]})",
     "field 'tint' expects a colour", "/objects/0/components/0/tint"},
    {"BadListElement",
     R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "steps": [1, @true]}]}]})",
     "element 1 of field 'steps' expects a number, got a bool", "/objects/0/components/0/steps/1"},
    {"UnknownEnumName",
     R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "mode": @"Brokn"}]}]})",
     "unknown enum name 'Brokn' for field 'mode' (one of Closed, Open, Broken) — did you mean 'Broken'?",
     "/objects/0/components/0/mode"},
    {"UnknownLayerInMask",
     R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "hits": [@"HeldObjet"]}]}]})",
     "unknown layer 'HeldObjet' in field 'hits' — did you mean 'HeldObject'?",
     "/objects/0/components/0/hits/0"},
    {"ReferenceNotFound",
     R"({"objects": [{"name": "Room"}, {"name": "A", "components": [{"type": "TestLock", "door": @"Room/Dor"}]}]})",
     "reference 'Room/Dor' not found: no scene object has the path 'Room/Dor'",
     "/objects/1/components/0/door"},
    {"ReferenceIdNotFound",
     R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "door": @"#dor"}]}]})",
     "reference '#dor' not found: no scene object has id 'dor'", "/objects/0/components/0/door"},
    {"ReferenceWrongType",
     R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "lamp": @"A"}]}]})",
     "reference of the wrong type: field 'lamp' takes a Light, but 'A' has none",
     "/objects/0/components/0/lamp"},
    {"ReferenceWrongNamedType",
     R"({"objects": [{"name": "A", "components": [{"type": "Light"}, {"type": "TestLock", "partner": @"A:Light"}]}]})",
     "reference of the wrong type: field 'partner' takes a TestLock, but 'A:Light' is a Light",
     "/objects/0/components/1/partner"},
    {"ReferenceUnknownType",
     R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "partner": @"A:TestLok"}]}]})",
     "unknown type 'TestLok' in reference 'A:TestLok' — did you mean 'TestLock'?",
     "/objects/0/components/0/partner"},
    {"AmbiguousPath",
     R"({"objects": [{"name": "A"}, {"name": "A"}, {"name": "B", "components": [{"type": "TestLock", "door": @"A"}]}]})",
     "reference 'A' is ambiguous: 2 scene objects have the path 'A'", "/objects/2/components/0/door"},
    {"UnknownAsset",
     R"({"assets": {"sounds": [{"id": "click"}]}, "objects": [{"name": "A", "components": [{"type": "TestLock", "clip": @"clik"}]}]})",
     "unknown asset id 'clik' in field 'clip' — did you mean 'click'?", "/objects/0/components/0/clip"},
    {"AssetWrongType",
     R"({"assets": {"sounds": [{"id": "click"}]}, "objects": [{"name": "A", "components": [{"type": "TestLock", "glass": @"click"}]}]})",
     "asset 'click' is a AudioClip, but field 'glass' takes a Material", "/objects/0/components/0/glass"},
    {"DuplicateAssetId", R"({"assets": {"sounds": [{"id": "click"}, {"id": @"click"}]}})",
     "duplicate asset id 'click'", "/assets/sounds/1/id"},
    {"AssetFileOutsideFolder", R"({"assets": {"sounds": [{"id": "click", "file": @"../secret.wav"}]}})",
     "asset file '../secret.wav' must be a relative path inside the scenes folder", "/assets/sounds/0/file"},
    {"DuplicateObjectId", R"({"objects": [{"name": "A", "id": "x"}, {"name": "B", "id": @"x"}]})",
     "duplicate id 'x' (first used at line 1)", "/objects/1/id"},
    {"MissingName", R"({"objects": [@{"tag": "Player"}]})", "scene object has no 'name'", "/objects/0"},
    {"UnknownTag", R"({"objects": [{"name": "A", "tag": @"Playr"}]})",
     "unknown tag 'Playr' — did you mean 'Player'?", "/objects/0/tag"},
    {"UnknownLayer", R"({"objects": [{"name": "A", "layer": @"Watr"}]})",
     "unknown layer 'Watr' — did you mean 'Water'?", "/objects/0/layer"},
    {"LayerOutOfRange", R"({"objects": [{"name": "A", "layer": @32}]})",
     "'layer' expects a layer name or a number from 0 to 31", "/objects/0/layer"},
    {"BadRotation",
     R"({"objects": [{"name": "A", "transform": {"rotation": @{"x": 0, "y": 0, "z": 0, "w": 0}}}]})",
     "'rotation' expects a rotation", "/objects/0/transform/rotation"},
    {"UnknownObjectMember", R"({"objects": [{"name": "A", @"chilren": []}]})",
     "unknown member 'chilren' in a scene object — did you mean 'children'?", "/objects/0/chilren"},
    {"ListenerTakesNoArgument",
     R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "onOpen": [{"target": "A:TestLock", "operation": "Open", "argument": @1}]}]}]})",
     "listener operation 'Open' takes no argument", "/objects/0/components/0/onOpen/0/argument"},
    {"ListenerNeedsArgument",
     R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "onOpen": [{"target": "A:TestLock", "operation": @"SetVolume"}]}]}]})",
     "listener operation 'SetVolume' takes a number: give an \"argument\" or \"dynamic\": true",
     "/objects/0/components/0/onOpen/0/operation"},
    {"ListenerArgumentWrongType",
     R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "onOpen": [{"target": "A:TestLock", "operation": "SetLocked", "argument": @"yes"}]}]}]})",
     "listener operation 'SetLocked' takes a bool, got a string",
     "/objects/0/components/0/onOpen/0/argument"},
    {"ListenerDynamicWithoutEventArgument",
     R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "onOpen": [{"target": "A:TestLock", "operation": "SetVolume", "dynamic": @true}]}]}]})",
     "event 'onOpen' has no argument to pass on to listener operation 'SetVolume'",
     "/objects/0/components/0/onOpen/0/dynamic"},
    {"ListenerDynamicWrongKind",
     R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "onColour": [{"target": "A:TestLock", "operation": "SetVolume", "dynamic": @true}]}]}]})",
     "listener operation 'SetVolume' takes a number, but event 'onColour' passes a colour",
     "/objects/0/components/0/onColour/0/dynamic"},
    {"ListenerUnknownOperation",
     R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "onOpen": [{"target": "A", "operation": @"Opne"}]}]}]})",
     "unknown listener operation 'Opne' on 'A' — did you mean 'Open'?",
     "/objects/0/components/0/onOpen/0/operation"},
    {"ListenerAmbiguousOperation",
     R"({"objects": [{"name": "A", "components": [{"type": "TestDrawer"}, {"type": "TestLock", "onOpen": [{"target": "A", "operation": @"Open"}]}]}]})",
     "listener operation 'Open' is ambiguous on 'A': 2 components have it",
     "/objects/0/components/1/onOpen/0/operation"},
    {"ListenerTargetNotFound",
     R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "onOpen": [{"target": @"B", "operation": "Open"}]}]}]})",
     "reference 'B' not found", "/objects/0/components/0/onOpen/0/target"},
    {"InputActionBadType", R"({"inputActions": [{"name": "Fire", "type": @"Buton"}]})",
     "input action type expects one of Button, Value, PassThrough — did you mean 'Button'?",
     "/inputActions/0/type"},
};

// Joins the scene fixture with a parameter, so each row of the table runs as a test of its own
// with a fresh fixture.
class BadSceneTest : public SceneFileTest, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadSceneTest, IsRefusedWithMessageAndPlaceAndLeavesTheCurrentSceneAlone) {
    const BadScene& c = GetParam();
    std::string text = c.text;
    const size_t at = text.find('@');
    // A row without a mark has no expected place, so it stops the test instead of passing
    // unnoticed.
    ASSERT_NE(at, std::string::npos);
    // Taking out one character leaves `at` as the offset of the character that followed the mark,
    // which is where the problem must be reported.
    text.erase(at, 1);
    size_t line = 1, column = 1;
    for (size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    WriteText(scenes / "case.scene.json", text);

    // A scene that is already running, with a component that was created and enabled.
    Scene& before = engine.NewScene("current");
    before.CreateObject("Existing").AddComponent<TestLock>();
    // Both counts are taken after the existing component has come to life, so any later growth is
    // due to the refused file.
    const size_t lifecycleBefore = LifecycleLog().size();
    const size_t traceBefore = engine.trace.Entries().size();

    const std::vector<SceneProblem> problems = LoadSceneByName(engine, scenes, "case");
    ASSERT_FALSE(problems.empty());
    // A bad file may give more than one problem. The one with the expected text is picked out, and
    // the last one wins if several match.
    const SceneProblem* match = nullptr;
    for (const SceneProblem& p : problems) {
        if (p.message.find(c.message) != std::string::npos)
            match = &p;
    }
    // Lists what was reported, so that a failing case shows the actual problems next to the
    // expected one.
    std::string all;
    for (const SceneProblem& p : problems)
        all += FormatProblem(p) + "\n";
    ASSERT_NE(match, nullptr) << "expected: " << c.message << "\ngot:\n" << all;
    // The file is named by its full path in the scenes folder, not by the bare scene name that was
    // asked for.
    EXPECT_EQ(match->file, (scenes / "case.scene.json").string());
    EXPECT_EQ(match->line, line) << all;
    EXPECT_EQ(match->column, column) << all;
    EXPECT_EQ(match->pointer, c.pointer) << all;

    // Compares addresses: it must be the same scene object as before, not a new one with equal
    // contents.
    EXPECT_EQ(&engine.GetScene(), &before);
    EXPECT_EQ(engine.GetScene().Name(), "current");
    ASSERT_EQ(engine.GetScene().Objects().size(), 1u);
    EXPECT_NE(engine.GetScene().Find("Existing"), nullptr);
    EXPECT_EQ(LifecycleLog().size(), lifecycleBefore) << "no component of the refused file ran";
    // The refused load leaves no entry in the trace either.
    EXPECT_EQ(engine.trace.Entries().size(), traceBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSceneTest, ::testing::ValuesIn(kBadScenes),
                         [](const ::testing::TestParamInfo<BadScene>& info) {
                             // Without this the cases would be numbered, and a failure would not
                             // say which kind of problem it concerns.
                             return std::string(info.param.name);
                         });

TEST_F(LoaderTest, LoadingByNameReplacesTheSceneOnSuccess) {
    WriteText(scenes / "hall.scene.json",
              R"({"name": "Hall", "objects": [{"name": "Lamp", "components": [{"type": "TestLock"}]}],
        "inputActions": [{"name": "Fire"}]})");
    // Sets engine.sceneLoader, which the calls below go through. It takes a scene name and gives
    // back an empty string on success or an error text.
    InstallSceneLoader(engine, scenes);
    int loaded = 0;
    // The checks inside run during the load, at the moment of the notification; the counter shows
    // afterwards that they ran, and that they ran once.
    engine.sceneLoaded.Subscribe([&](Scene& s) {
        ++loaded;
        EXPECT_EQ(s.Name(), "Hall");
        // The two entries are the creation and the enabling of the one TestLock on "Lamp".
        EXPECT_EQ(LifecycleLog().size(), 2u) << "components are created and enabled before the notification";
    });
    EXPECT_EQ(engine.sceneLoader(engine, "hall"), "");
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(engine.GetScene().Name(), "Hall");
    EXPECT_NE(engine.GetScene().Find("Lamp"), nullptr);
    // The parts of the file that are not scene objects, such as the input actions, are kept in the
    // engine's scene file state.
    EXPECT_EQ(GetSceneFileState(engine).scene.inputActions.at(0).name, "Fire");
    EXPECT_NE(engine.sceneLoader(engine, "missing"), "");
    // The failed load has replaced nothing: the scene from the successful one is still there.
    EXPECT_EQ(engine.GetScene().Name(), "Hall");
}

TEST_F(LoaderTest, SceneNamesNeverReachOutsideTheScenesFolder) {
    // A file just outside the folder that a path-like name would reach.
    const struct Outside {
        std::filesystem::path file;
        // The file lies beside the scenes folder, not in it, so it is removed here, also when an
        // assertion leaves the test early. The error_code form reports a failure without throwing,
        // which a destructor must not do.
        ~Outside() {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
    } outside{scenes.parent_path() / (scenes.filename().string() + "-evil.scene.json")};
    // The file exists and holds a good scene. If the path-like name were followed, the load would
    // succeed and the test would notice; a missing file would hide that.
    WriteText(outside.file, R"({"objects": []})");
    WriteText(scenes / "ok.scene.json", R"({"objects": []})");
    // With ".scene.json" added, this name leads from the scenes folder up to its parent and to the
    // file written above.
    const std::string evil = "../" + scenes.filename().string() + "-evil";
    // The valid names hold letters, digits, an underscore or a dash. The length is tried at
    // exactly the maximum and at one over. Refused are the empty name, names with a dot, a slash,
    // a backslash or a space, an absolute path, and a letter outside ASCII.
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"ok", true},
        {"Room_2-b", true},
        {std::string(kMaxSceneNameLength, 'a'), true},
        {std::string(kMaxSceneNameLength + 1, 'a'), false},
        {"", false},
        {evil, false},
        {"..", false},
        {"a/b", false},
        {"a.b", false},
        {"ok.scene", false},
        {(scenes / "ok").string(), false},
        {"a\\b", false},
        {"sp ace", false},
        {"caf\xc3\xa9", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidSceneName(c.name), c.valid) << c.name;
        std::string error;
        // Looks at the name alone and not at the disk: "Room_2-b" gets a path although no such
        // file was written. A refused name gives an empty path and sets the error.
        const auto path = SceneNamePath(scenes, c.name, error);
        if (c.valid) {
            EXPECT_EQ(path, scenes / (c.name + ".scene.json"));
        } else {
            EXPECT_TRUE(path.empty()) << c.name;
            EXPECT_FALSE(error.empty()) << c.name;
            const auto problems = LoadSceneByName(engine, scenes, c.name);
            // Loading by name must stop at the name check, with that same message as its one
            // problem, instead of going on to report a file it cannot read.
            ASSERT_EQ(problems.size(), 1u) << c.name;
            EXPECT_EQ(problems[0].message, error);
        }
    }
    // Shows that the folder itself works, so the refusals above are due to the names.
    EXPECT_TRUE(LoadSceneByName(engine, scenes, "ok").empty());
}

// ---- limits: exactly at each limit loads, one over is refused ---------------------------

class LimitTest : public SceneFileTest {
protected:
    // Writes the text to the same file each time and loads it by name, so a test can call it
    // repeatedly. An empty list means that the scene was loaded and is now the engine's.
    std::vector<SceneProblem> LoadText(const std::string& text) {
        WriteText(scenes / "limit.scene.json", text);
        return LoadSceneByName(engine, scenes, "limit");
    }
};

TEST_F(LimitTest, FileSize) {
    std::string text = R"({"objects": []})";
    // Pads the scene with spaces up to the exact limit. White space after the root object is valid
    // JSON, so the size is the one thing that changes.
    text.append(kMaxSceneFileBytes - text.size(), ' ');
    EXPECT_TRUE(LoadText(text).empty());
    // One byte over the limit.
    text += ' ';
    const auto problems = LoadText(text);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(
        problems[0].message.find("more than the limit of " + std::to_string(kMaxSceneFileBytes) + " bytes"),
        std::string::npos);
    // The same limit holds for text handed over directly.
    EXPECT_FALSE(Build(text).Ok());
    // Back to exactly the limit, which must be accepted on this path too.
    text.pop_back();
    EXPECT_TRUE(Build(text).Ok());
}

TEST_F(LimitTest, NestingDepth) {
    // Object k of a chain of children sits at depth 2k+1; a component of the deepest one at
    // 2k+3 and a list field value inside it at 2k+4, a list of vectors one deeper.
    const size_t k = (kMaxSceneNestingDepth - 4) / 2;
    // Holds for an even limit. With 10, k is 3 and 2 * 3 + 4 = 10; with 11 the division rounds
    // down to 3 as well, and the text would stop one level short of the limit.
    ASSERT_EQ(2 * k + 4, kMaxSceneNestingDepth);
    auto scene = [&](const std::string& points) {
        std::string open, close;
        for (size_t i = 0; i < k; ++i) {
            open += R"({"name": "o", "children": [)";
            // Each closing pair goes in front, since the innermost object is closed first.
            close = "]}" + close;
        }
        // Replace the innermost object's children list with its components.
        open.resize(open.size() - std::string(R"("children": [)").size());
        // Drops the bracket that would have closed the list just removed; the brace after it still
        // closes the innermost object.
        close.erase(0, 1);
        return R"({"objects": [)" + open + R"("components": [{"type": "TestLock", "points": )" + points +
               "}]" + close + "]}";
    };
    const auto ok = LoadText(scene("[]"));
    // The message is built just when the check fails, so at(0) is not reached for the empty list
    // of a good load.
    EXPECT_TRUE(ok.empty()) << FormatProblem(ok.at(0));
    // A vector inside the list opens one more level, which is the first one over the limit.
    const auto problems = LoadText(scene("[[1, 2, 3]]"));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].message,
              "nesting is deeper than " + std::to_string(kMaxSceneNestingDepth) + " levels");
}

TEST_F(LimitTest, StringLength) {
    // The label is the one long string in the text, so its length alone decides the outcome.
    auto scene = [](size_t n) {
        return R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "label": ")" +
               std::string(n, 'x') + "\"}]}]}";
    };
    EXPECT_TRUE(LoadText(scene(kMaxSceneStringBytes)).empty());
    const auto problems = LoadText(scene(kMaxSceneStringBytes + 1));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].message.find("longer than the limit of " + std::to_string(kMaxSceneStringBytes)),
              std::string::npos);
    // The problem is located at the field that holds the long string, not at the file as a whole.
    EXPECT_EQ(problems[0].pointer, "/objects/0/components/0/label");
}

TEST_F(LimitTest, ObjectCount) {
    // Equal names are no problem as long as no reference has to tell the objects apart, so all of
    // them are called "o".
    auto scene = [](size_t n) {
        std::string text = R"({"objects": [)";
        for (size_t i = 0; i < n; ++i)
            text += i ? R"(,{"name":"o"})" : R"({"name":"o"})";
        return text + "]}";
    };
    EXPECT_TRUE(LoadText(scene(kMaxSceneObjects)).empty());
    EXPECT_EQ(engine.GetScene().Objects().size(), kMaxSceneObjects);
    // Puts a scene with a known name in place, so the last line can tell that the refused file did
    // not replace it.
    engine.NewScene("empty");
    const auto problems = LoadText(scene(kMaxSceneObjects + 1));
    ASSERT_EQ(problems.size(), 1u);
    // The message gives the real count next to the limit, here one more than allowed.
    EXPECT_EQ(problems[0].message, "the file has " + std::to_string(kMaxSceneObjects + 1) +
                                       " scene objects, more than the limit of " +
                                       std::to_string(kMaxSceneObjects));
    EXPECT_EQ(engine.GetScene().Name(), "empty");
}

// ---- project settings ------------------------------------------------------------------

TEST_F(LoaderTest, BundledProjectSettingsReachTheEngine) {
    EXPECT_TRUE(engine.settings.HasTag("Untagged"));
    EXPECT_TRUE(engine.settings.HasTag("Environment"));
    EXPECT_TRUE(engine.settings.HasTag("bullet"));
    EXPECT_TRUE(engine.settings.HasTag("Player"));
    const int held = engine.settings.LayerByName("HeldObject");
    // Asserted, because the lines below use the number as a layer index and a negative one would
    // mean nothing there.
    ASSERT_GE(held, 0);
    EXPECT_TRUE(engine.settings.LayersIgnored(held, engine.settings.LayerByName("Hands")));
    // The counterpart to the line above: ignoring the layer of the hands must not make held
    // objects ignore layer 0 too.
    EXPECT_FALSE(engine.settings.LayersIgnored(held, 0));
    EXPECT_NE(std::find(engine.settings.inputButtons.begin(), engine.settings.inputButtons.end(), "Fire1"),
              engine.settings.inputButtons.end());
    // The project settings are kept twice: as read from the file, and in the engine's settings.
    // The checks below compare the two, so that a button's keys cannot differ between them.
    const auto& buttons = GetSceneFileState(engine).project.inputButtons;
    ASSERT_FALSE(buttons.empty());
    EXPECT_EQ(buttons[0].name, "Fire1");
    EXPECT_FALSE(buttons[0].keys.empty());
    EXPECT_EQ(engine.settings.inputButtonKeys.at("Fire1"), buttons[0].keys);
    // A step of 0.02 seconds is 50 fixed steps a second.
    EXPECT_FLOAT_EQ(engine.time.fixedDeltaTime, 0.02f);
}

TEST_F(LoaderTest, ProjectSettingsCarryTheHeadsetsComfort) {
    ProjectFile p;
    std::vector<SceneProblem> problems;
    ASSERT_TRUE(ParseProjectFile(
        "{\"vr\": {\"turn\": \"smooth\", \"turnSpeed\": 120, \"seated\": true, \"recentreButton\": false}}",
        "project.json", p, problems));
    EXPECT_EQ(p.vr.turn, "smooth");
    EXPECT_EQ(p.vr.turnSpeed, 120.0f);
    // Not given in the text, so this is the default that stays when other members of "vr" are set.
    EXPECT_EQ(p.vr.snapDegrees, 45.0f);
    EXPECT_TRUE(p.vr.seated);
    EXPECT_FALSE(p.vr.recentreButton);
}

TEST_F(LoaderTest, BrokenProjectSettingsAreReportedWithTheirPlace) {
    // Each text breaks one rule, and the line is where the faulty value or member stands.
    const struct {
        const char* text;
        const char* message;
        size_t line;
    } cases[] = {
        {"{\"layers\": [\"Default\"],\n \"ignoredLayerPairs\": [[\"Default\", \"Nope\"]]}",
         "unknown layer 'Nope' in a layer pair", 2},
        {"{\"tags\": \"Player\"}", "expects a list of strings", 1},
        {"{\n\"fixedTimeStep\": 0}", "'fixedTimeStep' expects seconds from 0.001 to 1", 2},
        {"{\n\"fixedTimeStep\": 1e-9}", "'fixedTimeStep' expects seconds from 0.001 to 1", 2},
        {"{\"tags\": [\"Untagged\",\n \"Player\", \"Player\"]}", "tag 'Player' is listed twice", 2},
        {"{\"tags\": [\"Untagged\",\n \"Pla\\u0000yer\"]}", "holds a control character", 2},
        {"{\"layers\": [\"Default\",\n \"Water\\u001b[31m\"]}", "layer name 'Water", 2},
        {"{\"inputButtons\": [\n{\"name\": \"Fi\\nre\", \"keys\": [\"Space\"]}]}", "input button 'Fi", 2},
        {"{\"inputButtons\": [{\"name\": \"Fire1\"},\n {\"name\": \"Fire1\"}]}",
         "input button 'Fire1' is defined twice", 2},
        {"{\"tagz\": []}", "unknown member 'tagz' in project settings — did you mean 'tags'?", 1},
        {"{\"vr\": {\n\"turn\": \"spin\"}}", "'turn' expects \"snap\", \"smooth\" or \"off\"", 2},
        {"{\"vr\": {\"snapDegrees\": 0}}", "'snapDegrees' expects degrees from 1 to 180", 1},
        {"{\"vr\": {\"seated\": 1}}", "'seated' expects true or false", 1},
        {"{\"vr\": {\"seat\": true}}", "unknown member 'seat' in the vr settings — did you mean 'seated'?",
         1},
    };
    // Starts each case with fresh settings and an empty problem list, so the first entry belongs
    // to this text. For names with a control character the expected text stops just before that
    // character.
    for (const auto& c : cases) {
        ProjectFile p;
        std::vector<SceneProblem> problems;
        EXPECT_FALSE(ParseProjectFile(c.text, "project.json", p, problems)) << c.text;
        ASSERT_FALSE(problems.empty()) << c.text;
        EXPECT_NE(problems[0].message.find(c.message), std::string::npos) << problems[0].message;
        EXPECT_EQ(problems[0].line, c.line) << c.text;
    }
}

// What works but is likely a mistake is a located warning: the tag list without "Untagged"
// (added), a button with no keys.
TEST_F(LoaderTest, DoubtfulProjectSettingsAreLocatedWarnings) {
    // The settings parse successfully, so the call returns true. The remarks go to the warnings of
    // the ProjectFile and not to the list of problems.
    ProjectFile p;
    std::vector<SceneProblem> problems;
    ASSERT_TRUE(
        ParseProjectFile("{\"tags\": [\"Player\"],\n \"inputButtons\": [{\"name\": \"Use\", \"keys\": []}]}",
                         "project.json", p, problems))
        << (problems.empty() ? "" : problems[0].message);
    ASSERT_EQ(p.warnings.size(), 2u);
    EXPECT_NE(p.warnings[0].message.find("do not list \"Untagged\""), std::string::npos)
        << p.warnings[0].message;
    EXPECT_EQ(p.warnings[0].line, 1u);
    EXPECT_NE(p.warnings[1].message.find("input button 'Use' has no keys"), std::string::npos)
        << p.warnings[1].message;
    EXPECT_EQ(p.warnings[1].line, 2u);
    // "Untagged" is added to the settings although the file left it out, so code that looks for
    // this tag finds it.
    EXPECT_TRUE(p.settings.HasTag("Untagged"));
}

}  // namespace
}  // namespace keyhole::test
