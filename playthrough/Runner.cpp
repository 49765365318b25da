#include "playthrough/Runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "engine/Reflection.h"
#include "game/keys/LockableObject.h"
#include "game/power/DoorUnlockListener.h"
#include "playthrough/PlayerDriver.h"
#include "playthrough/SceneQuery.h"
#include "xr/Input.h"

namespace keyhole {

namespace {

using nlohmann::json;

std::string Stamp(int64_t frame, double time) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "[frame %lld t=%.3f] ", static_cast<long long>(frame), time);
    return buf;
}

bool LineMatches(const PlaythroughStep& s, const std::string& text) {
    return s.contains ? text.find(s.line) != std::string::npos : text == s.line;
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

}  // namespace

std::string RunResult::OutputText() const {
    std::string out;
    for (const auto& l : output) {
        out += l;
        out += '\n';
    }
    return out;
}

struct PlaythroughRunner::State : LogSink {
    State(Engine& e, const Playthrough& pt, RunOptions o)
        : engine(e), p(pt), opt(o), player(e), frameRate(pt.frameRate), frameSeconds(pt.FrameSeconds()) {}

    Engine& engine;
    const Playthrough& p;
    RunOptions opt;
    PlayerDriver player;
    RunResult result;

    std::vector<LogLine> log;
    size_t traceFlushed = 0;
    size_t traceCursor = 0;                        // first trace index the next trace expectation may match
    std::map<std::string, std::string> lastState;  // kind and object -> last traced state
    size_t cursor = 0;                             // first log index the next log expectation may match
    bool hasExpected = false;                      // a log expectation has matched
    size_t lastExpected = 0;                       // index of the line it matched
    std::vector<const PlaythroughStep*> nevers;    // noLog expectations in force
    const PlaythroughStep* current = nullptr;
    bool failed = false;
    int64_t limit = 0;
    // The frame rate in force (a "time" step changes it) and the length of one frame.
    double frameRate;
    float frameSeconds;

    // ---- output ----------------------------------------------------------------------
    void Emit(std::string line) {
        if (opt.out)
            *opt.out << line << '\n';
        result.output.push_back(std::move(line));
    }
    void FlushTrace() {
        const auto& entries = engine.trace.Entries();
        if (entries.size() < traceFlushed)
            traceFlushed = 0;
        if (opt.trace) {
            for (size_t i = traceFlushed; i < entries.size(); ++i) {
                const TraceEntry& e = entries[i];
                // Material and light state is rewritten every frame by some components;
                // only changes are shown.
                if (e.kind == "material" || e.kind == "light") {
                    std::string& last = lastState[e.kind + '\n' + e.object];
                    if (last == e.text)
                        continue;
                    last = e.text;
                }
                Emit(Trace::Format(e));
            }
        }
        traceFlushed = entries.size();
    }
    void Write(const LogLine& line) override {
        FlushTrace();  // whatever was traced before this line came before it
        log.push_back(line);
        Emit(FormatLogLine(line));
        if (failed)
            return;
        const size_t index = log.size() - 1;
        for (const PlaythroughStep* n : nevers) {
            if (LineMatches(*n, line.text)) {
                Fail(n,
                     "the line appeared at frame " + std::to_string(line.frame) + ":\n    " +
                         FormatLogLine(line),
                     index);
                return;
            }
        }
        if (line.level == LogLevel::Error && !p.allowErrors) {
            Fail(current,
                 "an error was logged at frame " + std::to_string(line.frame) +
                     " (set \"allowErrors\": true to allow errors):\n    " + FormatLogLine(line),
                 index);
        }
    }

    // ---- failures --------------------------------------------------------------------
    std::string RecentLog(size_t from, size_t upTo) const {
        std::string out;
        upTo = std::min(upTo, log.size());
        if (from >= upTo)
            return "  nothing was logged since then\n";
        const size_t kShown = 12;
        const size_t start = upTo - from > kShown ? upTo - kShown : from;
        out += "  log since then" +
               std::string(start > from ? " (last " + std::to_string(kShown) + " lines)" : "") + ":\n";
        for (size_t i = start; i < upTo; ++i)
            out += "    " + FormatLogLine(log[i]) + "\n";
        return out;
    }
    std::string PreviousExpected() const {
        if (!hasExpected)
            return "  counting from the start of the run\n";
        return "  after the previous expected line " + Quoted(log[lastExpected].text) + " at frame " +
               std::to_string(log[lastExpected].frame) + "\n";
    }
    void Fail(const PlaythroughStep* step, const std::string& what, size_t logUpTo = SIZE_MAX) {
        if (failed)
            return;
        failed = true;
        std::string r = "FAILED";
        if (step)
            r += " " + step->where + " (" + step->Describe() + ")";
        r += ": " + what + "\n";
        if (!step || step->kind != StepKind::ExpectLog) {
            r += PreviousExpected();
            r += RecentLog(cursor, logUpTo == SIZE_MAX ? log.size() : logUpTo + 1);
        }
        while (!r.empty() && r.back() == '\n')
            r.pop_back();
        result.failure = r;
    }

    // ---- frames ----------------------------------------------------------------------
    bool Frame() {
        if (failed)
            return false;
        if (engine.time.frameCount >= limit) {
            Fail(current, "the run reached its limit of " + std::to_string(limit) + " frames");
            return false;
        }
        player.BeforeFrame();
        engine.Step(frameSeconds);
        FlushTrace();
        if (opt.afterFrame && !failed && !opt.afterFrame()) {
            Fail(current, "stopped at frame " + std::to_string(engine.time.frameCount));
            result.stopped = true;
        }
        return !failed;
    }
    bool Frames(int n) {
        for (int i = 0; i < n; ++i) {
            if (!Frame())
                return false;
        }
        return true;
    }

    // ---- lookups ---------------------------------------------------------------------
    SceneObject* Object(const std::string& path) {
        std::string error;
        SceneObject* o = FindByPath(engine.GetScene(), path, &error);
        if (!o)
            Fail(current, error);
        return o;
    }
    bool Resolve(const StepTarget& t, Vec3& out) {
        if (t.point) {
            out = *t.point + t.offset;
            return true;
        }
        SceneObject* o = Object(t.object);
        if (!o)
            return false;
        out = o->GetTransform().Position() + t.offset;
        return true;
    }
    Component* ComponentOf(SceneObject& o, const std::string& type) {
        const TypeRegistry* reg = engine.Registry();
        if (!reg) {
            Fail(current, "the engine has no type registry to read components through");
            return nullptr;
        }
        if (!reg->Find(type)) {
            std::string hint;
            const auto near = reg->Suggest(type);
            if (!near.empty())
                hint = " (did you mean " + Quoted(near.front()) + "?)";
            Fail(current, "no component type " + Quoted(type) + " is registered" + hint);
            return nullptr;
        }
        Component* c = FindComponentOfType(o, *reg, type);
        if (!c) {
            std::string have;
            for (const auto& comp : o.Components())
                have += std::string(have.empty() ? "" : ", ") + comp->TypeName();
            Fail(current, "'" + PathOf(o) + "' has no " + type +
                              " (it has: " + (have.empty() ? "no components" : have) + ")");
        }
        return c;
    }

    // ---- actions ---------------------------------------------------------------------
    // Moves a hand (or the head) by `delta` in a straight line, reaching it at the last frame.
    bool MoveBy(bool head, PlayerHand hand, const Vec3& delta, int frames) {
        const Vec3 start = head ? player.HeadPosition() : player.HandPosition(hand);
        for (int f = 1; f <= frames; ++f) {
            const Vec3 at = start + delta * (static_cast<float>(f) / static_cast<float>(frames));
            if (head)
                player.SetHeadPosition(at);
            else
                player.SetHandPosition(hand, at);
            if (!Frame())
                return false;
        }
        return true;
    }
    bool PointAt(PlayerHand hand, const Vec3& target, int frames) {
        for (int f = 0; f < frames; ++f) {
            player.AimHand(hand, target);
            if (!Frame())
                return false;
        }
        return true;
    }

    bool RunAction(const PlaythroughStep& s) {
        Vec3 target{0.0f};
        switch (s.kind) {
            case StepKind::Wait:
                return Frames(s.seconds ? static_cast<int>(std::llround(*s.seconds * frameRate)) : s.frames);
            case StepKind::Move: {
                if (!Resolve(s.target, target))
                    return false;
                const Vec3 from = s.head ? player.HeadPosition() : player.HandPosition(s.hand);
                return MoveBy(s.head, s.hand, target - from, s.frames);
            }
            case StepKind::Point:
                if (!Resolve(s.target, target))
                    return false;
                return PointAt(s.hand, target, s.frames);
            case StepKind::Click:
                if (!Resolve(s.target, target))
                    return false;
                if (!PointAt(s.hand, target, s.frames))
                    return false;
                player.SetInput(s.hand, ControllerInput::Trigger, true);
                if (!Frame())
                    return false;
                player.SetInput(s.hand, ControllerInput::Trigger, false);
                return Frame();
            case StepKind::Grab: {
                SceneObject* o = Object(s.target.object);
                if (!o)
                    return false;
                target = player.GrabTarget(*o) + s.target.offset;
                if (!MoveBy(false, s.hand, target - player.GrabPoint(s.hand), s.frames))
                    return false;
                player.SetInput(s.hand, ControllerInput::Grip, true);
                for (int f = 0; f < 10; ++f) {
                    if (!Frame())
                        return false;
                    if (player.Holds(s.hand, *o))
                        return true;
                }
                Fail(&s, "the " + std::string(HandName(s.hand)) + " hand did not pick up '" + PathOf(*o) +
                             "' within 10 frames of closing its grip (" + player.Describe(s.hand) + ")");
                return false;
            }
            case StepKind::Release:
                player.SetInput(s.hand, ControllerInput::Grip, false);
                return Frame();
            case StepKind::Put: {
                if (!Resolve(s.target, target))
                    return false;
                const Vec3 from = player.HeldPosition(s.hand);
                if (!MoveBy(false, s.hand, target - from, s.frames))
                    return false;
                // One still frame first, so that the hand lets go without throwing.
                if (!Frame())
                    return false;
                player.SetInput(s.hand, ControllerInput::Grip, false);
                return Frame();
            }
            case StepKind::Press:
                player.SetInput(s.hand, s.input, true);
                if (!Frames(s.frames))
                    return false;
                player.SetInput(s.hand, s.input, false);
                return Frame();
            case StepKind::Hold:
                player.SetInput(s.hand, s.input, true);
                return true;
            case StepKind::Lift:
                player.SetInput(s.hand, s.input, false);
                return true;
            case StepKind::Teleport:
                if (!Resolve(s.target, target))
                    return false;
                player.Teleport(target);
                return true;
            case StepKind::Call:
                return Call(s);
            case StepKind::Pose:
                for (int d = 0; d < 3; ++d) {
                    if (s.poseGiven[d])
                        player.SetPose(d, s.poses[d]);
                }
                return Frames(s.frames);
            case StepKind::Key:
            case StepKind::Button:
                return KeyOrButton(s);
            case StepKind::TimeChange:
                if (s.newFrameRate) {
                    frameRate = *s.newFrameRate;
                    frameSeconds = static_cast<float>(1.0 / frameRate);
                }
                if (s.newTimeScale)
                    engine.time.timeScale = static_cast<float>(*s.newTimeScale);
                return true;
            default:
                break;
        }
        return true;
    }

    // Keyboard keys and named buttons go into the input system's raw state, latched at the
    // next input update; a button is worked through the first key the project binds to it.
    bool KeyOrButton(const PlaythroughStep& s) {
        InputSystem& input = InputSystem::Of(engine);
        KeyCode key = KeyCodeFromExactName(s.inputName);
        if (s.kind == StepKind::Button) {
            const std::vector<KeyCode> keys = input.KeysOfButton(s.inputName);
            if (keys.empty()) {
                std::string known;
                for (const std::string& b : engine.settings.inputButtons)
                    known += (known.empty() ? "" : ", ") + Quoted(b.substr(0, b.find('=')));
                Fail(&s, "the project defines no input button " + Quoted(s.inputName) +
                             " with a key (it defines: " + (known.empty() ? "none" : known) + ")");
                return false;
            }
            key = keys.front();
        }
        switch (s.keyAction) {
            case PlaythroughStep::KeyAction::Hold:
                input.SetKey(key, true);
                return true;
            case PlaythroughStep::KeyAction::Release:
                input.SetKey(key, false);
                return true;
            case PlaythroughStep::KeyAction::Press:
                input.SetKey(key, true);
                if (!Frames(s.frames))
                    return false;
                input.SetKey(key, false);
                return Frame();
        }
        return true;
    }

    bool Call(const PlaythroughStep& s) {
        SceneObject* o = Object(s.target.object);
        if (!o)
            return false;
        Component* c = ComponentOf(*o, s.component);
        if (!c)
            return false;
        const TypeInfo* type = engine.Registry()->TypeOf(*c);
        const OperationInfo* op = type ? type->FindOperation(s.operation) : nullptr;
        if (!op) {
            Fail(&s, s.component + " has no public operation " + Quoted(s.operation));
            return false;
        }
        Argument arg;
        arg.kind = op->arg;
        const json& a = s.argument;
        bool ok = true;
        switch (op->arg) {
            case ValueKind::None:
                ok = a.is_null();
                break;
            case ValueKind::Bool:
                ok = a.is_boolean() && (arg.b = a.get<bool>(), true);
                break;
            case ValueKind::Int:
                ok = a.is_number_integer() && (arg.i = a.get<int>(), true);
                break;
            case ValueKind::Float:
                ok = a.is_number() && (arg.f = a.get<float>(), true);
                break;
            case ValueKind::String:
                ok = a.is_string() && (arg.s = a.get<std::string>(), true);
                break;
            case ValueKind::Vec3:
                ok = a.is_array() && a.size() == 3;
                if (ok)
                    arg.v = Vec3(a[0].get<float>(), a[1].get<float>(), a[2].get<float>());
                break;
            case ValueKind::Color:
                ok = a.is_array() && a.size() == 4;
                if (ok)
                    arg.c = Color{a[0].get<float>(), a[1].get<float>(), a[2].get<float>(), a[3].get<float>()};
                break;
            case ValueKind::Object: {
                ok = a.is_string();
                if (ok) {
                    SceneObject* t = Object(a.get<std::string>());
                    if (!t)
                        return false;
                    arg.object = t;
                }
                break;
            }
            case ValueKind::Opaque:
                ok = false;
                break;
        }
        if (!ok) {
            Fail(&s,
                 s.component + "." + s.operation + " takes " +
                     (op->arg == ValueKind::None ? std::string("no argument")
                                                 : std::string("a ") + ValueKindName(op->arg) + " argument") +
                     ", not " + a.dump());
            return false;
        }
        CallInto(c, s.operation.c_str(), [&] { op->invoke(c, arg); });
        return !failed;
    }

    // ---- expectations ----------------------------------------------------------------
    std::optional<size_t> FindLog(const PlaythroughStep& s, size_t from) const {
        for (size_t i = from; i < log.size(); ++i) {
            if (LineMatches(s, log[i].text))
                return i;
        }
        return std::nullopt;
    }

    bool ExpectLog(const PlaythroughStep& s) {
        const int within = s.within >= 0 ? s.within : p.within;
        const int64_t startFrame = engine.time.frameCount;
        for (int f = 0;; ++f) {
            if (auto i = FindLog(s, cursor)) {
                cursor = *i + 1;
                hasExpected = true;
                lastExpected = *i;
                return true;
            }
            if (f == within)
                break;
            if (!Frame())
                return false;
        }
        std::string r = "not seen within " + std::to_string(within) + " frames (frames " +
                        std::to_string(startFrame) + " to " + std::to_string(engine.time.frameCount) + ")\n";
        r += PreviousExpected();
        if (auto earlier = FindLog(s, 0); earlier && *earlier < cursor) {
            r += "  it was logged earlier, at frame " + std::to_string(log[*earlier].frame) +
                 ", before the previous expected line\n";
        }
        r += RecentLog(cursor, log.size());
        Fail(&s, r);
        return false;
    }

    // Polls `check` now and after each of up to `within` frames; `check` returns an empty
    // text when the expectation holds, else what was seen, and sets `hard` for a problem
    // that waiting cannot fix.
    template <class F>
    bool Poll(const PlaythroughStep& s, F check) {
        std::string seen;
        for (int f = 0;; ++f) {
            bool hard = false;
            seen = check(hard);
            if (failed)
                return false;
            if (seen.empty())
                return true;
            if (hard || f >= s.within)
                break;
            if (!Frame())
                return false;
        }
        Fail(&s, seen + (s.within > 0 ? " (waited " + std::to_string(s.within) + " frames)" : ""));
        return false;
    }

    bool ExpectField(const PlaythroughStep& s) {
        return Poll(s, [&](bool& hard) -> std::string {
            SceneObject* o = Object(s.target.object);
            if (!o)
                return "x";
            Component* c = ComponentOf(*o, s.component);
            if (!c)
                return "x";
            const TypeInfo* type = engine.Registry()->TypeOf(*c);
            const FieldInfo* f = type ? type->FindField(s.field) : nullptr;
            if (!f) {
                hard = true;
                std::vector<std::string> names;
                if (type) {
                    for (const auto& fi : type->fields)
                        names.push_back(fi.name);
                }
                const std::string near = ClosestName(s.field, names);
                return s.component + " describes no field " + Quoted(s.field) +
                       (near.empty() ? "" : " (did you mean " + Quoted(near) + "?)");
            }
            const json actual = ReadField(*c, *f);
            std::string why;
            if (FieldMatches(s.equals, actual, s.tolerance, &why))
                return {};
            return "expected " + s.equals.dump() + ", but " + s.field + " " + why;
        });
    }

    bool ExpectActive(const PlaythroughStep& s) {
        return Poll(s, [&](bool&) -> std::string {
            SceneObject* o = Object(s.target.object);
            if (!o)
                return "x";
            const bool value = s.inHierarchy ? o->ActiveInHierarchy() : o->ActiveSelf();
            if (value == s.equals.get<bool>())
                return {};
            return std::string("'") + PathOf(*o) + "' is " + (value ? "active" : "inactive") +
                   (s.inHierarchy ? " in the hierarchy" : "");
        });
    }

    bool ExpectNear(const PlaythroughStep& s) {
        return Poll(s, [&](bool&) -> std::string {
            SceneObject* o = Object(s.target.object);
            if (!o)
                return "x";
            StepTarget t;
            if (s.equals.contains("point")) {
                const json& pt = s.equals["point"];
                t.point = Vec3(pt[0].get<float>(), pt[1].get<float>(), pt[2].get<float>());
            } else {
                t.object = s.equals["object"].get<std::string>();
            }
            const json& off = s.equals["offset"];
            t.offset = Vec3(off[0].get<float>(), off[1].get<float>(), off[2].get<float>());
            Vec3 target{0.0f};
            if (!Resolve(t, target))
                return "x";
            const Vec3 at = o->GetTransform().Position();
            const float d = glm::length(at - target);
            if (d <= s.tolerance)
                return {};
            char buf[160];
            std::snprintf(buf, sizeof buf,
                          "'%s' stands at (%.3f, %.3f, %.3f), %.3f m from (%.3f, %.3f, %.3f)",
                          PathOf(*o).c_str(), at.x, at.y, at.z, d, target.x, target.y, target.z);
            return buf;
        });
    }

    bool TraceMatches(const PlaythroughStep& s, const TraceEntry& e) const {
        if (e.kind != s.traceKind)
            return false;
        if (!s.target.object.empty() && e.object != s.target.object)
            return false;
        return e.text.find(s.line) != std::string::npos;
    }

    bool ExpectTrace(const PlaythroughStep& s) {
        const int within = s.within >= 0 ? s.within : p.within;
        const int64_t startFrame = engine.time.frameCount;
        const auto& entries = engine.trace.Entries();
        for (int f = 0;; ++f) {
            for (size_t i = traceCursor; i < entries.size(); ++i) {
                if (TraceMatches(s, entries[i])) {
                    traceCursor = i + 1;
                    return true;
                }
            }
            if (f == within)
                break;
            if (!Frame())
                return false;
        }
        std::string r = "no such trace entry within " + std::to_string(within) + " frames (frames " +
                        std::to_string(startFrame) + " to " + std::to_string(engine.time.frameCount) + ")\n";
        std::string seen;
        int shown = 0;
        for (size_t i = entries.size(); i > traceCursor && shown < 8; --i) {
            if (entries[i - 1].kind != s.traceKind)
                continue;
            seen = "    " + Trace::Format(entries[i - 1]) + "\n" + seen;
            ++shown;
        }
        r += seen.empty() ? "  no " + s.traceKind + " entries since the previous expected one\n"
                          : "  latest " + s.traceKind + " entries since the previous expected one:\n" + seen;
        Fail(&s, r);
        return false;
    }

    bool RunExpectation(const PlaythroughStep& s) {
        switch (s.kind) {
            case StepKind::ExpectLog:
                return ExpectLog(s);
            case StepKind::ExpectNoLog:
                nevers.push_back(&s);
                return true;
            case StepKind::ExpectField:
                return ExpectField(s);
            case StepKind::ExpectActive:
                return ExpectActive(s);
            case StepKind::ExpectNear:
                return ExpectNear(s);
            case StepKind::ExpectTrace:
                return ExpectTrace(s);
            default:
                return true;
        }
    }

    // The runner's own lines are marked "[playthrough]" so they are never mistaken for the
    // scene's. Subscriptions are owned by the component so they end with it.
    void SubscribeCallbacks() {
        Scene& scene = engine.GetScene();
        Engine* e = &engine;
        for (DoorUnlockListener* d : scene.FindComponents<DoorUnlockListener>(true)) {
            const std::string line = "[playthrough] " + d->Owner().Name() + ": OnDoorUnlocked raised";
            d->OnDoorUnlocked.Subscribe([e, line] { e->log.Info(line); }, d, "playthrough OnDoorUnlocked");
        }
        for (LockableObject* l : scene.FindComponents<LockableObject>(true)) {
            const std::string line = "[playthrough] " + l->Owner().Name() + ": OnUnlocked raised";
            l->OnUnlocked.Subscribe([e, line] { e->log.Info(line); }, l, "playthrough OnUnlocked");
        }
    }

    RunResult Run() {
        limit = opt.frameLimit > 0 ? opt.frameLimit : p.maxFrames;
        engine.log.AddSink(this);
        SubscribeCallbacks();
        FlushTrace();
        for (const PlaythroughStep& s : p.steps) {
            current = &s;
            if (opt.trace)
                Emit(Stamp(engine.time.frameCount, engine.time.time) + "STEP " + s.where + " " +
                     s.Describe());
            const bool ok = s.IsExpectation() ? RunExpectation(s) : RunAction(s);
            if (!ok || failed)
                break;
            ++result.stepsRun;
            if (s.IsExpectation())
                ++result.expectationsHeld;
        }
        if (!failed) {
            current = nullptr;
            for (int i = 0; i < p.settleFrames && !failed && engine.time.frameCount < limit; ++i)
                Frame();
        }
        engine.log.RemoveSink(this);
        result.passed = !failed;
        result.frames = engine.time.frameCount;
        result.simulatedSeconds = engine.time.time;
        return std::move(result);
    }
};

PlaythroughRunner::PlaythroughRunner(Engine& engine, const Playthrough& playthrough, RunOptions options)
    : state_(std::make_unique<State>(engine, playthrough, options)) {}

PlaythroughRunner::~PlaythroughRunner() = default;

RunResult PlaythroughRunner::Run() {
    return state_->Run();
}

}  // namespace keyhole
