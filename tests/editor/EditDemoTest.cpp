// The editing session at work: `keyhole init`'s room gets a key on a table and a drawer the
// key opens, made with the session's commands alone; the saved file passes a playthrough and
// its diff holds only the lines of what was added.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Commands.h"
#include "editor/EditSession.h"
#include "engine/Engine.h"
#include "playthrough/Runner.h"
#include "scenefile/LineDiff.h"
#include "scenefile/SceneFix.h"
#include "tests/support/Files.h"

namespace keyhole {
namespace {

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

// What the player does: the starter's playthrough, and the lamp that the key socket lights.
constexpr const char* kPlaythrough = R"({
  "name": "drawer",
  "scene": "demo_room",
  "frameRate": 72,
  "seed": 1,
  "steps": [
    {"expect": "grabbable", "object": "Chest/Drawer/Handle", "equals": false, "note": "locked: the handle refuses the hand"},
    {"expect": "active", "object": "Lamp", "equals": false},
    {"do": "move", "hand": "right", "to": [0.5, 1.0, -0.2], "frames": 10},
    {"do": "grab", "hand": "right", "object": "Chest/Drawer/Handle", "frames": 20, "fails": true},
    {"do": "release", "hand": "right"},
    {"do": "move", "hand": "right", "to": [-0.5, 1.1, -0.3], "frames": 12},
    {"do": "grab", "hand": "right", "object": "Drawer Key", "frames": 20},
    {"expect": "holds", "hand": "right", "equals": "Drawer Key"},
    {"do": "move", "hand": "right", "to": [0.3, 1.1, 0.0], "frames": 20},
    {"do": "put", "hand": "right", "into": "Chest/Key Socket", "frames": 20},
    {"expect": "log", "line": "🔓 Drawer unlocked", "count": 1, "within": 30},
    {"expect": "holds", "object": "Chest/Key Socket", "equals": "Drawer Key"},
    {"expect": "active", "object": "Lamp", "equals": true, "note": "the socket lit the lamp"},
    {"expect": "field", "object": "Chest/Drawer", "component": "VRLockableDrawer", "field": "isLocked", "equals": false},
    {"expect": "grabbable", "object": "Chest/Drawer/Handle", "hand": "right", "equals": true},
    {"do": "move", "hand": "right", "to": [0.4, 0.6, -0.2], "frames": 12},
    {"do": "grab", "hand": "right", "object": "Chest/Drawer/Handle", "frames": 20},
    {"expect": "holds", "hand": "right", "equals": "Chest/Drawer/Handle"}
  ]
}
)";

// Builds the room step by step and tests it at each stage. The edits are first gathered as a list
// of deferred commands, then run in order on one session, saved, checked, compared with the text
// from before, and finally played from disk. An ASSERT ends the test at once, because each later
// stage needs the result of the one before; an EXPECT lets it go on and report more.
TEST(EditDemo, AKeyAndADrawerAddedToTheInitRoomPassTheirPlaythrough) {
    // The process id keeps test processes running at the same time in separate folders. A failed
    // ASSERT returns before the cleanup at the end, so a folder left under a reused id is cleared
    // here first.
    const fs::path room = fs::temp_directory_path() / ("keyhole-edit-demo-" + std::to_string(::getpid()));
    fs::remove_all(room);
    std::ostringstream out, err;
    ASSERT_EQ(RunInit({room.string(), "demo_room"}, out, err), 0) << err.str();
    const fs::path scene = room / "demo_room.scene.json";
    // Must be read before the session saves, since Save writes to this same path and the diff
    // below needs the starting text.
    const std::string before = testing::ReadText(scene);

    std::vector<std::string> engineProblems;
    std::unique_ptr<Engine> engine = CreatePlayEngine(room, 1, engineProblems);
    ASSERT_TRUE(engine) << engineProblems.front();
    std::vector<SceneProblem> problems;
    // The session is opened on a reference to the engine, so the engine is declared first and is
    // therefore destroyed last.
    std::unique_ptr<EditSession> session = EditSession::Open(*engine, scene, problems);
    ASSERT_TRUE(session) << FormatProblem(problems.front());

    // Each command, and what it is about, for the failure message.
    struct Command {
        std::string what;
        // Holds the edit without doing it; nothing reaches the session until the loop below calls
        // this.
        std::function<EditResult()> run;
    };
    // Gives two commands, as an object has to exist before it can be placed. An empty parent means
    // the top of the scene; "Chest/Drawer" with "Handle" gives the path "Chest/Drawer/Handle". The
    // lambdas copy the strings and the position because they run after this helper has returned,
    // when references to its parameters would dangle. The session is a unique_ptr, which can't be
    // copied, so it is captured by reference.
    auto object = [&](const std::string& parent, const std::string& name, const Vec3& at) {
        const std::string path = parent.empty() ? name : parent + "/" + name;
        return std::vector<Command>{
            {"add " + path, [=, &session] { return session->AddObject(parent, name); }},
            {"place " + path, [=, &session] { return session->SetPosition(path, at); }}};
    };
    auto component = [&](const std::string& path, const std::string& type) {
        return Command{"add " + type + " to " + path,
                       [=, &session] { return session->AddComponent(path, type); }};
    };
    // The JSON parameter lets callers pass a plain value or a braced list: 0.05 stays a number,
    // while {0.8, 0.75, 0.5} and even the single {"stone"} become arrays.
    auto field = [&](const std::string& path, const std::string& type, const std::string& name, ojson value) {
        return Command{path + " " + type + "." + name,
                       [=, &session] { return session->SetField(path, type, name, value); }};
    };
    auto tag = [&](const std::string& path) {
        return Command{"tag " + path, [=, &session] { return session->SetTag(path, "Environment"); }};
    };
    std::vector<Command> commands;
    // Appends in call order, which is also the order of running, so list an object before its
    // components and a component before its fields.
    auto add = [&](std::vector<Command> more) { commands.insert(commands.end(), more.begin(), more.end()); };
    // A table with its top at 0.75 m, and the key lying on it.
    add(object("", "Table", {-0.5f, 0.375f, 0}));
    add({tag("Table"), component("Table", "BoxCollider"),
         field("Table", "BoxCollider", "size", {0.8, 0.75, 0.5}), component("Table", "Renderer"),
         field("Table", "Renderer", "materials", {"stone"})});
    // The key is 0.02 m high, so its centre at 0.761 puts its underside at 0.751, 1 mm above the
    // table top (0.375 + 0.75 / 2 = 0.75). Changing either box's height means changing this number
    // too.
    add(object("", "Drawer Key", {-0.5f, 0.761f, 0}));
    add({component("Drawer Key", "GrabInteractable"), component("Drawer Key", "BoxCollider"),
         field("Drawer Key", "BoxCollider", "size", {0.08, 0.02, 0.03}), component("Drawer Key", "RigidBody"),
         field("Drawer Key", "RigidBody", "mass", 0.05), component("Drawer Key", "Renderer"),
         field("Drawer Key", "Renderer", "materials", {"red"}), component("Drawer Key", "VRKey"),
         field("Drawer Key", "VRKey", "keyID", "DRAWER-1")});
    // A chest beside it: a drawer with its handle, and the socket the key goes into.
    add(object("", "Chest", {0.8f, 0.4f, 0}));
    add({tag("Chest"), component("Chest", "BoxCollider"),
         field("Chest", "BoxCollider", "size", {0.6, 0.8, 0.6}), component("Chest", "Renderer"),
         field("Chest", "Renderer", "materials", {"stone"})});
    add(object("Chest", "Drawer", {-0.31f, 0.15f, 0}));
    add(object("Chest/Drawer", "Handle", {-0.02f, 0, 0}));
    // requiredKeyID has to equal the keyID given to the key above, or the playthrough's unlocking
    // step fails. handleGrab names the handle by its full path, and that object has been added by
    // this point.
    add({component("Chest/Drawer/Handle", "GrabInteractable"),
         field("Chest/Drawer/Handle", "GrabInteractable", "trackPosition", false),
         field("Chest/Drawer/Handle", "GrabInteractable", "trackRotation", false),
         field("Chest/Drawer/Handle", "GrabInteractable", "throwOnDetach", false),
         component("Chest/Drawer/Handle", "BoxCollider"),
         field("Chest/Drawer/Handle", "BoxCollider", "size", {0.02, 0.03, 0.15}),
         component("Chest/Drawer", "VRLockableDrawer"),
         field("Chest/Drawer", "VRLockableDrawer", "requiredKeyID", "DRAWER-1"),
         field("Chest/Drawer", "VRLockableDrawer", "handleGrab", "Chest/Drawer/Handle")});
    add(object("Chest", "Key Socket", {-0.31f, 0.32f, 0.2f}));
    add({component("Chest/Key Socket", "SocketInteractor"),
         field("Chest/Key Socket", "SocketInteractor", "socketRadius", 0.06),
         field("Chest/Key Socket", "SocketInteractor", "recycleDelayTime", 0.5),
         component("Chest/Key Socket", "DrawerKeySocket"),
         field("Chest/Key Socket", "DrawerKeySocket", "drawer", "Chest/Drawer"),
         field("Chest/Key Socket", "DrawerKeySocket", "socket", "Chest/Key Socket"),
         {"wire the socket to the lamp", [&] {
              // The lamp isn't made here; it comes with the init room. The playthrough expects it
              // inactive at the start and active once the socket holds the key.
              return session->WireEvent("Chest/Key Socket", "SocketInteractor", "onSelectEntered", "Lamp",
                                        "SetActive", true);
          }}});
    for (const Command& c : commands) {
        const EditResult r = c.run();
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
        // The streamed message is evaluated only when the expectation fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(r.warnings.empty()) << c.what << ": " << r.warnings.front();
    }
    // Save reports failure as text; an empty string means the file was written.
    ASSERT_EQ(session->Save(), "");

    // `keyhole check` of the saved file has nothing to say.
    const std::string saved = testing::ReadText(scene);
    // Also expects `changed` to be false: the authoring steps must find nothing to rewrite in what
    // the session saved.
    const AuthoringReport report = RunAuthoringSteps(*engine, saved, scene.string());
    EXPECT_TRUE(report.loaded && !report.changed);
    for (const SceneProblem& p : report.errors)
        ADD_FAILURE() << FormatProblem(p);
    for (const SceneProblem& p : report.warnings)
        ADD_FAILURE() << FormatProblem(p);

    // The room as it was is untouched: the one line before the new objects gains a comma.
    const std::string diff = LineDiff(before, saved, "a", "b");
    std::vector<std::string> removed, added;
    std::istringstream lines(diff);
    for (std::string line; std::getline(lines, line);) {
        // The diff's two file header lines begin with the same signs as removed and added lines,
        // so they have to be skipped before the first character is tested.
        if (line.rfind("---", 0) == 0 || line.rfind("+++", 0) == 0)
            continue;
        if (line[0] == '-')
            removed.push_back(line.substr(1));
        else if (line[0] == '+')
            added.push_back(line.substr(1));
    }
    EXPECT_EQ(removed, std::vector<std::string>{"    }"}) << diff;
    ASSERT_FALSE(added.empty());
    EXPECT_EQ(added.front(), "    },") << diff;
    // The table was the first object added, so its line directly follows the comma line.
    EXPECT_EQ(
        added.at(1),
        R"(    {"name": "Table", "tag": "Environment", "transform": {"position": [-0.5, 0.375, 0]}, "components": [)")
        << diff;
    // Looks for a second hunk header by searching again from one past the first; finding none
    // means all changes lie in one hunk.
    EXPECT_EQ(diff.find("\n@@ ", diff.find("\n@@ ") + 1), std::string::npos) << "one place changed:\n"
                                                                             << diff;

    // The saved room plays through.
    fs::create_directories(room / "playthroughs");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Play reads it.
    std::ofstream(room / "playthroughs" / "drawer.json") << kPlaythrough;
    PlayRequest request;
    request.scenesFolder = room;
    request.playthroughFile = room / "playthroughs" / "drawer.json";
    // Play is given only paths, so it tests the saved file and not the session's state in memory.
    const PlayOutcome played = Play(request);
    EXPECT_EQ(played.exitCode, 0) << (played.problems.empty() ? "" : played.problems.front()) << "\n"
                                  << played.run.failure << "\n"
                                  << played.run.OutputText();
    session.reset();
    fs::remove_all(room);
}

}  // namespace
}  // namespace keyhole
