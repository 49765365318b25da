// `keyhole play --audio FILE`: the room's run written as sound, as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/audio/AudioTestSupport.h"

namespace {

struct CommandRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

CommandRun Keyhole(const std::string& args) {
    CommandRun r;
    const std::string command = std::string("'") + KEYHOLE_BINARY + "' " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        r.output.append(buf.data(), n);
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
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

// The solve run: the first fuse goes in at frame 368 of 1/72 s, so its insert sound starts at
// 368 / 72 = 5.111 s in the file; two runs write the same bytes.
TEST_F(PlayAudio, TheSolveRunIsWrittenOnTheSimulatedClock) {
    const auto a = dir / "a.wav", b = dir / "b.wav";
    const CommandRun first = Keyhole("play --audio '" + a.string() + "'");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(first.output.find("audio:"), std::string::npos) << first.output;
    const CommandRun second = Keyhole("play --audio '" + b.string() + "'");
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(Bytes(a), Bytes(b));

    const keyhole::testing::Recording r = keyhole::testing::ReadWav(a);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.rate, 48000);
    EXPECT_EQ(r.channels, 2);
    // 857 frames, and the file runs to the end of the last one.
    EXPECT_EQ(r.left.size(), static_cast<size_t>(std::llround(858.0 / 72.0 * 48000.0)));
    const size_t fuse = r.Onset(r.At(3.0), 30.0f / 32768.0f);
    EXPECT_NEAR(static_cast<double>(fuse) / 48000.0, 5.1111, 0.0005);
    EXPECT_GT(r.PeakAbs(5.12, 5.2), 0.05);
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
    const keyhole::testing::Recording rec = keyhole::testing::ReadWav(out);
    ASSERT_TRUE(rec.ok);
    EXPECT_EQ(rec.PeakAbs(5.10, 5.30), 0.0);    // the first fuse's insert sound is missing
    EXPECT_GT(rec.PeakAbs(7.5278, 7.9), 0.05);  // the power-on sound is not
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
