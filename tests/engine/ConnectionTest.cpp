// Scoped connections to signals and scene events: they end with their scope, hand over on
// move, fall silent with their owner, and are safe against the signal going first and against
// disconnecting while the signal raises.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/CallInto.h"
#include "engine/Connection.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"
#include "tests/support/Recorder.h"

namespace keyhole {

// A component that keeps its subscription as a member.
class ConnectionSubscriber : public Component {
    KEYHOLE_COMPONENT(ConnectionSubscriber)
public:
    ScopedConnection connection;
};
void ConnectionSubscriber::Describe(TypeBuilder<ConnectionSubscriber>&) {}

namespace {

using Lines = std::vector<std::string>;

class ConnectionTest : public ::testing::Test, public testing::EngineFixtureState {
protected:
    std::function<void()> Note(std::string what) {
        return [this, what] { lines.push_back(what); };
    }
    Lines lines;
};

TEST_F(ConnectionTest, ADisconnectsAtScopeExitForSignalsAndSceneEvents) {
    Callback callback;
    SceneEvent<> event;
    {
        ScopedConnection a = callback.Connect(Note("callback"));
        ScopedConnection b = event.Connect(Note("event"));
        EXPECT_TRUE(a.Connected());
        EXPECT_TRUE(b.Connected());
        callback.Raise();
        event.Invoke();
    }
    EXPECT_EQ(callback.SubscriberCount(), 0u);
    EXPECT_EQ(event.RuntimeListenerCount(), 0u);
    callback.Raise();
    event.Invoke();
    EXPECT_EQ(lines, (Lines{"callback", "event"}));
}

TEST_F(ConnectionTest, MovingHandsTheSubscriptionOverAndAssigningOverOneEndsIt) {
    Signal<int> signal;
    std::vector<int> seen;
    ScopedConnection first = signal.Connect([&](int v) { seen.push_back(v); });
    ScopedConnection moved = std::move(first);
    EXPECT_FALSE(first.Connected());  // the moved-from connection is empty
    EXPECT_TRUE(moved.Connected());
    first.Disconnect();  // empty: disconnects nothing
    signal.Raise(1);
    ScopedConnection other = signal.Connect([&](int v) { seen.push_back(100 + v); });
    moved = std::move(other);  // the first subscription ends, the second lives on in `moved`
    signal.Raise(2);
    EXPECT_EQ(signal.SubscriberCount(), 1u);
    EXPECT_EQ(seen, (std::vector<int>{1, 102}));
    std::vector<ScopedConnection> many;
    for (int i = 0; i < 8; ++i)
        many.push_back(signal.Connect([&](int v) { seen.push_back(1000 + v); }));  // reallocations move
    EXPECT_EQ(signal.SubscriberCount(), 9u);
    many.clear();
    EXPECT_EQ(signal.SubscriberCount(), 1u);
}

TEST_F(ConnectionTest, AConnectionHeldByItsOwnerEndsWhenTheOwnerIsDestroyed) {
    Callback callback;
    SceneEvent<> event;
    auto* owner = GetScene().CreateObject("Owner").AddComponent<ConnectionSubscriber>();
    owner->connection = callback.Connect(Note("held by owner"), owner, "OnPing");
    ScopedConnection outside = event.Connect(Note("held elsewhere"), owner, "OnPing");
    callback.Raise();
    event.Invoke();
    GetScene().Destroy(owner->Owner());
    engine.Step(0.02f);
    EXPECT_EQ(callback.SubscriberCount(), 0u);  // the member went with the component
    EXPECT_FALSE(outside.Connected());          // its owner is gone: it says so and never runs again
    callback.Raise();
    event.Invoke();
    EXPECT_EQ(lines, (Lines{"held by owner", "held elsewhere"}));
}

TEST_F(ConnectionTest, ASignalDestroyedFirstLeavesTheConnectionHarmless) {
    ScopedConnection a;
    ScopedConnection b;
    {
        Callback callback;
        SceneEvent<float> event;
        a = callback.Connect(Note("x"));
        b = event.Connect([](float) {});
    }
    EXPECT_FALSE(a.Connected());
    EXPECT_FALSE(b.Connected());
    a.Disconnect();
}  // b ends here, after its event: nothing is touched

TEST_F(ConnectionTest, DisconnectingDuringARaiseSkipsFromThenOnAndKeepsTheOthers) {
    Callback callback;
    SceneEvent<> event;
    std::optional<ScopedConnection> second;
    ScopedConnection first = callback.Connect([&] {
        lines.push_back("first");
        second.reset();  // a later subscriber of the same raise
    });
    second = callback.Connect(Note("second"));
    ScopedConnection third = callback.Connect(Note("third"));
    callback.Raise();
    callback.Raise();
    EXPECT_EQ(lines, (Lines{"first", "third", "first", "third"}));

    lines.clear();
    std::optional<ScopedConnection> own;
    own = event.Connect([&] {
        lines.push_back("once");
        own.reset();  // ends itself while running
    });
    ScopedConnection after = event.Connect(Note("after"));
    event.Invoke();
    event.Invoke();
    EXPECT_EQ(lines, (Lines{"once", "after", "after"}));
}

}  // namespace
}  // namespace keyhole
