// The pose step: recorded raw device states, parsed with their places, and replayed onto the
// devices exactly.
#include <gtest/gtest.h>

#include <string>

#include "playthrough/Playthrough.h"
#include "playthrough/steps/input/InputSteps.h"

namespace keyhole {
namespace {

// Wraps a single step in a minimal script, so its errors are always located under steps[0].
std::string Script(const std::string& step) {
    return R"({"scene": "escape_room", "steps": [)" + step + "]}";
}

TEST(PoseStep, ReadsEveryDeviceExactly) {
    // "left" is omitted on purpose, so that the flags below can tell a missing device from a given
    // one.
    const PlaythroughParse parsed = ParsePlaythrough(Script(R"({"do": "pose", "frames": 3,
                   "head": {"position": [0.1, 1.6, -0.25], "rotation": [0, 0.70710677, 0, 0.70710677]},
                   "right": {"position": [0.25, 1.2, 0.3], "rotation": [0, 0, 0, 1], "grip": 1, "trigger": 0.25,
                             "primary": true}})"),
                                                     "pose.json");
    ASSERT_TRUE(parsed.Ok()) << parsed.errors.front();
    const PoseStep& s = parsed.playthrough->steps.at(0)->As<PoseStep>();
    EXPECT_EQ(s.frames, 3);
    // poseGiven and poses use the same device index; the flag, not the pose's values, says whether
    // the script named the device.
    EXPECT_TRUE(s.poseGiven[kPoseHead]);
    EXPECT_FALSE(s.poseGiven[kPoseLeft]);
    EXPECT_TRUE(s.poseGiven[kPoseRight]);
    // Exact equality holds because the decimals from the script become the same floats as these
    // literals.
    EXPECT_EQ(s.poses[kPoseHead].position, Vec3(0.1f, 1.6f, -0.25f));
    // The script lists a quaternion as x, y, z, w, so the second number must land in y and the
    // fourth in w. Mixing up the order would move them. Their squares add up to about 1, which
    // meets the unit length rule.
    EXPECT_FLOAT_EQ(s.poses[kPoseHead].rotation.y, 0.70710677f);
    EXPECT_FLOAT_EQ(s.poses[kPoseHead].rotation.w, 0.70710677f);
    EXPECT_EQ(s.poses[kPoseRight].grip, 1.0f);
    EXPECT_EQ(s.poses[kPoseRight].trigger, 0.25f);
    EXPECT_TRUE(s.poses[kPoseRight].primary);
    EXPECT_EQ(s.Describe(), "pose over 3 frames");
}

TEST(PoseStep, ReportsEachProblemWithItsPlace) {
    // The messages are written without line and column, which the loop below allows for.
    const struct {
        const char* step;
        const char* message;
    } cases[] = {
        {R"({"do": "pose"})",
         "pose.json: steps[0]: a pose gives \"head\", \"left\", \"right\" or several of them"},
        {R"({"do": "pose", "head": {"position": [0, 1, 0]}})",
         "pose.json: steps[0].head: \"position\" and \"rotation\" are required"},
        {R"({"do": "pose", "head": {"position": [0, 1], "rotation": [0, 0, 0, 1]}})",
         "pose.json: steps[0].head.position: must be a list of three numbers [x, y, z]"},
        {R"({"do": "pose", "left": {"position": [0, 1, 0], "rotation": [0, 0, 1]}})",
         "pose.json: steps[0].left.rotation: must be a quaternion of four numbers [x, y, z, w]"},
        {R"({"do": "pose", "left": {"position": [0, 1, 0], "rotation": [0, 0, 0, 0]}})",
         "pose.json: steps[0].left.rotation: must be a unit quaternion"},
        {R"({"do": "pose", "right": {"position": [0, 1, 0], "rotation": [0, 0, 0, 1], "grip": 2}})",
         "pose.json: steps[0].right.grip: must be between 0 and 1"},
        {R"({"do": "pose", "head": {"position": [0, 1, 0], "rotation": [0, 0, 0, 1], "grip": 1}})",
         "pose.json: steps[0].head.grip: not a setting of a head pose"},
        {R"({"do": "pose", "frames": 0, "head": {"position": [0, 1, 0], "rotation": [0, 0, 0, 1]}})",
         "pose.json: steps[0].frames: must be a whole number of at least 1"},
        {R"({"do": "pose", "head": [0, 1, 0]})",
         "pose.json: steps[0].head: must be an object with \"position\" and \"rotation\""},
    };
    for (const auto& c : cases) {
        const PlaythroughParse parsed = ParsePlaythrough(Script(c.step), "pose.json");
        ASSERT_FALSE(parsed.Ok()) << c.step;
        // "pose.json:line:col: steps[0]…": the place, then the message.
        const std::string& e = parsed.errors.front();
        // Removes the file name, because the real error has the line and column between it and the
        // path: "pose.json: steps[0].head" becomes "steps[0].head".
        const std::string want = std::string(c.message).substr(std::string("pose.json: ").size());
        // Every step in the table is written on one line, so the line is 1 throughout; the column
        // is left open.
        EXPECT_EQ(e.rfind("pose.json:1:", 0), 0u) << e;
        // The leading ": " ties the match to the start of the path, right after the column.
        EXPECT_NE(e.find(": " + want), std::string::npos) << e << "\n" << c.step;
    }
}

}  // namespace
}  // namespace keyhole
