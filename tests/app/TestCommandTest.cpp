// `keyhole test`, the command line conventions, and scenes given by name or path.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Commands.h"

#include "tests/support/Files.h"

namespace keyhole {
namespace {

namespace fs = std::filesystem;
const fs::path kSource = KEYHOLE_SOURCE_DIR;

using keyhole::testing::ReadText;

class TestCommand : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing::MakeScratchFolder("keyhole-testcmd-");
        // An ofstream creates no folders, so this must come before the first Write.
        fs::create_directories(dir / "room" / "playthroughs");
        const std::string starter = (kSource / "scenes" / "starter.scene.json").string();
        Write("room/playthroughs/waits.json",
              R"({"scene": ")" + starter + R"(", "steps": [{"do": "wait", "frames": 2}]})");
        // The expected log line never appears, so the step gives up after 3 frames. Its <, > and &
        // are there to be escaped in the JUnit report.
        Write("room/playthroughs/wrong.json",
              R"({"scene": ")" + starter +
                  R"(", "steps": [{"expect": "log", "line": "never <said> & done", "within": 3}]})");
        // "jump" is no known action, so this counts as an error and not as a failed expectation.
        Write("room/playthroughs/broken.json", R"({"steps": [{"do": "jump"}]})");
        // Lies beside the playthroughs folder, not in it: a search that took every .json file
        // would find four instead of three.
        Write("room/not_a_playthrough.json", "{}");
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failed cleanup there instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The name is relative to the scratch folder. The temporary stream closes at the end of the
    // statement, so the file is complete before the next line runs.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // Runs the built program through the shell, which splits args into words. Both streams go to
    // files that each call overwrites, so a caller sees the output of its own run only.
    int Keyhole(const std::string& args, std::string* out = nullptr, std::string* err = nullptr) {
        const std::string cmd = std::string(KEYHOLE_EXE) + " " + args + " >" + (dir / "out.txt").string() +
                                " 2>" + (dir / "err.txt").string();
        const int status = std::system(cmd.c_str());
        if (out)
            *out = ReadText(dir / "out.txt");
        if (err)
            *err = ReadText(dir / "err.txt");
        // std::system gives a wait status, not an exit code. Exit codes run from 0 to 255, so -1
        // cannot be taken for one.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path dir;
};

TEST_F(TestCommand, FindsThePlaythroughsOfAFolderAndNothingElse) {
    std::vector<std::string> missing;
    // A path that does not exist is handed back in `missing`, and the search still returns what
    // the other paths hold.
    const auto files = FindPlaythroughs({(dir / "room").string(), (dir / "nothing").string()}, missing);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].filename(), "broken.json");
    EXPECT_EQ(files[2].filename(), "wrong.json");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0], (dir / "nothing").string());
}

TEST_F(TestCommand, RunsEachInAWorkerAndReportsEveryOneAndASummary) {
    std::ostringstream out, err;
    TestOptions options;
    options.paths = {(dir / "room").string()};
    options.junit = (dir / "report.xml").string();
    // Two jobs for three files let workers overlap, which gives the check on printing order below
    // its meaning.
    options.jobs = 2;
    // RunTests itself runs inside this process; the binary is what it starts as workers.
    options.binary = KEYHOLE_EXE;
    EXPECT_EQ(RunTests(options, out, err), kExitProblems) << err.str();
    const std::string text = out.str();
    EXPECT_NE(text.find("ERROR " + (dir / "room/playthroughs/broken.json").string()), std::string::npos)
        << text;
    EXPECT_NE(text.find("unknown action \"jump\""), std::string::npos) << text;
    EXPECT_NE(text.find("PASS  " + (dir / "room/playthroughs/waits.json").string()), std::string::npos)
        << text;
    EXPECT_NE(text.find("FAIL  " + (dir / "room/playthroughs/wrong.json").string()), std::string::npos)
        << text;
    EXPECT_NE(text.find("not seen within 3 frames"), std::string::npos) << text;
    EXPECT_NE(text.find("3 playthroughs: 1 passed, 1 failed, 1 could not run"), std::string::npos) << text;
    // If broken.json were not printed, find would give npos, the largest value, and this would
    // fail too.
    EXPECT_LT(text.find("broken.json"), text.find("waits.json")) << "printed in file order";

    const std::string xml = ReadText(dir / "report.xml");
    // The tag is left open at the end, so further attributes may follow the counts.
    EXPECT_NE(xml.find(R"(<testsuite name="playthroughs" tests="3" failures="1" errors="1")"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find(R"(name="wrong")"), std::string::npos) << xml;
    EXPECT_NE(
        xml.find("<failure message=\"FAILED steps[0] (expect log &quot;never &lt;said&gt; &amp; done&quot;)"),
        std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<error message="), std::string::npos) << xml;

    // New streams keep the first run's text from satisfying the checks of the second.
    std::ostringstream out2, err2;
    options.paths = {(dir / "room/playthroughs/waits.json").string()};
    options.junit.clear();
    EXPECT_EQ(RunTests(options, out2, err2), kExitOk) << out2.str() << err2.str();
    EXPECT_NE(out2.str().find("1 playthrough: 1 passed, 0 failed, 0 could not run"), std::string::npos)
        << out2.str();
}

// The workers' output goes to a folder of its own under TMPDIR: a folder or link planted
// at the name the runner once used is neither used nor followed.
TEST_F(TestCommand, TheScratchFolderIsPrivate) {
    // RunTests is called in this process, so getpid() here is the id the runner itself would see.
    fs::create_directories(dir / "tmp" / ("keyhole-test-" + std::to_string(::getpid())));
    Write("victim.txt", "victim\n");
    // One link for each of the three playthroughs: output written through any of them would change
    // victim.txt.
    for (int i = 0; i < 3; ++i)
        fs::create_symlink(dir / "victim.txt", dir / "tmp" / ("keyhole-test-" + std::to_string(::getpid())) /
                                                   (std::to_string(i) + ".txt"));
    const char* old = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the string getenv returned; afterwards `old` only tells
    // whether the variable was set.
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    std::ostringstream out, err;
    TestOptions options;
    options.paths = {(dir / "room").string()};
    options.jobs = 3;
    options.binary = KEYHOLE_EXE;
    EXPECT_EQ(RunTests(options, out, err), kExitProblems) << err.str();
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(ReadText(dir / "victim.txt"), "victim\n");
    EXPECT_NE(out.str().find("3 playthroughs: 1 passed, 1 failed, 1 could not run"), std::string::npos)
        << out.str();
    size_t left = 0;
    // rfind with position 0 matches only at the start of the name, and the comparison adds 1 or 0.
    for (const auto& e : fs::directory_iterator(dir / "tmp"))
        left += e.path().filename().string().rfind("keyhole-test-", 0) == 0;
    EXPECT_EQ(left, 1u) << "only the planted folder stays";
}

// A name with control characters cannot colour the terminal or forge a result line, and
// one that is not UTF-8 leaves the JUnit report valid XML (an XML parser reads it).
TEST_F(TestCommand, NamesAreEscapedForTheTerminalAndEncodedForTheReport) {
    const std::string starter = (kSource / "scenes" / "starter.scene.json").string();
    fs::create_directories(dir / "odd" / "playthroughs");
    // Printed raw, the part after the newline would stand as a line of its own, reading as a pass.
    const std::string forged = "odd/playthroughs/a\x1b[32m\nPASS  all.json";
    // The byte E9 opens a multi-byte sequence in UTF-8, but a dot follows it, so the name is
    // invalid there.
    const std::string latin1 = "odd/playthroughs/caf\xe9.json";
    Write(forged,
          R"({"scene": ")" + starter + R"(", "steps": [{"expect": "log", "line": "never", "within": 1}]})");
    Write(latin1, R"({"scene": ")" + starter + R"(", "steps": [{"do": "wait", "frames": 1}]})");
    std::ostringstream out, err;
    TestOptions options;
    options.paths = {(dir / "odd").string()};
    options.junit = (dir / "report.xml").string();
    options.binary = KEYHOLE_EXE;
    EXPECT_EQ(RunTests(options, out, err), kExitProblems) << err.str();
    const std::string text = out.str();
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find("\nPASS  all.json"), std::string::npos) << text;
    EXPECT_NE(text.find("a\\x1B[32m\\nPASS  all.json"), std::string::npos) << text;
    EXPECT_NE(text.find("caf\\xE9.json"), std::string::npos) << text;

    // The checks on the terminal text have run by now; only the parsing of the report is skipped.
    if (std::system("python3 -c '' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed: the report's XML is not parsed";
    Write("parse.py",
          "import sys, xml.etree.ElementTree as E\n"
          "root = E.parse(sys.argv[1]).getroot()\n"
          "print(len(root.findall('.//testcase')), root.find('.//testcase').get('name'))\n");
    const keyhole::testing::CommandRun parsed = keyhole::testing::RunCommand(
        "python3", "'" + (dir / "parse.py").string() + "' '" + (dir / "report.xml").string() + "'");
    EXPECT_EQ(parsed.exitCode, 0) << parsed.output << ReadText(dir / "report.xml");
    // Two test cases, the first being "a…", which sorts before "caf…". The name has lost its .json
    // and holds the escapes as visible characters.
    EXPECT_EQ(parsed.output, "2 a\\x1B[32m\\nPASS  all\n") << ReadText(dir / "report.xml");
}

TEST_F(TestCommand, TheBundledPlaythroughsPassThroughTheCommand) {
    std::string out;
    EXPECT_EQ(Keyhole("test -j 2 --scenes " + (kSource / "scenes").string(), &out), kExitOk) << out;
    EXPECT_NE(out.find("PASS  "), std::string::npos) << out;
    // The leading space keeps "10 failed" from matching. The number passed is left open, so
    // bundled playthroughs can be added.
    EXPECT_NE(out.find(" 0 failed, 0 could not run"), std::string::npos) << out;
}

TEST_F(TestCommand, CommandLineConventions) {
    std::string out, err;
    EXPECT_EQ(Keyhole("--version", &out), kExitOk);
    EXPECT_EQ(out.rfind("keyhole ", 0), 0u) << out;

    EXPECT_EQ(Keyhole("plya", &out, &err), kExitUsage);
    EXPECT_NE(err.find("unknown command 'plya' — did you mean 'play'?"), std::string::npos) << err;
    // Unlike "plya", this resembles no command, so the full list is expected instead of a
    // suggestion; a new command must be added to the text below.
    EXPECT_EQ(Keyhole("zzzzzzzz", &out, &err), kExitUsage);
    EXPECT_NE(err.find("unknown command 'zzzzzzzz'; the commands are check docs edit graph init monkey play "
                       "schema sim test"),
              std::string::npos)
        << err;

    // Far too long for any built-in integer type, so it also tests overflow while parsing; the
    // message must quote it shortened.
    const std::string huge(300, '9');
    EXPECT_EQ(Keyhole("play --frames " + huge, &out, &err), kExitUsage);
    EXPECT_NE(
        err.find("--frames: must be a whole number from 1 to 100000000 (not '999999999999999999999999...')"),
        std::string::npos)
        << err;
    EXPECT_LT(err.size(), 200u) << "no 300-digit limits: " << err;
    // Zero, a negative number, a fraction and a word: each is refused and quoted back whole.
    for (const char* bad : {"0", "-3", "1.5", "x"}) {
        EXPECT_EQ(Keyhole(std::string("play --frames ") + bad, &out, &err), kExitUsage) << bad;
        EXPECT_NE(err.find(std::string("(not '") + bad + "')"), std::string::npos) << err;
    }
    // The short option is reported under its long name.
    EXPECT_EQ(Keyhole("test -j 0", &out, &err), kExitUsage);
    EXPECT_NE(err.find("--jobs: must be a whole number from 1 to 1024"), std::string::npos) << err;
}

TEST_F(TestCommand, ScenesByNameOrPath) {
    const std::string scenes = " --scenes " + (kSource / "scenes").string();
    std::string out, err;
    EXPECT_EQ(Keyhole("check starter" + scenes, &out), kExitOk) << out;
    EXPECT_NE(out.find("starter.scene.json: ok"), std::string::npos) << out;
    EXPECT_EQ(Keyhole("graph starter" + scenes, &out), kExitOk);
    EXPECT_EQ(out.rfind("digraph \"starter\"", 0), 0u) << out;
    // An unknown scene is a problem found for `check`, but a usage error for `play` below.
    EXPECT_EQ(Keyhole("check nowhere" + scenes, &out), kExitProblems) << out;

    // A path needs no --scenes, and without a playthrough the run simply idles for the given
    // frames.
    EXPECT_EQ(Keyhole("play " + (kSource / "scenes/starter.scene.json").string() + " --frames 5", &out, &err),
              kExitOk)
        << err;
    EXPECT_NE(out.find("PASSED idle run"), std::string::npos) << out;
    EXPECT_EQ(Keyhole("play nowhere" + scenes, &out, &err), kExitUsage);
    EXPECT_NE(err.find("no scene 'nowhere': looked for"), std::string::npos) << err;
    EXPECT_NE(err.find("--scenes"), std::string::npos) << err;
    // No scene is named here: it comes from the playthrough's own "scene" entry.
    EXPECT_EQ(
        Keyhole("play --quiet --playthrough " + (dir / "room/playthroughs/waits.json").string(), &out, &err),
        kExitOk)
        << err;
    EXPECT_EQ(out.rfind("PASSED waits.json", 0), 0u) << "--quiet prints only the result: " << out;
}

}  // namespace
}  // namespace keyhole
