/*
 * Checks the JSON schema generated from the registered types and the project settings, both by
 * reading parts of it and by running scenes through the validator. The scene files in the data
 * folder must produce no violations, while small broken scenes must produce one at the exact place
 * of the mistake. Every test generates its own schema from the fixture's registry and engine, so
 * types registered in SetUp are what the schema can describe.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "scenefile/SceneSchema.h"
#include "tests/scenefile/SceneFixture.h"

namespace keyhole::test {
namespace {

class SchemaTest : public SceneFileTest {
protected:
    nlohmann::json Schema() {
        // Going through text means the tests look at the schema as it reads once written out and
        // parsed again.
        return nlohmann::json::parse(GenerateSceneSchema(registry, engine.settings).dump());
    }
    static nlohmann::json Parse(const std::string& text) {
        // The arguments are no callback, exceptions on, and comments ignored, so scene text may
        // hold comments but malformed JSON throws.
        return nlohmann::json::parse(text, nullptr, true, true);
    }
};

TEST_F(SchemaTest, DescribesComponentsWithKindsEnumsRangesAndTooltips) {
    const nlohmann::json s = Schema();
    const auto& lock = s["definitions"]["component.TestLock"]["properties"];
    EXPECT_EQ(lock["requiredCount"]["type"], "integer");
    EXPECT_EQ(lock["requiredCount"]["minimum"], 0);
    EXPECT_EQ(lock["requiredCount"]["maximum"], 10);
    EXPECT_EQ(lock["requiredCount"]["description"], "Keys needed Group: Lock.");
    EXPECT_EQ(lock["requiredCount"]["$comment"], "kind: integer (0 to 10)");
    // JSON arrays compare in order, so reordering the enum's names fails here too.
    EXPECT_EQ(lock["mode"]["enum"], nlohmann::json({"Closed", "Open", "Broken"}));
    EXPECT_FALSE(lock.contains("opened")) << "run-time state is not scene data";
    // Light has a field called "type", the same key that selects the component, so the schema
    // offers it inside a nested "fields" object.
    EXPECT_TRUE(s["definitions"]["component.Light"]["properties"]["fields"]["properties"].contains("type"));
    const auto& types = s["definitions"]["component"]["properties"]["type"]["enum"];
    EXPECT_NE(std::find(types.begin(), types.end(), "AudioSource"), types.end());
    const auto& tags = s["definitions"]["object"]["properties"]["tag"]["enum"];
    EXPECT_NE(std::find(tags.begin(), tags.end(), "bullet"), tags.end());
}

TEST_F(SchemaTest, TestScenesMatchTheSchema) {
    const nlohmann::json s = Schema();
    // Counts the validated files, since an empty folder or a changed file ending would otherwise
    // let the loop pass without checking anything.
    size_t checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DataDir())) {
        if (!entry.path().string().ends_with(".scene.json"))
            continue;
        const auto violations = ValidateAgainstSchema(Parse(ReadText(entry.path())), s);
        std::string all;
        for (const auto& v : violations)
            all += v.pointer + ": " + v.message + "\n";
        EXPECT_TRUE(violations.empty()) << entry.path() << "\n" << all;
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

TEST_F(SchemaTest, CatchesWhatTheLoaderRefuses) {
    const nlohmann::json s = Schema();
    // The pointer is the JSON pointer of the expected violation. A wrong value or an unknown key
    // is reported at the key itself, as in "/objcts", but a missing key has no place of its own,
    // so the object without a name is reported at "/objects/0".
    const struct {
        const char* text;
        const char* pointer;
    } cases[] = {
        {R"({"objcts": []})", "/objcts"},
        {R"({"objects": [{"tag": "Player"}]})", "/objects/0"},
        {R"({"objects": [{"name": "A", "tag": "Playr"}]})", "/objects/0/tag"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestLok"}]}]})",
         "/objects/0/components/0/type"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "requiredCount": "3"}]}]})",
         "/objects/0/components/0/requiredCount"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "volume": 2}]}]})",
         "/objects/0/components/0/volume"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "mode": "Shut"}]}]})",
         "/objects/0/components/0/mode"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "requiredCont": 1}]}]})",
         "/objects/0/components/0/requiredCont"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "offset": [1, 2]}]}]})",
         "/objects/0/components/0/offset"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "tint": "#12"}]}]})",
         "/objects/0/components/0/tint"},
        {R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "onOpen": [{"target": "A"}]}]}]})",
         "/objects/0/components/0/onOpen/0"},
        {R"({"objects": [{"name": "A", "layer": "Nope"}]})", "/objects/0/layer"},
    };
    for (const auto& c : cases) {
        const auto violations = ValidateAgainstSchema(Parse(c.text), s);
        bool found = false;
        std::string all;
        for (const auto& v : violations) {
            // One exact pointer match is enough, so a mistake may cause further violations
            // elsewhere; all of them are collected to explain a failure.
            found = found || v.pointer == c.pointer;
            all += v.pointer + ": " + v.message + "\n";
        }
        EXPECT_TRUE(found) << c.text << "\n" << all;
    }
}

}  // namespace
}  // namespace keyhole::test
