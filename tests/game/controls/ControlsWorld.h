#pragma once
// A world for the hand controls' tests: the game world plus probes, interactors whose
// touch and select are set by the test and whose transform is "the hand".
#include <string>
#include <vector>

#include "tests/game/GameWorld.h"

namespace keyhole::testing {

/// An interactor that touches exactly what the test lists and selects while `selecting`.
class Probe : public Interactor {
    KEYHOLE_COMPONENT(Probe)
public:
    std::vector<Ref<Interactable>> touching;
    bool selecting = false;
    void GetValidTargets(std::vector<Interactable*>& out) override {
        out.clear();
        for (const Ref<Interactable>& r : touching) {
            if (Interactable* i = r.TryGet())
                out.push_back(i);
        }
    }
    bool IsSelectActive() const override { return selecting; }
};
inline void Probe::Describe(TypeBuilder<Probe>&) {}

/// Collects the floats one event fired, in order.
struct Floats {
    std::vector<float> values;
    std::function<void(float)> Listener() {
        return [this](float v) { values.push_back(v); };
    }
    float Last() const { return values.empty() ? -999.0f : values.back(); }
};

class ControlsWorld : public GameWorld {
protected:
    /// A probe on its own object at a world position, touching `target`.
    Probe& MakeProbe(const std::string& name, const Vec3& at, Interactable* target = nullptr) {
        SceneObject& o = GetScene().CreateObject(name);
        o.GetTransform().SetPosition(at);
        Probe* p = o.AddComponent<Probe>();
        if (target)
            p->touching.emplace_back(target);
        return *p;
    }
    static void MoveTo(Probe& p, const Vec3& at) { p.GetTransform().SetPosition(at); }
    static void MoveBy(Probe& p, const Vec3& d) {
        p.GetTransform().SetPosition(p.GetTransform().Position() + d);
    }
    static void Leave(Probe& p) { p.touching.clear(); }
};

}  // namespace keyhole::testing
