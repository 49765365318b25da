// `keyhole init`: a new room that passes its own playthrough at once, made only where it
// replaces nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Commands.h"
#include "tests/support/Files.h"

namespace keyhole {
namespace {

namespace fs = std::filesystem;
using keyhole::testing::ReadText;

// Makes rooms with `keyhole init` in a scratch folder and looks at the files, messages and exit
// codes that result. One test runs the built program from the shell, then runs test, check and
// schema inside the new room, so they rely on what init wrote. The other calls RunInit in-process
// and checks which target folders and names it refuses. Each test gets its own scratch folder,
// removed afterwards.
class InitCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Outside the source tree, with no project file anywhere above the room.
        top = testing::MakeScratchFolder("keyhole-init-");
    }
    void TearDown() override {
        // With an error code, a failed removal doesn't throw out of the teardown.
        std::error_code ec;
        fs::remove_all(top, ec);
    }
    // Paths stand in single quotes within the double-quoted script, so a room folder with a space
    // works. The arguments are left unquoted and split into words.
    keyhole::testing::CommandRun InRoom(const fs::path& room, const std::string& args) {
        return keyhole::testing::RunCommand("/bin/sh", "-c \"cd '" + room.string() + "' && '" +
                                                           std::string(KEYHOLE_EXE) + "' " + args + "\"");
    }
    fs::path top;
};

TEST_F(InitCommandTest, ANewRoomPassesItsPlaythroughAndChecksCleanAtOnce) {
    // The space is deliberate input: the scene name made from "my room" must be "my_room", and
    // later commands must cope with the folder's name.
    const fs::path room = top / "my room";
    const auto made = keyhole::testing::RunCommand(KEYHOLE_EXE, "init '" + room.string() + "'");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    EXPECT_NE(made.output.find("Made the room 'my_room'"), std::string::npos) << made.output;
    for (const char* file : {"project.json", "my_room.scene.json", "playthroughs/solve.json",
                             "scene.schema.json", "playthrough.schema.json", "README.md"})
        EXPECT_TRUE(fs::is_regular_file(room / file)) << file;
    // The project file and the prefabs are the bundled ones.
    EXPECT_EQ(ReadText(room / "project.json"),
              ReadText(fs::path(KEYHOLE_SOURCE_DIR) / "scenes/project.json"));
    for (const char* prefab :
         {"prefabs/player_rig.prefab.json", "prefabs/key.prefab.json", "prefabs/drawer_lock.prefab.json",
          "prefabs/key_lock.prefab.json", "prefabs/fuse.prefab.json", "prefabs/plug.prefab.json",
          "prefabs/fuse_box.prefab.json", "prefabs/electric_panel.prefab.json"})
        EXPECT_EQ(ReadText(room / prefab), ReadText(fs::path(KEYHOLE_SOURCE_DIR) / "scenes" / prefab))
            << prefab;

    const auto test = InRoom(room, "test .");
    EXPECT_EQ(test.exitCode, 0) << test.output;
    EXPECT_NE(test.output.find("1 playthrough: 1 passed"), std::string::npos) << test.output;
    const auto check = InRoom(room,
                              "check --strict my_room.scene.json playthroughs/solve.json "
                              "prefabs/player_rig.prefab.json");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    // The committed schema is what `keyhole schema` makes of the room's project file.
    const auto schema = InRoom(room, "schema --project project.json");
    EXPECT_EQ(schema.exitCode, 0);
    // Searches instead of comparing, so other text around the schema in the captured output
    // doesn't matter.
    EXPECT_NE(schema.output.find(ReadText(room / "scene.schema.json")), std::string::npos);
}

TEST_F(InitCommandTest, AFolderWithAnythingButHiddenEntriesIsRefusedAndLeftAlone) {
    struct Case {
        const char* present;
        bool refused;
    };
    // The null entry leaves the folder empty. An entry whose name starts with a dot doesn't count
    // as content, but one ordinary file is enough for a refusal.
    const Case cases[] = {
        {nullptr, false}, {".git/HEAD", false}, {"notes.txt", true}, {"project.json", true}};
    for (const Case& c : cases) {
        // The distance from the start of the array is the index, giving folders case0 to case3.
        const fs::path room = top / ("case" + std::to_string(&c - cases));
        fs::create_directories(room);
        if (c.present) {
            // Needed for ".git/HEAD", since opening a file doesn't create its folder. For
            // "notes.txt" the parent is the room, which already exists.
            fs::create_directories((room / c.present).parent_path());
            std::ofstream(room / c.present) << "mine";
        }
        std::ostringstream out, err;
        const int code = RunInit({room.string(), ""}, out, err);
        EXPECT_EQ(code, c.refused ? kExitUsage : kExitOk) << (c.present ? c.present : "empty") << err.str();
        if (c.refused) {
            EXPECT_NE(err.str().find("is not empty (it holds '"), std::string::npos) << err.str();
            // A refusal must neither touch the user's file nor leave part of a new room behind.
            EXPECT_EQ(ReadText(room / c.present), "mine");
            EXPECT_FALSE(fs::exists(room / "README.md"));
        }
    }
    // A file where the folder should be, and a name that is no scene name.
    std::ofstream(top / "file") << "x";
    // Both calls below write to the same streams, so each check looks for text that belongs to its
    // own call.
    std::ostringstream out, err;
    EXPECT_EQ(RunInit({(top / "file").string(), ""}, out, err), kExitUsage);
    EXPECT_NE(err.str().find("exists and is not a folder"), std::string::npos) << err.str();
    EXPECT_EQ(RunInit({(top / "fresh").string(), "../x"}, out, err), kExitUsage);
    EXPECT_NE(err.str().find("--name: scene name '../x' is not a scene name"), std::string::npos)
        << err.str();
    // The name has to be checked before anything is created, otherwise a refused name would leave
    // an empty folder.
    EXPECT_FALSE(fs::exists(top / "fresh"));
}

}  // namespace
}  // namespace keyhole
