// The turn step: the rig turns about the head, as a headset's snap turn does.
#include <gtest/gtest.h>

#include <string>

#include "playthrough/Playthrough.h"
#include "playthrough/Runner.h"

namespace keyhole {
namespace {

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

TEST(TurnStep, AnAngleBeyondAWholeTurnIsRefusedWithItsPlace) {
    const PlaythroughParse parsed = ParsePlaythrough(
        R"({"scene": "escape_room", "steps": [{"do": "turn", "degrees": 400}]})", "turn.json");
    ASSERT_FALSE(parsed.Ok());
    EXPECT_NE(parsed.errors.front().find("turn.json:1:51: steps[0].degrees: must be between -360 and 360"),
              std::string::npos)
        << parsed.errors.front();
}

}  // namespace
}  // namespace keyhole
