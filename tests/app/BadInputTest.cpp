// Hostile input given to the command: every case ends in a located problem and the exit
// code of a bad file (1) or of bad usage (2) — never an abort, a hang or a silent pass.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/Files.h"

namespace {

namespace fs = std::filesystem;

// Root of the source tree, taken from a macro the build defines. Bundled files are read or copied
// from here; everything the tests write goes to a scratch folder.
const fs::path kSource = KEYHOLE_SOURCE_DIR;

// Binary mode keeps each byte as the command wrote it, which the search for escape characters
// relies on. A file that cannot be opened reads as an empty string, so a missing output shows up
// as a failed search and not as an exception.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct BadInput {
    // Becomes the last part of the test's name, so it must be unique in the table and hold
    // letters, digits and underscores only, as gtest requires.
    const char* name;
    /// File written as "input" (in a scenes folder with the bundled project file).
    std::string text;
    /// Arguments; "$IN" is the input's path, "$DIR" the folder.
    std::string args;
    // Keyhole() gives -1 when the shell does not exit normally, so no case may expect that value.
    int exitCode;
    /// Expected in the standard output and error together.
    std::string shows;
};

// gtest finds this by argument-dependent lookup when it prints a parameter. Without it a failing
// case would be shown as the raw bytes of the struct.
void PrintTo(const BadInput& c, std::ostream* os) {
    *os << c.name;
}

// Builds the large inputs at run time: the nesting case is 100000 opening brackets and as many
// closing ones, 200000 characters that would be unwieldy as a literal.
std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

// Relative to kSource, so uses join the two with "/".
const std::string kScene = "scenes/starter.scene.json";

// The expected places count lines and columns from 1. In NegativeBoxSize the text before the -1 is
// 78 characters long, hence 1:79. In the byte order mark and carriage return cases the 5 stands on
// the third line after eleven characters, hence 3:12 in both: the mark adds no line, and a lone CR
// ends one.
std::vector<BadInput> Cases() {
    // Some inputs are chosen to get past one check and reach another. 3e38 still fits a float, so
    // the range of the field has to refuse it, while 1e400 is beyond even a double and fails as a
    // number. TooManyValues lists 250001 ones, yet the problem lies at index 249999, the 250000th
    // of them, so something outside the list counts towards the limit too. Writes to /dev/full
    // fail with "no space left", which tests the report writers without filling a disk.
    return {
        {"InvalidUtf8InJsonReport", "{\"objects\": [{\"name\": \"\xff\xfe\"}]}", "check --json $IN", 1,
         "ill-formed UTF-8"},
        {"NumberTooLargeInPlaythrough", "4e410", "play --playthrough $IN", 2,
         "input:1:5: not valid JSON: number overflow"},
        {"NumberTooLargeInStep",
         "{\"scene\": \"starter\", \"steps\": [{\"do\": \"wait\", \"seconds\": 1e400}]}",
         "play --scenes $SCENES --playthrough $IN", 2, "number overflow"},
        {"DeepPlaythrough", Repeat("[", 100000) + Repeat("]", 100000), "play --playthrough $IN", 2,
         "nesting is deeper than 64 levels"},
        {"WaitOverflowingTheFrameCount",
         "{\"scene\": \"starter\", \"steps\": [{\"do\": \"wait\", \"seconds\": 35791394.2}]}",
         "play --scenes $SCENES --playthrough $IN", 2, "seconds: must be at most"},
        {"DeviceAsPlaythrough", "", "play --playthrough /dev/zero", 2, "not a regular file"},
        {"FolderAsScene", "", "check $DIR", 1, "not a regular file"},
        {"GraphToAFullDevice", "", "graph " + (kSource / kScene).string() + " -o /dev/full", 1,
         "cannot write the graph (No space left on device)"},
        {"JUnitReportToAFullDevice", "",
         "test " + (kSource / "scenes/playthroughs/starter.json").string() + " --junit /dev/full", 1,
         "cannot write the JUnit report (No space left on device)"},
        {"ByteOrderMarkKeepsPlaces", "\xEF\xBB\xBF{\n \"objects\": [\n  {\"name\": 5}\n ]\n}\n", "check $IN",
         1, "input:3:12:"},
        {"CarriageReturnLineEnds", "{\r \"objects\": [\r  {\"name\": 5}\r ]\r}\r", "check $IN", 1,
         "input:3:12:"},
        {"NegativeBoxSize",
         "{\"objects\": [{\"name\": \"B\", \"components\": [{\"type\": \"BoxCollider\", \"size\": [1, -1, "
         "1]}]}]}",
         "check $IN", 1,
         "input:1:79: field 'size' element 1 must be between 0 and 10000, got -1 (at "
         "/objects/0/components/0/size/1)"},
        {"HugeBoxSize",
         "{\"objects\": [{\"name\": \"B\", \"components\": [{\"type\": \"BoxCollider\", \"size\": [3e38, 1, "
         "1]}]}]}",
         "check $IN", 1, "field 'size' element 0 must be between 0 and 10000"},
        {"NegativeMass",
         "{\"objects\": [{\"name\": \"B\", \"components\": [{\"type\": \"RigidBody\", \"mass\": -2}]}]}",
         "check $IN", 1, "field 'mass' must be between 0 and 1e+06, got -2"},
        {"NegativeRadius",
         "{\"objects\": [{\"name\": \"B\", \"components\": [{\"type\": \"SphereCollider\", \"radius\": "
         "-0.5}]}]}",
         "check $IN", 1, "field 'radius' must be between 0 and 10000"},
        {"HugeScale", "{\"objects\": [{\"name\": \"B\", \"transform\": {\"scale\": [1e30, 1, 1]}}]}",
         "check $IN", 1, "'scale' must be between -10000 and 10000"},
        {"TooManyValues", "{\"objects\": [], \"x\": [" + Repeat("1,", 250000) + "1]}", "check $IN", 1,
         "more than 250000 values in the file (at /x/249999)"},
        {"ControlCharactersInAPlaythrough",
         "{\"scene\": \"starter\", \"steps\": [{\"expect\": \"active\", \"object\": \"X\\u001b[31m\\nINFO "
         "forged\", "
         "\"equals\": true, \"within\": 0}]}",
         "play --scenes $SCENES --playthrough $IN", 2, "no object 'X\\x1B[31m\\nINFO forged' in the scene"},
        {"ControlCharactersInAReport",
         "{\"objects\": [{\"name\": \"A\\u001b[31m\", \"components\": [{\"type\": 5}]}]}", "check $IN", 1,
         "input:1:"},
    };
}

class BadInputTest : public ::testing::TestWithParam<BadInput> {
protected:
    // Runs for each parameter, so no case sees the input or output of another.
    void SetUp() override {
        dir = keyhole::testing::MakeScratchFolder("keyhole-bad-");
        fs::copy_file(kSource / "scenes/project.json", dir / "project.json");
    }
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // turn a passing case into a failure.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Fills in the placeholders, runs the command through the shell and returns its exit code,
    // with both output streams in shown. args is taken by value because the placeholders are
    // replaced in place.
    int Keyhole(std::string args, std::string& shown) {
        // The search goes on behind the inserted text, so a path that happened to contain the
        // placeholder itself would not be replaced again without end.
        auto replace = [&](const std::string& from, const std::string& to) {
            for (size_t at = args.find(from); at != std::string::npos; at = args.find(from, at + to.size()))
                args.replace(at, from.size(), to);
        };
        replace("$IN", (dir / "input").string());
        replace("$DIR", dir.string());
        replace("$SCENES", (kSource / "scenes").string());
        // The order of the redirections matters: standard output goes to the file first, then
        // standard error joins it. The other way round, standard error would stay on the terminal
        // and the located problems would be missing from shown.
        const std::string cmd =
            std::string(KEYHOLE_EXE) + " " + args + " >" + (dir / "out.txt").string() + " 2>&1";
        const int status = std::system(cmd.c_str());
        shown = ReadText(dir / "out.txt");
        // A crash cannot pass for an expected code: it gives -1 here if the signal ended the
        // shell's own process, or 128 plus the signal number if the shell reported it for its
        // child (134 for an abort). Neither is 1 or 2.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path dir;
};

TEST_P(BadInputTest, IsALocatedProblem) {
    const BadInput& c = GetParam();
    // Cases with an empty text name a device, a folder or a bundled file and get no input file.
    // For the others the stream is a temporary that closes at the end of the statement, so the
    // text is on disk before the command starts.
    if (!c.text.empty())
        std::ofstream(dir / "input", std::ios::binary) << c.text;
    std::string shown;
    // The message is streamed only after the comparison, so it already holds the output that this
    // call put into shown.
    EXPECT_EQ(Keyhole(c.args, shown), c.exitCode) << shown;
    EXPECT_NE(shown.find(c.shows), std::string::npos) << shown;
    // Nothing from the file reaches the terminal as a control character.
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
}

// Without the name function gtest would number the cases; with it a single one can be picked, as
// in Files/BadInputTest.IsALocatedProblem/NegativeMass.
INSTANTIATE_TEST_SUITE_P(Files, BadInputTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<BadInput>& info) {
                             return std::string(info.param.name);
                         });

// Opening a FIFO for reading normally waits until a writer opens the other end, and here none ever
// does. A command that opened the path before looking at its kind would hang.
TEST(BadInput, AFifoIsRefusedWithoutBlocking) {
    const keyhole::testing::ScratchFolder folder("keyhole-fifo-");
    const fs::path fifo = folder.Path() / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // timeout turns a hang into exit code 124 after 20 seconds, which fails the comparison with 2
    // below instead of stalling the whole test run.
    const std::string cmd = "timeout 20 " + std::string(KEYHOLE_EXE) + " play --playthrough " +
                            fifo.string() + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    // WEXITSTATUS has a meaning only after a normal exit, hence the assertion first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST(BadInput, LinksOutOfTheScenesFolderAreNotFollowed) {
    const keyhole::testing::ScratchFolder folder("keyhole-links-");
    const fs::path& dir = folder.Path();
    // The folder has to exist, or a path that goes through it and back up with ".." would fail for
    // that reason alone.
    fs::create_directories(dir / "playthroughs");
    fs::copy_file(kSource / "scenes/project.json", dir / "project.json");
    fs::create_symlink("/etc/passwd", dir / "passwd.scene.json");
    // This target is a proper bundled scene, so the refusal must come from where the link leads
    // and not from what it holds.
    fs::create_symlink(kSource / kScene, dir / "elsewhere.scene.json");
    // Lies one level above the playthroughs folder, exactly where "../outside.json" would lead if
    // it were joined to that folder.
    std::ofstream(dir / "outside.json") << "{\"scene\": \"starter\", \"steps\": []}";
    auto run = [&](const std::string& args) {
        const std::string cmd =
            std::string(KEYHOLE_EXE) + " " + args + " >" + (dir / "out.txt").string() + " 2>&1";
        const int status = std::system(cmd.c_str());
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(dir / "out.txt"));
    };
    for (const char* name : {"passwd", "elsewhere"}) {
        // Two frames keep the run short should the scene be loaded after all.
        const auto [code, shown] = run("play --frames 2 --scenes " + dir.string() + " " + name);
        EXPECT_EQ(code, 2) << shown;
        EXPECT_NE(shown.find("is a link that leads outside its folder"), std::string::npos) << shown;
        // "root:" begins an entry of the password file, so finding it would mean that the target
        // was read and quoted in a message.
        EXPECT_EQ(shown.find("root:"), std::string::npos) << shown;
    }
    // "../outside.json" is not looked for in the playthroughs folder.
    const auto [code, shown] = run("play --scenes " + dir.string() + " --playthrough ../outside.json");
    EXPECT_EQ(code, 2) << shown;
}

}  // namespace

namespace {

TEST(BadInput, PlaySaysWhichProjectFileItApplied) {
    const keyhole::testing::ScratchFolder folder("keyhole-project-");
    const std::string out = (folder.Path() / "out.txt").string();
    const std::string cmd = std::string(KEYHOLE_EXE) + " play starter --frames 2 --scenes " +
                            (kSource / "scenes").string() + " >" + out + " 2>&1";
    // The raw status is 0 only for a normal exit with code 0, so it needs no unpacking here.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string shown = ReadText(out);
    EXPECT_NE(shown.find("keyhole play: project settings from '" +
                         (kSource / "scenes/project.json").string() + "'"),
              std::string::npos)
        << shown;
}

}  // namespace
