// The engine's core guards: the current engine never points at a destroyed one, and broken
// contracts reach a replaceable assertion handler.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/Assert.h"
#include "engine/CallInto.h"
#include "engine/Connection.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneEvent.h"
#include "engine/SceneObject.h"
#include "engine/Signal.h"

namespace keyhole {
namespace {

// An ownerless subscriber that fails: its error line goes to the current engine's log.
void RaiseFailingCallback() {
    Callback callback;
    callback.Subscribe([] { throw std::runtime_error("boom"); });
    // The exception has to stay inside Raise: the callers have no try block, so one that escaped
    // would fail their test.
    callback.Raise();
}

TEST(CurrentEngine, EnginesDestroyedOutOfCreationOrderLeaveNoDanglingCurrent) {
    auto first = std::make_unique<Engine>();
    auto second = std::make_unique<Engine>();
    EXPECT_EQ(Engine::Current(), second.get());
    // The older engine is not the current one here, so its destruction must leave the pointer at
    // `second` alone.
    first.reset();  // destroyed before the engine created after it
    EXPECT_EQ(Engine::Current(), second.get());
    MemoryLogSink sink;
    second->log.AddSink(&sink);
    RaiseFailingCallback();
    EXPECT_TRUE(sink.Contains("listener: callback failed: boom"));
    // The sink is a local registered by address, so it is taken off the log before the engine is
    // destroyed.
    second->log.RemoveSink(&sink);
    second.reset();
    EXPECT_EQ(Engine::Current(), nullptr);
    RaiseFailingCallback();  // no engine left: the failure has nowhere to go, nothing is read

    // After the pointer has dropped to null, a new engine must still be able to become current.
    auto third = std::make_unique<Engine>();
    EXPECT_EQ(Engine::Current(), third.get());
}

// `newer` is current outside the frame because it was created last. Stepping `older` has to switch
// the current engine for the length of the frame and put `newer` back afterwards.
TEST(CurrentEngine, TheSteppingEngineIsCurrentDuringItsFrame) {
    Engine older;
    Engine newer;
    Engine* seen = nullptr;
    struct Probe : EngineSystem {
        Engine** seen;
        explicit Probe(Engine** s) : seen(s) {}
        void OnStage(FrameStage stage) override {
            // Looking at the end of the frame shows that the switch lasts through to this late
            // stage, not just at the start of the step.
            if (stage == FrameStage::EndOfFrame)
                *seen = Engine::Current();
        }
    };
    older.AddSystem<Probe>(&seen);
    older.Step(0.02f);
    EXPECT_EQ(seen, &older);
    EXPECT_EQ(Engine::Current(), &newer);
}

struct AssertionFired : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void ThrowingHandler(const char*, const char* message, const char*, int) {
    // Throwing unwinds out of the call that broke its contract, so the code after the assertion
    // does not run and the test can carry on.
    throw AssertionFired(message);
}

class AssertTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kAssertsEnabled)
            GTEST_SKIP() << "assertions are compiled out in this build";
        previous_ = SetAssertHandler(&ThrowingHandler);
    }
    void TearDown() override {
        // Google Test runs TearDown even when SetUp skipped the test. In that case no handler was
        // saved, so the condition from SetUp is repeated here.
        if (kAssertsEnabled)
            SetAssertHandler(previous_);
    }
    AssertHandler previous_ = nullptr;
};

TEST_F(AssertTest, AReplacedHandlerSeesTheBrokenContract) {
    Engine engine;
    Scene& scene = engine.GetScene();
    scene.BeginBatch();
    EXPECT_NO_THROW(scene.EndBatch());
    // The inner catch checks the message and then rethrows, since EXPECT_THROW still has to see
    // the exception to check its type.
    EXPECT_THROW(
        {
            try {
                scene.EndBatch();
            } catch (const AssertionFired& e) {
                EXPECT_STREQ(e.what(), "EndBatch without a matching BeginBatch");
                throw;
            }
        },
        AssertionFired);
    // A batch still works afterwards: the failed call changed nothing.
    scene.BeginBatch();
    scene.CreateObject("A");
    EXPECT_NO_THROW(scene.EndBatch());
}

TEST_F(AssertTest, DestroyingAnObjectOfAnotherSceneIsRefused) {
    Engine first;
    Engine second;
    SceneObject& foreign = second.GetScene().CreateObject("Foreign");
    EXPECT_THROW(first.GetScene().Destroy(foreign), AssertionFired);
}

TEST_F(AssertTest, SetAssertHandlerReturnsTheHandlerItReplaces) {
    // SetUp has already installed this same handler, so it is also the one being replaced.
    EXPECT_EQ(SetAssertHandler(&ThrowingHandler), &ThrowingHandler);
}

using AssertDeathTest = AssertTest;

TEST_F(AssertDeathTest, TheDefaultHandlerPrintsWhereAndWhatThenAborts) {
    // A null handler selects the default one, replacing the throwing handler from SetUp; otherwise
    // the process would not abort. TearDown restores the saved handler as usual.
    SetAssertHandler(nullptr);
    // The statement runs in a child process, so the abort does not end the test program. The
    // pattern is a regular expression: the line number may be any digits, and the dot and
    // parentheses are escaped to match literally.
    EXPECT_DEATH(
        {
            Engine engine;
            engine.GetScene().EndBatch();
        },
        "Scene\\.cpp:[0-9]+: assertion failed: EndBatch without a matching BeginBatch \\(batchDepth_ > 0\\)");
}

}  // namespace
}  // namespace keyhole
