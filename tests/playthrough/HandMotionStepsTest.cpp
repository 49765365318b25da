// The "path" and "orbit" steps: what they read, what they refuse, and how they describe
// themselves in traces and reports.
#include <gtest/gtest.h>

#include <string>

#include "playthrough/Playthrough.h"
#include "playthrough/steps/hand/HandSteps.h"

namespace keyhole {
namespace {

TEST(HandMotionSteps, PathReadsWaypointsWithTheirFrames) {
    const PlaythroughParse parsed = ParsePlaythrough(R"({"steps": [
        {"do": "path", "hand": "right", "frames": 4, "offset": [0, 1, 0],
         "through": ["Button", [1, 2, 3], {"to": "Button/Cap", "offset": [0, -0.1, 0], "frames": 7}]}
    ]})",
                                                     "path.json");
    ASSERT_TRUE(parsed.Ok()) << parsed.errors.front();
    const PathStep& s = parsed.playthrough->steps.at(0)->As<PathStep>();
    EXPECT_FALSE(s.IsExpectation());
    ASSERT_EQ(s.waypoints.size(), 3u);
    EXPECT_EQ(s.waypoints[0].object, "Button");
    EXPECT_EQ(s.waypoints[0].offset, Vec3(0, 1, 0));
    EXPECT_EQ(*s.waypoints[1].point, Vec3(1, 2, 3));
    EXPECT_EQ(s.waypoints[2].object, "Button/Cap");
    EXPECT_NEAR(s.waypoints[2].offset.y, 0.9f, 1e-6f) << "the step's offset adds to the waypoint's";
    EXPECT_EQ(s.waypointFrames, (std::vector<int>{4, 4, 7}));
    EXPECT_EQ(
        s.Describe(),
        "path right through 'Button' + (0, 1, 0), (1, 2, 3) + (0, 1, 0), 'Button/Cap' + (0, 0.9, 0) over 15 "
        "frames");
}

TEST(HandMotionSteps, OrbitReadsItsPivotAxisAngleAndTurn) {
    const PlaythroughParse parsed = ParsePlaythrough(R"({"steps": [
        {"do": "orbit", "hand": "left", "around": "Knob", "axis": [0, 0, 2], "angle": -90, "frames": 12, "turn": false},
        {"do": "orbit", "hand": "right", "angle": 45}
    ]})",
                                                     "orbit.json");
    ASSERT_TRUE(parsed.Ok()) << parsed.errors.front();
    const OrbitStep& a = parsed.playthrough->steps.at(0)->As<OrbitStep>();
    EXPECT_FALSE(a.IsExpectation());
    EXPECT_EQ(a.hand, PlayerHand::Left);
    EXPECT_EQ(a.target.object, "Knob");
    EXPECT_EQ(a.axis, Vec3(0, 0, 2));
    EXPECT_DOUBLE_EQ(a.angle, -90.0);
    EXPECT_EQ(a.frames, 12);
    EXPECT_FALSE(a.turn);
    EXPECT_EQ(a.Describe(),
              "orbit left around 'Knob' by -90 degrees about (0, 0, 2) keeping its rotation over 12 frames");
    const OrbitStep& b = parsed.playthrough->steps.at(1)->As<OrbitStep>();
    EXPECT_FALSE(b.target.IsSet()) << "no pivot: the hand turns in place";
    EXPECT_EQ(b.axis, Vec3(0, 1, 0));
    EXPECT_EQ(b.frames, 30);
    EXPECT_TRUE(b.turn);
    EXPECT_EQ(b.Describe(), "orbit right around itself by 45 degrees about (0, 1, 0) over 30 frames");
}

TEST(HandMotionSteps, ReportsBadMotionsWithTheirLocation) {
    struct BadCase {
        const char* name;
        const char* text;
        const char* message;
    };
    const BadCase cases[] = {
        {"path without waypoints", R"({"steps": [{"do": "path", "hand": "left"}]})",
         "\"through\" is required"},
        {"path with an empty list", R"({"steps": [{"do": "path", "hand": "left", "through": []}]})",
         "at least one waypoint"},
        {"bad waypoint", R"({"steps": [{"do": "path", "hand": "left", "through": ["A", [1, 2]]}]})",
         "steps[0].through[1].to: must be a list of three numbers"},
        {"unknown waypoint key",
         R"({"steps": [{"do": "path", "hand": "left", "through": [{"to": "A", "speed": 2}]}]})",
         "steps[0].through[0].speed: not a setting of a waypoint"},
        {"zero frames in a leg",
         R"({"steps": [{"do": "path", "hand": "left", "through": [{"to": "A", "frames": 0}]}]})",
         "steps[0].through[0].frames: must be a whole number of at least 1"},
        {"path without hand", R"({"steps": [{"do": "path", "through": ["A"]}]})", "\"hand\" is required"},
        {"orbit without angle", R"({"steps": [{"do": "orbit", "hand": "left"}]})",
         "\"angle\" (degrees) is required"},
        {"orbit zero axis", R"({"steps": [{"do": "orbit", "hand": "left", "angle": 9, "axis": [0, 0, 0]}]})",
         "steps[0].axis: must not be the zero vector"},
        {"orbit huge angle", R"({"steps": [{"do": "orbit", "hand": "left", "angle": 1e9}]})",
         "steps[0].angle: must be between"},
        {"orbit offset without pivot",
         R"({"steps": [{"do": "orbit", "hand": "left", "angle": 9, "offset": [0, 1, 0]}]})",
         "steps[0].offset: shifts \"around\""},
        {"orbit misspelt key", R"({"steps": [{"do": "orbit", "hand": "left", "angle": 9, "turns": true}]})",
         "steps[0].turns: not a setting of \"orbit\""},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaythroughParse parsed = ParsePlaythrough(c.text, "bad.json");
        EXPECT_FALSE(parsed.Ok());
        ASSERT_FALSE(parsed.errors.empty());
        EXPECT_NE(parsed.errors.front().find(c.message), std::string::npos) << parsed.errors.front();
    }
}

}  // namespace
}  // namespace keyhole
