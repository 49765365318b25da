// The field codecs, one row per kind: a value read from a scene file, written back and read
// again stays the same, and a bad value is reported at its own line, column and pointer.
#include <gtest/gtest.h>

#include "engine/FieldCodec.h"
#include "engine/Json.h"
#include "engine/Rendering.h"
#include "engine/Scene.h"
#include "engine/Tag.h"
#include "scenefile/SceneWriter.h"
#include "tests/scenefile/SceneFixture.h"
#include "tests/support/TextEdits.h"

namespace keyhole::test {
namespace {

// Kinds the other test types do not hold.
class CodecSample : public Component {
    KEYHOLE_COMPONENT(CodecSample)
public:
    // The start value matters: the inspector test expects it to be shown as [1.0,2.0].
    Vec2 size{1.0f, 2.0f};
    std::vector<Vec2> corners;
    std::vector<std::string> names;
    std::vector<LockMode> modes;
    Tag kind;
};

void CodecSample::Describe(TypeBuilder<CodecSample>& type) {
    type.Field("size", &CodecSample::size);
    type.Field("corners", &CodecSample::corners);
    type.Field("names", &CodecSample::names);
    // These names are what the elements may be in a scene file; "Shut" is refused as unknown.
    type.Field("modes", &CodecSample::modes).Enum({"Closed", "Open", "Broken"});
    type.Field("kind", &CodecSample::kind);
}

class CodecTest : public SceneFileTest {
protected:
    // The base class goes first, then the extra type is added to the same registry. Without it the
    // rows for CodecSample would name an unknown component type.
    void SetUp() override {
        SceneFileTest::SetUp();
        registry.Register<CodecSample>();
    }

    // The field sits alone on line 3, after `kPrefix`.
    static constexpr const char* kPrefix = "   \"";
    static std::string Scene(const std::string& type, const std::string& field, const std::string& value) {
        return "{\"assets\": {\"materials\": [{\"id\": \"glass\"}], \"sounds\": [{\"id\": \"click\"}]},\n"
               " \"objects\": [{\"name\": \"Door\", \"components\": [{\"type\": \"Light\"}, {\"type\": "
               "\"TestLock\"}]}, {\"name\": \"A\", \"components\": [{\"type\": \"" +
               type + "\",\n" + kPrefix + field + "\": " + value + "}]}]}\n";
    }

    // The component under test is the first one on "A". Looking it up by name works for the built
    // text and for the text the writer gives back; null would mean that "A" is gone.
    static const Component* Subject(const SceneBuild& b) {
        for (const auto& o : b.scene->Objects()) {
            if (o->Name() == "A")
                return o->Components().front().get();
        }
        return nullptr;
    }
};

// One field with a good and a bad value. The good value may be written back in another form:
// "#ff000080" comes back as [1,0,0,0.5019608], since 0x80 is 128 and 128/255 is 0.5019608, and
// "Door:TestLock" comes back as "Door" because the field already takes a TestLock.
struct Row {
    const char* type;
    const char* field;
    const char* value;    // as written in the file
    const char* written;  // as the writer gives it back
    const char* bad;      // a wrong value
    // The column is found by searching `bad` for this text, so its first occurrence must be the
    // faulty part. For a single value it is the whole of `bad`.
    const char* badAt;    // the part of `bad` the problem points at
    // Empty when the field as a whole is wrong, or the element's index in a list, such as "/1".
    const char* pointer;  // below the field's own pointer
    const char* message;  // a part of the problem's text
};

const Row kRows[] = {
    {"TestLock", "locked", "false", "false", "1", "1", "", "field 'locked' expects a bool, got an integer"},
    {"TestLock", "requiredCount", "7", "7", "11", "11", "", "must be between 0 and 10, got 11"},
    {"TestLock", "smallCount", "200", "200", "300", "300", "", "does not fit its type (0 to 255)"},
    {"TestLock", "volume", "0.25", "0.25", "\"loud\"", "\"loud\"", "", "expects a number, got a string"},
    {"TestLock", "weight", "2.5", "2.5", "true", "true", "", "field 'weight' expects a number, got a bool"},
    {"TestLock", "label", "\"brass\"", "\"brass\"", "[]", "[]", "", "expects a string, got a list"},
    {"CodecSample", "size", "[3, 0.5]", "[3,0.5]", "[1, 2, 3]", "[1, 2, 3]", "", "expects a vector [x, y]"},
    {"TestLock", "offset", "[1, 2, 3]", "[1,2,3]", "[1, 2]", "[1, 2]", "", "expects a vector [x, y, z]"},
    {"TestLock", "turn", "[0, 90, 0]", "[0,90,0]", "{\"x\": 0}", "{\"x\": 0}", "", "expects a rotation"},
    {"TestLock", "tint", "\"#ff000080\"", "[1,0,0,0.5019608]", "\"#ff00zz\"", "\"#ff00zz\"", "",
     "expects a colour"},
    {"TestLock", "mode", "\"Broken\"", "\"Broken\"", "\"Brokn\"", "\"Brokn\"", "",
     "unknown enum name 'Brokn' for field 'mode' (one of Closed, Open, Broken) — did you mean 'Broken'?"},
    {"TestLock", "hits", "[\"Default\"]", "[\"Default\"]", "[\"Default\", \"Nowhere\"]", "\"Nowhere\"", "/1",
     "unknown layer 'Nowhere' in field 'hits'"},
    {"TestLock", "door", "\"Door\"", "\"Door\"", "\"Dor\"", "\"Dor\"", "",
     "reference 'Dor' not found: no scene object has the path 'Dor'"},
    {"TestLock", "lamp", "\"Door\"", "\"Door\"", "\"A\"", "\"A\"", "",
     "reference of the wrong type: field 'lamp' takes a Light"},
    {"TestLock", "partner", "\"Door:TestLock\"", "\"Door\"", "\"Door:Light\"", "\"Door:Light\"", "",
     "reference of the wrong type"},
    {"TestLock", "glass", "\"glass\"", "\"glass\"", "\"click\"", "\"click\"", "",
     "asset 'click' is a AudioClip, but field 'glass' takes a Material"},
    {"TestLock", "clip", "\"click\"", "\"click\"", "\"clik\"", "\"clik\"", "",
     "unknown asset id 'clik' in field 'clip' — did you mean 'click'?"},
    {"TestLock", "spawns", "[\"Door\", \"A\"]", "[\"Door\",\"A\"]", "[\"Door\", 4]", "4", "/1",
     "element 1 of field 'spawns' expects a reference path, got an integer"},
    // More references than a list keeps inline.
    {"TestLock", "spawns", "[\"Door\", \"A\", \"Door\", \"A\", \"Door\"]",
     "[\"Door\",\"A\",\"Door\",\"A\",\"Door\"]", "[\"Door\", \"A\", \"Door\", \"A\", 4]", "4", "/4",
     "element 4 of field 'spawns' expects a reference path, got an integer"},
    {"TestLock", "steps", "[0.5, 1]", "[0.5,1]", "{}", "{}", "",
     "expects a list (each a number), got an object"},
    {"TestLock", "materials", "[\"glass\", null]", "[\"glass\",null]", "[\"nope\"]", "\"nope\"", "/0",
     "unknown asset id 'nope' in element 0 of field 'materials'"},
    {"CodecSample", "corners", "[[0, 1], [2, 3]]", "[[0,1],[2,3]]", "[[0, 1], [2]]", "[2]", "/1",
     "element 1 of field 'corners' expects a vector [x, y]"},
    {"CodecSample", "names", "[\"a\", \"b\"]", "[\"a\",\"b\"]", "[\"a\", false]", "false", "/1",
     "element 1 of field 'names' expects a string"},
    {"CodecSample", "modes", "[\"Open\", \"Closed\"]", "[\"Open\",\"Closed\"]", "[\"Shut\"]", "\"Shut\"",
     "/0", "unknown enum name 'Shut' for element 0 of field 'modes'"},
    {"CodecSample", "kind", "\"Player\"", "\"Player\"", "\"Playr\"", "\"Playr\"", "",
     "unknown tag 'Playr' — did you mean 'Player'? (tags are listed in the project settings)"},
    {"TestLock", "onOpen", "[{\"target\": \"Door\", \"operation\": \"SetActive\", \"argument\": false}]",
     "[{\"target\":\"Door\",\"operation\":\"SetActive\",\"argument\":false}]", "{}", "{}", "",
     "event 'onOpen' expects a list of listeners, got an object"},
};

TEST_F(CodecTest, EveryKindRoundTripsAndReportsWhereAValueIsBad) {
    for (const Row& r : kRows) {
        SCOPED_TRACE(std::string(r.type) + "." + r.field);
        // The first build must succeed before anything is read from it, because the writer below
        // dereferences its scene.
        SceneBuild first = Build(Scene(r.type, r.field, r.value));
        ASSERT_TRUE(first.Ok()) << (first.problems.empty() ? "" : FormatProblem(first.problems[0]));
        const TypeInfo& type = *registry.Find(r.type);
        const FieldInfo& field = *type.FindField(r.field);
        // Writes just this field, so the comparison does not depend on the rest of the scene's
        // text.
        const nlohmann::ordered_json written =
            SceneWriter(*first.scene, first.data, registry).Field(*Subject(first), field);
        EXPECT_EQ(written.dump(), r.written);
        // The whole document read back gives the same value again.
        const std::string text = WriteScene(*first.scene, first.data, registry);
        SceneBuild second = Build(text);
        ASSERT_TRUE(second.Ok()) << text;
        // Compared as JSON values, so the spacing of the whole document plays no part.
        EXPECT_EQ(SceneWriter(*second.scene, second.data, registry).Field(*Subject(second), field), written);
        // Compares the values held in the two components as well, as the codec shows them. The
        // const_cast is there because the address is taken from a non-const component.
        EXPECT_EQ(CodecOf(field).Inspect(field, field.address(const_cast<Component*>(Subject(first)))),
                  CodecOf(field).Inspect(field, field.address(const_cast<Component*>(Subject(second)))));

        SceneBuild bad = Build(Scene(r.type, r.field, r.bad));
        // Exactly one problem: a bad value must not set off further reports about the same field.
        ASSERT_EQ(bad.problems.size(), 1u);
        const SceneProblem& p = bad.problems[0];
        EXPECT_EQ(p.line, 3u);
        // The value follows the 4 characters of the prefix, the field name and the 3 characters
        // `": `, and columns count from 1, hence the 4 at the end. For "locked" that is 4 + 6 + 4
        // = 14.
        const size_t valueColumn = std::string(kPrefix).size() + std::string(r.field).size() + 4;
        // Moves on to the faulty part inside the value. For "hits" the value starts at column 12
        // and "Nowhere" stands 12 characters into it, so the problem is at column 24.
        EXPECT_EQ(p.column, valueColumn + std::string(r.bad).find(r.badAt)) << p.message;
        // "A" is the second object, after "Door", and the tested component is its first.
        EXPECT_EQ(p.pointer, "/objects/1/components/0/" + std::string(r.field) + r.pointer);
        EXPECT_NE(p.message.find(r.message), std::string::npos) << p.message;
    }
}

TEST_F(CodecTest, EveryKindHasASchemaFragmentAndAName) {
    for (const Row& r : kRows) {
        SCOPED_TRACE(std::string(r.type) + "." + r.field);
        const FieldInfo& field = *registry.Find(r.type)->FindField(r.field);
        // The table doubles as the list of kinds here, so a new row also checks that its codec has
        // a schema and a name.
        EXPECT_FALSE(CodecOf(field).Schema(field).empty());
        EXPECT_STRNE(CodecOf(field).Name(), "");
    }
}

// An inspector shows a value as text and edits it from text through the same codec.
using Edits = testing::TextEdits;

TEST_F(CodecTest, InspectorsFormatAndParseText) {
    SceneObject& o = engine.GetScene().CreateObject("O");
    auto* lock = o.AddComponent<TestLock>();
    auto* sample = o.AddComponent<CodecSample>();
    const TypeInfo& lockType = *registry.Find("TestLock");
    const FieldInfo& size = *registry.Find("CodecSample")->FindField("size");
    const FieldInfo& mode = *lockType.FindField("mode");
    const FieldInfo& count = *lockType.FindField("requiredCount");
    EXPECT_EQ(FormatField(size, &sample->size), "[1.0,2.0]");
    // The text form is JSON, so an enum shows as its quoted name and must be typed with the quotes
    // too.
    EXPECT_EQ(FormatField(mode, &lock->mode), "\"Closed\"");

    // Collects the messages of refused edits in the order they happen; the checks at the end read
    // them by index.
    Edits edits(engine.settings);
    EXPECT_TRUE(ParseField(size, &sample->size, "[4, 5]", edits));
    EXPECT_EQ(sample->size, Vec2(4.0f, 5.0f));
    EXPECT_TRUE(ParseField(mode, &lock->mode, "\"Open\"", edits));
    EXPECT_EQ(lock->mode, LockMode::Open);
    // Bad text leaves the value and says why.
    EXPECT_FALSE(ParseField(count, &lock->requiredCount, "12", edits));
    // Still the 3 it had before: 12 is over the field's maximum of 10, and the range is checked
    // before the value is stored.
    EXPECT_EQ(lock->requiredCount, 3);
    // Text that breaks off is not valid JSON at all. The field keeps [4, 5] from the accepted edit
    // above, with neither component changed.
    EXPECT_FALSE(ParseField(size, &sample->size, "[4,", edits));
    EXPECT_EQ(sample->size, Vec2(4.0f, 5.0f));
    ASSERT_GE(edits.problems.size(), 2u);
    // The range problem comes first because the edit with 12 was tried before the broken vector.
    EXPECT_NE(edits.problems[0].find("must be between 0 and 10"), std::string::npos);
}

}  // namespace
}  // namespace keyhole::test
