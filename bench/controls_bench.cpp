// The hand controls in the interaction manager's dynamic phase: 100 controls (20 of each
// kind) held or hovered at once, each by its own hand that moves every frame. The cost per
// control per frame is measured twice: the controls' dynamic-phase step alone, and a whole
// Engine::Step. Next to each, a plain component that makes the same transform reads and
// writes (and fires the same value event) in its frame tick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Reflection.h"
#include "game/AllTypes.h"
#include "game/controls/XRButton.h"
#include "game/controls/XRJoystick.h"
#include "game/controls/XRKnob.h"
#include "game/controls/XRLever.h"
#include "game/controls/XRSlider.h"
#include "runtime/Runtime.h"

namespace keyhole {
namespace {

constexpr int kControls = 100;
constexpr int kKinds = 5;

/// A hand that touches and selects exactly one control.
class BenchHand : public Interactor {
    KEYHOLE_COMPONENT(BenchHand)
public:
    Ref<Interactable> target;
    void GetValidTargets(std::vector<Interactable*>& out) override {
        out.clear();
        if (Interactable* i = target.TryGet())
            out.push_back(i);
    }
    bool IsSelectActive() const override { return true; }
};
void BenchHand::Describe(TypeBuilder<BenchHand>&) {}

/// The transform traffic of one control, done in a frame tick: `kind` 0 button, 1 knob,
/// 2 lever, 3 slider, 4 joystick.
class Mimic : public Component {
    KEYHOLE_COMPONENT(Mimic)
public:
    int kind = 0;
    Transform* hand = nullptr;
    Transform* part = nullptr;
    Transform* start = nullptr;
    Transform* end = nullptr;
    Quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
    SceneEvent<float> onValue;
    void OnFrameTick() override {
        Transform& root = GetTransform();
        float v = 0.0f;
        switch (kind) {
            case 0: {
                const float h = root.InverseTransformPoint(hand->Position()).y;
                Vec3 p = part->LocalPosition();
                p.y = std::clamp(h - 1.0f, -0.1f, 0.0f);
                part->SetLocalPosition(p);
                v = p.y;
                break;
            }
            case 1: {
                const Quat now = hand->Rotation();
                const Vec3 f = part->Forward();
                const float t = SignedAngle(f, (now * glm::inverse(lastRotation)) * f, root.Up());
                const Vec3 e = QuatToEuler(glm::angleAxis(glm::radians(t), kVecUp) * part->LocalRotation());
                part->SetLocalEulerAngles(
                    {e.x, std::clamp(e.y > 180.0f ? e.y - 360.0f : e.y, -90.0f, 90.0f), e.z});
                lastRotation = now;
                v = e.y;
                break;
            }
            case 2: {
                const Vec3 l = root.InverseTransformDirection(hand->Position() - part->Position());
                part->SetForward(root.TransformDirection({0.0f, std::clamp(l.y, 0.0f, 1.0f), l.z}));
                v = l.z;
                break;
            }
            case 3: {
                const Vec3 s = start->Position();
                const Vec3 d = end->Position() - s;
                const float b = std::clamp(glm::dot(hand->Position() - s, d) / glm::dot(d, d), 0.0f, 1.0f);
                part->SetPosition(s + d * b);
                v = b;
                break;
            }
            default: {
                const Vec3 l = root.InverseTransformPoint(hand->Position());
                const Vec3 r{glm::degrees(std::atan2(l.z, 0.1f)), 0.0f, glm::degrees(std::atan2(l.x, 0.1f))};
                part->SetLocalEulerAngles({r.x, 0.0f, -r.z});
                v = r.x;
                break;
            }
        }
        onValue.Invoke(v);
    }
};
void Mimic::Describe(TypeBuilder<Mimic>&) {}

const TypeRegistry& Registry() {
    static TypeRegistry registry;
    static const bool filled = [] {
        RegisterAllTypes(registry);
        registry.Register<BenchHand>();
        registry.Register<Mimic>();
        return true;
    }();
    (void)filled;
    return registry;
}

struct Gallery {
    std::unique_ptr<Engine> engine;
    std::vector<Transform*> hands;
    std::vector<Interactable*> controls;
    std::vector<Mimic*> mimics;
    float sink = 0.0f;
    int frame = 0;

    explicit Gallery(bool mimic) {
        // Both sides run in a runtime engine, so the frame's fixed costs are the same.
        engine = MakeRuntime({&Registry()});
        Scene& s = engine->GetScene();
        s.BeginBatch();
        for (int i = 0; i < kControls; ++i) {
            const int kind = i % kKinds;
            SceneObject& root = s.CreateObject("Control");
            root.GetTransform().SetPosition({static_cast<float>(i), 1.0f, 0.0f});
            SceneObject& part = s.CreateObject("Part", &root.GetTransform());
            SceneObject& a = s.CreateObject("Start", &root.GetTransform());
            SceneObject& b = s.CreateObject("End", &root.GetTransform());
            a.GetTransform().SetLocalPosition({-0.2f, 0.0f, 0.0f});
            b.GetTransform().SetLocalPosition({0.2f, 0.0f, 0.0f});
            SceneObject& hand = s.CreateObject("Hand");
            hand.GetTransform().SetPosition(root.GetTransform().Position() + Vec3(0.0f, 0.2f, 0.1f));
            hands.push_back(&hand.GetTransform());
            if (mimic) {
                Mimic* m = root.AddComponent<Mimic>();
                m->kind = kind;
                m->hand = &hand.GetTransform();
                m->part = &part.GetTransform();
                m->start = &a.GetTransform();
                m->end = &b.GetTransform();
                m->onValue.AddListener([this](float v) { sink += v; });
                mimics.push_back(m);
                continue;
            }
            Interactable* c = nullptr;
            switch (kind) {
                case 0: {
                    auto* x = root.AddComponent<XRButton>();
                    x->buttonTransform = &part.GetTransform();
                    x->OnPress.AddListener([this] { sink += 1.0f; });
                    c = x;
                    break;
                }
                case 1: {
                    auto* x = root.AddComponent<XRKnob>();
                    x->knobTransform = &part.GetTransform();
                    x->OnValueChange.AddListener([this](float v) { sink += v; });
                    c = x;
                    break;
                }
                case 2: {
                    auto* x = root.AddComponent<XRLever>();
                    x->handle = &part.GetTransform();
                    c = x;
                    break;
                }
                case 3: {
                    auto* x = root.AddComponent<XRSlider>();
                    x->handle = &part.GetTransform();
                    x->start = &a.GetTransform();
                    x->end = &b.GetTransform();
                    x->OnValueChange.AddListener([this](float v) { sink += v; });
                    c = x;
                    break;
                }
                default: {
                    auto* x = root.AddComponent<XRJoystick>();
                    x->handle = &part.GetTransform();
                    x->OnXValueChange.AddListener([this](float v) { sink += v; });
                    x->OnYValueChange.AddListener([this](float v) { sink += v; });
                    c = x;
                    break;
                }
            }
            hand.AddComponent<BenchHand>()->target = c;
            controls.push_back(c);
        }
        s.EndBatch();
        Step();  // start, hover and select everything
    }

    // Every hand moves and turns a little, so every world pose is recomputed.
    void MoveHands() {
        ++frame;
        const float t = static_cast<float>(frame % 120) / 120.0f * 6.2831853f;
        const Vec3 offset{0.03f * std::sin(t), 0.15f + 0.05f * std::cos(t), 0.05f * std::sin(2.0f * t)};
        const Quat turn = glm::angleAxis(0.3f * std::sin(t), kVecUp);
        for (size_t i = 0; i < hands.size(); ++i) {
            hands[i]->SetPositionAndRotation(Vec3(static_cast<float>(i), 1.0f, 0.0f) + offset, turn);
        }
    }
    void Step() { engine->Step(1.0f / 72.0f); }
};

void SetPerControl(benchmark::State& state) {
    state.counters["per_control"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kControls,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The controls' own dynamic-phase step, as the interaction manager calls it.
void BM_ControlsDynamicPhase(benchmark::State& state) {
    Gallery g(false);
    for (Interactable* c : g.controls) {
        if (!c->IsHovered() && !c->IsSelected())
            state.SkipWithError("a control is not held");
    }
    for (auto _ : state) {
        g.MoveHands();
        for (Interactable* c : g.controls)
            c->ProcessInteractable(UpdatePhase::Dynamic);
    }
    benchmark::DoNotOptimize(g.sink);
    SetPerControl(state);
}
BENCHMARK(BM_ControlsDynamicPhase);

// The same transform reads and writes, in plain frame ticks called directly.
void BM_MimicFrameTick(benchmark::State& state) {
    Gallery g(true);
    for (auto _ : state) {
        g.MoveHands();
        for (Mimic* m : g.mimics)
            m->OnFrameTick();
    }
    benchmark::DoNotOptimize(g.sink);
    SetPerControl(state);
}
BENCHMARK(BM_MimicFrameTick);

// A whole frame: the manager's four phases, hover and select resolution for 100 hands,
// and the controls' steps.
void BM_ControlsWholeFrame(benchmark::State& state) {
    Gallery g(false);
    for (auto _ : state) {
        g.MoveHands();
        g.Step();
    }
    benchmark::DoNotOptimize(g.sink);
    SetPerControl(state);
}
BENCHMARK(BM_ControlsWholeFrame);

// A whole frame with the mimics ticked by the engine instead.
void BM_MimicWholeFrame(benchmark::State& state) {
    Gallery g(true);
    for (auto _ : state) {
        g.MoveHands();
        g.Step();
    }
    benchmark::DoNotOptimize(g.sink);
    SetPerControl(state);
}
BENCHMARK(BM_MimicWholeFrame);

}  // namespace
}  // namespace keyhole
