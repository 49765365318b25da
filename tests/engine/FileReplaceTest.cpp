// Replacing a user's file: the new contents arrive whole or not at all, nothing planted
// beside the file is followed, a later edit is never overwritten, and the file keeps its
// mode, owner and links.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/FileRead.h"
#include "engine/FileReplace.h"

#include "tests/support/Files.h"

namespace keyhole {
namespace {

namespace fs = std::filesystem;
using keyhole::testing::ReadText;

class FileReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/keyhole-replace-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        file = dir / "room.scene.json";
        Write(file, "old contents\n");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static void Write(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    static FileStamp Stamp(const fs::path& p) {
        const FileReadResult read = ReadFileBounded(p, {.maxBytes = 1 << 20});
        EXPECT_TRUE(read.Ok()) << read.problem;
        return read.stamp;
    }
    // The names in the folder, so that a test sees that no temporary file is left behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir;
    fs::path file;
};

TEST_F(FileReplaceTest, ReplacesTheContentsAndLeavesNothingBeside) {
    EXPECT_EQ(ReplaceFile(file, "new contents\n", Stamp(file)), "");
    EXPECT_EQ(ReadText(file), "new contents\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"room.scene.json"});
}

// A link planted at any name a writer might pick is neither followed nor replaced.
TEST_F(FileReplaceTest, FollowsNoLinkPlantedBesideTheFile) {
    Write(dir / "victim.txt", "victim\n");
    for (const char* name : {"room.scene.json.fix-tmp", "room.scene.json.tmp", ".room.scene.json.swp"})
        fs::create_symlink("victim.txt", dir / name);
    EXPECT_EQ(ReplaceFile(file, "new contents\n", Stamp(file)), "");
    EXPECT_EQ(ReadText(dir / "victim.txt"), "victim\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(ReadText(file), "new contents\n");
    EXPECT_EQ(Names().size(), 5u);
}

// Any change after the read (its size, its time, or only its bytes) keeps the change.
TEST_F(FileReplaceTest, RefusesWhenTheFileChangedSinceItWasRead) {
    struct Case {
        const char* name;
        void (*change)(const fs::path&);
    };
    const Case cases[] = {
        {"longer", [](const fs::path& p) { Write(p, "old contents and an edit\n"); }},
        {"same size, new time",
         [](const fs::path& p) {
             struct stat st {};
             ::stat(p.c_str(), &st);
             const timespec later[2] = {st.st_atim, {st.st_mtim.tv_sec + 5, st.st_mtim.tv_nsec}};
             ::utimensat(AT_FDCWD, p.c_str(), later, 0);
         }},
        {"same size and time, other bytes",
         [](const fs::path& p) {
             struct stat st {};
             ::stat(p.c_str(), &st);
             Write(p, "OLD CONTENTS\n");
             const timespec same[2] = {st.st_atim, st.st_mtim};
             ::utimensat(AT_FDCWD, p.c_str(), same, 0);
         }},
        {"replaced by another file",
         [](const fs::path& p) {
             Write(p.string() + ".other", "old contents\n");
             fs::rename(p.string() + ".other", p);
         }},
        {"removed", [](const fs::path& p) { fs::remove(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(file, "old contents\n");
        const FileStamp stamp = Stamp(file);
        c.change(file);
        const std::string before = ReadText(file);
        const std::string why = ReplaceFile(file, "fixed\n", stamp);
        EXPECT_NE(why.find("changed since it was read"), std::string::npos) << why;
        EXPECT_EQ(ReadText(file), before);
        EXPECT_LE(Names().size(), 1u);
    }
}

TEST_F(FileReplaceTest, KeepsModeAndOwner) {
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), 1234, 5678), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    EXPECT_EQ(ReplaceFile(file, "new contents\n", Stamp(file)), "");
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(ReadText(file), "new contents\n");
}

TEST_F(FileReplaceTest, RefusesAReadOnlyFile) {
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(ReplaceFile(file, "new contents\n", Stamp(file)), "it is read-only");
    EXPECT_EQ(ReadText(file), "old contents\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0444));
}

// Given through a link, the link stays and the file it leads to gets the contents.
TEST_F(FileReplaceTest, WritesTheTargetOfALink) {
    fs::create_directories(dir / "real");
    Write(dir / "real/scene.json", "old contents\n");
    fs::create_symlink("real/scene.json", dir / "link.json");
    EXPECT_EQ(ReplaceFile(dir / "link.json", "new contents\n", Stamp(dir / "link.json")), "");
    EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
    EXPECT_EQ(ReadText(dir / "real/scene.json"), "new contents\n");
    // A link turned to another file since the read is a change.
    Write(dir / "real/other.json", "old contents\n");
    const FileStamp stamp = Stamp(dir / "link.json");
    fs::remove(dir / "link.json");
    fs::create_symlink("real/other.json", dir / "link.json");
    EXPECT_EQ(ReplaceFile(dir / "link.json", "again\n", stamp), "it changed since it was read");
    EXPECT_EQ(ReadText(dir / "real/other.json"), "old contents\n");
}

// A rename would split hard links and an in-place write is not safe against a crash: refused.
TEST_F(FileReplaceTest, RefusesAFileWithHardLinks) {
    fs::create_hard_link(file, dir / "twin.json");
    const std::string why = ReplaceFile(file, "new contents\n", Stamp(file));
    EXPECT_NE(why.find("it has 2 hard links"), std::string::npos) << why;
    EXPECT_EQ(ReadText(file), "old contents\n");
    EXPECT_EQ(ReadText(dir / "twin.json"), "old contents\n");
    EXPECT_EQ(fs::hard_link_count(file), 2u);
}

}  // namespace
}  // namespace keyhole
