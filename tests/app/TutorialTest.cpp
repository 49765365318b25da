// docs/tutorial.md followed word for word: `keyhole init`, the blocks it gives added where it
// says, and the room passes its playthroughs with the output the tutorial shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/Files.h"

namespace keyhole {
namespace {

namespace fs = std::filesystem;
using keyhole::testing::ReadText;

// The code block after "<!-- tutorial: NAME -->".
std::string Block(const std::string& doc, const std::string& name) {
    const size_t marker = doc.find("<!-- tutorial: " + name + " -->");
    if (marker == std::string::npos)
        return {};
    const size_t open = doc.find("```json\n", marker);
    const size_t close = doc.find("\n```", open);
    return doc.substr(open + 8, close - open - 8);
}

// The lines of the tutorial's console block that starts with "$ COMMAND" (up to the next "$").
std::string ShownOutput(const std::string& doc, const std::string& command) {
    const size_t at = doc.find("$ " + command + "\n");
    if (at == std::string::npos)
        return {};
    const size_t start = at + command.size() + 3;
    size_t end = doc.find("\n$ ", start);
    end = std::min(end, doc.find("\n```", start));
    return doc.substr(start, end - start + 1);
}

keyhole::testing::CommandRun InFolder(const fs::path& folder, const std::string& args) {
    return keyhole::testing::RunCommand(
        "/bin/sh",
        "-c \"cd '" + folder.string() + "' && '" + std::string(KEYHOLE_EXE) + "' " + args + " 2>/dev/null\"");
}

// Seconds vary from run to run: "(0.02 s)" and "(0.03 s, 1 worker)" compare as "(… s".
std::string WithoutTimes(std::string s) {
    for (size_t at = s.find(" s"); at != std::string::npos; at = s.find(" s", at + 2)) {
        size_t start = at;
        while (start > 0 && (std::isdigit(static_cast<unsigned char>(s[start - 1])) || s[start - 1] == '.'))
            --start;
        if (start > 0 && s[start - 1] == '(') {
            s.replace(start, at - start, "…");
            at = start;
        }
    }
    return s;
}

TEST(Tutorial, FollowedWordForWordFromKeyholeInitItEndsWithPassingPlaythroughs) {
    const std::string doc = ReadText(fs::path(KEYHOLE_SOURCE_DIR) / "docs/tutorial.md");
    const std::string materials = Block(doc, "materials");
    const std::string objects = Block(doc, "objects");
    const std::string playthrough = Block(doc, "playthroughs/drawer.json");
    ASSERT_FALSE(materials.empty() || objects.empty() || playthrough.empty());

    const testing::ScratchFolder folder("keyhole-tutorial-");
    const fs::path& top = folder.Path();
    const auto init = InFolder(top, "init drawer_room");
    ASSERT_EQ(init.exitCode, 0) << init.output;
    EXPECT_EQ(init.output, ShownOutput(doc, "keyhole init drawer_room"));
    const fs::path room = top / "drawer_room";
    EXPECT_EQ(WithoutTimes(InFolder(room, "test .").output), WithoutTimes(ShownOutput(doc, "keyhole test .")))
        << "the first `keyhole test .`";

    // "Add two materials to the scene's "materials" list" and "three objects at the end of its
    // "objects" list".
    std::string scene = ReadText(room / "drawer_room.scene.json");
    const std::string lastMaterial = R"({"id": "stone", "shader": "Standard", "color": "#8a8a80"})";
    ASSERT_NE(scene.find(lastMaterial), std::string::npos);
    scene.insert(scene.find(lastMaterial) + lastMaterial.size(), ",\n" + materials);
    const size_t end = scene.rfind("\n  ]\n}");
    ASSERT_NE(end, std::string::npos);
    scene.insert(end, ",\n" + objects);
    std::ofstream(room / "drawer_room.scene.json") << scene;
    std::ofstream(room / "playthroughs/drawer.json") << playthrough;

    const auto check = InFolder(room, "check --strict drawer_room.scene.json playthroughs/drawer.json");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const auto play = InFolder(room, "play --playthrough playthroughs/drawer.json");
    EXPECT_EQ(play.exitCode, 0) << play.output;
    EXPECT_EQ(play.output, ShownOutput(doc, "keyhole play --playthrough playthroughs/drawer.json"));
    // The last `keyhole test .` of the tutorial: both playthroughs pass.
    const auto test = InFolder(room, "test -j 2 .");
    EXPECT_EQ(test.exitCode, 0) << test.output;
    const std::string shown = doc.substr(doc.rfind("$ keyhole test .\n") + 17);
    EXPECT_EQ(WithoutTimes(test.output), WithoutTimes(shown.substr(0, shown.find("```"))));
}

}  // namespace
}  // namespace keyhole
