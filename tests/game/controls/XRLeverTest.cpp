// The two-way lever: the handle follows the hand in the root's y-z plane while held, never
// below the horizontal, and snaps on or off by the side the hand lets go on.
#include <gtest/gtest.h>

#include <ostream>

#include "game/controls/XRLever.h"
#include "tests/game/controls/ControlsWorld.h"

namespace keyhole::testing {
namespace {

void ExpectDirection(const Vec3& actual, const Vec3& expected) {
    const Vec3 e = glm::normalize(expected);
    EXPECT_NEAR(actual.x, e.x, 1e-4f);
    EXPECT_NEAR(actual.y, e.y, 1e-4f);
    EXPECT_NEAR(actual.z, e.z, 1e-4f);
}

class LeverWorld : public ControlsWorld {
protected:
    XRLever& MakeLever(bool defaultValue = false, float rootYaw = 0.0f) {
        XRLever* l = nullptr;
        Batch([&] {
            SceneObject& root = Make("Lever");
            root.GetTransform().SetEulerAngles({0.0f, rootYaw, 0.0f});
            SceneObject& handle = Make("Handle", &root.GetTransform());
            handle.GetTransform().SetLocalPosition({0.0f, 0.1f, 0.0f});
            l = root.AddComponent<XRLever>();
            l->handle = &handle.GetTransform();
            l->defaultValue = defaultValue;
        });
        l->OnLeverActivate.AddListener(journal.Noter("on"));
        l->OnLeverDeactivate.AddListener(journal.Noter("off"));
        return *l;
    }
    // A world point at a local offset from the lever's pivot, in the root's frame.
    static Vec3 AtPivot(XRLever& l, const Vec3& local) {
        return l.handle->Position() + l.GetTransform().TransformDirection(local);
    }
    Probe& Grab(XRLever& l, const Vec3& local) {
        Probe& hand = MakeProbe("Hand", AtPivot(l, local), &l);
        hand.selecting = true;
        Step();
        return hand;
    }
};

TEST_F(LeverWorld, StartsOffPointingBackwardsAndFiresOnce) {
    XRLever& l = MakeLever();
    Step(2);
    ExpectDirection(l.handle->Forward(), -l.GetTransform().Forward());
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"off"}));
    EXPECT_FALSE(l.Value());
}

TEST_F(LeverWorld, StartsOnWhenTheDefaultIsOn) {
    XRLever& l = MakeLever(true, 90.0f);
    Step();
    ExpectDirection(l.handle->Forward(), l.GetTransform().Forward());
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"on"}));
    EXPECT_TRUE(l.Value());
}

struct ReleaseCase {
    const char* name;
    Vec3 local;  // where the hand lets go, from the root's origin in its frame
    bool on;
};

void PrintTo(const ReleaseCase& c, std::ostream* os) {
    *os << c.name;
}

const ReleaseCase kReleases[] = {
    {"InFront", {0.0f, 0.3f, 0.2f}, true},
    {"Behind", {0.0f, 0.3f, -0.2f}, false},
    {"ExactlyInThePlaneIsOff", {0.3f, 0.5f, 0.0f}, false},
    {"JustInFront", {0.0f, 0.0f, 0.001f}, true},
    {"BelowButInFront", {0.0f, -1.0f, 0.05f}, true},
};

class LeverRelease : public LeverWorld, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(LeverRelease, SnapsByTheSideTheHandLetsGoOn) {
    const ReleaseCase c = GetParam();
    XRLever& l = MakeLever(false, 30.0f);
    Step();
    journal.entries.clear();
    Probe& hand = Grab(l, {0.0f, 0.2f, -0.1f});
    // Let go at the case's point (relative to the root, not the pivot).
    hand.GetTransform().SetPosition(l.GetTransform().TransformPoint(c.local));
    hand.selecting = false;
    Step();
    EXPECT_EQ(l.Value(), c.on);
    EXPECT_EQ(journal.entries, (std::vector<std::string>{c.on ? "on" : "off"}));
    ExpectDirection(l.handle->Forward(), (c.on ? 1.0f : -1.0f) * l.GetTransform().Forward());
}

INSTANTIATE_TEST_SUITE_P(Releases, LeverRelease, ::testing::ValuesIn(kReleases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LeverWorld, LettingGoOnTheSameSideFiresAgain) {
    XRLever& l = MakeLever(false);
    Step();
    Probe& hand = Grab(l, {0.0f, 0.2f, -0.3f});
    hand.selecting = false;
    Step();
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"off", "off"}));
}

struct FollowCase {
    const char* name;
    Vec3 local;      // the hand, from the pivot in the root's frame
    Vec3 direction;  // where the handle points, in the root's frame
};

void PrintTo(const FollowCase& c, std::ostream* os) {
    *os << c.name;
}

const FollowCase kFollows[] = {
    {"UpAndForward", {0.0f, 0.3f, 0.3f}, {0.0f, 1.0f, 1.0f}},
    {"UpAndBack", {0.0f, 0.4f, -0.3f}, {0.0f, 0.4f, -0.3f}},
    {"SidewaysIsIgnored", {0.5f, 0.3f, 0.3f}, {0.0f, 1.0f, 1.0f}},
    {"BelowLiesFlatForward", {0.0f, -0.5f, 0.2f}, {0.0f, 0.0f, 1.0f}},
    {"BelowLiesFlatBack", {0.0f, -0.5f, -0.2f}, {0.0f, 0.0f, -1.0f}},
    // The upward part is limited to 1 unit, the forward part is not.
    {"HighAboveLeansFurtherDown", {0.0f, 2.0f, 1.0f}, {0.0f, 1.0f, 1.0f}},
};

class LeverFollow : public LeverWorld, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(LeverFollow, HandlePointsAtTheHandInTheRootsPlane) {
    const FollowCase c = GetParam();
    XRLever& l = MakeLever(false, -60.0f);
    Step();
    Probe& hand = Grab(l, {0.0f, 0.3f, -0.3f});
    hand.GetTransform().SetPosition(AtPivot(l, c.local));
    Step();
    ExpectDirection(l.handle->Forward(), l.GetTransform().TransformDirection(c.direction));
    EXPECT_FALSE(l.Value());
    EXPECT_EQ(journal.entries.size(), 1u) << "nothing fires while held";
}

INSTANTIATE_TEST_SUITE_P(Follows, LeverFollow, ::testing::ValuesIn(kFollows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LeverWorld, AHandStraightAboveOrBelowTheLevelKeepsTheHandlesOrientation) {
    XRLever& l = MakeLever(false);
    Step();
    Probe& hand = Grab(l, {0.0f, 0.3f, 0.3f});
    const Quat before = l.handle->Rotation();
    hand.GetTransform().SetPosition(AtPivot(l, {0.2f, -0.4f, 0.0f}));
    Step();
    const Quat after = l.handle->Rotation();
    EXPECT_NEAR(std::abs(glm::dot(before, after)), 1.0f, 1e-5f);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(LeverWorld, TheDecisionUsesTheHandNotTheHandle) {
    XRLever& l = MakeLever(false);
    Step();
    // Handle points forward, but the hand lets go behind the root.
    Probe& hand = Grab(l, {0.0f, 0.3f, 0.3f});
    hand.GetTransform().SetPosition(l.GetTransform().TransformPoint({0.0f, 5.0f, -0.01f}));
    hand.selecting = false;
    Step();
    EXPECT_FALSE(l.Value());
}

}  // namespace
}  // namespace keyhole::testing
