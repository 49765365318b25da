#include <gtest/gtest.h>

#include <string>

#include "playthrough/Playthrough.h"

namespace keyhole {
namespace {

TEST(PlaythroughParse, ReadsSettingsAndEveryKindOfStep) {
    const std::string text = R"({
        // comments are allowed
        "name": "demo", "scene": "escape_room", "frameRate": 72, "seed": 99,
        "maxFrames": 5000, "within": 30, "settleFrames": 4, "allowErrors": true,
        "steps": [
            {"do": "wait", "seconds": 0.5},
            {"do": "wait", "frames": 3, "note": "settle"},
            {"do": "move", "hand": "left", "to": [1, 2, 3], "frames": 5},
            {"do": "move", "head": true, "to": "Start Point"},
            {"do": "point", "hand": "left", "at": "Menu/Start", "offset": [0, 0.1, 0]},
            {"do": "click", "hand": "left", "at": "Menu/Start"},
            {"do": "grab", "hand": "right", "object": "Key", "frames": 12},
            {"do": "put", "hand": "right", "into": "Cabinet/Socket"},
            {"do": "release", "hand": "right"},
            {"do": "press", "hand": "right", "button": "primary", "frames": 2},
            {"do": "hold", "hand": "left", "button": "grip"},
            {"do": "lift", "hand": "left", "button": "grip"},
            {"do": "teleport", "to": [0, 0, 1]},
            {"do": "call", "object": "Door", "component": "DoorLock", "operation": "UnlockDoor"},
            {"expect": "log", "line": "Door locked", "within": 0},
            {"expect": "log", "contains": "UNLOCK"},
            {"expect": "noLog", "contains": "❌"},
            {"expect": "field", "object": "Fuse Box", "component": "FuseBoxManager", "field": "isPowered", "equals": true},
            {"expect": "active", "object": "Start Menu", "equals": false, "inHierarchy": true},
            {"expect": "near", "object": "Main Camera", "to": "Start Point", "tolerance": 0.001}
        ]
    })";
    const PlaythroughParse parsed = ParsePlaythrough(text, "demo.json");
    ASSERT_TRUE(parsed.Ok()) << (parsed.errors.empty() ? "" : parsed.errors.front());
    const Playthrough& p = *parsed.playthrough;
    EXPECT_EQ(p.name, "demo");
    EXPECT_EQ(p.scene, "escape_room");
    EXPECT_DOUBLE_EQ(p.frameRate, 72.0);
    EXPECT_EQ(p.seed, 99u);
    EXPECT_EQ(p.maxFrames, 5000);
    EXPECT_EQ(p.within, 30);
    EXPECT_EQ(p.settleFrames, 4);
    EXPECT_TRUE(p.allowErrors);
    ASSERT_EQ(p.steps.size(), 20u);

    EXPECT_EQ(p.steps[0].kind, StepKind::Wait);
    EXPECT_EQ(p.steps[0].frames, 36) << "seconds become frames at the script's rate";
    EXPECT_EQ(p.steps[1].note, "settle");
    EXPECT_EQ(p.steps[2].hand, PlayerHand::Left);
    ASSERT_TRUE(p.steps[2].target.point.has_value());
    EXPECT_EQ(*p.steps[2].target.point, Vec3(1, 2, 3));
    EXPECT_TRUE(p.steps[3].head);
    EXPECT_EQ(p.steps[3].frames, 10) << "moves default to 10 frames";
    EXPECT_EQ(p.steps[4].target.offset, Vec3(0, 0.1f, 0));
    EXPECT_EQ(p.steps[6].target.object, "Key");
    EXPECT_EQ(p.steps[6].frames, 12);
    EXPECT_EQ(p.steps[9].input, ControllerInput::Primary);
    EXPECT_EQ(p.steps[10].input, ControllerInput::Grip);
    EXPECT_EQ(p.steps[13].operation, "UnlockDoor");
    EXPECT_EQ(p.steps[14].within, 0);
    EXPECT_EQ(p.steps[15].within, -1) << "log expectations without 'within' use the script's default";
    EXPECT_TRUE(p.steps[15].contains);
    EXPECT_EQ(p.steps[16].kind, StepKind::ExpectNoLog);
    EXPECT_EQ(p.steps[17].equals, nlohmann::json(true));
    EXPECT_TRUE(p.steps[18].inHierarchy);
    EXPECT_EQ(p.steps[19].kind, StepKind::ExpectNear);
    EXPECT_EQ(p.steps[19].where, "steps[19]");
}

struct BadCase {
    const char* name;
    const char* text;
    const char* message;  // a part of the first error
};

TEST(PlaythroughParse, ReportsEachProblemWithItsLocation) {
    const BadCase cases[] = {
        {"syntax", "{\n  \"steps\": [\n    {\"do\": \"wait\" \"frames\": 1}\n  ]\n}",
         "bad.json: line 3, column"},
        {"not an object", "[1, 2]", "a playthrough is a JSON object"},
        {"no steps", R"({"name": "x"})", "steps: a list of steps is required"},
        {"unknown setting", R"({"stepz": [], "steps": []})", "stepz: unknown setting"},
        {"unknown action", R"({"steps": [{"do": "jump"}]})", "steps[0].do: unknown action \"jump\""},
        {"unknown expectation", R"({"steps": [{"expect": "sound"}]})",
         "steps[0].expect: unknown expectation"},
        {"both do and expect", R"({"steps": [{"do": "wait", "expect": "log"}]})", "exactly one of \"do\""},
        {"misspelt key", R"({"steps": [{"do": "wait", "frame": 3}]})",
         "steps[0].frame: not a setting of \"wait\""},
        {"wait twice", R"({"steps": [{"do": "wait", "frames": 3, "seconds": 1}]})",
         "exactly one of \"frames\" and \"seconds\""},
        {"bad hand", R"({"steps": [{"do": "release", "hand": "middle"}]})",
         "steps[0].hand: must be \"left\" or \"right\""},
        {"missing hand", R"({"steps": [{"do": "release"}]})", "\"hand\" is required"},
        {"bad button", R"({"steps": [{"do": "press", "hand": "left", "button": "x"}]})", "steps[0].button"},
        {"bad point", R"({"steps": [{"do": "move", "hand": "left", "to": [1, 2]}]})",
         "steps[0].to: must be a list of three numbers"},
        {"grab a point", R"({"steps": [{"do": "grab", "hand": "left", "object": [1, 2, 3]}]})",
         "must name a scene object"},
        {"zero frames", R"({"steps": [{"do": "move", "hand": "left", "to": "A", "frames": 0}]})",
         "steps[0].frames: must be a whole number of at least 1"},
        {"line and contains", R"({"steps": [{"expect": "log", "line": "a", "contains": "b"}]})",
         "exactly one of \"line\""},
        {"empty line", R"({"steps": [{"expect": "log", "line": ""}]})", "steps[0].line: must not be empty"},
        {"field without equals",
         R"({"steps": [{"expect": "field", "object": "A", "component": "B", "field": "c"}]})",
         "\"equals\" is required"},
        {"active not bool", R"({"steps": [{"expect": "active", "object": "A", "equals": 1}]})",
         "\"equals\" (true or false)"},
        {"negative seed", R"({"seed": -1, "steps": []})", "seed: must be a whole number"},
        {"frame rate", R"({"frameRate": 0, "steps": []})", "frameRate: must be between"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaythroughParse parsed = ParsePlaythrough(c.text, "bad.json");
        EXPECT_FALSE(parsed.Ok());
        ASSERT_FALSE(parsed.errors.empty());
        EXPECT_NE(parsed.errors.front().find(c.message), std::string::npos) << parsed.errors.front();
        EXPECT_EQ(parsed.errors.front().rfind("bad.json: ", 0), 0u) << "every problem names the file";
    }
}

TEST(PlaythroughParse, ListsEveryBadStepNotOnlyTheFirst) {
    const PlaythroughParse parsed = ParsePlaythrough(
        R"({"steps": [{"do": "jump"}, {"do": "wait", "frames": 1}, {"expect": "log"}]})", "two.json");
    ASSERT_EQ(parsed.errors.size(), 2u);
    EXPECT_NE(parsed.errors[0].find("steps[0]"), std::string::npos);
    EXPECT_NE(parsed.errors[1].find("steps[2]"), std::string::npos);
}

TEST(PlaythroughParse, MissingFileIsAProblemNotACrash) {
    const PlaythroughParse parsed = LoadPlaythrough("/nonexistent/solve.json");
    ASSERT_FALSE(parsed.Ok());
    EXPECT_NE(parsed.errors.front().find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace keyhole
