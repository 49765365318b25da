// The monkey: seeded and repeatable, and its invariants catch what they are for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/Engine.h"
#include "engine/SceneManager.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/keys/LockableObject.h"
#include "playthrough/Monkey.h"
#include "playthrough/Playthrough.h"
#include "playthrough/Runner.h"

namespace keyhole {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<Engine> Load(const fs::path& file, uint64_t seed) {
    std::vector<std::string> problems;
    std::unique_ptr<Engine> engine = CreatePlayEngine(file.parent_path(), seed, problems);
    EXPECT_TRUE(engine && LoadPlaySceneFile(*engine, file, problems))
        << (problems.empty() ? "" : problems[0]);
    return engine;
}

const fs::path kStarter = fs::path(KEYHOLE_SOURCE_SCENES) / "starter.scene.json";

TEST(Monkey, TheSameSeedDoesTheSameThings) {
    MonkeyResult runs[2];
    for (MonkeyResult& r : runs) {
        auto engine = Load(kStarter, 7);
        MonkeyOptions options;
        options.seed = 7;
        options.frames = 600;
        options.scene = "starter";
        r = RunMonkey(*engine, options);
        EXPECT_TRUE(r.ok) << r.violation;
    }
    EXPECT_GE(runs[0].frames, 600);
    EXPECT_GT(runs[0].actions, 10);
    EXPECT_EQ(runs[0].frames, runs[1].frames);
    EXPECT_EQ(runs[0].actions, runs[1].actions);
    EXPECT_EQ(runs[0].objectsGrabbed, runs[1].objectsGrabbed);
}

TEST(Monkey, SaysWhatItReached) {
    // Long enough for the monkey to take the escape room's props and fill a socket.
    auto engine = Load(fs::path(KEYHOLE_SOURCE_SCENES) / "escape_room.scene.json", 1);
    MonkeyOptions options;
    options.seed = 1;
    options.frames = 3000;
    options.scene = "escape_room";
    const MonkeyResult r = RunMonkey(*engine, options);
    EXPECT_TRUE(r.ok) << r.violation;
    EXPECT_GE(r.objectsGrabbed, 2u);
    EXPECT_GE(r.socketsFilled, 1u);
    EXPECT_EQ(r.locksOpened, 0u);
}

// A loaded scene is watched afresh: its locks start locked again without that being a lock
// that "locked again", whatever addresses its objects get, and what opened before counts.
TEST(Monkey, ALoadedSceneIsWatchedAfresh) {
    auto engine = Load(fs::path(KEYHOLE_SOURCE_SCENES) / "escape_room.scene.json", 1);
    SceneManager* scenes = SceneManager::Find(*engine);
    ASSERT_NE(scenes, nullptr);
    MonkeyOptions options;
    // One sample after each stretch of the run (1200 frames): the lock opens in the first
    // stretch's aftermath, the reload comes after the second.
    options.frames = 6000;
    options.scene = "escape_room";
    options.sampleEvery = 1200;
    // A stretch may run past the next sample's frame: the reload waits for a sample after
    // frames have passed with the lock open.
    int64_t unlockedAt = -1;
    bool reloaded = false;
    options.sample = [&](int64_t) {
        const int64_t frame = engine->time.frameCount;
        if (unlockedAt < 0) {
            for (LockableObject* lock : engine->GetScene().FindComponents<LockableObject>(true))
                lock->isLocked = false;
            unlockedAt = frame;
        } else if (!reloaded && frame > unlockedAt) {
            scenes->ReloadActiveScene();
            reloaded = true;
        }
    };
    const MonkeyResult r = RunMonkey(*engine, options);
    EXPECT_TRUE(r.ok) << r.violation;
    EXPECT_EQ(scenes->LoadCount(), 1);
    EXPECT_GE(r.locksOpened, 1u) << "the lock opened in the first scene still counts";
    bool lockedAgain = false;
    for (LockableObject* lock : engine->GetScene().FindComponents<LockableObject>(true))
        lockedAgain = lockedAgain || lock->isLocked;
    EXPECT_TRUE(lockedAgain) << "the reloaded room's locks start locked";
}

// The errors a gallery logs on purpose are the ones its playthroughs expect: the interface
// gallery's button to a missing scene.
TEST(Monkey, TheErrorsASceneLogsOnPurposeComeFromItsPlaythroughs) {
    const auto expected = ErrorsExpectedOf(fs::path(KEYHOLE_SOURCE_SCENES) / "interface_gallery.scene.json");
    EXPECT_NE(std::find(expected.begin(), expected.end(), "Scene 'no_such_room' cannot be loaded: "),
              expected.end());
    EXPECT_TRUE(ErrorsExpectedOf(kStarter).empty()) << "the starter room logs no error on purpose";
}

TEST(Monkey, ABodyFallingOutOfTheWorldIsAViolationWithAReproduction) {
    const fs::path dir = fs::temp_directory_path() / ("keyhole-monkey-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::copy_file(kStarter, dir / "starter.scene.json", fs::copy_options::overwrite_existing);
    // The starter room with a box dropped from beside it, where there is no floor.
    std::ofstream(dir / "drop.scene.json")
        << R"({"objects": [{"name": "Box", "transform": {"position": [50, 1, 0]},
              "components": [{"type": "BoxCollider"}, {"type": "RigidBody", "mass": 1}]}]})";
    auto engine = Load(dir / "drop.scene.json", 1);
    // Without the world's safety net (bodies below it are put back), so that the fall shows.
    engine->GetSystem<PhysicsWorld>()->lostBelow = -1e9f;
    MonkeyOptions options;
    options.frames = 2000;
    options.scene = "drop";
    options.reproduction = dir / "repro.json";
    const MonkeyResult r = RunMonkey(*engine, options);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.violation.find("'Box' fell out of the world"), std::string::npos) << r.violation;
    EXPECT_LT(r.frames, 2000);
    ASSERT_EQ(r.reproduction, dir / "repro.json");
    const PlaythroughParse parsed = LoadPlaythrough(r.reproduction.string());
    ASSERT_TRUE(parsed.Ok()) << parsed.errors.front();
    EXPECT_EQ(parsed.playthrough->scene, "drop");
    EXPECT_FALSE(parsed.playthrough->steps.empty());
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST(Monkey, AnUnexpectedErrorLineIsAViolationAndAnExpectedOneIsNot) {
    for (const bool allowed : {false, true}) {
        auto engine = Load(kStarter, 1);
        MonkeyOptions options;
        options.frames = 300;
        options.scene = "starter";
        if (allowed)
            options.expectedErrors = {"stray"};
        engine->log.Error("a stray error");  // before the run: not the monkey's business
        // The error comes while the run goes on: from the sample callback between stretches.
        options.sampleEvery = 100;
        options.sample = [&](int64_t) { engine->log.Error("a stray error from the scene"); };
        const MonkeyResult r = RunMonkey(*engine, options);
        EXPECT_EQ(r.ok, allowed) << r.violation;
        if (!allowed) {
            EXPECT_NE(r.violation.find("an error was logged: a stray error from the scene"),
                      std::string::npos);
        }
    }
}

}  // namespace
}  // namespace keyhole
