// Building a scene while its file is parsed: the parser hands over each top-level object as
// it is read, and the builder must end with exactly what a whole-file build gives (objects,
// values, references, problems and their places), also for the files it rebuilds as a whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Json.h"
#include "engine/Scene.h"
#include "scenefile/SceneBuilder.h"
#include "scenefile/SceneWriter.h"
#include "tests/scenefile/SceneFixture.h"

namespace keyhole::test {
namespace {

// ---- the parser's stream ----------------------------------------------------------------

constexpr JsonLimits kLimits{1u << 20, 16, 1024, 200};

struct Streamed {
    bool ok = false;
    JsonNode root;
    std::vector<JsonProblem> problems;
    std::vector<size_t> indices;
    std::vector<std::string> names;     // "name" of each element handed over
    std::vector<size_t> membersBefore;  // top-level members read before each element
};

Streamed ParseStreamed(const std::string& text) {
    Streamed out;
    const JsonListStream stream{"objects", [&out](JsonNode& element, size_t index, const JsonNode& top) {
                                    out.indices.push_back(index);
                                    const JsonNode* name = element.Find("name");
                                    out.names.push_back(name && name->IsString() ? name->text : "");
                                    out.membersBefore.push_back(top.keys.size());
                                    element = JsonNode();  // the reader may take the element
                                }};
    out.ok = ParseJson(text, kLimits, out.root, out.problems, stream);
    return out;
}

TEST(JsonStream, HandsOverEachElementOfTheFirstListInOrderAndKeepsTheRest) {
    const Streamed s = ParseStreamed(
        R"({"name": "x", "objects": [{"name": "A"}, {"name": "B"}, 3], "more": [1], "objects": [{"name": "C"}]})");
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.indices, (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(s.names, (std::vector<std::string>{"A", "B", ""}));
    EXPECT_EQ(s.membersBefore, (std::vector<size_t>{2, 2, 2}));  // "name" and "objects" itself
    // The streamed list stays in the tree, empty; a second member of that name is kept whole.
    ASSERT_EQ(s.root.keys.size(), 4u);
    EXPECT_TRUE(s.root.items[1].IsArray());
    EXPECT_TRUE(s.root.items[1].items.empty());
    ASSERT_EQ(s.root.items[3].items.size(), 1u);
    EXPECT_EQ(s.root.items[3].items[0].Find("name")->text, "C");
    EXPECT_EQ(s.root.items[2].items.size(), 1u);
}

TEST(JsonStream, OnlyATopLevelListIsStreamed) {
    for (const char* text : {R"({"objects": {"name": "A"}})", R"({"room": {"objects": [{"name": "A"}]}})",
                             R"([{"objects": [{"name": "A"}]}])"}) {
        const Streamed s = ParseStreamed(text);
        EXPECT_TRUE(s.ok) << text;
        EXPECT_TRUE(s.indices.empty()) << text;
        JsonNode whole;
        std::vector<JsonProblem> problems;
        ASSERT_TRUE(ParseJson(text, kLimits, whole, problems));
        EXPECT_EQ(whole.keys, s.root.keys) << text;
    }
}

// Problems found inside or after a streamed list read the same as without streaming.
TEST(JsonStream, ProblemsKeepTheirPlacesAndPointers) {
    const std::string many = [] {
        std::string s = R"({"objects": [)";
        for (int i = 0; i < 60; ++i)
            s += std::string(i ? ", " : "") + R"({"name": "A", "v": [1, 2]})";
        return s + "]}";
    }();
    const std::vector<std::string> texts = {
        R"({"objects": [{"name": "A"}, {"name": "B", "x": [1, }]})",           // syntax
        R"({"objects": [{"name": "A"}, {"name": "B", "name": "C"}]})",         // duplicate member (not fatal)
        R"({"objects": [{"name": "A"}, [[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]})",  // too deep
        R"({"objects": [{"name": "A"}], "objects": 1, "objects": 2})",         // duplicates at the top
        R"({"objects": [{"name": "A"}, {"name": ")" + std::string(2000, 'x') + R"("}]})",  // too long
        many,  // more values than the limit, deep in the list
    };
    for (const std::string& text : texts) {
        const Streamed s = ParseStreamed(text);
        JsonNode whole;
        std::vector<JsonProblem> problems;
        const bool ok = ParseJson(text, kLimits, whole, problems);
        EXPECT_EQ(s.ok, ok) << text;
        ASSERT_EQ(s.problems.size(), problems.size()) << text;
        ASSERT_FALSE(problems.empty()) << text;
        for (size_t i = 0; i < problems.size(); ++i) {
            EXPECT_EQ(s.problems[i].offset, problems[i].offset) << text;
            EXPECT_EQ(s.problems[i].pointer, problems[i].pointer) << text;
            EXPECT_EQ(s.problems[i].message, problems[i].message) << text;
            EXPECT_EQ(s.problems[i].fatal, problems[i].fatal) << text;
        }
    }
}

// ---- the builder ------------------------------------------------------------------------

std::vector<std::string> Texts(const SceneBuild& b) {
    std::vector<std::string> out;
    for (const SceneProblem& p : b.problems)
        out.push_back(FormatProblem(p));
    return out;
}

class StreamedBuildTest : public SceneFileTest {
protected:
    // Builds `text` streamed and whole; both must give the same problems and, when they
    // build, the same scene written back. Returns the streamed build.
    SceneBuild BuildBoth(const std::string& text, const std::string& file = "test.scene.json") {
        SceneBuild streamed = Build(text, file);
        SceneBuild whole = scenebuild::Builder(engine, registry, text, file, {}, false).Run();
        EXPECT_EQ(Texts(streamed), Texts(whole)) << text;
        EXPECT_EQ(streamed.Ok(), whole.Ok()) << text;
        if (streamed.Ok() && whole.Ok()) {
            EXPECT_EQ(streamed.data.name, whole.data.name);
            EXPECT_EQ(streamed.scene->Name(), whole.scene->Name());
            EXPECT_EQ(WriteScene(*streamed.scene, streamed.data, registry),
                      WriteScene(*whole.scene, whole.data, registry))
                << text;
        }
        return streamed;
    }
};

TEST_F(StreamedBuildTest, TheSampleSceneBuildsAsAWholeFileBuildDoes) {
    for (const auto& entry : std::filesystem::directory_iterator(DataDir())) {
        if (entry.path().string().ends_with(".scene.json")) {
            SCOPED_TRACE(entry.path().string());
            EXPECT_TRUE(BuildBoth(ReadText(entry.path()), entry.path().filename().string()).Ok());
        }
    }
}

// Files the streamed build must read like a whole file: references to objects before and
// after, to templates, by id, listeners, assets and names given after the objects.
TEST_F(StreamedBuildTest, ReferencesInEitherDirectionAndLateMembersBuildTheSame) {
    const std::vector<std::string> ok = {
        // Backwards, into the same object, and forwards to a later root and its child.
        R"({"objects": [{"name": "Door", "children": [{"name": "Hinge"}]},
            {"name": "A", "components": [{"type": "TestLock", "door": "Door", "hinge": "Door/Hinge",
              "partner": "B:TestLock", "spawns": ["Door", "B", "Spawn"]}]},
            {"name": "B", "children": [{"name": "Knob"}], "components": [{"type": "TestLock", "door": "B/Knob"}]}],
           "templates": [{"name": "Spawn"}]})",
        // By id, declared later; listeners on earlier and later objects.
        R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "door": "#late",
              "onOpen": [{"target": "A:TestLock", "operation": "Open"}, {"target": "#late:TestLock", "operation": "Open"}]}]},
            {"name": "B", "id": "late", "components": [{"type": "TestLock"}]}]})",
        // Assets, input actions and the name after the objects.
        R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "clip": "click", "steps": [1, 2]}]}],
           "assets": {"sounds": [{"id": "click", "length": 0.5}]},
           "inputActions": [{"name": "Use", "type": "Button", "bindings": ["<XRController>{LeftHand}/primaryButton"]}],
           "name": "late-name"})",
        // Assets and input actions before the objects, named at once; listeners all decided.
        R"({"assets": {"sounds": [{"id": "click"}], "materials": [{"id": "glass", "name": "Glass"}]},
           "inputActions": [{"name": "Use", "type": "Button", "bindings": ["<XRController>{LeftHand}/primaryButton"]}],
           "objects": [{"name": "A", "components": [{"type": "TestLock", "clip": "click", "glass": "glass",
              "materials": ["glass", null, "glass"], "onOpen": [{"target": "A", "operation": "Open"}],
              "onValue": [{"target": "A:TestLock", "operation": "SetVolume", "dynamic": true},
                          {"target": "A:TestLock", "operation": "SetLabel", "argument": "x"}]}]}]})",
        // Input actions alone before the objects (the assets could still come).
        R"({"inputActions": [{"name": "Use", "type": "Button", "bindings": []}],
           "objects": [{"name": "A", "components": [{"type": "TestLock", "materials": ["glass"]}]}],
           "assets": {"materials": [{"id": "glass"}]}})",
        // A later root of the same name that has no such child leaves the path unique.
        R"({"objects": [{"name": "R", "children": [{"name": "Door"}]},
            {"name": "A", "components": [{"type": "TestLock", "door": "R/Door"}]}, {"name": "R"}]})",
    };
    for (const std::string& text : ok)
        EXPECT_TRUE(BuildBoth(text).Ok()) << Texts(Build(text)).size();
    EXPECT_EQ(Build(ok[2]).data.name, "late-name");
    EXPECT_EQ(Build(ok[2]).scene->Name(), "late-name");
}

// Problems: the same messages, places and order, whichever way the file is read.
TEST_F(StreamedBuildTest, ProblemsAreTheSameAndInTheSamePlaces) {
    const std::vector<std::string> bad = {
        // A root added later makes an earlier reference ambiguous (an object, then a template).
        R"({"objects": [{"name": "Door"}, {"name": "A", "components": [{"type": "TestLock", "door": "Door"}]},
            {"name": "Door"}]})",
        R"({"objects": [{"name": "Door"}, {"name": "A", "components": [{"type": "TestLock", "spawns": ["Door"]}]}],
           "templates": [{"name": "Door"}]})",
        // Not found, wrong type, unknown type: before and after the object they name.
        R"({"objects": [{"name": "A", "components": [{"type": "TestLock", "door": "B/Nope", "lamp": "B",
              "partner": "B:Nope", "spawns": ["A", "Nope"]}]},
            {"name": "B", "components": [{"type": "TestLock", "door": "A/Nope", "lamp": "A"}]}]})",
        // Object, component and field problems together with a duplicate member of the file.
        R"({"objects": [{"name": "A", "colour": 1, "colour": 2, "components": [{"type": "TestLok"},
              {"type": "TestLock", "volume": "loud", "volume": 2, "mode": "Brokn", "clip": "nope"}]}],
           "assets": {"sounds": [{"id": "click"}]}})",
        // Assets before the objects: unknown ids, wrong kinds; listeners on objects built already
        // that name no operation, or an argument naming a later object that is not there.
        R"({"assets": {"sounds": [{"id": "click"}]},
           "objects": [{"name": "A", "components": [{"type": "TestLock", "clip": "clik", "glass": "click",
              "materials": ["click", "nope"], "onOpen": [{"target": "A", "operation": "Opn"},
              {"target": "A:TestLock", "operation": "Open", "argument": 1}],
              "onValue": [{"target": "A:TestLock", "operation": "SetLabel", "dynamic": true},
                          {"target": "B/Nope", "operation": "Open"}]}]},
            {"name": "B"}]})",
        // A syntax error after objects with problems of their own: only the syntax is reported.
        R"({"objects": [{"name": "A", "components": [{"type": "TestLok"}]}, {"name": "B",]})",
        R"({"objects": [{"name": "A", "components": [{"type": "TestLok"}]}], "name": })",
        // A bad name given after the objects; a second list of objects.
        R"({"objects": [{"name": "A"}], "name": "bad name"})",
        R"({"objects": [{"name": "A"}], "objects": [{"name": "B", "components": [{"type": "TestLok"}]}]})",
        // Duplicate ids, the second in a later object.
        R"({"objects": [{"name": "A", "id": "x", "components": [{"type": "TestLock", "door": "#x"}]},
            {"name": "B", "id": "x"}]})",
    };
    for (const std::string& text : bad) {
        const SceneBuild b = BuildBoth(text);
        EXPECT_FALSE(b.Ok()) << text;
        EXPECT_FALSE(b.problems.empty()) << text;
    }
    // On the line of the value, at its first character.
    const SceneBuild ambiguous = Build(bad[0]);
    ASSERT_EQ(ambiguous.problems.size(), 1u);
    const size_t at = bad[0].find(R"("door": "Door")") + 8;
    EXPECT_EQ(
        FormatProblem(ambiguous.problems[0]),
        "test.scene.json:1:" + std::to_string(at + 1) +
            ": reference 'Door' is ambiguous: 2 scene objects have the path 'Door'; give one an \"id\" and "
            "use '#id' (at /objects/1/components/0/door)");
    const SceneBuild syntax = Build(bad[5]);
    ASSERT_EQ(syntax.problems.size(), 1u);
    EXPECT_EQ(syntax.problems[0].line, 1u);
    EXPECT_EQ(syntax.problems[0].column, bad[5].find(",]") + 2);
    EXPECT_EQ(syntax.problems[0].pointer, "/objects/1/name");
}

// A load that is built again as a whole, or fails, leaves the engine's trace as it was and
// calls no component (the objects built while parsing were never created).
TEST_F(StreamedBuildTest, ABuildStartedAgainLeavesTheEngineAsItWas) {
    const std::vector<std::string> texts = {
        R"({"objects": [{"name": "A", "components": [{"type": "TestLock"}]}], "name": "later"})",
        R"({"objects": [{"name": "A", "components": [{"type": "TestLock"}]}, {"name": "B",]})",
        R"({"objects": [{"name": "D"}, {"name": "A", "components": [{"type": "TestLock", "door": "D"}]}],
           "templates": [{"name": "D"}]})",
    };
    for (const std::string& text : texts) {
        engine.trace.Clear();
        engine.trace.Record("test", "before", "kept");
        LifecycleLog().clear();
        SceneBuild b = Build(text);
        ASSERT_EQ(engine.trace.Entries().size(), 1u) << text;
        EXPECT_EQ(engine.trace.Entries()[0].text, "kept");
        EXPECT_TRUE(LifecycleLog().empty()) << text;
        if (b.Ok()) {
            FinishScene(b);
            EXPECT_EQ(LifecycleLog(), (std::vector<std::string>{"Created:A", "Enabled:A"})) << text;
        }
    }
}

// Past the object limit nothing more is built while parsing; the limit is reported at the
// first object over it, as a whole-file build reports it.
TEST_F(StreamedBuildTest, TheObjectLimitIsReportedAtTheFirstObjectOverIt) {
    const auto scene = [](size_t roots, size_t templates) {
        std::string s = R"({"objects": [)";
        for (size_t i = 0; i < roots; ++i)
            s += std::string(i ? "," : "") + R"({"name": "A", "children": [{"name": "B"}]})";
        s += R"(], "templates": [)";
        for (size_t i = 0; i < templates; ++i)
            s += std::string(i ? "," : "") + R"({"name": "T"})";
        return s + "]}";
    };
    for (const auto& [roots, templates] : {std::pair<size_t, size_t>{kMaxSceneObjects / 2 + 1, 0},
                                           std::pair<size_t, size_t>{kMaxSceneObjects / 2, 1}}) {
        const SceneBuild b = BuildBoth(scene(roots, templates));
        ASSERT_EQ(b.problems.size(), 1u);
        EXPECT_NE(b.problems[0].message.find("more than the limit of " + std::to_string(kMaxSceneObjects)),
                  std::string::npos);
        EXPECT_GT(b.problems[0].column, 1u);
    }
}

}  // namespace
}  // namespace keyhole::test
