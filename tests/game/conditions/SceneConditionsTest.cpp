// Scene-load and timed-interval conditions: which loads are reported, and when the seeded
// random waits end.
#include <memory>
#include <string>
#include <vector>

#include "engine/Scene.h"
#include "game/conditions/OnSceneLoad.h"
#include "game/conditions/OnTimedInterval.h"
#include "tests/game/GameWorld.h"

namespace keyhole::testing {
namespace {

class SceneConditions : public GameWorld {
protected:
    SceneConditions() { Reset("conditions"); }

    /// A new scene with one OnSceneLoad that counts into `fired`, installed as the engine's scene.
    OnSceneLoad& InstallSceneWithCondition(int& fired) {
        auto scene = std::make_unique<Scene>(engine, "loaded");
        scene->BeginBatch();
        auto* condition = scene->CreateObject("Loader").AddComponent<OnSceneLoad>();
        condition->OnLoad.AddListener([&fired] { ++fired; });
        engine.ReplaceScene(std::move(scene));
        return *condition;
    }
};

TEST_F(SceneConditions, SceneLoadFiresForItsOwnLoadAndEveryLaterOneWhileItExists) {
    int fired = 0;
    OnSceneLoad& condition = InstallSceneWithCondition(fired);
    EXPECT_EQ(fired, 1) << "its own scene's load is reported after its creation";
    condition.SetEnabled(false);
    engine.sceneLoaded.Raise(GetScene());
    EXPECT_EQ(fired, 2) << "the subscription does not depend on the component being enabled";
    GetScene().Destroy(condition);
    Step();
    engine.sceneLoaded.Raise(GetScene());
    EXPECT_EQ(fired, 2) << "destroyed: unsubscribed";
    EXPECT_EQ(engine.sceneLoaded.SubscriberCount(), 0u);
}

TEST_F(SceneConditions, SceneLoadOnATemplateStaysQuiet) {
    int fired = 0;
    SceneObject& blueprint = Make("Blueprint");
    GetScene().MarkTemplate(blueprint);
    blueprint.AddComponent<OnSceneLoad>()->OnLoad.AddListener([&] { ++fired; });
    engine.sceneLoaded.Raise(GetScene());
    EXPECT_EQ(fired, 0);
}

/// Frames (at 60 per second, counted from 1 for the next frame) on which OnIntervalElapsed
/// fired during `frames` frames.
std::vector<int> FiringFrames(Engine& engine, OnTimedInterval& timer, int frames) {
    std::vector<int> out;
    const int64_t before = engine.time.frameCount;
    timer.OnIntervalElapsed.AddListener(
        [&] { out.push_back(static_cast<int>(engine.time.frameCount - before)); });
    for (int i = 0; i < frames; ++i)
        engine.Step(kFrame);
    return out;
}

TEST_F(SceneConditions, TimedIntervalWithEqualEndsFiresAtAFixedPeriod) {
    auto* timer = Make("Timer").AddComponent<OnTimedInterval>();
    timer->minInterval = timer->maxInterval = 0.5f;
    EXPECT_EQ(FiringFrames(engine, *timer, 100), (std::vector<int>{31, 61, 91}));
}

TEST_F(SceneConditions, TimedIntervalOfZeroFiresWheneverTheRoutineResumes) {
    auto* timer = Make("Timer").AddComponent<OnTimedInterval>();
    timer->minInterval = timer->maxInterval = 0.0f;
    EXPECT_EQ(FiringFrames(engine, *timer, 4), (std::vector<int>{2, 3, 4}));
}

TEST_F(SceneConditions, TimedIntervalDrawsItsWaitsFromTheSeededSource) {
    std::vector<std::vector<int>> runs;
    for (int run = 0; run < 2; ++run) {
        Reset("timer");
        engine.random.Seed(42);
        auto* timer = Make("Timer").AddComponent<OnTimedInterval>();
        runs.push_back(FiringFrames(engine, *timer, 600));
    }
    EXPECT_EQ(runs[0], runs[1]);
    // With the defaults the waits spread over 0 to 1 s: about 20 firings in 10 s, none more
    // than 61 frames apart.
    ASSERT_GT(runs[0].size(), 10u);
    for (size_t i = 1; i < runs[0].size(); ++i)
        EXPECT_LE(runs[0][i] - runs[0][i - 1], 61);
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace keyhole::testing
