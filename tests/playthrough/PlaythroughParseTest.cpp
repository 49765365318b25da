/*
 * Feeds JSON text to ParsePlaythrough and checks the PlaythroughParse that comes back: a
 * playthrough with settings and typed steps on success, a list of error strings on failure. Good
 * scripts are checked field by field through As, bad ones by the place and wording of their
 * errors. The tests start no engine, so the objects named in the scripts are only names here. The
 * order of use matters: Ok() or the size of the error list is asserted before the playthrough is
 * dereferenced or an error is indexed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "playthrough/Playthrough.h"
#include "playthrough/steps/author/AuthorSteps.h"
#include "playthrough/steps/expect/Expectations.h"
#include "playthrough/steps/hand/HandSteps.h"
#include "playthrough/steps/time/TimeSteps.h"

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
    // The second argument is the name that errors start with; the script itself comes from the
    // first.
    const PlaythroughParse parsed = ParsePlaythrough(text, "demo.json");
    // The conditional covers a parse that fails without giving an error, where front() on an empty
    // vector would be undefined.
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
    // This is an ASSERT because the lookups below index up to 19 and must not run on a shorter
    // list.
    ASSERT_EQ(p.steps.size(), 20u);

    // Actions and expectations share one zero-based numbering in script order: 13 is the last
    // action, the call, and 14 is the first log expectation.
    auto step = [&](size_t i) -> const Step& { return *p.steps[i]; };
    // 0.5 seconds at the script's frameRate of 72 gives 0.5 * 72 = 36 frames.
    EXPECT_EQ(step(0).As<WaitStep>().frames, 36) << "seconds become frames at the script's rate";
    EXPECT_EQ(step(1).note, "settle");
    EXPECT_EQ(step(2).As<MoveStep>().hand, PlayerHand::Left);
    // "to" takes either coordinates or an object's name. The optional point is filled for
    // coordinates, so it is checked before the next line dereferences it.
    ASSERT_TRUE(step(2).As<MoveStep>().target.point.has_value());
    EXPECT_EQ(*step(2).As<MoveStep>().target.point, Vec3(1, 2, 3));
    EXPECT_TRUE(step(3).As<MoveStep>().head);
    EXPECT_EQ(step(3).As<MoveStep>().frames, 10) << "moves default to 10 frames";
    EXPECT_EQ(step(4).As<PointStep>().target.offset, Vec3(0, 0.1f, 0));
    EXPECT_EQ(step(6).As<GrabStep>().target.object, "Key");
    EXPECT_EQ(step(6).As<GrabStep>().frames, 12);
    EXPECT_EQ(step(9).As<PressStep>().input, ControllerInput::Primary);
    EXPECT_EQ(step(10).As<HoldStep>().input, ControllerInput::Grip);
    EXPECT_EQ(step(13).As<CallStep>().operation, "UnlockDoor");
    EXPECT_EQ(step(14).As<LogExpectation>().within, 0);
    // -1 marks a missing "within" and must stay distinct from 0, which step 14 gives as a real
    // value. The script's own 30 is not copied into the step by the parser.
    EXPECT_EQ(step(15).As<LogExpectation>().within, -1)
        << "log expectations without 'within' use the script's default";
    EXPECT_TRUE(step(15).As<LogExpectation>().filter.contains);
    // The step's type keeps the word used in the script, which tells "noLog" apart from "log".
    EXPECT_EQ(step(16).type->word, "noLog");
    EXPECT_EQ(step(17).As<FieldExpectation>().equals, nlohmann::json(true));
    EXPECT_TRUE(step(18).As<ActiveExpectation>().inHierarchy);
    EXPECT_EQ(step(19).type->word, "near");
    // The location has the same form as the paths in parse errors, with the index counted from
    // zero.
    EXPECT_EQ(step(19).where, "steps[19]");
}

// One row of a table of rejected scripts, shared by two tests. The name only labels a failure
// through SCOPED_TRACE.
struct BadCase {
    const char* name;
    const char* text;
    const char* message;  // a part of the first error
};

TEST(PlaythroughParse, ReportsEachProblemWithItsLocation) {
    const BadCase cases[] = {
        {"syntax", "{\n  \"steps\": [\n    {\"do\": \"wait\" \"frames\": 1}\n  ]\n}",
         "bad.json:3:26: steps[0].do: not valid JSON: a text where '}' was expected, in an object (is a ',' "
         "missing?)"},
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
        // Stops here on an empty list, because the checks below call front().
        ASSERT_FALSE(parsed.errors.empty());
        EXPECT_NE(parsed.errors.front().find(c.message), std::string::npos) << parsed.errors.front();
        // rfind with position 0 can match only at the very start, so this is a prefix test: the
        // result is 0 or npos.
        EXPECT_EQ(parsed.errors.front().rfind("bad.json:", 0), 0u) << "every problem names the file";
        // The JSON library begins its exception messages with "json.exception"; the parser has to
        // put the problem in its own words instead of passing those through.
        EXPECT_EQ(parsed.errors.front().find("json.exception"), std::string::npos) << parsed.errors.front();
        int line = 0, column = 0;
        // sscanf returns the number of values it converted, so 2 means that both the line and the
        // column were read as numbers.
        EXPECT_EQ(std::sscanf(parsed.errors.front().c_str(), "bad.json:%d:%d: ", &line, &column), 2)
            << "every problem has its line and column: " << parsed.errors.front();
    }
}

TEST(PlaythroughParse, ProblemsPointAtTheLineAndColumnAndSuggestTheNearestName) {
    const std::string text =
        "{\n"
        "  \"seeed\": 3,\n"
        "  \"steps\": [\n"
        "    {\"do\": \"wait\", \"frames\": 1},\n"
        "    {\"do\": \"grap\", \"hand\": \"left\"},\n"
        "    {\"do\": \"wait\", \"frams\": 2},\n"
        "    {\"do\": \"log\", \"line\": \"x\"},\n"
        "    {\"expect\": \"field\", \"object\": \"A\", \"component\": \"B\",\n"
        "     \"field\": \"c\", \"equals\": 1, \"within\": 1e300}\n"
        "  ]\n"
        "}\n";
    const PlaythroughParse parsed = ParsePlaythrough(text, "p.json");
    std::string all;
    for (const auto& e : parsed.errors)
        all += e + "\n";
    // Step 0 is valid, and the other mistakes give six errors because the misspelt "frams" causes
    // two. The joined list is printed if the count differs, and the indexing below relies on it.
    ASSERT_EQ(parsed.errors.size(), 6u) << all;
    EXPECT_EQ(parsed.errors[0],
              "p.json:2:3: seeed: unknown setting — did you mean 'seed'? (known: name, "
              "description, scene, frameRate, seed, maxFrames, within, settleFrames, "
              "allowErrors, steps)");
    // Only the beginning of this message is compared, so whatever follows the suggestion may
    // change without breaking the test.
    EXPECT_EQ(
        parsed.errors[1].rfind("p.json:5:6: steps[1].do: unknown action \"grap\" — did you mean 'grab'?", 0),
        0u)
        << parsed.errors[1];
    EXPECT_EQ(parsed.errors[2],
              "p.json:6:20: steps[2].frams: not a setting of \"wait\" — did you mean 'frames'?");
    // The unknown key is not taken as "frames", so the step also has no duration. That second
    // error concerns the step as a whole and points at its opening brace in column 5.
    EXPECT_EQ(parsed.errors[3],
              "p.json:6:5: steps[2]: a wait gives exactly one of \"frames\" and \"seconds\"");
    // "log" is a known word of the other kind, so the message names "expect" rather than a similar
    // action.
    EXPECT_NE(
        parsed.errors[4].find("p.json:7:6: steps[3].do: unknown action \"log\" (\"log\" is an expectation: "
                              "use \"expect\")"),
        std::string::npos)
        << parsed.errors[4];
    EXPECT_EQ(parsed.errors[5], "p.json:9:33: steps[4].within: must be a whole number of at least 0");
}

TEST(PlaythroughParse, ReadsTheRoomBuildersExpectations) {
    const PlaythroughParse parsed = ParsePlaythrough(R"({"steps": [
        {"expect": "log", "contains": "missing", "level": "error", "count": 2, "within": 5},
        {"expect": "noLog", "line": "x", "level": "info", "frames": 30},
        {"expect": "noTrace", "kind": "sound", "object": "Speaker", "contains": "'buzz'", "frames": 4},
        {"expect": "rotation", "object": "Lever", "equals": [0, 90, 0], "tolerance": 2},
        {"expect": "parent", "object": "Key", "equals": "Cabinet"},
        {"expect": "parent", "object": "Key", "equals": null},
        {"expect": "exists", "object": "Ball", "equals": false, "within": 3},
        {"expect": "holds", "object": "Cabinet/Key Socket", "equals": "Cabinet Key"},
        {"expect": "holds", "hand": "left", "equals": null},
        {"expect": "grabbable", "object": "Door/Handle", "equals": false},
        {"expect": "grabbable", "object": "Door/Handle", "hand": "right", "equals": true},
        {"do": "grab", "hand": "right", "object": "Door/Handle", "fails": true}
    ]})",
                                                     "x.json");
    ASSERT_TRUE(parsed.Ok()) << parsed.errors.front();
    const auto& s = parsed.playthrough->steps;
    EXPECT_EQ(s[0]->As<LogExpectation>().filter.level, LogLevel::Error);
    EXPECT_EQ(s[0]->As<LogExpectation>().count, 2);
    // For the "no" expectations, "frames" is stored as forFrames, separate from the "within" of a
    // log expectation.
    EXPECT_EQ(s[1]->As<NoLogExpectation>().forFrames, 30);
    EXPECT_EQ(s[2]->As<NoTraceExpectation>().forFrames, 4);
    EXPECT_DOUBLE_EQ(s[3]->As<RotationExpectation>().tolerance, 2.0);
    // An explicit null is kept as a JSON null and accepted as a value, so it differs from leaving
    // "equals" out.
    EXPECT_TRUE(s[5]->As<ParentExpectation>().equals.is_null());
    EXPECT_EQ(s[6]->As<ExistsExpectation>().equals, nlohmann::json(false));
    // "holds" names either an object or a hand, and byHand records which one. Step 7 gives an
    // object, step 8 a hand; the "holds both" row below shows that giving the two together is
    // refused.
    EXPECT_FALSE(s[7]->As<HoldsExpectation>().byHand);
    EXPECT_TRUE(s[8]->As<HoldsExpectation>().byHand);
    EXPECT_EQ(s[8]->As<HoldsExpectation>().hand, PlayerHand::Left);
    // Here the hand is an addition to the object, not an alternative: step 9 parses without one
    // and step 10 with one.
    EXPECT_TRUE(s[10]->As<GrabbableExpectation>().byHand);
    // "fails": true turns the grab into one that is expected not to succeed.
    EXPECT_TRUE(s[11]->As<GrabStep>().expectFailure);

    // Rows whose text is only a path, such as "steps[0].count", fix where the problem is reported
    // but leave its wording free.
    const BadCase bad[] = {
        {"bad level", R"({"steps": [{"expect": "log", "line": "a", "level": "warning"}]})",
         "steps[0].level: must be \"info\" or \"error\""},
        {"negative count", R"({"steps": [{"expect": "log", "line": "a", "count": -1}]})", "steps[0].count"},
        {"zero window", R"({"steps": [{"expect": "noTrace", "kind": "sound", "frames": 0}]})",
         "steps[0].frames"},
        {"rotation not a vector", R"({"steps": [{"expect": "rotation", "object": "A", "equals": 90}]})",
         "steps[0].equals: must be a list of three numbers"},
        {"negative tolerance",
         R"({"steps": [{"expect": "near", "object": "A", "to": "B", "tolerance": -1}]})",
         "steps[0].tolerance: must not be negative"},
        {"holds both", R"({"steps": [{"expect": "holds", "object": "A", "hand": "left", "equals": null}]})",
         "exactly one of \"object\""},
        {"grabbable without equals", R"({"steps": [{"expect": "grabbable", "object": "A"}]})",
         "\"equals\" (true or false) is required"},
    };
    for (const BadCase& c : bad) {
        SCOPED_TRACE(c.name);
        const PlaythroughParse p = ParsePlaythrough(c.text, "bad.json");
        ASSERT_FALSE(p.Ok());
        EXPECT_NE(p.errors.front().find(c.message), std::string::npos) << p.errors.front();
    }
}

TEST(PlaythroughParse, ListsEveryBadStepNotOnlyTheFirst) {
    // The valid wait in the middle shows that parsing goes on after a bad step and that indices
    // are not shifted: the second error is for steps[2], a log expectation with neither "line" nor
    // "contains".
    const PlaythroughParse parsed = ParsePlaythrough(
        R"({"steps": [{"do": "jump"}, {"do": "wait", "frames": 1}, {"expect": "log"}]})", "two.json");
    ASSERT_EQ(parsed.errors.size(), 2u);
    EXPECT_NE(parsed.errors[0].find("steps[0]"), std::string::npos);
    EXPECT_NE(parsed.errors[1].find("steps[2]"), std::string::npos);
}

TEST(PlaythroughParse, MissingFileIsAProblemNotACrash) {
    // LoadPlaythrough takes a path instead of text and reports a file it cannot open through the
    // same errors list, so callers need only one check.
    const PlaythroughParse parsed = LoadPlaythrough("/nonexistent/solve.json");
    ASSERT_FALSE(parsed.Ok());
    EXPECT_NE(parsed.errors.front().find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace keyhole
