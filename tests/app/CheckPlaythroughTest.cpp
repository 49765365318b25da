// `keyhole check` on playthrough files: found by folder or content, parse problems and
// object paths located in the playthrough, checked against the scene it names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Commands.h"
#include "scenefile/SceneFile.h"
#include "tests/support/Files.h"

namespace keyhole {
namespace {

namespace fs = std::filesystem;
const fs::path kSource = KEYHOLE_SOURCE_DIR;

// Runs the check in the test's own process against a small scene folder, which lets the tests read
// its streams directly and compare with the kExit constants.
class CheckPlaythroughTest : public ::testing::Test {
protected:
    // The scene gives the playthroughs two root objects, "Cabinet" and "Key", and one nested path,
    // "Cabinet/Key Socket". The misspelt names below are near misses of these.
    void SetUp() override {
        dir = testing::MakeScratchFolder("keyhole-checkpt-");
        fs::create_directories(dir / "playthroughs");
        fs::copy_file(kSource / "scenes/project.json", dir / "project.json");
        Write("room.scene.json", R"({"objects": [{"name": "Cabinet", "children": [{"name": "Key Socket"}]},
                                                {"name": "Key"}]})");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Returns the full path, ready to be handed to the check. A folder in the name must exist
    // already, since opening a stream creates none; SetUp makes "playthroughs" for this.
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    // Only the standard output is handed back; what goes to the error stream is dropped.
    int Check(const std::string& file, std::string& out) {
        std::ostringstream o, e;
        CheckOptions options{{file}, "", false};
        // Playthroughs name their scene without a path; this is the folder in which "room" is
        // found as room.scene.json.
        options.scenes = dir.string();
        const int code = RunCheck(options, o, e);
        out = o.str();
        return code;
    }
    fs::path dir;
};

TEST_F(CheckPlaythroughTest, ProblemsAreLocatedInThePlaythrough) {
    const struct {
        const char* what;
        std::string name;
        std::string text;
        int code;
        std::string expected;
    } cases[] = {
        {"clean", "playthroughs/ok.json",
         "{\"scene\": \"room\",\n \"steps\": [{\"do\": \"grab\", \"hand\": \"right\", \"object\": \"Key\"}]}",
         kExitOk, "ok.json: ok"},
        {"a misspelt key", "playthroughs/key.json",
         "{\"scene\": \"room\",\n \"steps\": [{\"do\": \"wait\", \"frams\": 3}]}", kExitProblems,
         "key.json:2:27: steps[0].frams: not a setting of \"wait\" — did you mean 'frames'? (at "
         "/steps/0/frams)"},
        {"a misspelt object", "playthroughs/object.json",
         "{\"scene\": \"room\",\n \"steps\": [{\"do\": \"grab\", \"hand\": \"right\", \"object\": "
         "\"Cabinet/Key Sockte\"}]}",
         kExitProblems, "object.json:2:54: steps[0].object: no object 'Key Sockte'"},
        {"a scene that is not there", "playthroughs/noscene.json", "{\"scene\": \"cellar\", \"steps\": []}",
         kExitProblems, "noscene.json:1:11: scene \"cellar\": no scene 'cellar': looked for"},
        {"found by content outside a playthroughs folder", "loose.json",
         "{\"scene\": \"room\",\n \"steps\": [{\"expect\": \"active\", \"object\": \"Kye\", \"equals\": "
         "true}]}",
         kExitProblems, "loose.json:2:43: steps[0].object: no object 'Kye'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The name also picks the way the file is recognised: most cases lie in the playthroughs
        // folder, while loose.json is known by its content alone.
        const std::string file = Write(c.name, c.text);
        std::string out;
        EXPECT_EQ(Check(file, out), c.code) << out;
        // A search and not an equality, so the table can leave out the scratch folder that
        // precedes each file name.
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    }
}

TEST_F(CheckPlaythroughTest, SceneFilesStayScenesWhateverTheirName) {
    // Not ".scene.json", outside a playthroughs folder, holding objects: a scene.
    const std::string file =
        Write("other.json", R"({"objects": [{"name": "Lamp", "components": [{"type": "Lihgt"}]}]})");
    std::string out;
    EXPECT_EQ(Check(file, out), kExitProblems);
    EXPECT_NE(out.find("unknown component type 'Lihgt'"), std::string::npos) << out;
    // Three rules in a row: objects outside the playthroughs folder make a scene; the folder makes
    // a playthrough even of an empty object; and the ".scene.json" ending outweighs the folder.
    EXPECT_FALSE(IsPlaythroughFile(file));
    EXPECT_TRUE(IsPlaythroughFile(Write("playthroughs/x.json", "{}")));
    EXPECT_FALSE(IsPlaythroughFile(Write("playthroughs/y.scene.json", "{}")));
}

TEST_F(CheckPlaythroughTest, BundledPlaythroughsHaveNoProblems) {
    std::vector<std::string> files;
    // The iterator gives the files in no particular order, which does not matter here as only the
    // common exit code is compared.
    for (const auto& e : fs::directory_iterator(kSource / "scenes/playthroughs"))
        files.push_back(e.path().string());
    std::ostringstream out, err;
    CheckOptions options{files, "", false};
    // Needed so that the scenes named by the bundled playthroughs are looked up in the source
    // tree.
    options.scenes = (kSource / "scenes").string();
    EXPECT_EQ(RunCheck(options, out, err), kExitOk) << out.str() << err.str();
}

}  // namespace
}  // namespace keyhole
