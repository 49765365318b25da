// The "path" and "orbit" steps and a "move" with a rotation: what they read, what they
// refuse, how they describe themselves in traces and reports, and how a turned hand aims.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "playthrough/Playthrough.h"
#include "playthrough/Runner.h"
#include "playthrough/SceneQuery.h"
#include "playthrough/steps/hand/HandSteps.h"

namespace keyhole {
namespace {

// The three waypoints use the three accepted forms: an object name, a point, and an object with
// settings of its own. The step's "frames" and "offset" apply to the first two as they are.
TEST(HandMotionSteps, PathReadsWaypointsWithTheirFrames) {
    const PlaythroughParse parsed = ParsePlaythrough(R"({"steps": [
        {"do": "path", "hand": "right", "frames": 4, "offset": [0, 1, 0],
         "through": ["Button", [1, 2, 3], {"to": "Button/Cap", "offset": [0, -0.1, 0], "frames": 7}]}
    ]})",
                                                     "path.json");
    // Later lines dereference the parsed playthrough, so a failed parse must end the test here.
    ASSERT_TRUE(parsed.Ok()) << parsed.errors.front();
    const PathStep& s = parsed.playthrough->steps.at(0)->As<PathStep>();
    EXPECT_FALSE(s.IsExpectation());
    ASSERT_EQ(s.waypoints.size(), 3u);
    EXPECT_EQ(s.waypoints[0].object, "Button");
    EXPECT_EQ(s.waypoints[0].offset, Vec3(0, 1, 0));
    EXPECT_EQ(*s.waypoints[1].point, Vec3(1, 2, 3));
    EXPECT_EQ(s.waypoints[2].object, "Button/Cap");
    // The waypoint's own offset does not replace the step's: 1 + (-0.1) gives 0.9. A near
    // comparison is needed because -0.1 is not exact in floating point.
    EXPECT_NEAR(s.waypoints[2].offset.y, 0.9f, 1e-6f) << "the step's offset adds to the waypoint's";
    // Frames work the other way from offsets: the waypoint's 7 replaces the step's 4. The
    // description reports the sum, 4 + 4 + 7 = 15.
    EXPECT_EQ(s.waypointFrames, (std::vector<int>{4, 4, 7}));
    EXPECT_EQ(
        s.Describe(),
        "path right through 'Button' + (0, 1, 0), (1, 2, 3) + (0, 1, 0), 'Button/Cap' + (0, 0.9, 0) over 15 "
        "frames");
}

// The first step gives every setting this test reads, and the second only the required hand and
// angle, to show the defaults.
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
    // The axis is kept as written, with length 2, and is printed that way in the description too;
    // parsing does not normalize it.
    EXPECT_EQ(a.axis, Vec3(0, 0, 2));
    EXPECT_DOUBLE_EQ(a.angle, -90.0);
    EXPECT_EQ(a.frames, 12);
    EXPECT_FALSE(a.turn);
    EXPECT_EQ(a.Describe(),
              "orbit left around 'Knob' by -90 degrees about (0, 0, 2) keeping its rotation over 12 frames");
    // With just an angle given, the hand turns about the vertical axis (0, 1, 0) for 30 frames and
    // its rotation follows the motion.
    const OrbitStep& b = parsed.playthrough->steps.at(1)->As<OrbitStep>();
    EXPECT_FALSE(b.target.IsSet()) << "no pivot: the hand turns in place";
    EXPECT_EQ(b.axis, Vec3(0, 1, 0));
    EXPECT_EQ(b.frames, 30);
    EXPECT_TRUE(b.turn);
    EXPECT_EQ(b.Describe(), "orbit right around itself by 45 degrees about (0, 1, 0) over 30 frames");
}

// Each text has one mistake, and the first error must name it. Where a setting is present but
// wrong, the expected text also includes its path inside the script.
TEST(HandMotionSteps, ReportsBadMotionsWithTheirLocation) {
    struct BadCase {
        const char* name;
        const char* text;
        const char* message;
    };
    // The other required settings are filled in, such as "angle": 9, so that the setting under
    // test is the one that fails. A waypoint written as a bare list is still reported under ".to",
    // as if it had been written in the long form. The quaternion [0, 0, 0, 3] has length 3, so it
    // is refused rather than scaled to a unit one.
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
        {"move rotation of two numbers",
         R"({"steps": [{"do": "move", "hand": "left", "to": [0, 1, 0], "rotation": [0, 90]}]})",
         "steps[0].rotation: must be Euler degrees [x, y, z] or a quaternion [x, y, z, w]"},
        {"move rotation not a unit quaternion",
         R"({"steps": [{"do": "move", "hand": "left", "to": [0, 1, 0], "rotation": [0, 0, 0, 3]}]})",
         "steps[0].rotation: must be a unit quaternion"},
        {"move rotation huge",
         R"({"steps": [{"do": "move", "hand": "left", "to": [0, 1, 0], "rotation": [1e30, 0, 0]}]})",
         "steps[0].rotation: Euler degrees must be between -36000 and 36000"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaythroughParse parsed = ParsePlaythrough(c.text, "bad.json");
        EXPECT_FALSE(parsed.Ok());
        // Checked on its own, and as an ASSERT, because the next line reads the first error.
        ASSERT_FALSE(parsed.errors.empty());
        EXPECT_NE(parsed.errors.front().find(c.message), std::string::npos) << parsed.errors.front();
    }
}

// A quarter turn about y is written once as Euler degrees and once as a quaternion: half of 90
// degrees is 45, whose sine and cosine are both about 0.7071068.
TEST(HandMotionSteps, MoveReadsARotationInEitherForm) {
    const PlaythroughParse parsed = ParsePlaythrough(R"({"steps": [
        {"do": "move", "hand": "left", "to": [0, 1, 0], "rotation": [0, 90, 0], "frames": 3},
        {"do": "move", "hand": "left", "to": [0, 1, 0], "rotation": [0, 0.7071068, 0, 0.7071068]},
        {"do": "move", "hand": "left", "to": [0, 1, 0]}
    ]})",
                                                     "move.json");
    ASSERT_TRUE(parsed.Ok()) << parsed.errors.front();
    const MoveStep& euler = parsed.playthrough->steps.at(0)->As<MoveStep>();
    const MoveStep& quaternion = parsed.playthrough->steps.at(1)->As<MoveStep>();
    ASSERT_TRUE(euler.rotation && quaternion.rotation);
    // A quaternion and its negative stand for the same rotation, so the absolute value of the dot
    // product is compared: it is 1 when both turns agree, whichever sign the conversion picked.
    EXPECT_NEAR(std::abs(glm::dot(*euler.rotation, *quaternion.rotation)), 1.0f, 1e-6f);
    EXPECT_EQ(euler.Describe(), "move left to (0, 1, 0) turning to (0, 90, 0) over 3 frames");
    // A missing rotation stays unset rather than becoming the identity, which is how a move that
    // keeps the hand's turn differs from one that sets it to zero. The missing "frames" becomes
    // 10.
    EXPECT_FALSE(parsed.playthrough->steps.at(2)->As<MoveStep>().rotation);
    EXPECT_EQ(parsed.playthrough->steps.at(2)->Describe(), "move left to (0, 1, 0) over 10 frames");
}

// Runs steps on the interface gallery, whose left hand has a ray in front of a panel of
// buttons; the engine stays for a look at the hands afterwards.
struct GalleryRun {
    std::unique_ptr<Engine> engine;
    RunResult result;
    // The y of this vector tells how far the hand is rolled: near 1 when it is level, near 0 after
    // a roll of 90 degrees. If no object has that path, the result is the zero vector.
    Vec3 LeftUp() const {
        const SceneObject* hand = FindByPath(engine->GetScene(), "XR Origin/Camera Offset/Left Controller");
        return hand ? hand->GetTransform().Up() : Vec3(0.0f);
    }
};

// A two-frame wait is put in front of the given steps, so the caller's first step is steps[1] in
// messages; the test of the failure note relies on that. The steps are joined as text and must be
// separated by commas, with none after the last.
GalleryRun RunOnGallery(const std::string& steps) {
    GalleryRun run;
    const PlaythroughParse parsed = ParsePlaythrough(
        R"({"scene": "interface_gallery", "settleFrames": 0, "steps": [{"do": "wait", "frames": 2}, )" +
            steps + "]}",
        "turned.json");
    EXPECT_TRUE(parsed.Ok()) << (parsed.errors.empty() ? "" : parsed.errors.front());
    std::vector<std::string> problems;
    run.engine = LoadPlayScene(DefaultScenesFolder(), "interface_gallery", 1, problems);
    // This function returns a value, so it cannot use ASSERT; it records the failure here and
    // leaves early below, before a missing engine or playthrough would be dereferenced.
    EXPECT_TRUE(run.engine) << (problems.empty() ? "" : problems.front());
    if (!parsed.Ok() || !run.engine)
        return run;
    // The parsed script is local and goes away on return; the engine and the result are what the
    // caller keeps.
    run.result = PlaythroughRunner(*run.engine, *parsed.playthrough).Run();
    return run;
}

// Spliced into the script texts below as the "object" of rotation expectations.
constexpr const char* kLeftHand = "XR Origin/Camera Offset/Left Controller";

// All three moves go to the same point, so only the rotation differs between them. The quaternion
// is 90 degrees about z, and the expected [0, 0, 90] shows that it replaces the earlier 90 degrees
// about y instead of adding to it. The last move names no rotation and must leave those 90 degrees
// in place.
TEST(HandMotionSteps, AMoveTurnsTheHandToItsRotationAndWithoutOneKeepsIt) {
    const GalleryRun r = RunOnGallery(std::string(R"(
        {"do": "move", "hand": "left", "to": [-0.25, 1.2, 0.3], "rotation": [0, 90, 0], "frames": 2},
        {"expect": "rotation", "object": ")") +
                                      kLeftHand + R"(", "equals": [0, 90, 0], "tolerance": 0.01},
        {"do": "move", "hand": "left", "to": [-0.25, 1.2, 0.3], "rotation": [0, 0, 0.7071068, 0.7071068], "frames": 1},
        {"expect": "rotation", "object": ")" +
                                      kLeftHand + R"(", "equals": [0, 0, 90], "tolerance": 0.01},
        {"do": "move", "hand": "left", "to": [-0.25, 1.2, 0.3], "frames": 1},
        {"expect": "rotation", "object": ")" +
                                      kLeftHand + R"(", "equals": [0, 0, 90], "tolerance": 0.01})");
    EXPECT_TRUE(r.result.passed) << r.result.failure;
}

// A hand rolled by an orbit points keeping its roll (its ray still on the target, the click
// lands); a hand given back its starting rotation points level again.
TEST(HandMotionSteps, AHandTurnedByAnOrbitAimsKeepingItsTurnUntilItIsSetBack) {
    // The message index must read 1 after the click, which shows that the ray really reached the
    // button.
    const std::string click = R"(
        {"do": "click", "hand": "left", "at": "Control Panel/Next Button", "frames": 3},
        {"expect": "field", "object": "Message Board", "component": "ShowMessageFromList", "field": "index", "equals": 1})";
    // No "around" is given, so the hand rolls in place. The trailing comma lets other steps be
    // appended directly.
    const std::string roll =
        R"({"do": "orbit", "hand": "left", "angle": 90, "axis": [0, 0, 1], "frames": 3},)";
    const GalleryRun turned = RunOnGallery(roll + click);
    ASSERT_TRUE(turned.result.passed) << turned.result.failure;
    // A full quarter roll puts y at about 0. The limit of 0.5 leaves room for the tilt that
    // pointing at the button adds.
    EXPECT_LT(std::abs(turned.LeftUp().y), 0.5f) << "the roll stays while the hand points";

    // The same click without the roll is the comparison: pointing by itself leaves the hand nearly
    // upright, so the low value above comes from the orbit.
    const GalleryRun level = RunOnGallery(click);
    ASSERT_TRUE(level.result.passed) << level.result.failure;
    EXPECT_GT(level.LeftUp().y, 0.9f);

    // The move between roll and click sets the rotation to zero, after which aiming behaves as if
    // the hand had never been rolled.
    const GalleryRun setBack = RunOnGallery(
        roll +
        R"({"do": "move", "hand": "left", "to": [-0.25, 1.2, 0.3], "rotation": [0, 0, 0], "frames": 1},)" +
        click);
    ASSERT_TRUE(setBack.result.passed) << setBack.result.failure;
    EXPECT_GT(setBack.LeftUp().y, 0.9f);
}

TEST(HandMotionSteps, AFailureAfterATurnedHandAimedSaysSoAndHowToSetItBack) {
    const std::string roll =
        R"({"do": "orbit", "hand": "left", "angle": 90, "axis": [0, 0, 1], "frames": 3},)";
    // A single click brings the index to 1, as the test above shows, so expecting 7 makes the run
    // fail and produces a report to inspect.
    const std::string wrong = R"(
        {"expect": "field", "object": "Message Board", "component": "ShowMessageFromList", "field": "index", "equals": 7})";
    const std::string click =
        R"({"do": "click", "hand": "left", "at": "Control Panel/Next Button", "frames": 3},)";
    // The orbit is steps[1] because RunOnGallery puts its wait at steps[0]. The text ends at the
    // opening bracket, so the exact angles after aiming are not compared.
    const std::string note =
        "  the left hand was turned by steps[1] (orbit left around itself by 90 degrees about (0, 0, 1) over "
        "3 "
        "frames) and aims keeping that turn: it is rotated (";
    const std::string back = "a \"move\" with \"rotation\": [0, 0, 0] turns it back as it started";
    const GalleryRun aimed = RunOnGallery(roll + click + wrong);
    ASSERT_FALSE(aimed.result.passed);
    EXPECT_NE(aimed.result.failure.find(note), std::string::npos) << aimed.result.failure;
    EXPECT_NE(aimed.result.failure.find(back), std::string::npos) << aimed.result.failure;
    // Turned but not aiming since the last action, or aiming level: nothing to say.
    for (
        const std::string& steps :
        {roll + click + R"({"do": "wait", "frames": 1},)" + wrong, click + wrong,
         roll +
             R"({"do": "move", "hand": "left", "to": [-0.25, 1.2, 0.3], "rotation": [0, 0, 0], "frames": 1},)" +
             click + wrong}) {
        // The three scripts end in the same failed expectation, so the trace is needed to tell
        // which of them broke.
        SCOPED_TRACE(steps);
        const GalleryRun r = RunOnGallery(steps);
        ASSERT_FALSE(r.result.passed);
        // A short part of the note is enough here, and it would match for either hand.
        EXPECT_EQ(r.result.failure.find("hand was turned"), std::string::npos) << r.result.failure;
    }
}

}  // namespace
}  // namespace keyhole
