// Scene file loading: parse and build a generated scene of N objects (rooms of ten objects,
// each with a light, a sound and a button whose click is wired to the previous object), to
// show that load time grows linearly with the object count (per_object stays flat).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Json.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "scenefile/SceneFile.h"

namespace {

using namespace keyhole;

std::string GeneratedScene(int objects) {
    std::string s =
        R"({"name": "generated", "assets": {"sounds": [{"id": "click", "file": "click.wav", "length": 0.2}]},
  "objects": [)";
    const int perRoom = 10;
    for (int room = 0; room * perRoom < objects; ++room) {
        if (room)
            s += ",";
        s += "\n{\"name\": \"Room" + std::to_string(room) + "\", \"children\": [";
        for (int i = 0; i + 1 < perRoom && room * perRoom + i + 1 < objects; ++i) {
            if (i)
                s += ",";
            const std::string self = "Item" + std::to_string(i);
            const std::string target =
                "Room" + std::to_string(room) + "/Item" + std::to_string(i == 0 ? 0 : i - 1);
            s += "\n  {\"name\": \"" + self + "\", \"tag\": \"Player\", \"transform\": {\"position\": [" +
                 std::to_string(i) + ", 1, 2], \"rotation\": [0, 90, 0]}, \"components\": [";
            s += "{\"type\": \"Light\", \"intensity\": 2, \"color\": [1, 0.5, 0, 1]}, ";
            s +=
                "{\"type\": \"AudioSource\", \"clip\": \"click\", \"volume\": 0.5, \"playOnAwake\": false}, ";
            s += "{\"type\": \"Button\", \"onClick\": [{\"target\": \"" + target +
                 ":AudioSource\", \"operation\": \"Play\"}]}]}";
        }
        s += "]}";
    }
    return s + "]}";
}

void BM_ParseScene(benchmark::State& state) {
    const std::string text = GeneratedScene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        JsonNode root;
        std::vector<JsonProblem> problems;
        benchmark::DoNotOptimize(ParseJson(
            text, {kMaxSceneFileBytes, kMaxSceneNestingDepth, kMaxSceneStringBytes}, root, problems));
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseScene)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The same text with each element of "objects" handed over as it is parsed and dropped, as
// the loader reads it: the tree never holds more than one object, so the time per byte
// stays flat where the whole tree's grows with its size (it outgrows the caches).
void BM_ParseSceneStreamed(benchmark::State& state) {
    const std::string text = GeneratedScene(static_cast<int>(state.range(0)));
    const JsonListStream stream{"objects", [](JsonNode& element, size_t, const JsonNode&) {
                                    benchmark::DoNotOptimize(element.items.size());
                                    element = JsonNode();
                                }};
    for (auto _ : state) {
        JsonNode root;
        std::vector<JsonProblem> problems;
        benchmark::DoNotOptimize(ParseJson(
            text, {kMaxSceneFileBytes, kMaxSceneNestingDepth, kMaxSceneStringBytes}, root, problems, stream));
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseSceneStreamed)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Parse, validate and build, then end the creation batch (every component created and
// enabled); tearing the scene down is not timed.
void BM_LoadScene(benchmark::State& state) {
    const std::string text = GeneratedScene(static_cast<int>(state.range(0)));
    TypeRegistry registry;
    RegisterEngineTypes(registry);
    Engine engine(&registry);
    engine.settings.tags.push_back("Player");
    for (auto _ : state) {
        SceneBuild build = BuildScene(engine, text, "generated.scene.json");
        if (!build.Ok()) {
            state.SkipWithError(FormatProblem(build.problems.front()).c_str());
            break;
        }
        FinishScene(build);
        state.PauseTiming();
        build.scene.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    state.counters["objects"] = static_cast<double>(state.range(0));
    // Seconds per object: flat when the load is linear.
    state.counters["per_object"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// 8000 objects is about as many as the value limit allows for these rooms.
BENCHMARK(BM_LoadScene)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
