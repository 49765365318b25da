// Long runs: a line repeated every frame is shown collapsed, expectations still count every
// line, and the lines no expectation can reach are let go.
#include <gtest/gtest.h>

#include <unistd.h>
#include "engine/LogRepeat.h"

#include <filesystem>
#include <fstream>

#include "engine/Engine.h"
#include "engine/LogRepeat.h"
#include "engine/Scene.h"
#include "game/power/DoorUnlockListener.h"
#include "playthrough/Playthrough.h"
#include "playthrough/Runner.h"

namespace keyhole {
namespace {

namespace fs = std::filesystem;

RunResult RunRepeating(const std::string& steps, bool keepOutput = true) {
    const fs::path dir = fs::temp_directory_path() / ("keyhole-long-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A door lock without its handle: the listener reads it every frame and fails every frame.
    std::ofstream(dir / "broken.scene.json")
        << R"({"objects": [{"name": "L", "components": [{"type": "DoorLock"}, {"type": "DoorUnlockListener"}]}]})";
    const PlaythroughParse parsed = ParsePlaythrough(
        R"({"scene": "broken", "allowErrors": true, "settleFrames": 0, "maxFrames": 100000, "steps": )" +
            steps + "}",
        "long.json");
    EXPECT_TRUE(parsed.Ok()) << (parsed.errors.empty() ? "" : parsed.errors[0]);
    std::vector<std::string> problems;
    std::unique_ptr<Engine> engine = CreatePlayEngine(dir, 1, problems);
    RunOptions options;
    options.keepOutput = keepOutput;
    PlaythroughRunner runner(*engine, *parsed.playthrough, options);
    EXPECT_TRUE(LoadPlaySceneFile(*engine, dir / "broken.scene.json", problems));
    RunResult r = runner.Run();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return r;
}

TEST(LongRun, ARepeatedLineIsShownCollapsedAndCountedInFull) {
    const RunResult r = RunRepeating(
        R"([{"do": "wait", "frames": 2000},
            {"expect": "log", "contains": "is empty in OnFrameTick", "count": 2000, "within": 0}])");
    EXPECT_TRUE(r.passed) << r.failure;
    // The first few in full, then a summary every 600 frames and the rest at the end.
    std::vector<std::string> full, summaries;
    for (const std::string& line : r.output) {
        if (line.find("in OnFrameTick") != std::string::npos)
            full.push_back(line);
        if (line.rfind("--- ", 0) == 0)
            summaries.push_back(line);
    }
    ASSERT_EQ(full.size(), static_cast<size_t>(LogRepeatCollapser::kShownInFull)) << r.OutputText();
    EXPECT_NE(full[0].find("ERROR DoorUnlockListener on 'L'"), std::string::npos) << full[0];
    ASSERT_EQ(summaries.size(), 4u) << r.OutputText();
    EXPECT_EQ(summaries[0].rfind("--- 600 more of the same line, not shown (up to frame ", 0), 0u)
        << summaries[0];
    EXPECT_EQ(summaries[3].rfind("--- 195 more of the same line, not shown", 0), 0u) << summaries[3];
}

TEST(LongRun, AFailureAfterLinesWereLetGoStillShowsTheRecentOnes) {
    // No log expectation after the first: the long wait's lines go, and a failing
    // expectation at the end still reports the latest lines.
    const RunResult r = RunRepeating(
        R"([{"expect": "log", "contains": "is empty in OnFrameTick", "within": 2},
            {"do": "wait", "frames": 3000},
            {"expect": "active", "object": "L", "equals": false, "within": 0}])",
        false);
    EXPECT_FALSE(r.passed);
    EXPECT_NE(r.failure.find("(last 12 lines)"), std::string::npos) << r.failure;
    EXPECT_NE(r.failure.find("[frame 3001 "), std::string::npos) << r.failure;
    EXPECT_TRUE(r.output.empty());
}

}  // namespace
}  // namespace keyhole

namespace keyhole {
namespace {

TEST(LongRun, RunsOneAfterAnotherOnOneEngineLeaveNoSubscriptionsBehind) {
    const fs::path dir = fs::temp_directory_path() / ("keyhole-runs-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "door.scene.json")
        << R"({"objects": [{"name": "L", "components": [{"type": "DoorUnlockListener"}]}]})";
    std::vector<std::string> problems;
    std::unique_ptr<Engine> engine = CreatePlayEngine(dir, 1, problems);
    ASSERT_TRUE(LoadPlaySceneFile(*engine, dir / "door.scene.json", problems));
    auto* listener = engine->GetScene().FindComponents<DoorUnlockListener>(true).front();
    const size_t before = listener->OnDoorUnlocked.SubscriberCount();
    const PlaythroughParse parsed = ParsePlaythrough(R"({"steps": [{"do": "wait", "frames": 2}]})", "w.json");
    for (int i = 0; i < 3; ++i) {
        PlaythroughRunner runner(*engine, *parsed.playthrough);
        EXPECT_TRUE(runner.Run().passed);
        EXPECT_EQ(listener->OnDoorUnlocked.SubscriberCount(), before + 1);
    }
    EXPECT_EQ(listener->OnDoorUnlocked.SubscriberCount(), before);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace keyhole
