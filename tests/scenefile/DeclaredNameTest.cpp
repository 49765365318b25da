// A scene file's own "name" must be a logical scene name: the scene manager reloads the
// active scene by it.
#include <gtest/gtest.h>

#include "tests/scenefile/SceneFixture.h"

namespace keyhole::test {
namespace {

class DeclaredNameTest : public SceneFileTest {};

// The cases cover an empty name, path separators, a dot, and a length of 100 against the limit of
// 64.
TEST_F(DeclaredNameTest, BadNamesAreRefusedWhereTheyAreDeclared) {
    const struct {
        std::string name;
        const char* message;
    } cases[] = {
        {"", "scene name is empty"},    {"../etc", "is not a scene name"},
        {"a/b", "is not a scene name"}, {"/etc/passwd", "is not a scene name"},
        {"a.b", "is not a scene name"}, {std::string(100, 'a'), "is longer than 64 characters"},
    };
    for (const auto& c : cases) {
        const std::string text = "{\n  \"objects\": [],\n  \"name\": \"" + c.name + "\"\n}";
        const SceneBuild build = Build(text, "named.scene.json");
        EXPECT_FALSE(build.Ok()) << c.name;
        // One problem per bad name, so the checks below can look at the first entry alone.
        ASSERT_EQ(build.problems.size(), 1u) << c.name;
        const SceneProblem& p = build.problems[0];
        EXPECT_EQ(p.file, "named.scene.json");
        EXPECT_EQ(p.line, 3u) << c.name;
        EXPECT_EQ(p.column, 11u) << c.name;
        EXPECT_EQ(p.pointer, "/name");
        EXPECT_NE(p.message.find(c.message), std::string::npos) << p.message;
    }
}

TEST_F(DeclaredNameTest, GoodNamesAreKept) {
    // The last name is exactly as long as the limit allows, the counterpart of the overlong one
    // above.
    for (const std::string& name :
         std::vector<std::string>{"room", "Room_2-b", std::string(kMaxSceneNameLength, 'x')}) {
        SceneBuild build = Build(R"({"name": ")" + name + R"(", "objects": []})");
        ASSERT_TRUE(build.Ok()) << name;
        EXPECT_EQ(build.data.name, name);
        EXPECT_EQ(build.scene->Name(), name);
        FinishScene(build);
    }
    // Without one, the file's logical name.
    SceneBuild build = Build(R"({"objects": []})", "some/where/cellar.scene.json");
    // The fallback drops the folders and the ".scene.json" ending: "some/where/cellar.scene.json"
    // gives "cellar".
    ASSERT_TRUE(build.Ok());
    EXPECT_EQ(build.data.name, "cellar");
    FinishScene(build);
}

}  // namespace
}  // namespace keyhole::test
