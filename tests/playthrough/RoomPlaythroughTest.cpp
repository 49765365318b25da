// The shipped playthroughs of the bundled room, run through the same path as `keyhole play`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "playthrough/Runner.h"
#include "tests/support/Files.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"
#include "xr/XrTypes.h"

namespace keyhole {
namespace {

std::filesystem::path Scenes() {
    return DefaultScenesFolder();
}

PlayOutcome PlayRoom(const std::string& playthrough, bool trace = false) {
    PlayRequest request;
    request.scenesFolder = Scenes();
    request.scene = "escape_room";
    request.playthroughFile = Scenes() / "playthroughs" / playthrough;
    request.options.trace = trace;
    return Play(request);
}

std::string Problems(const PlayOutcome& o) {
    std::string out;
    for (const auto& p : o.problems)
        out += p + "\n";
    return out;
}

/// Every playthrough file shipped in the scenes folder, sorted by name.
std::vector<std::string> ShippedPlaythroughFiles() {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(Scenes() / "playthroughs")) {
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

class ShippedPlaythrough : public ::testing::TestWithParam<std::string> {};

// Each shipped playthrough plays the scene it names.
TEST_P(ShippedPlaythrough, Passes) {
    PlayRequest request;
    request.scenesFolder = Scenes();
    request.playthroughFile = Scenes() / "playthroughs" / GetParam();
    const PlayOutcome o = Play(request);
    ASSERT_NE(o.exitCode, 2) << Problems(o);
    EXPECT_EQ(o.exitCode, 0) << o.run.failure << "\n--- output ---\n" << o.run.OutputText();
}

INSTANTIATE_TEST_SUITE_P(Scenes, ShippedPlaythrough, ::testing::ValuesIn(ShippedPlaythroughFiles()),
                         [](const auto& info) {
                             std::string n = info.param.substr(0, info.param.find('.'));
                             for (char& c : n) {
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return n;
                         });

TEST(ShippedPlaythroughs, IncludeTheRoomsDetours) {
    const std::vector<std::string> files = ShippedPlaythroughFiles();
    for (const char* name :
         {"solve.json", "wrong_key.json", "broken_fuse.json", "non_fuse.json", "wrong_plug.json",
          "power_cut.json", "battery_empty.json", "teleport_holding_fuse.json", "reload_midway.json"})
        EXPECT_NE(std::find(files.begin(), files.end(), name), files.end()) << name;
}

TEST(RoomPlaythrough, SolveEndsWithTheDoorOpen) {
    const PlayOutcome o = PlayRoom("solve.json");
    ASSERT_EQ(o.exitCode, 0) << Problems(o) << o.run.failure;
    const std::string out = o.run.OutputText();
    const size_t unlock = out.find("INFO 🔓 ALL PLUGS CORRECT AND PANEL POWERED — UNLOCKING DOOR\n");
    const size_t called = out.find("INFO UNLOCK DOOR CALLED\n");
    const size_t raised = out.find("INFO [playthrough] Door: OnDoorUnlocked raised\n");
    ASSERT_NE(unlock, std::string::npos) << out;
    ASSERT_NE(called, std::string::npos) << out;
    ASSERT_NE(raised, std::string::npos) << out;
    EXPECT_LT(unlock, called);
    EXPECT_LT(called, raised);
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

// What `keyhole play` prints for the bundled room is a short story: the room's own log lines
// and the notes of the solve's steps, nothing that repeats every frame (the frame-rate label
// writes interface text, never the log).
TEST(RoomPlaythrough, ThePlainSolveOutputIsAShortStory) {
    PlayRequest request;
    request.scenesFolder = Scenes();
    request.scene = "escape_room";
    request.playthroughFile = Scenes() / "playthroughs" / "solve.json";
    request.options.notes = true;
    const PlayOutcome o = Play(request);
    ASSERT_EQ(o.exitCode, 0) << Problems(o) << o.run.failure;
    EXPECT_LT(o.run.output.size(), 60u) << o.run.OutputText();
    int notes = 0;
    for (const std::string& line : o.run.output) {
        const bool note = line.find("] NOTE ") != std::string::npos;
        notes += note ? 1 : 0;
        EXPECT_TRUE(note || line.find("] INFO ") != std::string::npos) << line;
        EXPECT_EQ(line.find("FPS"), std::string::npos) << line;
    }
    EXPECT_GE(notes, 10) << o.run.OutputText();
    EXPECT_NE(o.run.OutputText().find("NOTE The door handle can be grabbed: the door opens."),
              std::string::npos);
}

TEST(RoomPlaythrough, TheSameSolveGivesTheSameOutputByteForByte) {
    const PlayOutcome first = PlayRoom("solve.json", /*trace=*/true);
    const PlayOutcome second = PlayRoom("solve.json", /*trace=*/true);
    ASSERT_EQ(first.exitCode, 0) << first.run.failure;
    ASSERT_EQ(second.exitCode, 0) << second.run.failure;
    EXPECT_GT(first.run.output.size(), 100u) << "the trace is part of the comparison";
    EXPECT_EQ(first.run.OutputText(), second.run.OutputText());
    EXPECT_EQ(first.run.frames, second.run.frames);
}

TEST(RoomPlaythrough, AFailingExpectationReportsWhatTheLogShowed) {
    // The solve with its last plug left out: the door never opens.
    const std::filesystem::path dir = testing::MakeScratchFolder("keyhole_unfinished_solve_");
    const std::filesystem::path file = dir / "unfinished_solve.json";
    {
        nlohmann::json j = nlohmann::json::parse(
            std::ifstream((Scenes() / "playthroughs" / "solve.json").string()), nullptr, true, true);
        nlohmann::json steps = nlohmann::json::array();
        for (const auto& s : j["steps"]) {
            if (s.value("object", "") == "Plug P3")
                break;
            steps.push_back(s);
        }
        steps.push_back({{"expect", "log"}, {"line", "UNLOCK DOOR CALLED"}, {"within", 60}});
        j["steps"] = steps;
        std::ofstream(file) << j.dump(2);
    }
    PlayRequest request;
    request.scenesFolder = Scenes();
    request.scene = "escape_room";
    request.playthroughFile = file;
    const PlayOutcome o = Play(request);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.run.failure.find("(expect log \"UNLOCK DOOR CALLED\"): not seen within 60 frames"),
              std::string::npos)
        << o.run.failure;
    EXPECT_NE(o.run.failure.find("after the previous expected line \"Plug Socket B: ✅ CORRECT PLUG (P2)\""),
              std::string::npos)
        << o.run.failure;
}

TEST(RoomPlaythrough, ASceneThatDoesNotLoadIsExitCodeTwoWithTheLoadersMessages) {
    PlayRequest request;
    request.scenesFolder = Scenes();
    request.scene = "no_such_room";
    const PlayOutcome o = Play(request);
    EXPECT_EQ(o.exitCode, 2);
    ASSERT_FALSE(o.problems.empty());
    EXPECT_NE(o.problems.front().find("no_such_room"), std::string::npos) << o.problems.front();
}

}  // namespace
}  // namespace keyhole

namespace keyhole {
namespace {

// Loading replaces the engine's first (empty) scene; the systems must keep what the new
// scene registered while it was being built.
TEST(RoomLoad, PhysicsAndInteractionKeepTheLoadedScene) {
    std::vector<std::string> problems;
    auto engine = LoadPlayScene(Scenes(), "escape_room", 1, problems);
    ASSERT_TRUE(engine) << problems.size();
    auto* physics = engine->GetSystem<PhysicsWorld>();
    ASSERT_NE(physics, nullptr);
    EXPECT_GT(physics->BodyCount(), 0u);
    EXPECT_FALSE(InteractionManager::Of(*engine).Interactables().empty());
}

// Left alone for five seconds, every loose object of the room settles where the scene put
// it: nothing falls through a table or the floor, nothing drifts away. What a socket holds
// from the first frame on (the plug riding the turntable) is not loose: held, it is kinematic.
TEST(RoomLoad, LooseObjectsRestWhereTheyArePlaced) {
    std::vector<std::string> problems;
    auto engine = LoadPlayScene(Scenes(), "escape_room", 1, problems);
    ASSERT_TRUE(engine);
    engine->Step(1.0f / 60.0f);
    std::vector<std::pair<RigidBody*, Vec3>> start;
    for (RigidBody* b : engine->GetScene().FindComponents<RigidBody>()) {
        if (!b->IsKinematic())
            start.emplace_back(b, b->GetTransform().Position());
    }
    ASSERT_FALSE(start.empty());
    for (int i = 1; i < 300; ++i)
        engine->Step(1.0f / 60.0f);
    for (auto& [body, from] : start) {
        const Vec3 now = body->GetTransform().Position();
        SCOPED_TRACE(body->Owner().Name());
        EXPECT_GT(now.y, -0.01f);
        EXPECT_LT(glm::length(now - from), 0.15f);
        EXPECT_LT(glm::length(body->Velocity()), 0.05f);
    }
}

}  // namespace
}  // namespace keyhole
