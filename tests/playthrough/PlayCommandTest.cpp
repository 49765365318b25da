// `keyhole play` as a user runs it: the built binary, its output and its exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "tests/support/Files.h"

#ifndef KEYHOLE_BINARY
#error "KEYHOLE_BINARY must name the built keyhole executable"
#endif

namespace {

using keyhole::testing::CommandRun;

// Runs the real executable in place of calling into the library, so argument handling and exit
// codes are covered too.
CommandRun Keyhole(const std::string& args) {
    return keyhole::testing::RunCommand(KEYHOLE_BINARY, args);
}

// With no scene or script named, the command plays solve.json. The log lines checked here follow
// the puzzle from the locked door to the unlock event.
TEST(PlayCommand, WithoutArgumentsPlaysTheRoomToItsOpenDoor) {
    const CommandRun r = Keyhole("play");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("INFO Door locked\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("INFO 🔓 ALL PLUGS CORRECT AND PANEL POWERED — UNLOCKING DOOR\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("INFO UNLOCK DOOR CALLED\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("INFO [playthrough] Door: OnDoorUnlocked raised\n"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("PASSED solve.json"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(" sound "), std::string::npos) << "the trace is shown only with --trace";
}

TEST(PlayCommand, TraceInterleavesSoundsAndStepsWithTheLog) {
    const CommandRun r = Keyhole("play --trace");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const size_t line = r.output.find("INFO Fuse Socket 1: ✅ WORKING FUSE INSERTED");
    // The search starts at the fuse line, so a match is known to come after it; the comparison
    // with the power line below then closes the other end.
    const size_t sound = r.output.find("sound Puzzle Feedback: one-shot 'fuse_insert'", line);
    const size_t powerOn = r.output.find("INFO ⚡ FUSE BOX POWER ON");
    ASSERT_NE(line, std::string::npos) << r.output;
    EXPECT_NE(sound, std::string::npos);
    EXPECT_LT(sound, powerOn) << "entries appear in the order they happened";
    EXPECT_NE(r.output.find("STEP steps[0]"), std::string::npos);
}

TEST(PlayCommand, ExitCodesTellPassFailAndUnusableInput) {
    struct Case {
        const char* args;
        int exitCode;
        const char* shows;
    };
    // The codes are 0 for a pass, 1 for a run that failed and 2 for input that could not be used.
    // The wrong_plug script passes although the log shows a wrong plug, because the code tells
    // whether the script was met and not whether the room was solved. A limit of 100 frames cuts
    // the default script short, so that is a failure, not bad input.
    const Case cases[] = {
        {"play escape_room --frames 30", 0, "PASSED idle run"},
        {"play --playthrough wrong_plug", 0, "Plug Socket A: ❌ WRONG PLUG (P2)"},
        {"play --frames 100", 1, "FAILED steps["},
        {"play no_such_room", 2, "no_such_room.scene.json"},
        {"play --playthrough /nonexistent/p.json", 2, "cannot open the playthrough file"},
        {"play --scenes /nonexistent", 2, "does not exist"},
        {"play --frames 0", 2, ""},
    };
    for (const Case& c : cases) {
        // Names the arguments in any failure report, since the checks share the same lines for
        // every row.
        SCOPED_TRACE(c.args);
        const CommandRun r = Keyhole(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.shows), std::string::npos) << r.output;
    }
}

}  // namespace
