// Power-puzzle chains at scale: N copies of the bundled room's power chain (fuse box with
// three fuse sockets, electric panel with three plug sockets, plug puzzle, door with handle),
// generated as a scene file and loaded like any other. The power is toggled every 10 frames
// by writing the fuse slots' power flags. "Live" chains keep their sockets enabled and their
// door handles grabbable, so every empty socket runs its touch test each frame; "quiet" ones
// leave sockets and handles off, so a frame is the chain logic alone. BM_HandWrittenChains is
// the same logic over plain C++ objects linked by raw pointers: the engine's overhead for the
// same reads and state changes. BM_TouchTests times a frame of N interactables with one
// empty socket beside each, and BM_LoadChains the peak resident memory of a load and the
// memory per object it leaves.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Scene.h"
#include "game/power/FuseBoxSlot.h"
#include "playthrough/Runner.h"
#include "scenefile/SceneFile.h"
#include "xr/GrabInteractable.h"

namespace keyhole {
namespace {

// Formats a number for the scene text without trailing zeros. std::to_string writes six decimals,
// so 1.4 arrives as "1.400000" and leaves as "1.4". The loop cannot eat into the whole part
// because it stops at the point: "10.000000" becomes "10." and then "10".
std::string Num(double v) {
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

std::string Pos(double x, double y, double z) {
    return "{\"position\": [" + Num(x) + ", " + Num(y) + ", " + Num(z) + "]}";
}

// One chain of eleven objects at (x, 0, z), its names suffixed with `k`.
std::string Chain(int k, double x, double z, bool live) {
    const std::string n = std::to_string(k);
    // These names double as reference paths, such as "Fuse Box 7/Fuse Socket 2", so the index
    // keeps each chain's links inside that chain.
    const std::string box = "Fuse Box " + n, panel = "Electric Panel " + n, door = "Door " + n;
    // Used for the fuse sockets only. The plug sockets below are written as disabled in both
    // modes.
    const std::string on = live ? "" : ", \"enabled\": false";
    std::string s;
    s += "{\"name\": \"" + box + "\", \"transform\": " + Pos(x, 1.4, z) +
         ", \"components\": [{\"type\": \"BoxCollider\", \"size\": [0.7, 0.5, 0.1]}, "
         "{\"type\": \"FuseBoxManager\", \"fuseSlots\": [";
    for (int i = 1; i <= 3; ++i)
        s += std::string(i > 1 ? ", " : "") + "\"" + box + "/Fuse Socket " + std::to_string(i) + "\"";
    s += "], \"requiredWorkingFuses\": 3}], \"children\": [";
    // The three sockets sit at x = -0.2, 0 and 0.2 in the box's children; the plug sockets of the
    // panel use the same spacing.
    for (int i = 1; i <= 3; ++i) {
        const std::string socket = "Fuse Socket " + std::to_string(i);
        s += std::string(i > 1 ? ", " : "") + "{\"name\": \"" + socket +
             "\", \"transform\": " + Pos(-0.4 + 0.2 * i, 0, -0.1) +
             ", \"components\": [{\"type\": \"SocketInteractor\", \"socketRadius\": 0.06, "
             "\"recycleDelayTime\": 0.5" +
             on + "}, {\"type\": \"FuseBoxSlot\", \"socket\": \"" + box + "/" + socket + "\"}]}";
    }
    s += "]},\n";
    s += "{\"name\": \"" + panel + "\", \"transform\": " + Pos(x + 1.2, 1.4, z) +
         ", \"components\": [{\"type\": \"BoxCollider\", \"size\": [0.7, 0.5, 0.1]}, "
         "{\"type\": \"ElectricPanelManager\", \"fuseBox\": \"" +
         box + "\", \"plugSockets\": [";
    // A quiet panel gets an empty plugSockets list, so it has no sockets to switch when the power
    // changes and they stay disabled as written. The slots of the plug puzzle are listed in both
    // modes.
    if (live) {
        for (int i = 1; i <= 3; ++i)
            s += std::string(i > 1 ? ", " : "") + "\"" + panel + "/Plug Socket " + std::to_string(i) + "\"";
    }
    s += "]}], \"children\": [";
    for (int i = 1; i <= 3; ++i) {
        const std::string socket = "Plug Socket " + std::to_string(i);
        s += std::string(i > 1 ? ", " : "") + "{\"name\": \"" + socket +
             "\", \"transform\": " + Pos(-0.4 + 0.2 * i, 0, -0.1) +
             ", \"components\": [{\"type\": \"SocketInteractor\", \"socketRadius\": 0.06, "
             "\"recycleDelayTime\": 0.5, \"enabled\": false}, {\"type\": \"SocketPuzzleSlot\", \"socket\": "
             "\"" +
             panel + "/" + socket + "\", \"correctPlugID\": \"P" + std::to_string(i) + "\"}]}";
    }
    s += "]},\n";
    s += "{\"name\": \"Plug Puzzle " + n +
         "\", \"components\": [{\"type\": \"PlugPuzzleManager\", \"electricPanel\": \"" + panel +
         "\", \"slots\": [";
    for (int i = 1; i <= 3; ++i)
        s += std::string(i > 1 ? ", " : "") + "\"" + panel + "/Plug Socket " + std::to_string(i) + "\"";
    s += "], \"doorLock\": \"" + door + "\"}]},\n";
    s += "{\"name\": \"" + door + "\", \"transform\": " + Pos(x + 2.4, 1.0, z) +
         ", \"components\": [{\"type\": \"BoxCollider\", \"size\": [0.9, 2.0, 0.06]}, "
         "{\"type\": \"DoorLock\", \"doorHandle\": \"" +
         door +
         "/Door Handle\"}, {\"type\": \"DoorUnlockListener\"}], \"children\": [{\"name\": \"Door Handle\", "
         "\"transform\": " +
         Pos(-0.35, 0, -0.06) +
         ", \"components\": [{\"type\": \"GrabInteractable\", \"trackPosition\": false, \"trackRotation\": "
         "false, \"throwOnDetach\": false}, {\"type\": \"BoxCollider\", \"size\": [0.12, 0.03, 0.03]}]}]}";
    return s;
}

// Lays the chains out on a grid whose side is the smallest whole number with side * side >=
// chains: 100 chains give 10, 1000 give 32. With 32 columns, chain 33 lands at x = 4, z = 3. A
// chain reaches from 0.35 m left of its x to 2.85 m right of it, so columns 4 m apart do not
// overlap.
std::string ChainScene(int chains, bool live) {
    std::string s = "{\"name\": \"chains\", \"objects\": [\n";
    int side = 1;
    while (side * side < chains)
        ++side;
    for (int k = 0; k < chains; ++k) {
        if (k)
            s += ",\n";
        s += Chain(k, 4.0 * (k % side), 3.0 * (k / side), live);
    }
    return s + "]}\n";
}

// N grab interactables, each with an empty socket 0.3 m beside it (out of its reach).
std::string TouchScene(int n) {
    std::string s = "{\"name\": \"touch\", \"objects\": [\n";
    int side = 1;
    while (side * side < n)
        ++side;
    for (int k = 0; k < n; ++k) {
        // A socket is 0.3 m from its own item and 0.5 m from the next one in the row. Items reach
        // 0.05 m from their centre along each axis, so a socket radius of 0.06 m touches none of
        // them and every touch test comes out empty.
        const double x = 0.8 * (k % side), z = 0.8 * (k / side);
        const std::string i = std::to_string(k);
        s += std::string(k ? ",\n" : "") + "{\"name\": \"Item " + i + "\", \"transform\": " + Pos(x, 1, z) +
             ", \"components\": [{\"type\": \"GrabInteractable\"}, {\"type\": \"BoxCollider\", \"size\": "
             "[0.1, "
             "0.1, 0.1]}]},\n{\"name\": \"Socket " +
             i + "\", \"transform\": " + Pos(x + 0.3, 1, z) +
             ", \"components\": [{\"type\": \"SocketInteractor\", \"socketRadius\": 0.06}]}";
    }
    return s + "]}\n";
}

// Makes an engine, builds the scene from the text and installs it only when the build has no
// problems. On failure it marks the benchmark as skipped and returns null; the caller must then
// return without using the engine.
std::unique_ptr<Engine> Load(const std::string& text, benchmark::State& state) {
    std::vector<std::string> problems;
    std::unique_ptr<Engine> engine = CreatePlayEngine(DefaultScenesFolder(), 7, problems);
    if (!engine) {
        state.SkipWithError("no engine");
        return nullptr;
    }
    SceneBuild build = BuildScene(*engine, text, "chains.scene.json");
    if (!build.Ok()) {
        state.SkipWithError(FormatProblem(build.problems.front()).c_str());
        return nullptr;
    }
    InstallScene(*engine, build);
    return engine;
}

// A fixed step of about 11.1 ms, so the simulated time per frame does not depend on how fast the
// machine runs the loop.
constexpr float kFrame = 1.0f / 90.0f;

void RunChains(benchmark::State& state, bool live, float frameSeconds = kFrame) {
    const int chains = static_cast<int>(state.range(0));
    std::unique_ptr<Engine> engine = Load(ChainScene(chains, live), state);
    if (!engine)
        return;
    engine->Step(kFrame);  // starts: the door locks lock their handles
    std::vector<FuseBoxSlot*> slots = engine->GetScene().FindComponents<FuseBoxSlot>(true);
    if (live) {
        for (GrabInteractable* g : engine->GetScene().FindComponents<GrabInteractable>(true))
            g->SetEnabled(true);
    }
    int64_t frame = 0;
    bool power = false;
    for (auto _ : state) {
        if (frame++ % 10 == 0) {
            power = !power;
            for (FuseBoxSlot* s : slots)
                s->isPowered = power;
        }
        engine->Step(frameSeconds);
    }
    state.SetItemsProcessed(state.iterations() * chains);
    state.counters["objects"] = static_cast<double>(engine->GetScene().Objects().size());
}

void BM_QuietChains(benchmark::State& state) {
    RunChains(state, false);
}
BENCHMARK(BM_QuietChains)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_LiveChains(benchmark::State& state) {
    RunChains(state, true);
}
BENCHMARK(BM_LiveChains)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The live chains at 1 ms frames (a physics step every 20 frames): the scaling of a frame that
// is mostly the touch tests and the interaction layer, from 100 to 1,200 chains (about the
// most a scene file holds inside its limits of 4 MB and 250,000 values).
void BM_LiveChains1ms(benchmark::State& state) {
    RunChains(state, true, 0.001f);
}
BENCHMARK(BM_LiveChains1ms)->Arg(100)->Arg(300)->Arg(1000)->Arg(1200)->Unit(benchmark::kMicrosecond);

// The quiet chain logic over plain objects: virtual ticks, raw pointers, the same reads and
// the same state changes (a log line built and kept on each power change).
namespace plain {

// Points at a vector local to BM_HandWrittenChains. Log uses it without a check, so it must be set
// before the first Tick.
std::vector<std::string>* gLog = nullptr;
// Kept out of line so that each power change pays for a real call and a string built from the
// text. The 4097th line empties the log, which bounds its memory over a long run; clear keeps the
// vector's capacity, so refilling it does not grow it again.
__attribute__((noinline)) void Log(const char* text) {
    gLog->emplace_back(text);
    if (gLog->size() > 4096)
        gLog->clear();
}

// The base that lets one vector own every kind of object, which is why it needs the virtual
// destructor. `enabled` stands for the on/off state of sockets and handles, and types that don't
// override Tick do nothing when ticked.
struct Node {
    virtual ~Node() = default;
    virtual void Tick() {}
    bool enabled = true;
};
struct Socket : Node {};
struct Handle : Node {};
struct FuseSlot : Node {
    Socket* socket = nullptr;
    bool isPowered = false;
};
// Counts the powered slots afresh on each tick, so losing one of three turns the box off at once.
// It logs only when the result differs from lastState, which starts false: a first tick without
// power logs nothing.
struct FuseBox : Node {
    std::vector<FuseSlot*> slots;
    int required = 3;
    bool isPowered = false, lastState = false;
    void Tick() override {
        int64_t count = 0;
        for (size_t i = 0; i < slots.size(); ++i) {
            if (slots[i]->isPowered)
                ++count;
        }
        isPowered = count >= required;
        if (isPowered != lastState) {
            Log(isPowered ? "FUSE BOX POWER ON" : "FUSE BOX POWER OFF");
            lastState = isPowered;
        }
    }
};
// Copies the box's power and does the rest only on a change. It reads the value the box computed
// in its own Tick, so the box has to tick first for the change to arrive in the same frame.
struct Panel : Node {
    FuseBox* fuseBox = nullptr;
    std::vector<Socket*> sockets;
    bool isPowered = false, last = false;
    void Tick() override {
        const bool powered = fuseBox && fuseBox->isPowered;
        isPowered = powered;
        if (powered == last)
            return;
        for (Socket* s : sockets)
            s->enabled = powered;
        Log(powered ? "ELECTRIC PANEL POWERED" : "ELECTRIC PANEL UNPOWERED");
        last = powered;
    }
};
struct PuzzleSlot : Node {
    Socket* socket = nullptr;
    bool isCorrect = false;
};
struct Door : Node {
    Handle* handle = nullptr;
};
// Checks the cheapest condition first: without power it returns before looking at any slot.
// Unlocking happens once, and losing power later does not lock the door again. `door` and its
// handle must be set before all slots can be correct.
struct PlugPuzzle : Node {
    Panel* panel = nullptr;
    std::vector<PuzzleSlot*> slots;
    Door* door = nullptr;
    bool unlocked = false;
    void Tick() override {
        if (!panel || !panel->isPowered)
            return;
        for (PuzzleSlot* s : slots) {
            if (!s->isCorrect)
                return;
        }
        if (unlocked)
            return;
        door->handle->enabled = true;
        unlocked = true;
    }
};
// Logs on the change from disabled to enabled only. Handles start enabled by Node's default, so in
// this benchmark the first tick logs one line per chain and later ticks just compare.
struct DoorListener : Node {
    Door* door = nullptr;
    bool lastState = false;
    void Tick() override {
        const bool now = door && door->handle && door->handle->enabled;
        if (now && !lastState)
            Log("door unlocked");
        lastState = now;
    }
};

}  // namespace plain

void BM_HandWrittenChains(benchmark::State& state) {
    using namespace plain;
    const int chains = static_cast<int>(state.range(0));
    std::vector<std::string> log;
    gLog = &log;
    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<Node*> ticking;
    std::vector<FuseSlot*> fuseSlots;
    // The null pointer argument only carries the type, from which T is deduced. `nodes` owns the
    // object, and the returned raw pointer stays valid when the vector grows, because only the
    // unique_ptrs move.
    auto make = [&nodes]<class T>(T*) {
        nodes.push_back(std::make_unique<T>());
        return static_cast<T*>(nodes.back().get());
    };
    for (int k = 0; k < chains; ++k) {
        auto* box = make(static_cast<FuseBox*>(nullptr));
        for (int i = 0; i < 3; ++i) {
            auto* slot = make(static_cast<FuseSlot*>(nullptr));
            slot->socket = make(static_cast<Socket*>(nullptr));
            box->slots.push_back(slot);
            fuseSlots.push_back(slot);
        }
        auto* panel = make(static_cast<Panel*>(nullptr));
        panel->fuseBox = box;
        auto* puzzle = make(static_cast<PlugPuzzle*>(nullptr));
        puzzle->panel = panel;
        // The plug sockets go to the puzzle slots only. The panel's own list stays empty, as it
        // does in a quiet chain's scene text.
        for (int i = 0; i < 3; ++i) {
            auto* slot = make(static_cast<PuzzleSlot*>(nullptr));
            slot->socket = make(static_cast<Socket*>(nullptr));
            puzzle->slots.push_back(slot);
        }
        auto* door = make(static_cast<Door*>(nullptr));
        door->handle = make(static_cast<Handle*>(nullptr));
        puzzle->door = door;
        auto* listener = make(static_cast<DoorListener*>(nullptr));
        listener->door = door;
        // The order matters: box, panel, puzzle, listener is the direction in which power travels,
        // so a change passes down the chain within one frame. With the panel ahead of its box, it
        // would see each change a frame late.
        ticking.insert(ticking.end(), {box, panel, puzzle, listener});
    }
    int64_t frame = 0;
    bool power = false;
    for (auto _ : state) {
        if (frame++ % 10 == 0) {
            power = !power;
            for (FuseSlot* s : fuseSlots)
                s->isPowered = power;
        }
        for (Node* n : ticking)
            n->Tick();
        // Makes the compiler treat the objects' memory as read here, so it cannot drop or merge
        // the state writes of successive frames.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * chains);
    // The log vector ends with this function, so the global must not keep pointing at it.
    gLog = nullptr;
}
BENCHMARK(BM_HandWrittenChains)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The chain logic alone inside the engine: the quiet chains' frame ticks without the rest
// of the frame (input, physics, interaction), the figure to hold against the plain version.
void BM_ChainTicks(benchmark::State& state) {
    const int chains = static_cast<int>(state.range(0));
    std::unique_ptr<Engine> engine = Load(ChainScene(chains, false), state);
    if (!engine)
        return;
    // One whole frame first, so that the components have started before their ticks are run on
    // their own.
    engine->Step(kFrame);
    std::vector<FuseBoxSlot*> slots = engine->GetScene().FindComponents<FuseBoxSlot>(true);
    Scene& scene = engine->GetScene();
    int64_t frame = 0;
    bool power = false;
    for (auto _ : state) {
        if (frame++ % 10 == 0) {
            power = !power;
            for (FuseBoxSlot* s : slots)
                s->isPowered = power;
        }
        scene.RunFrameTicks();
    }
    state.SetItemsProcessed(state.iterations() * chains);
}
BENCHMARK(BM_ChainTicks)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_TouchTests(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::unique_ptr<Engine> engine = Load(TouchScene(n), state);
    if (!engine)
        return;
    // Run outside the timed loop, so that one-time start work does not count towards the frame
    // cost.
    engine->Step(kFrame);
    for (auto _ : state)
        engine->Step(kFrame);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TouchTests)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

// Resident memory from /proc/self/status, in bytes.
double StatusBytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) * 1024.0;
    }
    return 0.0;
}

// Loading a chain scene (objects = 11 per chain) into an engine made beforehand: the peak
// resident memory during the load and the resident memory after it (both above what was
// resident before), against the memory the loaded scene holds (allocator bytes in use).
void BM_LoadChains(benchmark::State& state) {
    const int chains = static_cast<int>(state.range(0)) / 11;
    const std::string text = ChainScene(chains, true);
    double peak = 0.0, after = 0.0, held = 0.0, perObjectUs = 0.0;
    size_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> problems;
        std::unique_ptr<Engine> engine = CreatePlayEngine(DefaultScenesFolder(), 7, problems);
        malloc_trim(0);
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";
        }
        const double before = StatusBytes("VmRSS");
        const size_t inUse = mallinfo2().uordblks;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        SceneBuild build = BuildScene(*engine, text, "chains.scene.json");
        const bool ok = build.Ok();
        if (ok)
            InstallScene(*engine, build);
        const auto end = std::chrono::steady_clock::now();
        state.PauseTiming();
        if (!ok) {
            state.SkipWithError(FormatProblem(build.problems.front()).c_str());
            break;
        }
        objects = engine->GetScene().Objects().size();
        peak = StatusBytes("VmHWM") - before;
        after = StatusBytes("VmRSS") - before;
        held = static_cast<double>(mallinfo2().uordblks - inUse);
        perObjectUs =
            std::chrono::duration<double, std::micro>(end - start).count() / static_cast<double>(objects);
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["after_MB"] = after / 1e6;
    state.counters["scene_MB"] = held / 1e6;
    state.counters["peak_per_scene"] = held > 0 ? peak / held : 0.0;
    state.counters["after_per_scene"] = held > 0 ? after / held : 0.0;
    state.counters["us_per_object"] = perObjectUs;
    state.counters["resident_B_per_object"] = objects ? after / static_cast<double>(objects) : 0.0;
    state.counters["scene_B_per_object"] = objects ? held / static_cast<double>(objects) : 0.0;
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_LoadChains)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace keyhole
