// The comfort steps on the rig, as `keyhole play` and the simulator run them: turn (the rig
// turns about the head, as a headset's snap turn does), seated and recenter (the tracking
// space moves as a headset's seated mode and recentring move it).
#include <gtest/gtest.h>

#include <string>

#include "playthrough/Playthrough.h"
#include "playthrough/Runner.h"
#include "runtime/Runtime.h"

namespace keyhole {
namespace {

// Wraps the steps in a script for the escape_room scene, loads that scene from the default scenes
// folder and plays the steps on it. When parsing or loading fails, the first problem is reported
// and a default RunResult comes back, so the steps never run on a null engine.
RunResult RunScript(const std::string& steps) {
    const PlaythroughParse parsed =
        ParsePlaythrough(R"({"scene": "escape_room", "steps": [)" + steps + "]}", "turn.json");
    EXPECT_TRUE(parsed.Ok()) << (parsed.errors.empty() ? "" : parsed.errors.front());
    if (!parsed.Ok())
        return {};
    std::vector<std::string> problems;
    auto engine = LoadPlayScene(DefaultScenesFolder(), "escape_room", 1, problems);
    EXPECT_TRUE(engine) << (problems.empty() ? "" : problems.front());
    if (!engine)
        return {};
    PlaythroughRunner runner(*engine, *parsed.playthrough);
    return runner.Run();
}

TEST(TurnStep, TurnsTheRigAboutTheHeadWhichStaysPut) {
    // Two turns of 45 degrees add up to a heading of 90, and -90 brings the rig back to 0. The
    // camera is checked in world space after the first two: had the rig turned about some point
    // away from the head, the camera would have swung off [0, 1.6, -1.5].
    const RunResult r = RunScript(R"(
        {"do": "wait", "frames": 2},
        {"do": "turn", "degrees": 45}, {"do": "turn", "degrees": 45},
        {"do": "wait", "frames": 1},
        {"expect": "rotation", "object": "XR Origin", "equals": [0, 90, 0], "tolerance": 0.01},
        {"expect": "near", "object": "XR Origin/Camera Offset/Main Camera", "to": [0, 1.6, -1.5], "tolerance": 0.0001},
        {"do": "turn", "degrees": -90}, {"do": "wait", "frames": 1},
        {"expect": "rotation", "object": "XR Origin", "equals": [0, 0, 0], "tolerance": 0.01})");
    EXPECT_TRUE(r.passed) << r.failure;
}

// The rig stands at [0, 0, -1.5]; its standing camera height is 1.6.
TEST(ComfortSteps, SeatedRaisesTheSeatedHeadToTheStandingHeightAndStandingLowersItAgain) {
    // Seating lifts the tracking space by the height missing at that moment, 1.6 - 1.1 = 0.5. The
    // lift then stays fixed: a head moved to 1.2 shows at 1.7, not at 1.6 again, and the right
    // hand at 1.2 also shows at 1.7. Standing takes the 0.5 away, and the rig itself has not
    // moved.
    const RunResult r = RunScript(R"(
        {"do": "pose", "head": {"position": [0.25, 1.1, 0.5], "rotation": [0, 0, 0, 1]}},
        {"expect": "near", "object": "XR Origin/Camera Offset/Main Camera", "to": [0.25, 1.1, -1], "tolerance": 0.0001},
        {"do": "seated"},
        {"expect": "near", "object": "XR Origin/Camera Offset/Main Camera", "to": [0.25, 1.6, -1], "tolerance": 0.0001},
        {"do": "pose", "head": {"position": [0.25, 1.2, 0.5], "rotation": [0, 0, 0, 1]}},
        {"expect": "near", "object": "XR Origin/Camera Offset/Main Camera", "to": [0.25, 1.7, -1], "tolerance": 0.0001},
        {"expect": "near", "object": "XR Origin/Camera Offset/Right Controller", "to": [0.25, 1.7, -1.2], "tolerance": 0.0001},
        {"do": "seated", "seated": false},
        {"expect": "near", "object": "XR Origin/Camera Offset/Main Camera", "to": [0.25, 1.2, -1], "tolerance": 0.0001},
        {"expect": "near", "object": "XR Origin", "to": [0, 0, -1.5], "tolerance": 0.0001})");
    EXPECT_TRUE(r.passed) << r.failure;
}

TEST(ComfortSteps, RecenterPutsTheHeadAboveTheRigOriginFacingItsForwardHandsAlong) {
    // The head 1 m right and 2 m ahead of the rig's origin, facing +X; the right hand where
    // the rig puts it, [0.25, 1.2, 0.3] in the tracking space. After the recentre the head's
    // heading is the rig's forward: what was 1 m to its right is 1 m ahead.
    const RunResult r = RunScript(R"(
        {"do": "pose", "head": {"position": [1, 1.6, 2], "rotation": [0, 0.70710678, 0, 0.70710678]}},
        {"do": "recenter"},
        {"expect": "near", "object": "XR Origin/Camera Offset/Main Camera", "to": [0, 1.6, -1.5], "tolerance": 0.0001},
        {"expect": "rotation", "object": "XR Origin/Camera Offset/Main Camera", "equals": [0, 0, 0], "tolerance": 0.01},
        {"expect": "near", "object": "XR Origin/Camera Offset/Right Controller", "to": [1.7, 1.2, -2.25], "tolerance": 0.0001},
        {"expect": "near", "object": "XR Origin", "to": [0, 0, -1.5], "tolerance": 0.0001},
        {"do": "pose", "head": {"position": [-1, 1.5, 0.5], "rotation": [0, 0, 0, 1]}},
        {"do": "recenter"},
        {"expect": "near", "object": "XR Origin/Camera Offset/Main Camera", "to": [0, 1.5, -1.5], "tolerance": 0.0001},
        {"expect": "rotation", "object": "XR Origin/Camera Offset/Main Camera", "equals": [0, 0, 0], "tolerance": 0.01})");
    EXPECT_TRUE(r.passed) << r.failure;
}

TEST(ComfortSteps, WithoutARigEachSaysWhatIsMissing) {
    // No types are registered and the scenes stay empty, so there is no RigOrigin to be found.
    TypeRegistry registry;
    const std::pair<const char*, const char*> cases[] = {
        {R"({"do": "turn", "degrees": 45})", "the scene has no RigOrigin with a camera to turn about"},
        {R"({"do": "seated"})", "the scene has no RigOrigin with a camera to seat or stand"},
        {R"({"do": "recenter"})", "the scene has no RigOrigin with a camera to recentre on"},
    };
    for (const auto& [step, message] : cases) {
        const PlaythroughParse parsed =
            ParsePlaythrough(std::string(R"({"steps": [)") + step + "]}", "rig.json");
        // The scripts parse without a rig; its absence shows when the step runs.
        ASSERT_TRUE(parsed.Ok()) << step;
        auto engine = MakeRuntime({.registry = &registry});
        PlaythroughRunner runner(*engine, *parsed.playthrough);
        const RunResult r = runner.Run();
        EXPECT_FALSE(r.passed) << step;
        EXPECT_NE(r.failure.find(message), std::string::npos) << r.failure;
    }
}

TEST(TurnStep, AnAngleBeyondAWholeTurnIsRefusedWithItsPlace) {
    const PlaythroughParse parsed = ParsePlaythrough(
        R"({"scene": "escape_room", "steps": [{"do": "turn", "degrees": 400}]})", "turn.json");
    ASSERT_FALSE(parsed.Ok());
    // Column 51 is where the key "degrees" starts, not its value 400, which stands at column 62.
    EXPECT_NE(parsed.errors.front().find("turn.json:1:51: steps[0].degrees: must be between -360 and 360"),
              std::string::npos)
        << parsed.errors.front();
}

}  // namespace
}  // namespace keyhole
