// The audio-visual gallery's playthroughs, run through the same path as `keyhole play`.
#include <gtest/gtest.h>

#include <string>

#include "playthrough/Runner.h"

namespace keyhole {
namespace {

// Plays each audio-visual gallery playthrough twice with tracing on and compares the two output
// texts, so a change that makes a run vary from one time to the next fails here. The helper builds
// a request from the default scenes folder and a file name.
PlayOutcome PlayGallery(const std::string& playthrough, bool trace = false) {
    PlayRequest request;
    request.scenesFolder = DefaultScenesFolder();
    request.playthroughFile = request.scenesFolder / "playthroughs" / playthrough;
    request.options.trace = trace;
    return Play(request);
}

class GalleryPlaythrough : public ::testing::TestWithParam<const char*> {};

TEST_P(GalleryPlaythrough, GivesTheSameTracedOutputByteForByte) {
    const PlayOutcome first = PlayGallery(GetParam(), /*trace=*/true);
    const PlayOutcome second = PlayGallery(GetParam(), /*trace=*/true);
    ASSERT_EQ(first.exitCode, 0) << first.run.failure;
    EXPECT_EQ(first.run.OutputText(), second.run.OutputText());
}

// The last argument names each test after its file up to the first dot, so av_sound.json becomes
// av_sound; googletest accepts only letters, digits and underscores in these names.
INSTANTIATE_TEST_SUITE_P(AvGallery, GalleryPlaythrough,
                         ::testing::Values("av_sound.json", "av_playlist.json", "av_video.json",
                                           "av_light.json"),
                         [](const auto& info) {
                             std::string n = info.param;
                             return n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace keyhole
