// The light-level condition: when a light counts as lit, one event per change, where the
// light comes from, and a watcher without a light.
#include <string>
#include <vector>

#include "engine/Rendering.h"
#include "game/conditions/OnLightLevel.h"
#include "tests/game/GameWorld.h"

namespace keyhole::testing {
namespace {

// Drives a Light through chosen states, one Step() per state, and records what an OnLightLevel
// watcher fires. Watch() appends "lit" or "dark" to the shared list seen, so a test compares the
// whole sequence, including events that should not have come. Listeners must be attached before
// the first Step(), or the first change would be missed.
class LightLevel : public GameWorld {
protected:
    LightLevel() { Reset("light level"); }

    void Watch(OnLightLevel& watcher) {
        watcher.OnLit.AddListener([this] { seen.push_back("lit"); });
        watcher.OnDark.AddListener([this] { seen.push_back("dark"); });
    }

    std::vector<std::string> seen;
};

// What the lamp is like in one frame tick.
struct LampState {
    // The defaults let a case name just what it varies. {0.5f} is an enabled light at 0.5 on an
    // active object.
    float intensity = 1.0f;
    bool enabled = true;
    bool active = true;
};

TEST_F(LightLevel, FiresOncePerChangeOfTheLitFlag) {
    struct Case {
        std::string what;
        float threshold;
        std::vector<LampState> frames;
        std::vector<std::string> expected;
    };
    // A watcher starts out dark, so a light that never reaches the threshold fires nothing, not
    // even "dark". In the third case 1.0 fires "lit", 2.0 changes nothing, 0.2 fires "dark", 0.0
    // changes nothing, 0.6 fires "lit" and the second 0.6 changes nothing.
    const std::vector<Case> cases = {
        {"exactly the threshold counts as lit", 0.5f, {{0.5f}}, {"lit"}},
        {"just below stays dark", 0.5f, {{0.49f}, {0.0f}}, {}},
        {"every change once, none while it stays",
         0.5f,
         {{1.0f}, {2.0f}, {0.2f}, {0.0f}, {0.6f}, {0.6f}},
         {"lit", "dark", "lit"}},
        {"a threshold of 0 lights a light at 0", 0.0f, {{0.0f}}, {"lit"}},
        {"a disabled light is dark", 0.5f, {{2.0f, false}, {2.0f, true}, {2.0f, false}}, {"lit", "dark"}},
        {"a light on an inactive object is dark",
         0.5f,
         {{2.0f, true, false}, {2.0f, true, true}, {2.0f, true, false}},
         {"lit", "dark"}},
    };
    for (const Case& c : cases) {
        Reset("light level");
        // The list belongs to the fixture and outlives Reset(), so it has to be emptied separately
        // for each case.
        seen.clear();
        SceneObject& lamp = Make("Lamp");
        auto* light = lamp.AddComponent<Light>();
        OnLightLevel* watcher = nullptr;
        // The batch sets the reference before the watcher is created in full. Its own object has
        // no Light to fall back on.
        Batch([&] {
            watcher = Make("Watcher").AddComponent<OnLightLevel>();
            watcher->light = Ref<Light>(light);
            watcher->threshold = c.threshold;
        });
        Watch(*watcher);
        for (const LampState& f : c.frames) {
            light->SetIntensity(f.intensity);
            light->SetEnabled(f.enabled);
            lamp.SetActive(f.active);
            Step();
        }
        EXPECT_EQ(seen, c.expected) << c.what;
        // The flag must agree with the last event fired, and with no events it must still be
        // false.
        EXPECT_EQ(watcher->IsLit(), !c.expected.empty() && c.expected.back() == "lit") << c.what;
        EXPECT_TRUE(Errors().empty()) << c.what;
    }
}

TEST_F(LightLevel, AnEmptyReferenceWatchesTheLightOnItsOwnObject) {
    SceneObject& lamp = Make("Lamp");
    auto* light = lamp.AddComponent<Light>();
    light->SetIntensity(0.0f);
    // The light has to be on the object first, because the reference is expected to be filled
    // right after this call, before any Step().
    auto* watcher = lamp.AddComponent<OnLightLevel>();
    Watch(*watcher);
    EXPECT_EQ(watcher->light.TryGet(), light);
    Step();
    // The threshold is left at its default, so this test also relies on that default being no
    // higher than 0.8.
    light->SetIntensity(0.8f);
    Step();
    EXPECT_EQ(seen, std::vector<std::string>{"lit"});
}

TEST_F(LightLevel, WithoutALightItSaysSoOnceAndStaysDark) {
    auto* watcher = Make("Shelf").AddComponent<OnLightLevel>();
    // A threshold of 0 is met even by a light at intensity 0. Staying dark here shows that a
    // missing light is not treated as one at 0.
    watcher->threshold = 0.0f;
    Watch(*watcher);
    Step(5);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(watcher->IsLit());
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "OnLightLevel on 'Shelf' has no Light to watch (set 'light' or add a Light)"});
}

TEST_F(LightLevel, ADestroyedLightGoesDark) {
    SceneObject& lamp = Make("Lamp");
    auto* light = lamp.AddComponent<Light>();
    OnLightLevel* watcher = nullptr;
    Batch([&] {
        watcher = Make("Watcher").AddComponent<OnLightLevel>();
        watcher->light = Ref<Light>(light);
    });
    Watch(*watcher);
    // The light must be seen lit before it is destroyed, since "dark" fires only as a change from
    // lit.
    Step();
    GetScene().Destroy(lamp);
    Step(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"lit", "dark"}));
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace keyhole::testing
