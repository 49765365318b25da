// `keyhole play --audio FILE`: the room's run written as sound, as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/audio/AudioTestSupport.h"
#include "tests/support/Files.h"

namespace {

using keyhole::testing::CommandRun;

CommandRun Keyhole(const std::string& args) {
    return keyhole::testing::RunCommand(KEYHOLE_BINARY, args);
}

std::string Bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PlayAudio : public ::testing::Test {
protected:
    PlayAudio() {
        dir = std::filesystem::temp_directory_path() /
              ("keyhole_play_audio_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~PlayAudio() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

/// The frame of the first traced line containing `text` ("[frame 610 t=8.472] ..."), or -1.
long FrameOf(const std::string& output, const std::string& text) {
    const size_t at = output.find(text);
    if (at == std::string::npos)
        return -1;
    const size_t line = output.rfind("[frame ", at);
    return line == std::string::npos ? -1 : std::stol(output.substr(line + 7));
}

/// The frame count of a passed run ("PASSED solve.json: 130 steps, …, 1205 frames, …"), or -1.
long FramesOf(const std::string& output) {
    const size_t passed = output.rfind("PASSED ");
    const size_t at = passed == std::string::npos ? passed : output.find(" frames, ", passed);
    if (at == std::string::npos)
        return -1;
    const size_t start = output.rfind(", ", at);
    return start == std::string::npos ? -1 : std::stol(output.substr(start + 2));
}

// The solve run: the first fuse's insert sound starts in the file at its frame of 1/72 s
// (frame F starts at F / 72 s); the file runs to the end of the last frame; two runs write
// the same bytes.
TEST_F(PlayAudio, TheSolveRunIsWrittenOnTheSimulatedClock) {
    const auto a = dir / "a.wav", b = dir / "b.wav";
    const CommandRun first = Keyhole("play --trace --audio '" + a.string() + "'");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(first.output.find("audio:"), std::string::npos) << first.output;
    const CommandRun second = Keyhole("play --trace --audio '" + b.string() + "'");
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(Bytes(a), Bytes(b));

    const long fuseFrame = FrameOf(first.output, "one-shot 'fuse_insert'");
    const long frames = FramesOf(first.output);
    ASSERT_GT(fuseFrame, 0) << first.output;
    ASSERT_GT(frames, fuseFrame);
    const keyhole::testing::Recording r = keyhole::testing::ReadWav(a);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.rate, 48000);
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.left.size(), static_cast<size_t>(std::llround((frames + 1) / 72.0 * 48000.0)));
    const double expected = static_cast<double>(fuseFrame) / 72.0;
    // Nothing else sounds in the 2 ms before the fuse; its onset is where its frame starts.
    const size_t fuse = r.Onset(r.At(expected - 0.002), 30.0f / 32768.0f);
    EXPECT_NEAR(static_cast<double>(fuse) / 48000.0, expected, 0.0005);
    EXPECT_GT(r.PeakAbs(expected + 0.01, expected + 0.09), 0.05);
}

// A sound file missing from the scenes folder: the engine refuses to play it with one error
// line (which fails the run, as any error line does), the file holds silence in its place,
// and the rest of the run's sound is there.
TEST_F(PlayAudio, AMissingSoundFileGivesOneErrorLineAndSilence) {
    const auto scenes = dir / "scenes";
    std::filesystem::copy(KEYHOLE_SOURCE_SCENES, scenes, std::filesystem::copy_options::recursive);
    std::filesystem::remove(scenes / "assets/sounds/fuse_insert.wav");
    const auto out = dir / "out.wav";
    const std::string script = (dir / "solve_allowing_errors.json").string();
    {
        std::ifstream in((std::filesystem::path(KEYHOLE_SOURCE_SCENES) / "playthroughs/solve.json").string());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text.insert(text.find('{') + 1, "\"allowErrors\": true, ");
        std::ofstream(script) << text;
    }
    const CommandRun r = Keyhole("play --scenes '" + scenes.string() + "' --playthrough '" + script +
                                 "' --audio '" + out.string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string line =
        "ERROR AudioSource on 'Puzzle Feedback': cannot play sound clip 'fuse_insert': file "
        "'assets/sounds/fuse_insert.wav' does not exist or is not a regular file\n";
    EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("audio:"), std::string::npos) << "the mixer never sees the refused clip:\n"
                                                          << r.output;
    const long fuseFrame =
        FrameOf(r.output, "ERROR AudioSource on 'Puzzle Feedback': cannot play sound clip 'fuse_insert'");
    const CommandRun traced = Keyhole("play --trace");
    const long powerFrame = FrameOf(traced.output, "one-shot 'fuse_box_power_on'");
    ASSERT_GT(fuseFrame, 0) << r.output;
    ASSERT_GT(powerFrame, fuseFrame) << traced.output;
    const keyhole::testing::Recording rec = keyhole::testing::ReadWav(out);
    ASSERT_TRUE(rec.ok);
    const double fuse = static_cast<double>(fuseFrame) / 72.0, power = static_cast<double>(powerFrame) / 72.0;
    EXPECT_EQ(rec.PeakAbs(fuse, fuse + 0.2), 0.0);     // the first fuse's insert sound is missing
    EXPECT_GT(rec.PeakAbs(power, power + 0.4), 0.05);  // the power-on sound is not
}

TEST_F(PlayAudio, AnUnwritableAudioFileStopsBeforeTheRun) {
    const CommandRun r = Keyhole("play --audio '" + (dir / "no/such/folder/out.wav").string() + "'");
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("--audio: cannot write '" + (dir / "no/such/folder/out.wav").string() + "'"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("PASSED"), std::string::npos) << r.output;
}

}  // namespace
