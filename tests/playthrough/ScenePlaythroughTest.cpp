// Every shipped playthrough written for a scene other than the bundled room (the room's own
// are listed in RoomPlaythroughTest), each run on the scene it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "playthrough/Runner.h"

namespace keyhole {
namespace {

std::vector<std::string> OtherScenePlaythroughs() {
    std::vector<std::string> out;
    const std::filesystem::path dir = DefaultScenesFolder() / "playthroughs";
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ".json")
            continue;
        const nlohmann::json j =
            nlohmann::json::parse(std::ifstream(e.path().string()), nullptr, false, true);
        const std::string scene = j.is_object() ? j.value("scene", std::string()) : std::string();
        if (scene != "escape_room")
            out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

class ScenePlaythrough : public ::testing::TestWithParam<std::string> {};

TEST_P(ScenePlaythrough, PassesOnItsScene) {
    PlayRequest request;
    request.scenesFolder = DefaultScenesFolder();
    request.playthroughFile = request.scenesFolder / "playthroughs" / GetParam();
    const PlayOutcome o = Play(request);
    std::string problems;
    for (const auto& p : o.problems)
        problems += p + "\n";
    ASSERT_NE(o.exitCode, 2) << problems;
    EXPECT_EQ(o.exitCode, 0) << o.run.failure << "\n--- output ---\n" << o.run.OutputText();
}

INSTANTIATE_TEST_SUITE_P(Shipped, ScenePlaythrough, ::testing::ValuesIn(OtherScenePlaythroughs()),
                         [](const auto& info) {
                             std::string n = info.param.substr(0, info.param.find('.'));
                             std::replace_if(
                                 n.begin(), n.end(),
                                 [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return n;
                         });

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
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "keyhole_gallery_wrong.json";
    std::ofstream(file.string()) << R"({"scene": "teleport_gallery", "frameRate": 50, "steps": [
        {"do": "wait", "frames": 2},
        {"expect": "near", "object": "Main Camera", "to": [3, 1.65, 4], "tolerance": 0.001}]})";
    PlayRequest request;
    request.scenesFolder = DefaultScenesFolder();
    request.playthroughFile = file;
    const PlayOutcome o = Play(request);
    std::filesystem::remove(file);
    EXPECT_EQ(o.exitCode, 1) << o.run.OutputText();
}

}  // namespace
}  // namespace keyhole
