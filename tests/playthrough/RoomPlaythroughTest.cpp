// The shipped playthroughs of the bundled room, run through the same path as `keyhole play`.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "playthrough/Runner.h"

namespace keyhole {
namespace {

std::filesystem::path Scenes() { return DefaultScenesFolder(); }

PlayOutcome PlayRoom(const std::string& playthrough, bool trace = false) {
    PlayRequest request;
    request.scenesFolder = Scenes();
    request.scene = "escape_room";
    request.playthroughFile = Scenes() / "playthroughs" / playthrough;
    request.options.trace = trace;
    return Play(request);
}

std::string Problems(const PlayOutcome& o) {
    std::string out;
    for (const auto& p : o.problems) out += p + "\n";
    return out;
}

class ShippedPlaythrough : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedPlaythrough, Passes) {
    const PlayOutcome o = PlayRoom(GetParam());
    ASSERT_NE(o.exitCode, 2) << Problems(o);
    EXPECT_EQ(o.exitCode, 0) << o.run.failure << "\n--- output ---\n" << o.run.OutputText();
}

INSTANTIATE_TEST_SUITE_P(Room, ShippedPlaythrough,
                         ::testing::Values("solve.json"),
                         [](const auto& info) {
                             std::string n = info.param;
                             return n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace keyhole
