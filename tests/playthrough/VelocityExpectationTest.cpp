// The velocity expectation: a body's velocity within a tolerance, or its speed within bounds.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Reflection.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "game/AllTypes.h"
#include "playthrough/Runner.h"
#include "runtime/Runtime.h"

namespace keyhole {
namespace {

TEST(VelocityExpectation, HoldsForTheBodysVelocityAndSpeedAndSaysWhatItSaw) {
    // `report` is a part of the failure text and is looked at just for the rows that must fail.
    struct Case {
        std::string expect;
        bool passes;
        std::string report;
    };
    TypeRegistry registry;
    RegisterAllTypes(registry);
    const Case cases[] = {
        {R"({"expect": "velocity", "object": "Ball", "equals": [2, 0, 0]})", true, ""},
        {R"({"expect": "velocity", "object": "Ball", "equals": [2.005, 0, 0], "tolerance": 0.01})", true, ""},
        {R"({"expect": "velocity", "object": "Ball", "equals": [0, 0, 0]})", false,
         "'Ball' moves at (2.000, 0.000, 0.000) m/s, 2.000 m/s, 2.000 m/s off (0.000, 0.000, 0.000)"},
        {R"({"expect": "velocity", "object": "Ball", "speedAtLeast": 1.5, "speedAtMost": 2.5})", true, ""},
        {R"({"expect": "velocity", "object": "Ball", "speedAtMost": 1})", false, "faster than 1 m/s"},
        {R"({"expect": "velocity", "object": "Ball", "speedAtLeast": 3})", false, "slower than 3 m/s"},
        {R"({"expect": "velocity", "object": "Wall", "speedAtMost": 1})", false, "'Wall' has no RigidBody"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Engine> engine = MakeRuntime({.registry = &registry});
        SceneObject& ball = engine->GetScene().CreateObject("Ball");
        ball.AddComponent<SphereCollider>();
        RigidBody* body = ball.AddComponent<RigidBody>();
        // With gravity on, the ball would gain downward speed during the two waited frames, and
        // neither [2, 0, 0] nor the reported 2.000 m/s would hold.
        body->SetUseGravity(false);
        engine->GetScene().CreateObject("Wall");
        // No settle frames are asked for, so the two waited frames are the ones the script itself
        // names. The 2.005 row passes because it is 0.005 m/s off, within its tolerance of 0.01.
        PlaythroughParse parsed = ParsePlaythrough(
            R"({"settleFrames": 0, "steps": [{"do": "wait", "frames": 2}, )" + c.expect + "]}", "t.json");
        ASSERT_TRUE(parsed.Ok()) << parsed.errors.front();
        // Set before the run starts, so that the ball is already moving when the first step is
        // played.
        body->SetVelocity({2, 0, 0});
        const RunResult r = PlaythroughRunner(*engine, *parsed.playthrough, {}).Run();
        // The wall has no body at all: even an upper bound on its speed fails, rather than
        // counting it as standing still.
        EXPECT_EQ(r.passed, c.passes) << c.expect << "\n" << r.failure;
        if (!c.passes) {
            EXPECT_NE(r.failure.find(c.report), std::string::npos) << c.expect << "\n" << r.failure;
        }
    }
    // With neither a velocity nor a speed bound there is nothing to compare, so the parser refuses
    // the step.
    const PlaythroughParse bad =
        ParsePlaythrough(R"({"steps": [{"expect": "velocity", "object": "Ball"}]})", "t.json");
    ASSERT_FALSE(bad.Ok());
    EXPECT_NE(bad.errors.front().find("give \"equals\""), std::string::npos) << bad.errors.front();
}

}  // namespace
}  // namespace keyhole
