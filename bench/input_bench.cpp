// Input actions in the input update: 64 enabled actions bound like the room's (a hand's
// button and a key, a thumbstick beside a key composite, a trigger value), evaluated once a
// frame, against the same update with no action enabled. The ratio is the actions' own cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/EngineSystem.h"
#include "xr/InputAction.h"
#include "xr/InputSystem.h"
#include "xr/XRNode.h"

namespace keyhole {
namespace {

constexpr int kActions = 64;

std::vector<InputActionRef> MakeActions() {
    std::vector<InputActionRef> out;
    for (int i = 0; i < kActions; ++i) {
        switch (i % 3) {
            case 0:
                out.push_back(MakeInputAction("Use", InputAction::Type::Button,
                                              {"<XRController>{LeftHand}/primaryButton", "<Keyboard>/r"}));
                break;
            case 1:
                out.push_back(
                    MakeInputAction("Move", InputAction::Type::TwoAxis,
                                    {"<XRController>{LeftHand}/primary2DAxis",
                                     "2DVector(<Keyboard>/w,<Keyboard>/s,<Keyboard>/a,<Keyboard>/d)"}));
                break;
            default:
                out.push_back(
                    MakeInputAction("Grab", InputAction::Type::Value, {"<XRController>{RightHand}/trigger"}));
                break;
        }
    }
    return out;
}

void RunInputUpdates(benchmark::State& state, bool withActions) {
    Engine engine;
    InputSystem& input = engine.AddSystem<InputSystem>(engine);
    input.SetDeviceConnected(XRNode::LeftHand, true);
    input.SetDeviceConnected(XRNode::RightHand, true);
    std::vector<InputActionRef> actions = MakeActions();
    if (withActions) {
        for (auto& a : actions)
            a->Enable(&input);
    }
    for (auto _ : state)
        input.OnStage(FrameStage::InputUpdate);
    state.SetItemsProcessed(state.iterations());
}

void BM_InputUpdateBare(benchmark::State& state) {
    RunInputUpdates(state, false);
}
BENCHMARK(BM_InputUpdateBare);

void BM_InputUpdateActions(benchmark::State& state) {
    RunInputUpdates(state, true);
}
BENCHMARK(BM_InputUpdateActions);

}  // namespace
}  // namespace keyhole
