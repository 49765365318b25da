// A recording of the desktop simulator drives the test runtime unchanged: frame by frame the
// application receives the very floats that `keyhole play` gives its devices for that file,
// once it maps OpenXR's axes back to the engine's.
#include "playthrough/Playthrough.h"
#include "playthrough/Runner.h"
#include "playthrough/steps/input/InputSteps.h"
#include "sim/SimSession.h"
#include "tests/openxr_runtime/XrTestClient.h"

#include <bit>

namespace keyhole::testing {
namespace {

// OpenXR's frame back to the engine's: the runtime's sign flips undone.
Vec3 EnginePosition(const XrVector3f& p) {
    return {p.x, p.y, -p.z};
}
Quat EngineRotation(const XrQuaternionf& q) {
    return Quat(q.w, -q.x, -q.y, q.z);
}

bool SameBits(const Vec3& a, const Vec3& b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}
bool SameBits(const Quat& a, const Quat& b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z) &&
           std::bit_cast<uint32_t>(a.w) == std::bit_cast<uint32_t>(b.w);
}

TEST(XrRuntimeRecording, ASimulatorRecordingReachesTheApplicationBitForBit) {
    // Walk, look around, take the right hand and close its grip, press its trigger.
    SimSession session(DefaultScenesFolder() / "escape_room.scene.json", 5, 72.0);
    ASSERT_TRUE(session.Ok());
    session.TakeControls();
    session.StartRecording();
    auto run = [&](SimInput in, int frames) {
        for (int i = 0; i < frames; ++i)
            session.Frame(in);
    };
    SimInput walk;
    walk.move = Vec3(0.3f, 0.0f, 1.0f);
    walk.look = Vec2(3.0f, -1.5f);
    run(walk, 12);
    SimInput take;
    take.takeRight = true;
    take.gripToggle = true;
    run(take, 1);
    SimInput press;
    press.trigger = true;
    press.look = Vec2(-2.0f, 0.5f);
    press.wheel = 1.0f;
    run(press, 6);
    run({}, 3);
    std::string json = session.Recorder()->ToJson("escape_room", 5, 72.0);
    // The steps the application runs take no frame of the runtime's: a key press between poses.
    const size_t second = json.find("{\"do\": \"pose\"", json.find("{\"do\": \"pose\"") + 1);
    ASSERT_NE(second, std::string::npos);
    json.insert(second, R"({"do": "key", "key": "F", "hold": true}, {"expect": "noLog", "contains": "x"}, )");

    const PlaythroughParse parsed = ParsePlaythrough(json, "recorded.json");
    ASSERT_TRUE(parsed.Ok()) << parsed.errors.front();
    // Each frame's devices as `keyhole play` reads them from the file.
    std::vector<std::array<DevicePose, 3>> expected;
    std::array<DevicePose, 3> now{};
    for (const StepPtr& step : parsed.playthrough->steps) {
        const auto* pose = dynamic_cast<const PoseStep*>(step.get());
        if (!pose)
            continue;
        const PoseStep& s = *pose;
        for (int d = 0; d < 3; ++d) {
            if (s.poseGiven[d])
                now[d] = s.poses[d];
        }
        for (int f = 0; f < s.frames; ++f)
            expected.push_back(now);
    }
    ASSERT_EQ(expected.size(), 22u);

    const auto dir = TestFolder();
    UseScript(dir, json);
    Client c;
    XR_OK(c.CreateInstance());
    XR_OK(c.CreateSession());
    c.Begin();
    bool sawTrigger = false;
    for (size_t f = 0; f < expected.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        c.StartFrame();
        const XrSpaceLocation head = c.Locate(c.view, c.stage);
        EXPECT_TRUE(SameBits(EnginePosition(head.pose.position), expected[f][kPoseHead].position));
        EXPECT_TRUE(SameBits(EngineRotation(head.pose.orientation), expected[f][kPoseHead].rotation));
        for (int h = 0; h < 2; ++h) {
            const DevicePose& want = expected[f][h == 0 ? kPoseLeft : kPoseRight];
            const XrSpaceLocation hand = c.Locate(c.handSpace[h], c.stage);
            EXPECT_TRUE(SameBits(EnginePosition(hand.pose.position), want.position)) << "hand " << h;
            EXPECT_TRUE(SameBits(EngineRotation(hand.pose.orientation), want.rotation)) << "hand " << h;
            EXPECT_EQ(c.Float(kTrigger, h), want.trigger);
            EXPECT_EQ(c.Float(kGrip, h), want.grip);
            EXPECT_EQ(c.Boolean(kPrimary, h), want.primary);
            sawTrigger = sawTrigger || want.trigger > 0.0f;
        }
        c.FinishFrame();
    }
    EXPECT_TRUE(sawTrigger) << "the recording pressed no trigger";
}

}  // namespace
}  // namespace keyhole::testing
