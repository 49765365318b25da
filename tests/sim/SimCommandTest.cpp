// `keyhole sim` and `keyhole edit` on the command line: wrong usage, broken files and a missing
// display are reported, not crashed on.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace keyhole {
namespace {

// Runs the built executable through the shell without a display and checks two things about a run:
// the exit code and a fragment of what it wrote to stderr. The tests hand their command lines to
// RunKeyhole, which returns both in an Outcome. They expect code 2 for bad arguments or a scene
// that cannot be used, and 3 when no window could be opened.
struct Outcome {
    int code = -1;
    std::string err;
};

// Runs `keyhole COMMAND ARGS` without a display (DISPLAY and WAYLAND_DISPLAY unset).
Outcome RunKeyhole(const std::string& command, const std::string& args) {
    // The process id keeps test processes running side by side off each other's file. Calls within
    // one process share the name, so they must not overlap.
    const std::string errFile =
        (std::filesystem::temp_directory_path() / ("keyhole-sim-" + std::to_string(::getpid()) + ".err"))
            .string();
    // The arguments reach the shell unquoted, so a case must bring its own quotes, as 'No Such
    // Object' does. Naming x11 keeps SDL from falling back to a video driver that needs no
    // display.
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 " +
                            std::string(KEYHOLE_EXE) + " " + command + " " + args + " >/dev/null 2>" +
                            errFile;
    const int status = std::system(cmd.c_str());
    Outcome o;
    // WEXITSTATUS only has meaning after a normal exit; anything else becomes -1, a code no test
    // expects.
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream f(errFile);
    std::stringstream s;
    s << f.rdbuf();
    o.err = s.str();
    std::filesystem::remove(errFile);
    return o;
}

Outcome Sim(const std::string& args) {
    return RunKeyhole("sim", args);
}

TEST(SimCommand, ReportsWrongUsage) {
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"--size 12x9000 --frames 1", "--size must be WIDTHxHEIGHT, each 16 to 8192 pixels (got '12x9000')"},
        {"--size wide --frames 1", "--size must be WIDTHxHEIGHT"},
        {"--look-from 1,2 --frames 1", "--look-from must be a point x,y,z (got '1,2')"},
        {"--look-at 1,2,3 --frames 1", "--look-at needs --look-from"},
        {"no_such_room --frames 1", "no_such_room"},
        {"--hidden", "a hidden run needs --frames or --playthrough to end"},
        {"--playthrough /no/such/file.json --frames 1", "/no/such/file.json"},
    };
    for (const auto& c : cases) {
        const Outcome o = Sim(c.args);
        EXPECT_EQ(o.code, 2) << c.args << "\n" << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << c.args << "\n" << o.err;
    }
}

TEST(SimCommand, WithoutADisplaySaysHowToRunHeadless) {
    const Outcome o = Sim("--frames 1 --screenshot /dev/null");
    EXPECT_EQ(o.code, 3) << o.err;
    EXPECT_NE(o.err.find("xvfb-run"), std::string::npos) << o.err;
}

// A bad selection expects 2 and not 3 although no display is there: the scene is loaded and the
// selection looked up before a window is tried.
TEST(EditCommand, ReportsWrongUsageBrokenFilesAndAMissingDisplay) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("keyhole-edit-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string broken = (folder / "broken.scene.json").string();
    // Valid JSON with a number as the object's name, all on the first line, hence the `:1:`
    // expected after the path.
    std::ofstream(broken) << "{\"name\": \"broken\", \"objects\": [{\"name\": 5}]}\n";
    const struct {
        std::string args;
        int code;
        std::string says;
    } cases[] = {
        {"--size 12x9000", 2, "--size must be WIDTHxHEIGHT, each 16 to 8192 pixels (got '12x9000')"},
        {"no_such_room", 2, "no_such_room"},
        {broken, 2, broken + ":1:"},
        {"starter --select 'No Such Object'", 2, "--select: no object is at 'No Such Object'"},
        {"starter", 3, "no window could be opened"},
    };
    for (const auto& c : cases) {
        const Outcome o = RunKeyhole("edit", c.args);
        EXPECT_EQ(o.code, c.code) << c.args << "\n" << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << c.args << "\n" << o.err;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace keyhole
