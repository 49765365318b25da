#pragma once
// Component types that exist only in the scene file tests: one field of every kind, a few
// operations with each kind of argument, and a record of lifecycle calls.
#include <string>
#include <vector>

#include "engine/Assets.h"
#include "engine/CallInto.h"
#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/EngineTypes.h"
#include "engine/Reflection.h"
#include "engine/Rendering.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"

namespace keyhole::test {

enum class LockMode { Closed, Open, Broken };

/// Lifecycle calls of TestLock components, in order ("Created:Door", "Enabled:Door").
std::vector<std::string>& LifecycleLog();

class TestLock : public Component {
    KEYHOLE_COMPONENT(TestLock)
public:
    int requiredCount = 3;
    float volume = 0.5f;
    double weight = 1.0;
    uint8_t smallCount = 0;
    bool locked = true;
    std::string label;
    Vec3 offset{0.0f};
    Quat turn{1.0f, 0.0f, 0.0f, 0.0f};
    Color tint = Color::White();
    LockMode mode = LockMode::Closed;
    LayerMask hits;
    Ref<SceneObject> door;
    Ref<Transform> hinge;
    Ref<TestLock> partner;
    Ref<Light> lamp;
    MaterialRef glass;
    AudioClipRef clip;
    RefList<SceneObject> spawns;
    std::vector<float> steps;
    std::vector<Vec3> points;
    std::vector<MaterialRef> materials;
    SceneEvent<> onOpen;
    SceneEvent<float> onValue;
    SceneEvent<Color> onColour;

    void Open() { opened++; }
    void SetVolume(float v) { volume = v; }
    void SetLabel(std::string s) { label = std::move(s); }
    void SetLocked(bool b) { locked = b; }
    void SetCount(int n) { requiredCount = n; }
    void Aim(SceneObject* o) { aimed = o; }

    void OnCreated() override;
    void OnEnabled() override;

    int opened = 0;
    SceneObject* aimed = nullptr;
    /// Listener count of onOpen and requiredCount as seen in OnCreated.
    size_t listenersAtCreate = 0;
    int countAtCreate = 0;
};

/// A second type with an `Open` operation, to make a bare object target ambiguous.
class TestDrawer : public Component {
    KEYHOLE_COMPONENT(TestDrawer)
public:
    void Open() {}
    Ref<TestLock> lock;
};

/// The engine's types plus the test types.
inline void RegisterTestTypes(TypeRegistry& registry) {
    RegisterEngineTypes(registry);
    registry.Register<TestLock>();
    registry.Register<TestDrawer>();
}

}  // namespace keyhole::test
