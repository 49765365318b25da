/*
 * Plays random actions from a seed in stretches of about 1200 frames: steps are picked from the
 * scene as it stands, written as playthrough text, parsed by the ordinary reader and run on one
 * engine that carries on between stretches. Meanwhile a watch, added to the engine as a system and
 * a log sink, keeps the first violation it meets, which the loop looks at between stretches. Steps
 * also go to a partial file before they run; a failed run renames it to the reproduction and a
 * good one removes it. A separate function gathers, from the playthroughs beside a scene, error
 * texts that the options can allow.
 */
#include "playthrough/Monkey.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/Engine.h"
#include "engine/EngineSystem.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/physics/RigidBody.h"
#include "game/keys/LockableObject.h"
#include "game/power/DoorUnlockListener.h"
#include "playthrough/PlayerDriver.h"
#include "playthrough/Playthrough.h"
#include "playthrough/Runner.h"
#include "playthrough/steps/expect/Expectations.h"
#include "xr/Interactable.h"
#include "xr/SocketInteractor.h"
#include "xr/XRNode.h"

namespace keyhole {

namespace {

using json = nlohmann::json;

// Checks the invariants at the end of every frame and watches the log for errors. Owned by
// the engine (systems cannot be removed), so it only acts while `active`.
class MonkeyWatch final : public EngineSystem, public LogSink {
public:
    MonkeyWatch(Engine& engine, const MonkeyOptions& options) : engine_(engine), options_(options) {
        engine_.log.AddSink(this);
        // A loaded scene has objects of its own: what was watched of the last one goes.
        loaded_ = engine_.sceneLoaded.Connect(
            [this](Scene&) {
                if (active)
                    Watch();
            },
            nullptr, "monkey");
    }
    ~MonkeyWatch() override { engine_.log.RemoveSink(this); }

    // The scene is already installed when a run begins, so no load signal comes for it and it has
    // to be watched from here.
    void Start() {
        active = true;
        Watch();
    }
    // Leaves the violation and the counts in place, because RunMonkey reads them after stopping.
    void Stop() {
        active = false;
        connections_.clear();
    }

    // Once a violation is set nothing more is checked or counted, so the counts of a failed run
    // stop at that frame.
    void OnStage(FrameStage stage) override {
        if (!active || stage != FrameStage::EndOfFrame || !violation.empty())
            return;
        const int64_t frame = engine_.time.frameCount;
        for (const auto& o : engine_.GetScene().Objects()) {
            if (!o || o->IsTemplate())
                continue;
            const Vec3 p = o->GetTransform().Position();
            // This has to come before the floor check: a comparison with NaN is false, so a body
            // at NaN would never count as below the floor.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return Violate(frame, "'" + o->Name() + "' has a non-finite position");
            if (p.y < options_.floorBound && o->GetComponent<RigidBody>()) {
                char at[96];
                std::snprintf(at, sizeof at, "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
                return Violate(frame, "'" + o->Name() + "' fell out of the world, at " + at);
            }
        }
        for (LockableObject* lock : engine_.GetScene().FindComponents<LockableObject>(true)) {
            // A lock met for the first time is entered as not opened, so starting locked is fine.
            // Seen locked, open, locked at three frame ends, it breaks the rule on the third.
            bool& opened = unlocked_[KeyOf(*lock)];
            if (!lock->isLocked)
                opened = true;
            else if (opened)
                return Violate(frame, "the lock on '" + lock->Owner().Name() + "' locked again");
        }
        // One count serves all the listeners of the scene, and it starts again from zero when a
        // scene is loaded.
        if (doorUnlocks_ > 1)
            return Violate(frame, "the door unlocked " + std::to_string(doorUnlocks_) + " times");
        for (Interactable* i : engine_.GetScene().FindComponents<Interactable>()) {
            // A socket also selects what sits in it, so sockets are left out here and only other
            // interactors count as a grab. The set makes an object held for many frames, or picked
            // up again, count once.
            for (const Interactor* by : i->InteractorsSelecting()) {
                if (!dynamic_cast<const SocketInteractor*>(by))
                    grabbed.insert(KeyOf(i->Owner()));
            }
        }
        for (SocketInteractor* s : engine_.GetScene().FindComponents<SocketInteractor>()) {
            if (s->HasSelection())
                filled.insert(KeyOf(*s));
        }
    }

    /// Locks that opened, in every scene of the run.
    size_t LocksOpened() const {
        // The map covers only the scene now loaded and also holds locks that are still shut, so
        // its true entries are added to the total carried over from earlier scenes.
        size_t n = locksOpenedBefore_;
        for (const auto& [lock, opened] : unlocked_)
            n += opened ? 1 : 0;
        return n;
    }
    /// An engine object as the engine's references name it: its slot and that slot's
    /// generation, never reused for another object (an address is, once the object is gone).
    using ObjectKey = std::pair<uint32_t, uint32_t>;
    static ObjectKey KeyOf(const EngineObject& o) { return {o.SlotIndex(), o.Generation()}; }
    /// Distinct objects a hand held and sockets that held something, over the whole run.
    std::set<ObjectKey> grabbed;
    std::set<ObjectKey> filled;

    void Write(const LogLine& line) override {
        if (!active || line.level != LogLevel::Error || !violation.empty())
            return;
        // An allowed text may stand anywhere in the line, and upper and lower case must match.
        for (const std::string& allowed : options_.expectedErrors) {
            if (line.text.find(allowed) != std::string::npos)
                return;
        }
        Violate(line.frame, "an error was logged: " + line.text);
    }

    bool active = false;
    std::string violation;

private:
    // Starts watching the scene now loaded: the locks' and the door's state begin afresh.
    void Watch() {
        // The total has to be taken before the map is cleared, or the locks opened so far are
        // lost. With 2 carried over and 1 opened in the scene that ends, 3 are carried on.
        locksOpenedBefore_ = LocksOpened();
        unlocked_.clear();
        doorUnlocks_ = 0;
        connections_.clear();
        for (DoorUnlockListener* l : engine_.GetScene().FindComponents<DoorUnlockListener>(true))
            connections_.push_back(l->OnDoorUnlocked.Connect([this] { ++doorUnlocks_; }, nullptr, "monkey"));
    }
    // Overwrites without looking; the first violation survives because both callers return early
    // once one is set.
    void Violate(int64_t frame, const std::string& what) {
        violation = "frame " + std::to_string(frame) + ": " + what;
    }

    Engine& engine_;
    // Refers to the caller's options, while the watch lives as long as the engine. It may
    // therefore be read only between Start and Stop, which the checks of `active` ensure.
    const MonkeyOptions& options_;
    std::vector<ScopedConnection> connections_;
    ScopedConnection loaded_;
    // True once the lock has been seen open at a frame's end, false while it has only been seen
    // locked.
    std::map<ObjectKey, bool> unlocked_;
    size_t locksOpenedBefore_ = 0;
    int doorUnlocks_ = 0;
};

// Goes by the component's type name, with any of these words anywhere in it: a type called
// "SlidingDrawer" would match through "Drawer". A new kind of control becomes a target only if its
// name holds one of the words.
bool IsTarget(const SceneObject& o) {
    static const char* kinds[] = {"Interactable", "Socket",   "Button", "Lever",    "Knob",   "Slider",
                                  "Joystick",     "Teleport", "Toggle", "Dropdown", "Drawer", "Plug"};
    for (const auto& c : o.Components()) {
        const std::string name = c->TypeName();
        for (const char* k : kinds) {
            if (name.find(k) != std::string::npos)
                return true;
        }
    }
    return false;
}

json Point(const Vec3& p) {
    // Rounds to the millimetre in double, so that the JSON stays short: 0.1f widens to
    // 0.100000001..., and comes out as 0.1. The run parses these same rounded numbers, so a replay
    // gets the values the run had.
    auto r = [](float v) { return std::round(static_cast<double>(v) * 1000.0) / 1000.0; };
    return json::array({r(p.x), r(p.y), r(p.z)});
}

// Writes the steps of one stretch of the run (about `frames` frames) into `steps`.
int64_t MakeSteps(Engine& engine, Random& random, int64_t frames, json& steps) {
    // Positions are taken once, at the start of the stretch; an object that moves during it is
    // still aimed at where it was.
    std::vector<Vec3> targets;
    for (const auto& o : engine.GetScene().Objects()) {
        if (!o || o->IsTemplate() || !o->ActiveInHierarchy() || !IsTarget(*o))
            continue;
        // What has fallen out of the world (in a soak, which goes on) is no target.
        const Vec3 p = o->GetTransform().Position();
        // Comparisons with NaN are false, so a position that is not finite is dropped here too.
        if (p.y > -1.0f && std::fabs(p.x) < 100.0f && std::fabs(p.z) < 100.0f)
            targets.push_back(p);
    }
    // Keeps the list from being empty, since the draw below indexes into it and needs at least one
    // entry.
    if (targets.empty())
        targets.push_back({0.0f, 1.2f, 0.5f});
    auto anyTarget = [&] {
        // The integer Range is used here as leaving out its upper bound, so the index stays below
        // the size. The offsets of up to 15 cm make hands miss or graze a target at times, and the
        // height is kept at 5 cm or more.
        Vec3 p = targets[static_cast<size_t>(random.Range(0, static_cast<int>(targets.size())))];
        p.x += random.Range(-0.15f, 0.15f);
        p.y = std::max(0.05f, p.y + random.Range(-0.15f, 0.15f));
        p.z += random.Range(-0.15f, 0.15f);
        return p;
    };
    const char* buttons[] = {"grip", "trigger", "primary", "secondary"};
    // Hands move no faster than a person's (3 m/s): a hand that jumps a metre in a frame
    // throws what it holds through any wall.
    PlayerDriver driver(engine);
    // The hands' planned positions, kept up to date by the branches below. The steps run only
    // after the whole stretch is made, so the driver cannot be asked again in between.
    Vec3 hands[2] = {driver.HandPosition(PlayerHand::Left), driver.HandPosition(PlayerHand::Right)};
    // 3 m/s at 60 frames a second is 0.05 m a frame.
    constexpr float kMostPerFrame = 3.0f / 60.0f;
    int64_t used = 0;
    int64_t actions = 0;
    // The last step is not cut to fit, so a stretch can run over: with 1199 of 1200 frames used, a
    // wait of 19 ends it at 1218.
    while (used < frames) {
        // Hand, pick and length are drawn for every action, even where one goes unused. Any draw
        // added, removed or moved changes all that follows it, and so what a given seed plays.
        const std::string hand = random.Range(0, 2) == 0 ? "left" : "right";
        const int pick = random.Range(0, 100);
        const int n = random.Range(1, 20);
        json s;
        // The bounds are cumulative, out of 100: 35 hand moves, 15 grips, 10 points, 12 triggers,
        // 10 presses, 3 teleports, 3 head moves, 3 dropouts and 9 waits. Widening one branch takes
        // from the next unless the later bounds move as well.
        if (pick < 35) {
            const Vec3 to = anyTarget();
            Vec3& from = hands[hand == "left" ? 0 : 1];
            const float distance = glm::length(to - from);
            // The step's own length, not the stretch's: the drawn length, or longer if the way
            // needs it. For 0.62 m, 12.4 is rounded up to 13 frames, so a draw of 5 gives 13 and a
            // draw of 20 stays 20.
            const int frames = std::max(n, static_cast<int>(std::ceil(distance / kMostPerFrame)));
            from = to;
            s = {{"do", "move"}, {"hand", hand}, {"to", Point(to)}, {"frames", frames}};
            used += frames;
        } else if (pick < 50) {
            // Nothing keeps track of whether the button is down, so a hold can follow a hold and a
            // lift can come with nothing held.
            s = {{"do", random.Range(0, 2) == 0 ? "hold" : "lift"}, {"hand", hand}, {"button", "grip"}};
            used += 1;
        } else if (pick < 60) {
            s = {{"do", "point"}, {"hand", hand}, {"at", Point(anyTarget())}, {"frames", n}};
            used += n;
        } else if (pick < 72) {
            s = {{"do", random.Range(0, 2) == 0 ? "hold" : "lift"}, {"hand", hand}, {"button", "trigger"}};
            used += 1;
        } else if (pick < 82) {
            s = {{"do", "press"},
                 {"hand", hand},
                 {"button", buttons[random.Range(0, 4)]},
                 {"frames", random.Range(1, 6)}};
            // The length was drawn inside the step, so it is read back from there; drawing again
            // would give another number.
            used += s["frames"].get<int>();
        } else if (pick < 85) {
            Vec3 to = anyTarget();
            to.y = 0.0f;
            s = {{"do", "teleport"}, {"to", Point(to)}};
            used += 1;
            // The hands move with the rig; where to is learnt at the next stretch.
            hands[0] = hands[1] = to + Vec3(0.0f, 1.0f, 0.0f);
        } else if (pick < 88) {
            Vec3 head = anyTarget();
            // Half a metre above the target, kept between 1.0 and 1.9 m: a target at 1.2 gives
            // 1.7, one at 0.05 gives 1.0.
            head.y = std::max(1.0f, std::min(1.9f, head.y + 0.5f));
            s = {{"do", "move"}, {"head", true}, {"to", Point(head)}, {"frames", n}};
            used += n;
        } else if (pick < 91) {
            // A hand's controller drops out for a moment and comes back (a new device).
            const std::string node = XRNodeName(hand == "left" ? XRNode::LeftHand : XRNode::RightHand);
            // All three steps are made in one go, so a stretch cannot end with the controller
            // still gone. They count as one action and n + 2 frames.
            steps.push_back({{"do", "device"}, {"node", node}, {"connected", false}});
            steps.push_back({{"do", "wait"}, {"frames", n}});
            s = {{"do", "device"}, {"node", node}, {"connected", true}};
            used += n + 2;
        } else {
            s = {{"do", "wait"}, {"frames", n}};
            used += n;
        }
        steps.push_back(std::move(s));
        ++actions;
    }
    return actions;
}

}  // namespace

std::vector<std::string> ErrorsExpectedOf(const std::filesystem::path& sceneFile) {
    std::vector<std::string> out;
    std::string name = sceneFile.filename().string();
    // "lab.scene.json" becomes "lab", the form in which playthroughs name their scene; another
    // file name is compared whole.
    if (name.ends_with(".scene.json"))
        name.resize(name.size() - std::string_view(".scene.json").size());
    // With an error code the iterator does not throw, so a scene without a playthroughs folder
    // simply yields an empty list.
    std::error_code ec;
    const std::filesystem::path folder = sceneFile.parent_path() / "playthroughs";
    std::vector<std::filesystem::path> files;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (it->path().extension() == ".json")
            files.push_back(it->path());
    }
    // Directory order is unspecified; sorting gives the same list on each machine.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        // Read and parsed as `keyhole test` reads it, with the same bounds; a file that does
        // not parse expects nothing.
        const PlaythroughParse parsed = LoadPlaythrough(file.string());
        if (!parsed.Ok() || parsed.playthrough->scene != name || !parsed.playthrough->allowErrors)
            continue;
        for (const StepPtr& step : parsed.playthrough->steps) {
            const auto* log = dynamic_cast<const LogExpectation*>(step.get());
            // An empty text would be found in any error line and so would excuse them all.
            if (log && !log->filter.any && !log->filter.line.empty())
                out.push_back(log->filter.line);
        }
    }
    return out;
}

MonkeyResult RunMonkey(Engine& engine, const MonkeyOptions& options) {
    MonkeyResult result;
    // The multiplier is odd, so modulo 2^64 different seeds stay different, and seed 0 becomes 1.
    // The product may wrap, which is well defined for unsigned numbers.
    Random random(options.seed * 0x9E3779B97F4A7C15ULL + 1);
    auto& watch = engine.AddSystem<MonkeyWatch>(engine, options);
    watch.Start();
    // The actions go to the reproduction file as they are made, so memory stays flat however
    // long the run; the file is finished (or removed) at the end.
    const std::filesystem::path partial =
        options.reproduction.empty() ? std::filesystem::path()
                                     : std::filesystem::path(options.reproduction.string() + ".partial");
    std::ofstream repro;
    if (!partial.empty()) {
        repro.open(partial, std::ios::binary | std::ios::trunc);
        // The frame rate, settling and error settings have to match those of the stretches below,
        // or the replay would run under other conditions. Errors are allowed in both because the
        // watch judges the error lines itself.
        json head = {{"name", "monkey"},
                     {"description", "Actions of the monkey (seed " + std::to_string(options.seed) + ")"},
                     {"scene", options.scene},
                     {"frameRate", options.frameRate},
                     {"seed", options.seed},
                     {"maxFrames", 100000000},
                     {"settleFrames", 0},
                     {"allowErrors", true}};
        std::string text = head.dump();
        // Takes off the closing brace so that the steps can be added as the last member while the
        // run goes on; the end of the run writes the missing "]}".
        text.pop_back();
        repro << text << ",\n\"steps\": [\n";
    }
    bool firstStep = true;
    constexpr int64_t kStretch = 1200;
    int64_t nextSample = options.sampleEvery;
    // Compares with the engine's own frame count, so frames it ran before this call count towards
    // the limit.
    while (engine.time.frameCount < options.frames && watch.violation.empty()) {
        json steps = json::array();
        const int64_t left = options.frames - engine.time.frameCount;
        result.actions += MakeSteps(engine, random, std::min(kStretch, left), steps);
        json doc = {{"scene", options.scene}, {"frameRate", options.frameRate},
                    {"maxFrames", 100000000}, {"settleFrames", 0},
                    {"allowErrors", true},    {"steps", steps}};
        // Goes through text and the reader on purpose: what runs is what a playthrough file with
        // these steps would hold.
        PlaythroughParse parsed = ParsePlaythrough(doc.dump(), "monkey");
        if (!parsed.Ok()) {
            result.ok = false;
            result.violation =
                "the monkey wrote a step the playthrough reader refuses: " + parsed.errors.front();
            break;
        }
        // A stream whose file did not open tests false. With no file asked for, the first write
        // fails and it tests false from then on.
        if (repro) {
            for (const json& s : steps) {
                // The comma goes before a step rather than after it, so the list never ends in
                // one. The flag lives outside the loop because the list continues across
                // stretches.
                repro << (firstStep ? "  " : ",\n  ") << s.dump();
                firstStep = false;
            }
        }
        RunOptions run;
        // Kept output and traces would pile up over a long run.
        run.keepOutput = false;
        run.keepTrace = false;
        run.frameLimit = 100000000;
        PlaythroughRunner runner(engine, *parsed.playthrough, run);
        const RunResult r = runner.Run();
        if (!r.passed && watch.violation.empty()) {
            result.ok = false;
            result.violation = "a step failed: " + r.failure;
        }
        // Samples are taken between stretches and given the frame they were due at, not the
        // current one: with a sample every 500 frames, a stretch that ends at 1210 calls for 500
        // and then 1000. The interval must be positive, or this loop would not end.
        while (options.sample && engine.time.frameCount >= nextSample) {
            options.sample(nextSample);
            nextSample += options.sampleEvery;
        }
        if (!result.ok)
            break;
    }
    watch.Stop();
    result.frames = engine.time.frameCount;
    result.objectsGrabbed = watch.grabbed.size();
    result.socketsFilled = watch.filled.size();
    result.locksOpened = watch.LocksOpened();
    if (!watch.violation.empty()) {
        result.ok = false;
        result.violation = watch.violation;
    }
    if (repro) {
        repro << "\n]}\n";
        // Closed first, because some systems refuse to remove or rename an open file.
        repro.close();
        std::error_code ec;
        if (result.ok) {
            std::filesystem::remove(partial, ec);
        } else {
            std::filesystem::rename(partial, options.reproduction, ec);
            result.reproduction = options.reproduction;
        }
    }
    return result;
}

}  // namespace keyhole
