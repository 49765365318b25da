// Scene changes at run time: when a requested load takes effect, what happens to the old
// scene, and which names and scenes are refused.
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "tests/scenefile/SceneFixture.h"

namespace keyhole::test {
namespace {

/// Asks for a scene load from its frame tick when `requested` is set, counts its frame ticks
/// and keeps a routine that counts frames until it is stopped.
class LoadRequester : public Component {
    KEYHOLE_COMPONENT(LoadRequester)
public:
    std::string requested;
    // Static, so the counts cover every instance in both the old and the new scene and outlive the
    // objects; SetUp has to reset them for each test.
    static inline int ticks = 0;
    static inline int routineSteps = 0;

    void OnStarted() override { StartRoutine("Count", Count()); }
    void OnFrameTick() override {
        ++ticks;
        // The exchange empties the field before the call, so one instance asks once and later
        // ticks only count.
        if (!requested.empty())
            SceneManager::Find(GetEngine())->LoadScene(std::exchange(requested, ""));
    }

private:
    Routine Count() {
        for (;;) {
            // Waiting comes before counting, so the frame that starts the routine adds nothing and
            // the first count falls in the next frame.
            co_await NextFrame{};
            ++routineSteps;
        }
    }
};

void LoadRequester::Describe(TypeBuilder<LoadRequester>& type) {
    type.Field("requested", &LoadRequester::requested);
}

class SceneManagerTest : public SceneFileTest {
protected:
    // The component type has to be registered before a scene that names it is loaded. The scene
    // "second" carries the inner name "Second_Room", so tests can tell the name used for loading
    // from the name stored in the file.
    void SetUp() override {
        SceneFileTest::SetUp();
        registry.Register<LoadRequester>();
        engine.log.AddSink(&log);
        manager = &engine.AddSystem<SceneManager>(engine);
        WriteText(scenes / "first.scene.json",
                  R"({"name": "first", "objects": [
                       {"name": "Asker", "components": [{"type": "LoadRequester", "requested": "second"}]},
                       {"name": "Bystander", "components": [{"type": "LoadRequester"}]}]})");
        WriteText(
            scenes / "second.scene.json",
            R"({"name": "Second_Room", "objects": [{"name": "Sofa", "components": [{"type": "LoadRequester"}]}]})");
        InstallSceneLoader(engine, scenes);
        LoadRequester::ticks = 0;
        LoadRequester::routineSteps = 0;
    }
    void TearDown() override {
        // The log is a member of this class and is destroyed before the base class's engine, so
        // the engine must let go of the pointer here.
        engine.log.RemoveSink(&log);
        SceneFileTest::TearDown();
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& l : log.lines) {
            if (l.level == LogLevel::Error)
                out.push_back(l.text);
        }
        return out;
    }

    MemoryLogSink log;
    SceneManager* manager = nullptr;
};

TEST_F(SceneManagerTest, ARequestFromATickTakesEffectAtTheEndOfTheFrame) {
    // The loader returns an empty string on success. This load happens before the subscription
    // below, so the handler counts only the change to "second".
    ASSERT_EQ(engine.sceneLoader(engine, "first"), "");
    int loads = 0;
    engine.sceneLoaded.Subscribe([&](Scene& s) {
        ++loads;
        EXPECT_EQ(s.Name(), "Second_Room");
    });
    engine.Step(1.0f / 60.0f);
    // Asker and Bystander tick once each, which makes 2. A load in the middle of the tick would
    // lose Bystander's tick, and a tick of the new sofa in this frame would make it 3.
    EXPECT_EQ(LoadRequester::ticks, 2) << "the rest of the tick list still ran on the old scene";
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(engine.GetScene().Name(), "Second_Room");
    EXPECT_EQ(manager->ActiveSceneName(), "second") << "the logical name it was loaded by";
    EXPECT_FALSE(manager->PendingLoad().has_value());

    // The old scene's routines are gone: only the sofa's routine counts from now on.
    const int before = LoadRequester::routineSteps;
    engine.Step(1.0f / 60.0f);
    engine.Step(1.0f / 60.0f);
    // Of the two steps, the first runs the sofa's routine up to its wait and the second resumes
    // it, giving 1. Surviving routines of Asker and Bystander would raise the difference.
    EXPECT_EQ(LoadRequester::routineSteps - before, 1) << "the sofa's routine starts in its first frame";
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SceneManagerTest, ReloadBuildsTheActiveSceneAgainByItsName) {
    manager->LoadScene("second");
    ASSERT_TRUE(manager->ProcessPendingLoad());
    const SceneObject* sofa = engine.GetScene().Find("Sofa");
    ASSERT_NE(sofa, nullptr);
    // The reference is taken while the sofa still exists, because the raw pointer is of no use
    // after the reload, whereas a Ref tests false once its object is destroyed.
    const Ref<SceneObject> oldSofa(const_cast<SceneObject*>(sofa));
    manager->ReloadActiveScene();
    engine.Step(1.0f / 60.0f);
    EXPECT_FALSE(oldSofa) << "the old scene's objects are destroyed";
    EXPECT_NE(engine.GetScene().Find("Sofa"), nullptr);
    EXPECT_EQ(manager->ActiveSceneName(), "second");
    // One load comes from the direct ProcessPendingLoad call and one from the reload, which is
    // only requested above and carried out by the step.
    EXPECT_EQ(manager->LoadCount(), 2);
}

TEST_F(SceneManagerTest, RefusedAndMissingScenesLeaveTheCurrentSceneRunning) {
    ASSERT_EQ(engine.sceneLoader(engine, "first"), "");
    struct Case {
        std::string name;
        std::string error;
    };
    // Each error is the expected start of the message, so the cases that end in ": " leave the
    // reason open. In the control character case the newline byte must appear as the four visible
    // characters \x0a, followed by the plain letter b.
    const std::vector<Case> cases = {
        {"missing", "Scene 'missing' cannot be loaded: "},
        {"", "Scene '' cannot be loaded: scene name is empty"},
        {"../first", "Scene '../first' cannot be loaded: scene name '../first' is not a scene name"},
        {"/etc/passwd", "Scene '/etc/passwd' cannot be loaded: scene name '/etc/passwd' is not"},
        {"a\nb\x1b[31m",
         "Scene 'a\\x0ab\\x1b[31m' cannot be loaded: a scene name holds no control characters"},
        {std::string(65, 'a'), "Scene '" + std::string(65, 'a') + "' cannot be loaded: "},
    };
    for (const Case& c : cases) {
        log.Clear();
        manager->LoadScene(c.name);
        // The load is processed directly instead of through a step, because a step would tick
        // Asker, whose own request for "second" would replace the scene.
        EXPECT_FALSE(manager->ProcessPendingLoad()) << c.name;
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 1u) << c.name;
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
        EXPECT_EQ(errors[0].find_first_of("\n\r\x1b"), std::string::npos) << errors[0];
        EXPECT_EQ(engine.GetScene().Name(), "first");
    }
}

TEST_F(SceneManagerTest, TheLastRequestOfAFrameWins) {
    ASSERT_EQ(engine.sceneLoader(engine, "first"), "");
    manager->LoadScene("missing");
    manager->LoadScene("second");
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(engine.GetScene().Name(), "Second_Room");
    // No error means "missing" was replaced while still pending and never tried.
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace keyhole::test
