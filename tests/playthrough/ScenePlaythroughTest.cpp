// Playthroughs on scenes other than the bundled room: determinism and failures. Every shipped
// playthrough runs in RoomPlaythroughTest, on the scene it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "playthrough/Runner.h"
#include "tests/support/Files.h"

namespace keyhole {
namespace {

TEST(ScenePlaythrough, TheGalleryGivesTheSameTraceByteForByte) {
    PlayRequest request;
    request.scenesFolder = DefaultScenesFolder();
    request.playthroughFile = request.scenesFolder / "playthroughs" / "teleport_anchor.json";
    request.options.trace = true;
    const PlayOutcome first = Play(request);
    const PlayOutcome second = Play(request);
    ASSERT_EQ(first.exitCode, 0) << first.run.failure;
    EXPECT_NE(first.run.OutputText().find("ui Fade Canvas: alpha 0.920"), std::string::npos);
    EXPECT_EQ(first.run.OutputText(), second.run.OutputText());
}

// A scene's playthrough that fails must fail here too: the runner is not fooled by a scene
// other than the room.
TEST(ScenePlaythrough, AWrongExpectationOnTheGalleryFails) {
    const std::filesystem::path dir = testing::MakeScratchFolder("keyhole_gallery_wrong_");
    const std::filesystem::path file = dir / "gallery_wrong.json";
    std::ofstream(file.string()) << R"({"scene": "teleport_gallery", "frameRate": 50, "steps": [
        {"do": "wait", "frames": 2},
        {"expect": "near", "object": "Main Camera", "to": [3, 1.65, 4], "tolerance": 0.001}]})";
    PlayRequest request;
    request.scenesFolder = DefaultScenesFolder();
    request.playthroughFile = file;
    const PlayOutcome o = Play(request);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(o.exitCode, 1) << o.run.OutputText();
}

}  // namespace
}  // namespace keyhole
