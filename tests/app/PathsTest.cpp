// One resolution of scenes, playthroughs and project files for every command: the same room
// reached by a bare file name, "./x", a nested path and an absolute one, from the room's
// folder, its playthroughs folder and the folder above it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/Files.h"

namespace keyhole {
namespace {

namespace fs = std::filesystem;
// Writes a small room with a project file and a playthrough into a scratch folder, then runs the
// keyhole program there as a separate process from different working folders. Results are judged
// by the exit code and the combined output. A decoy project file lies two folders above the room;
// it lacks a tag the room uses, so picking the wrong file shows up as an "unknown tag" message.
const fs::path kSource = KEYHOLE_SOURCE_DIR;

// The floor's tag "Environment" is what reveals the project file in use: the decoy lists only
// "Untagged".
constexpr const char* kRoom = R"({
  "name": "lamp_room",
  "objects": [
    {"name": "Floor", "tag": "Environment", "transform": {"position": [0, -0.1, 0]},
     "components": [{"type": "BoxCollider", "size": [4, 0.2, 4]}]},
    {"name": "Lamp", "components": [{"type": "Light"}]}
  ]
})";

// Names its scene without folder or extension, so each run of it also tests how a bare scene name
// is found from a playthrough.
constexpr const char* kSolve = R"({
  "name": "solve",
  "scene": "lamp_room",
  "steps": [{"expect": "noLog", "contains": "ERROR"}, {"do": "wait", "frames": 5}]
})";

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        top = testing::MakeScratchFolder("keyhole-paths-");
        // A project file two folders above the room, which must not be taken for the room's.
        fs::create_directories(top / "outer" / "room" / "playthroughs");
        std::ofstream(top / "project.json") << R"({"tags": ["Untagged"]})";
        room = top / "outer" / "room";
        fs::copy_file(kSource / "scenes/project.json", room / "project.json");
        std::ofstream(room / "lamp_room.scene.json") << kRoom;
        std::ofstream(room / "playthroughs" / "solve.json") << kSolve;
    }
    void TearDown() override {
        // A failed removal is ignored and doesn't throw.
        std::error_code ec;
        fs::remove_all(top, ec);
    }
    // Runs keyhole in `folder` (relative to the room) with `args`; "@" in args is the room's
    // absolute path.
    keyhole::testing::CommandRun Run(const std::string& folder, std::string args) {
        // Puts the room's absolute path in place of each "@", so the case table can hold absolute
        // paths although the folder is new for each test.
        for (size_t at = args.find('@'); at != std::string::npos; at = args.find('@', at))
            args.replace(at, 1, room.string());
        // Resolves the dots in the text of the path: ".." gives top/outer, "." gives the room
        // itself. If cd fails, && keeps keyhole from starting in the wrong folder.
        const std::string cd = "cd '" + (room / folder).lexically_normal().string() + "' && ";
        keyhole::testing::CommandRun r;
        // Sends error messages into the same pipe, since many of the checks look for them.
        const std::string command = cd + "'" + KEYHOLE_EXE + "' " + args + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        char buf[4096];
        size_t n;
        // Reads until the stream ends before closing it, so a child with much output can't block
        // on a full pipe. A pipe that didn't open skips the loop.
        while (pipe && (n = fread(buf, 1, sizeof buf, pipe)) > 0)
            r.output.append(buf, n);
        const int status = pipe ? pclose(pipe) : -1;
        // A child ended by a signal has no exit code and is reported as -1, which no test accepts
        // as success.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    fs::path top;
    fs::path room;
};

TEST_F(PathsTest, EveryCommandFindsTheRoomByEveryFormOfPath) {
    struct Case {
        const char* folder;
        const char* args;
    };
    // Each entry is a working folder relative to the room and the arguments given there. The same
    // files are named in several ways, so one command that resolves paths differently fails on its
    // own line.
    const Case cases[] = {
        // From the room's folder.
        {".", "play --playthrough playthroughs/solve.json"},
        {".", "play --playthrough ./playthroughs/solve.json"},
        {".", "play --playthrough @/playthroughs/solve.json"},
        {".", "play --playthrough solve"},
        {".", "play lamp_room.scene.json --frames 5"},
        {".", "play ./lamp_room.scene.json --frames 5"},
        {".", "play @/lamp_room.scene.json --frames 5"},
        {".", "play lamp_room --frames 5"},
        {".", "check lamp_room.scene.json"},
        {".", "check lamp_room"},
        {".", "check playthroughs/solve.json"},
        {".", "check ./playthroughs/solve.json"},
        {".", "test playthroughs"},
        {".", "test ."},
        {".", "test"},
        {".", "monkey lamp_room.scene.json --frames 20"},
        {".", "monkey ./lamp_room.scene.json --frames 20"},
        {".", "graph lamp_room.scene.json"},
        {".", "check --fix --dry-run lamp_room.scene.json"},
        // From its playthroughs folder.
        {"playthroughs", "play --playthrough solve.json"},
        {"playthroughs", "play --playthrough ./solve.json"},
        {"playthroughs", "check solve.json"},
        {"playthroughs", "test ."},
        {"playthroughs", "test solve.json"},
        {"playthroughs", "play ../lamp_room.scene.json --frames 5"},
        // From the folder above it.
        {"..", "play --playthrough room/playthroughs/solve.json"},
        {"..", "play room/lamp_room.scene.json --frames 5"},
        {"..", "check room/lamp_room.scene.json room/playthroughs/solve.json"},
        {"..", "test room"},
        {"..", "monkey room/lamp_room.scene.json --frames 20"},
        {"..", "graph room/lamp_room.scene.json"},
    };
    for (const Case& c : cases) {
        std::string args = c.args;
        // "keyhole test" with no folder runs the bundled scenes; here it is meant as the room's.
        if (args == "test")
            args = "test .";
        const auto r = Run(c.folder, args);
        EXPECT_EQ(r.exitCode, 0) << "in " << c.folder << ": keyhole " << c.args << "\n" << r.output;
        // Guards against a run that succeeds but still read the decoy project file or none.
        EXPECT_EQ(r.output.find("unknown tag"), std::string::npos) << c.args << "\n" << r.output;
    }
}

TEST_F(PathsTest, TheSimulatorTakesASceneFileOrAPlaythroughNextToIt) {
    // Without a display of either kind the simulator can't open even a hidden window, so the test
    // is skipped and not failed.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display (run under xvfb-run -a)";
    for (const char* args : {"sim lamp_room.scene.json --hidden --frames 3 --screenshot shot.png",
                             "sim --playthrough playthroughs/solve.json --hidden --screenshot shot.png"}) {
        const auto r = Run(".", args);
        // 127 is the shell's code for a command it can't find. Both codes mean that the machine
        // can't run this test, not that a path was resolved wrongly.
        if (r.exitCode == 3 || r.exitCode == 127)
            GTEST_SKIP() << "no window could be opened (or no simulator): " << r.output;
        EXPECT_EQ(r.exitCode, 0) << args << "\n" << r.output;
        EXPECT_TRUE(fs::is_regular_file(room / "shot.png")) << args;
        // Removed so that the second command has to write its own picture and can't pass on the
        // first one's.
        fs::remove(room / "shot.png");
    }
}

TEST_F(PathsTest, PlaySaysWhichProjectFileItUsedBesideTheScene) {
    const auto r = Run(".", "play lamp_room.scene.json --frames 5");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The path is shown relative to the working folder, because the scene was given as a bare file
    // name.
    EXPECT_NE(r.output.find("project settings from './project.json'"), std::string::npos) << r.output;
}

TEST_F(PathsTest, ARoomWithoutProjectFileSaysWhereItLookedAndHowToMakeOne) {
    // Leaves only the decoy, two folders up. The search covers the scene's folder and the one
    // above it, so it must end without a project file.
    fs::remove(room / "project.json");
    for (const char* args : {"check lamp_room.scene.json", "play lamp_room.scene.json --frames 5",
                             "play --playthrough playthroughs/solve.json", "graph lamp_room.scene.json",
                             "monkey lamp_room.scene.json --frames 5"}) {
        const auto r = Run(".", args);
        // The floor's tag can't be resolved without a project, so each of these commands has to
        // fail.
        EXPECT_NE(r.exitCode, 0) << args;
        EXPECT_NE(r.output.find("unknown tag 'Environment'"), std::string::npos) << args << "\n" << r.output;
        // Names exactly the two places searched: the room, written relative to the working folder,
        // and top/outer, written in full. The decoy's folder is not among them.
        EXPECT_NE(r.output.find("no project file was found (looked for './project.json' and '" +
                                (top / "outer" / "project.json").string() + "')"),
                  std::string::npos)
            << args << "\n"
            << r.output;
        EXPECT_NE(r.output.find("keyhole init"), std::string::npos) << args << "\n" << r.output;
    }
    // A scene whose names need no project loads without one, and says nothing about it.
    std::ofstream(room / "plain.scene.json") << R"({"objects": [{"name": "Lamp"}]})";
    const auto plain = Run(".", "check plain.scene.json");
    EXPECT_EQ(plain.exitCode, 0) << plain.output;
    EXPECT_EQ(plain.output.find("no project file"), std::string::npos) << plain.output;
}

TEST_F(PathsTest, TheSoundOfARoomWithoutSoundIsSaidToBeSilent) {
    // The room has no component that plays a sound. The run still has to succeed and write the
    // file, with the silence reported as a message and not as an error.
    const auto r = Run(".", "play --quiet --playthrough playthroughs/solve.json --audio out.wav");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(
        r.output.find("keyhole play: audio: the room made no sound during the run; 'out.wav' is silent"),
        std::string::npos)
        << r.output;
    EXPECT_TRUE(fs::is_regular_file(room / "out.wav"));
}

TEST_F(PathsTest, ASceneNameMissingEverywhereListsThePlacesLookedAt) {
    const auto r = Run(".", "play no_such_room --frames 5");
    EXPECT_EQ(r.exitCode, 2) << r.output;
    // Matches only up to the opening quote of the second place, whose path is not compared.
    EXPECT_NE(r.output.find("no scene 'no_such_room': looked for 'no_such_room.scene.json' and '"),
              std::string::npos)
        << r.output;
}

}  // namespace
}  // namespace keyhole
