/*
 * Tests the command line at two levels: RunCheck, RunSchema and RunGraph are called in process
 * with string streams, while exit codes and library dependencies are checked on the built
 * executables through a shell. The fixture gives the tests a scratch folder with one valid and one
 * faulty scene; the tests of bundled content read the source tree instead. Those scenes are both
 * built by the engine and validated against the generated schema, so the two views of the format
 * cannot drift apart unnoticed.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Commands.h"
#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "scenefile/SceneFile.h"
#include "scenefile/SceneSchema.h"

#include "tests/support/Files.h"

namespace keyhole {
namespace {

const std::filesystem::path kSource = KEYHOLE_SOURCE_DIR;

using keyhole::testing::ReadText;

std::vector<std::filesystem::path> BundledScenes() {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(kSource / "scenes")) {
        // The suffix test leaves out project.json, which sits in the same folder but is not a
        // scene.
        if (e.path().string().ends_with(".scene.json"))
            out.push_back(e.path());
    }
    // Directory iteration has no defined order; sorting keeps the test order, and the scene that
    // front() yields, the same on every machine.
    std::sort(out.begin(), out.end());
    return out;
}

// Holds the scratch folder that SetUp fills and TearDown deletes, along with helpers to write
// files there and to run the executable with its output captured there.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing::MakeScratchFolder("keyhole-app-");
        // The bundled project next to the scenes, as in the scenes folder.
        std::filesystem::copy_file(kSource / "scenes/project.json", dir / "project.json");
        Write("clean.scene.json",
              R"({"objects": [{"name": "Lamp", "tag": "Player", "components": [{"type": "Light"}]}]})");
        Write("broken.scene.json",
              "{\"objects\": [\n  {\"name\": \"Lamp\", \"components\": [{\"type\": \"Lihgt\"}]}]}");
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports failure without throwing, so a failed cleanup does not
        // fail the test.
        std::filesystem::remove_all(dir, ec);
    }
    std::string Write(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is returned.
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    // Runs the keyhole executable; returns its exit code and fills `out`.
    int Keyhole(const std::string& args, std::string* out = nullptr) {
        const std::string outFile = (dir / "stdout.txt").string();
        // Both streams go to fixed names that the next run overwrites. Only stdout is handed back;
        // a test that wants stderr reads stderr.txt before calling Keyhole again.
        const std::string cmd =
            std::string(KEYHOLE_EXE) + " " + args + " >" + outFile + " 2>" + (dir / "stderr.txt").string();
        const int status = std::system(cmd.c_str());
        if (out)
            *out = ReadText(outFile);
        // std::system returns a wait status, not an exit code, so it has to be unpacked; -1 stands
        // for a run that did not exit normally and matches no real exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::filesystem::path dir;
};

TEST_F(AppTest, CheckListsEveryProblemWithItsPlace) {
    std::ostringstream out, err;
    const int code = RunCheck(
        {{(dir / "clean.scene.json").string(), (dir / "broken.scene.json").string()}, "", false}, out, err);
    // One faulty file decides the exit code for the whole run, yet the valid file is still
    // reported as ok.
    EXPECT_EQ(code, kExitProblems);
    EXPECT_NE(out.str().find("clean.scene.json: ok"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("broken.scene.json:2:44: unknown component type 'Lihgt' — did you mean 'Light'? "
                             "(at /objects/0/components/0/type)"),
              std::string::npos)
        << out.str();
    std::ostringstream out2, err2;
    EXPECT_EQ(RunCheck({{(dir / "clean.scene.json").string()}, "", false}, out2, err2), kExitOk);
}

TEST_F(AppTest, CheckJsonIsMachineReadable) {
    std::ostringstream out, err;
    RunCheck({{(dir / "broken.scene.json").string(), (dir / "missing.scene.json").string()}, "", true}, out,
             err);
    const auto j = nlohmann::json::parse(out.str());
    ASSERT_EQ(j["files"].size(), 2u);
    EXPECT_FALSE(j["files"][0]["ok"]);
    const auto& p = j["files"][0]["problems"][0];
    EXPECT_EQ(p["line"], 2);
    EXPECT_EQ(p["column"], 44);
    EXPECT_EQ(p["pointer"], "/objects/0/components/0/type");
    EXPECT_NE(p["message"].get<std::string>().find("Lihgt"), std::string::npos);
    EXPECT_FALSE(j["files"][1]["ok"]) << "a missing file is a problem";
    // The total spans both files: one problem for the misspelled type and one for the file that
    // does not exist.
    EXPECT_EQ(j["problems"], 2);
}

TEST_F(AppTest, ExitCodesOfTheCommand) {
    const std::string clean = (dir / "clean.scene.json").string();
    const std::string broken = (dir / "broken.scene.json").string();
    const struct {
        std::string args;
        int code;
    } cases[] = {
        {"", kExitUsage},
        {"bogus", kExitUsage},
        {"check", kExitUsage},
        {"check --bogus " + clean, kExitUsage},
        {"check " + clean, kExitOk},
        {"check --json " + clean, kExitOk},
        {"check " + clean + " " + broken, kExitProblems},
        {"--help", kExitOk},
        {"check --help", kExitOk},
        {"schema --help", kExitOk},
        {"graph --help", kExitOk},
        {"play --help", kExitOk},
        {"graph", kExitUsage},
        {"graph " + broken, kExitProblems},
        {"graph " + clean, kExitOk},
        {"schema --project " + (kSource / "scenes/project.json").string(), kExitOk},
    };
    // Each case starts a real process, so argument parsing and the exit code seen by a shell are
    // covered too; the message names the arguments that failed.
    for (const auto& c : cases)
        EXPECT_EQ(Keyhole(c.args), c.code) << "keyhole " << c.args;
}

// keyhole loads no window system: the window commands are handed to keyhole-window, which
// alone needs SDL, OpenGL and OpenXR, and which reads the same arguments.
TEST_F(AppTest, OnlyTheWindowProgramLoadsAWindowSystem) {
    const auto needs = [this](const std::string& program) {
        const std::string list = (dir / "ldd.txt").string();
        // ldd also lists indirect dependencies. Its success is checked because an empty list after
        // a failure would look like a program that needs none of these libraries.
        EXPECT_EQ(std::system(("ldd " + program + " >" + list).c_str()), 0);
        const std::string text = ReadText(list);
        std::vector<std::string> found;
        for (const char* library : {"libSDL2", "libepoxy", "libGL", "libX11", "libopenxr"}) {
            // A plain substring match, so "libGL" is also found in names such as libGLX.
            if (text.find(library) != std::string::npos)
                found.push_back(library);
        }
        return found;
    };
    // Comparing with an empty list, rather than testing empty(), makes a failure print the
    // libraries that were found.
    EXPECT_EQ(needs(KEYHOLE_EXE), std::vector<std::string>{});
#ifdef KEYHOLE_WINDOW_EXE
    EXPECT_FALSE(needs(KEYHOLE_WINDOW_EXE).empty());
    EXPECT_EQ(Keyhole("sim --help"), kExitOk);
    EXPECT_EQ(Keyhole("vr --bogus"), kExitUsage);
    // Reads what the "vr --bogus" run just above left behind, so no other Keyhole call may come
    // between them.
    EXPECT_NE(ReadText(dir / "stderr.txt").find("--bogus"), std::string::npos);
#endif
}

TEST_F(AppTest, BundledScenesLoadCleanAndMatchTheSchema) {
    const auto scenes = BundledScenes();
    ASSERT_FALSE(scenes.empty());
    TypeRegistry registry;
    BuildTypeRegistry(registry);
    Engine engine(&registry);
    std::ostringstream err;
    // The project is set up before the schema is generated, because the generator takes
    // engine.settings as input.
    ASSERT_TRUE(SetUpProject(engine, "", kSource / "scenes", err)) << err.str();
    const nlohmann::json schema =
        nlohmann::json::parse(GenerateSceneSchema(registry, engine.settings).dump());
    for (const auto& path : scenes) {
        SCOPED_TRACE(path.string());
        SceneBuild b = BuildSceneFile(engine, path);
        std::string all;
        for (const auto& p : b.problems)
            all += FormatProblem(p) + "\n";
        EXPECT_TRUE(b.Ok()) << all;
        EXPECT_EQ(b.data.schema, "scene.schema.json") << "bundled scenes name the generated schema";
        // The last two arguments make the parser throw on bad input and skip comments, so a
        // bundled scene may contain comments.
        const auto violations =
            ValidateAgainstSchema(nlohmann::json::parse(ReadText(path), nullptr, true, true), schema);
        std::string v;
        for (const auto& x : violations)
            v += x.pointer + ": " + x.message + "\n";
        EXPECT_TRUE(violations.empty()) << v;
    }
}

TEST_F(AppTest, SchemaAndGraphCommandsPrintTheirDocuments) {
    std::ostringstream out, err;
    ASSERT_EQ(RunSchema({(kSource / "scenes/project.json").string(), ""}, out, err), kExitOk) << err.str();
    const auto schema = nlohmann::json::parse(out.str());
    EXPECT_EQ(schema["$schema"], "http://json-schema.org/draft-07/schema#");
    EXPECT_TRUE(schema["definitions"].contains("component.Light"));

    std::ostringstream dot, err2;
    const auto scenes = BundledScenes();
    ASSERT_EQ(RunGraph({scenes.front().string(), "", ""}, dot, err2), kExitOk) << err2.str();
    // rfind with position 0 can match only at the very start, so this checks that the output
    // begins with "digraph ".
    EXPECT_EQ(dot.str().rfind("digraph ", 0), 0u);
    // The graph comes from the first bundled scene by name, so that scene has to yield at least
    // one edge.
    EXPECT_NE(dot.str().find(" -> "), std::string::npos);
}

}  // namespace
}  // namespace keyhole
