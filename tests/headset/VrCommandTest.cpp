// `keyhole vr` as a player runs it, against the scripted runtime: the bundled room's solve,
// recorded as the simulator records it, replays through a headless session to exactly what
// `keyhole play` prints for the recording; what it refuses, and what it says without a runtime.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/headset/SolveRecording.h"
#include "tests/support/Files.h"

namespace keyhole {
namespace {

namespace fs = std::filesystem;

// Gives the running test its own directory, named after the test. It must be called from inside a
// test body, because GoogleTest has no current test info elsewhere. A second call in the same test
// returns the same path, since create_directories accepts a directory that already exists.
fs::path Folder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // One folder for the process, removed when it ends.
    static const testing::ScratchFolder root("keyhole_vr_");
    fs::path dir = root.Path() / info->name();
    fs::create_directories(dir);
    return dir;
}

// Standard output only, and the exit code.
testing::CommandRun Stdout(const std::string& command) {
    testing::CommandRun r;
    // Standard error is dropped so that diagnostics can't get into the text that is compared byte
    // for byte. The redirection is appended at the end, so `command` has to be a single command
    // for it to cover everything.
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return r;
    char buf[4096];
    size_t n;
    // Appending by count keeps short reads and NUL bytes intact; a read of 0 ends the loop.
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        r.output.append(buf, n);
    // pclose waits for the command and returns a wait status, not an exit code. A shell that did
    // not exit normally becomes -1, which no real exit code (0 to 255) can equal.
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Builds the prefix that selects the scripted runtime and gives it its script. The result ends in
// a space so that the quoted executable can follow directly. Paths are wrapped in single quotes,
// so spaces in them are fine but a single quote is not.
std::string Env(const fs::path& script) {
    return "env XR_RUNTIME_JSON='" KEYHOLE_XR_RUNTIME_JSON "' KEYHOLE_XR_SCRIPT='" + script.string() + "' ";
}

TEST(VrCommand, TheRecordedSolveReplaysAsKeyholePlayPrintsIt) {
    const fs::path dir = Folder();
    const fs::path recording = testing::RecordSolve(dir);
    // An empty path means there is no recording, and both replays below would have nothing to run.
    ASSERT_FALSE(recording.empty());
    const std::string json = testing::ReadText(recording);
    // Keys and buttons are in the recording beside the poses: the torch and the shot.
    EXPECT_NE(json.find(R"({"do": "key", "key": "F", "hold": true})"), std::string::npos);
    EXPECT_NE(json.find(R"({"do": "button", "name": "Fire1", "hold": true})"), std::string::npos);

    // Both runs get the same arguments. In the headset run the recording serves twice: as the
    // runtime's script through Env, and as the playthrough whose steps are checked.
    const std::string args = " --playthrough '" + recording.string() + "' --trace";
    const testing::CommandRun play = Stdout(std::string("'") + KEYHOLE_EXE + "' play" + args);
    const testing::CommandRun vr = Stdout(Env(recording) + "'" + KEYHOLE_EXE + "' vr --headless" + args);
    // `play` is the reference, so the comparison means nothing unless it passed. The message keeps
    // the last 2000 characters; the size test prevents wrap-around, as 500 - 2000 in size_t would
    // be a huge offset and substr would throw.
    ASSERT_EQ(play.exitCode, 0) << play.output.substr(play.output.size() > 2000 ? play.output.size() - 2000
                                                                                : 0);
    EXPECT_EQ(vr.exitCode, 0);
    // Shows that the door really opened, so two equal but empty or cut-short outputs can't pass.
    EXPECT_NE(play.output.find("Door: OnDoorUnlocked raised"), std::string::npos);
    EXPECT_NE(play.output.find("PASSED solve_recorded.json"), std::string::npos);
    // Compared as a bool so that a mismatch doesn't print both whole traces; the block below shows
    // just the place where they part.
    EXPECT_TRUE(vr.output == play.output) << "the replays differ";
    if (vr.output != play.output) {
        // If one output is a prefix of the other, the walk stops at the shorter one's end: "abc"
        // against "abcd" gives 3. substr accepts an offset equal to the size and yields an empty
        // string there.
        size_t at = 0;
        while (at < vr.output.size() && at < play.output.size() && vr.output[at] == play.output[at])
            ++at;
        ADD_FAILURE() << "first difference at byte " << at << ":\n  play: " << play.output.substr(at, 200)
                      << "\n  vr:   " << vr.output.substr(at, 200);
    }
}

TEST(VrCommand, APlaythroughThatMovesTheHandsIsRefused) {
    const fs::path dir = Folder();
    // The runtime's script has no steps, so the refusal has to come from the playthrough named on
    // the command line.
    std::ofstream(dir / "empty.json") << "{\"steps\": []}";
    const testing::CommandRun r =
        testing::RunCommand("env", "XR_RUNTIME_JSON='" KEYHOLE_XR_RUNTIME_JSON "' KEYHOLE_XR_SCRIPT='" +
                                       (dir / "empty.json").string() + "' '" + KEYHOLE_EXE +
                                       "' vr --headless --playthrough solve");
    // The test without a runtime expects exit code 2 as well, so the message below is what tells
    // the two refusals apart.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("drives the player's hands, head or devices, which come from the headset here"),
              std::string::npos)
        << r.output;
}

TEST(VrCommand, WithoutARuntimeItSaysHowToGetOne) {
    // The loader also looks in this system-wide place, which the variables set below do not
    // redirect.
    if (fs::exists("/etc/openxr/1/active_runtime.json"))
        GTEST_SKIP() << "this machine has an active OpenXR runtime";
    const fs::path dir = Folder();
    // An inherited XR_RUNTIME_JSON would choose a runtime by itself, so it is unset. HOME and the
    // XDG variables point at the test's own folder, which hides a runtime configured for the user.
    const testing::CommandRun r = testing::RunCommand(
        "env", "-u XR_RUNTIME_JSON HOME='" + dir.string() + "' XDG_CONFIG_HOME='" + dir.string() +
                   "' XDG_CONFIG_DIRS='" + dir.string() + "' '" + KEYHOLE_EXE + "' vr --headless");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(
        r.output,
        "keyhole vr: no OpenXR runtime is installed: install one (Monado, SteamVR) and make it the active "
        "runtime, or point XR_RUNTIME_JSON at a runtime's manifest (docs/vr.md)\n");
}

}  // namespace
}  // namespace keyhole

namespace keyhole {
namespace {

TEST(VrCommand, ASessionIsRecordedAsPoseStepsThatPlayReplays) {
    const fs::path dir = Folder();
    // The two poses last 10 + 5 = 15 frames, the count expected in both the summary and the
    // recording. The coordinates are exact binary fractions, so they can be matched as text after
    // passing through floats.
    std::ofstream(dir / "session.json") << R"({"frameRate": 72, "runtime": {"exitAtEnd": true}, "steps": [
        {"do": "pose", "head": {"position": [0.25, 1.5, 0.125], "rotation": [0, 0, 0, 1]}, "frames": 10},
        {"do": "pose", "right": {"position": [0.5, 1.25, 0.5], "rotation": [0, 0, 0, 1], "trigger": 1}, "frames": 5}]})";
    const fs::path recording = dir / "recorded.json";
    const testing::CommandRun vr = Stdout(Env(dir / "session.json") + "'" + KEYHOLE_EXE +
                                          "' vr --headless --quiet --record '" + recording.string() + "'");
    EXPECT_EQ(vr.exitCode, 0) << vr.output;
    EXPECT_NE(vr.output.find("PASSED idle run: 0 steps, 0 expectations held, 15 frames"), std::string::npos)
        << vr.output;
    const std::string json = testing::ReadText(recording);
    EXPECT_NE(json.find(R"("frameRate": 72)"), std::string::npos) << json;
    EXPECT_NE(json.find("Recorded by keyhole vr: 15 frames"), std::string::npos) << json;
    // Ten frames with an unchanged pose are expected as one step, not ten.
    EXPECT_NE(json.find(R"({"do": "pose", "frames": 10,)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("head": {"position": [0.25, 1.5, 0.125])"), std::string::npos) << json;
    // The script gives no grip, yet the recording is expected to state it as 0.
    EXPECT_NE(
        json.find(
            R"("right": {"position": [0.5, 1.25, 0.5], "rotation": [0, 0, 0, 1], "grip": 0, "trigger": 1)"),
        std::string::npos)
        << json;
    // Runs without Env: the recording alone must be enough for `play`, with no runtime.
    const testing::CommandRun play =
        Stdout(std::string("'") + KEYHOLE_EXE + "' play --quiet --playthrough '" + recording.string() + "'");
    EXPECT_EQ(play.exitCode, 0) << play.output;
}

}  // namespace
}  // namespace keyhole

namespace keyhole {
namespace {

// The start menu's comfort choices and the comfort steps, in a headset: the session carries
// them out. The runtime's LOCAL space starts at the seated head, 1.1 m above its floor; the
// room's rig stands at [0, 0, -1.5] with a standing camera height of 1.6.
TEST(VrCommand, TheComfortMenuAndStepsActOnTheSession) {
    const fs::path dir = Folder();
    // The first pose covers the playthrough's first 3 waited frames; 6 more waited frames pass its
    // end, so the second pose, a quarter turn about y, is in force by then. Its 300 frames outlast
    // the 12 frames the playthrough waits in total.
    std::ofstream(dir / "runtime.json") << R"({"frameRate": 72, "runtime": {"localHeight": 1.1}, "steps": [
        {"do": "pose", "head": {"position": [0, 1.1, 0], "rotation": [0, 0, 0, 1]}, "frames": 6},
        {"do": "pose", "head": {"position": [0.5, 1.1, 0.4], "rotation": [0, 0.70710678, 0, 0.70710678]}, "frames": 300}]})";
    // Positions are the rig's place plus the tracked head: z is -1.5 + 0.4 = -1.1 for the second
    // pose. Sitting raises the camera by 0.5, from 1.1 to 1.6. Recentring while seated brings it
    // back to [0, 1.6, -1.5] facing forward, but returning to standing gives [0.5, 1.1, -1.1], so
    // standing needs a recentre of its own.
    std::ofstream(dir / "comfort.json") << R"({"scene": "escape_room", "frameRate": 72, "steps": [
        {"do": "wait", "frames": 2},
        {"expect": "near", "object": "XR Origin/Camera Offset/Main Camera", "to": [0, 1.1, -1.5], "tolerance": 0.0001},
        {"do": "call", "object": "Start Menu/Comfort", "component": "ComfortMenu", "operation": "ToggleSeated"},
        {"do": "wait", "frames": 1},
        {"expect": "near", "object": "XR Origin/Camera Offset/Main Camera", "to": [0, 1.6, -1.5], "tolerance": 0.0001},
        {"expect": "trace", "kind": "ui", "object": "Play Button", "contains": "text \"Play: seated\"", "within": 0},
        {"do": "wait", "frames": 6},
        {"expect": "near", "object": "XR Origin/Camera Offset/Main Camera", "to": [0.5, 1.6, -1.1], "tolerance": 0.0001},
        {"do": "call", "object": "Start Menu/Comfort", "component": "ComfortMenu", "operation": "Recentre"},
        {"do": "wait", "frames": 1},
        {"expect": "near", "object": "XR Origin/Camera Offset/Main Camera", "to": [0, 1.6, -1.5], "tolerance": 0.0001},
        {"expect": "rotation", "object": "XR Origin/Camera Offset/Main Camera", "equals": [0, 0, 0], "tolerance": 0.01},
        {"do": "seated", "seated": false},
        {"do": "wait", "frames": 1},
        {"expect": "near", "object": "XR Origin/Camera Offset/Main Camera", "to": [0.5, 1.1, -1.1], "tolerance": 0.0001},
        {"expect": "trace", "kind": "ui", "object": "Play Button", "contains": "text \"Play: standing\"", "within": 0},
        {"do": "recenter"},
        {"do": "wait", "frames": 1},
        {"expect": "near", "object": "XR Origin/Camera Offset/Main Camera", "to": [0, 1.1, -1.5], "tolerance": 0.0001}]})";
    // The runtime's script moves the head, while the playthrough only waits, calls and checks, so
    // it is not refused for driving the player.
    const testing::CommandRun vr =
        Stdout(Env(dir / "runtime.json") + "'" + KEYHOLE_EXE + "' vr --headless --playthrough '" +
               (dir / "comfort.json").string() + "'");
    EXPECT_EQ(vr.exitCode, 0) << vr.output;
    EXPECT_NE(vr.output.find("PASSED comfort.json"), std::string::npos) << vr.output;
}

}  // namespace
}  // namespace keyhole
