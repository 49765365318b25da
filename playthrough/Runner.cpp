#include "playthrough/Runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <sstream>

#include "engine/ArgumentCodec.h"
#include "engine/Button.h"
#include "engine/ClosestName.h"
#include "engine/Connection.h"
#include "engine/Dropdown.h"
#include "engine/Json.h"
#include "engine/LogRepeat.h"
#include "engine/Reflection.h"
#include "engine/TextEscape.h"
#include "engine/physics/Collision.h"
#include "playthrough/InputActions.h"
#include "playthrough/PlayerDriver.h"
#include "playthrough/SceneQuery.h"
#include "scenefile/SceneFile.h"
#include "xr/InputAction.h"
#include "xr/InputActionProperty.h"
#include "xr/InputSystem.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"
#include "xr/KeyCode.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"
#include "xr/XRDeviceState.h"
#include "xr/XRFeatures.h"
#include "xr/XRNode.h"
#include "xr/XrTypes.h"

namespace keyhole {

namespace {
// What a type without a description has; a conditional over these stays a reference (no copy).
const std::vector<FieldInfo> kNoFields;
const std::vector<CallbackInfo> kNoCallbacks;
}  // namespace

namespace {

using nlohmann::json;

std::string Stamp(int64_t frame, double time) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "[frame %lld t=%.3f] ", static_cast<long long>(frame), time);
    return buf;
}

bool LineMatches(const PlaythroughStep& s, const LogLine& line) {
    if (s.level && *s.level != line.level)
        return false;
    return s.contains ? line.text.find(s.line) != std::string::npos : line.text == s.line;
}

// Angle in degrees between two rotations.
double AngleBetween(const Quat& a, const Quat& b) {
    const double dot = std::min(1.0, std::fabs(static_cast<double>(glm::dot(a, b))));
    return glm::degrees(2.0 * std::acos(dot));
}

bool SameObjectName(const std::string& expected, const std::string& path) {
    if (expected == path)
        return true;
    const size_t slash = path.rfind('/');
    return expected.find('/') == std::string::npos && slash != std::string::npos &&
           path.substr(slash + 1) == expected;
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

}  // namespace

// The log lines a run still needs, by their index since the run began: lines no
// expectation can reach any more are dropped from the front, so memory does not grow with
// the run's length (see PlaythroughRunner::State::DropOldLines).
class LogWindow {
public:
    void push_back(const LogLine& line) { lines_.push_back(line); }
    size_t size() const { return base_ + lines_.size(); }
    /// Index of the oldest line kept.
    size_t base() const { return base_; }
    const LogLine& operator[](size_t index) const { return lines_[index - base_]; }
    void DropBefore(size_t index) {
        while (base_ < index && !lines_.empty()) {
            lines_.pop_front();
            ++base_;
        }
    }

private:
    std::deque<LogLine> lines_;
    size_t base_ = 0;
};

std::string RunResult::OutputText() const {
    std::string out;
    for (const auto& l : output) {
        out += l;
        out += '\n';
    }
    return out;
}

struct PlaythroughRunner::State : LogSink {
    // The log is watched from construction on, so that lines written while the scene is
    // built and enabled (frame 0) are part of the run like any other.
    State(Engine& e, const Playthrough& pt, RunOptions o)
        : engine(e), p(pt), opt(o), frameRate(pt.frameRate), frameSeconds(pt.FrameSeconds()) {
        engine.log.AddSink(this);
        for (size_t i = 0; i < p.steps.size(); ++i) {
            if (p.steps[i].kind == StepKind::ExpectLog)
                lastLogStep = i;
        }
        dropTrace =
            !opt.keepTrace && std::none_of(p.steps.begin(), p.steps.end(), [](const PlaythroughStep& s) {
                return s.kind == StepKind::ExpectTrace || s.kind == StepKind::ExpectNoTrace ||
                       s.kind == StepKind::ExpectTraceCount;
            });
    }
    ~State() override {
        if (attached)
            engine.log.RemoveSink(this);
    }

    Engine& engine;
    const Playthrough& p;
    RunOptions opt;
    // Made when the run starts: it finds the scene's rig, which may be loaded after construction.
    std::unique_ptr<PlayerDriver> player;
    ScopedConnection sceneChanges;
    RunResult result;
    bool attached = true;

    // A never-expectation in force up to and including frame `until`.
    struct Never {
        const PlaythroughStep* step;
        int64_t until;
    };
    std::vector<Never> traceNevers;  // noTrace expectations
    // Error lines not (yet) matched by a log expectation, with the step that was running.
    struct PendingError {
        size_t index;
        const PlaythroughStep* step;
        bool beforeRun;
    };
    std::vector<PendingError> pendingErrors;
    bool started = false;

    LogWindow log;
    LogRepeatCollapser repeats;
    bool dropTrace = false;         // no step reads past trace entries: drop them once shown
    size_t lastLogStep = SIZE_MAX;  // index of the last log expectation (SIZE_MAX: none)
    bool stepsDone = false;         // every step has run; the settle frames remain
    size_t traceFlushed = 0;
    size_t traceCursor = 0;                        // first trace index the next trace expectation may match
    size_t hapticCursor = 0;                       // first trace index the next haptic expectation may match
    std::map<std::string, std::string> lastState;  // kind and object -> last traced state
    size_t cursor = 0;                             // first log index the next log expectation may match
    bool hasExpected = false;                      // a log expectation has matched
    size_t lastExpected = 0;                       // index of the line it matched
    LogLine lastExpectedLine;                      // and the line, kept when older lines go
    std::vector<Never> nevers;                     // noLog expectations in force
    const PlaythroughStep* current = nullptr;
    bool failed = false;
    int64_t limit = 0;
    // The frame rate in force (a "time" step changes it) and the length of one frame.
    double frameRate;
    float frameSeconds;

    // ---- output ----------------------------------------------------------------------
    void Emit(std::string line) {
        // Step lines name what the playthrough file names: one line each, whatever it holds.
        if (!IsPlainText(line))
            line = EscapeText(line);
        if (opt.out)
            *opt.out << line << '\n';
        if (opt.keepOutput)
            result.output.push_back(std::move(line));
    }
    void FlushTrace() {
        const auto& entries = engine.trace.Entries();
        if (entries.size() < traceFlushed)
            traceFlushed = 0;
        for (size_t i = traceFlushed; i < entries.size() && !failed; ++i) {
            for (const Never& n : traceNevers) {
                if (entries[i].frame <= n.until && TraceMatches(*n.step, entries[i])) {
                    Fail(n.step, "the trace entry appeared at frame " + std::to_string(entries[i].frame) +
                                     ":\n    " + Trace::Format(entries[i]));
                    break;
                }
            }
        }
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
        if (dropTrace) {
            engine.trace.Clear();
            traceFlushed = 0;
        }
    }
    void Write(const LogLine& line) override {
        FlushTrace();  // whatever was traced before this line came before it
        log.push_back(line);
        // What is shown collapses repeats; expectations still see every line.
        repeats.Add(line, [this](const std::string& text) { Emit(text); });
        if (failed)
            return;
        const size_t index = log.size() - 1;
        for (const Never& n : nevers) {
            if (line.frame <= n.until && LineMatches(*n.step, line)) {
                Fail(n.step,
                     "the line appeared at frame " + std::to_string(line.frame) + ":\n    " +
                         FormatLogLine(line),
                     index);
                return;
            }
        }
        // An error line fails the run unless a log expectation among the ones that directly
        // follow the step that logged it (or that are waiting right then) matches it.
        if (line.level == LogLevel::Error && !p.allowErrors)
            pendingErrors.push_back({index, current, !started});
        DropOldLines();
    }

    // Lines a failure report shows at most.
    static constexpr size_t kRecentLines = 12;
    // Keeps what an expectation can still reach: from the cursor on while a log expectation
    // is still to come (at the current step or later), from the first unmatched error, and
    // the last lines for failure reports.
    void DropOldLines() {
        if (!started)
            return;
        size_t keep = log.size() > kRecentLines ? log.size() - kRecentLines : 0;
        const size_t step = stepsDone ? p.steps.size()
                            : current ? static_cast<size_t>(current - p.steps.data())
                                      : 0;
        if (lastLogStep != SIZE_MAX && step <= lastLogStep)
            keep = std::min(keep, cursor);
        if (!pendingErrors.empty())
            keep = std::min(keep, pendingErrors.front().index);
        log.DropBefore(keep);
    }

    // Lines a log expectation matched are expected, errors included.
    void Expected(size_t index) {
        pendingErrors.erase(std::remove_if(pendingErrors.begin(), pendingErrors.end(),
                                           [&](const PendingError& e) { return e.index == index; }),
                            pendingErrors.end());
    }

    bool CheckErrors() {
        if (failed || pendingErrors.empty())
            return !failed;
        const PendingError e = pendingErrors.front();
        const LogLine& line = log[e.index];
        const std::string when = "at frame " + std::to_string(line.frame) +
                                 (e.beforeRun ? " while the scene was built, before the first step" : "");
        Fail(e.step,
             "an error was logged " + when +
                 " (expect it with a \"log\" expectation right after the step, or set \"allowErrors\": true "
                 "to allow errors):\n    " +
                 FormatLogLine(line),
             e.index);
        return false;
    }

    // ---- failures --------------------------------------------------------------------
    std::string RecentLog(size_t from, size_t upTo) const {
        std::string out;
        upTo = std::min(upTo, log.size());
        if (from >= upTo)
            return "  nothing was logged since then\n";
        const size_t kShown = kRecentLines;
        const size_t start = std::max(upTo - from > kShown ? upTo - kShown : from, log.base());
        out += "  log since then" +
               std::string(start > from ? " (last " + std::to_string(kShown) + " lines)" : "") + ":\n";
        for (size_t i = start; i < upTo; ++i)
            out += "    " + FormatLogLine(log[i]) + "\n";
        return out;
    }
    std::string PreviousExpected() const {
        if (!hasExpected)
            return "  counting from the start of the run\n";
        return "  after the previous expected line " + Quoted(lastExpectedLine.text) + " at frame " +
               std::to_string(lastExpectedLine.frame) + "\n";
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
        player->BeforeFrame();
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
    // The step's object (`object`) and its component (`component`); a failure is reported.
    Component* StepComponent(const PlaythroughStep& s) {
        SceneObject* o = Object(s.target.object);
        return o ? ComponentOf(*o, s.component) : nullptr;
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
        const Vec3 start = head ? player->HeadPosition() : player->HandPosition(hand);
        for (int f = 1; f <= frames; ++f) {
            const Vec3 at = start + delta * (static_cast<float>(f) / static_cast<float>(frames));
            if (head)
                player->SetHeadPosition(at);
            else
                player->SetHandPosition(hand, at);
            if (!Frame())
                return false;
        }
        return true;
    }
    bool PointAt(PlayerHand hand, const Vec3& target, int frames) {
        for (int f = 0; f < frames; ++f) {
            player->AimHand(hand, target);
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
                const Vec3 from = s.head ? player->HeadPosition() : player->HandPosition(s.hand);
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
                player->SetInput(s.hand, ControllerInput::Trigger, true);
                if (!Frame())
                    return false;
                player->SetInput(s.hand, ControllerInput::Trigger, false);
                return Frame();
            case StepKind::Grab: {
                SceneObject* o = Object(s.target.object);
                if (!o)
                    return false;
                target = player->GrabTarget(*o) + s.target.offset;
                if (!MoveBy(false, s.hand, target - player->GrabPoint(s.hand), s.frames))
                    return false;
                player->SetInput(s.hand, ControllerInput::Grip, true);
                for (int f = 0; f < 10; ++f) {
                    if (!Frame())
                        return false;
                    if (player->Holds(s.hand, *o)) {
                        if (!s.expectFailure)
                            return true;
                        Fail(&s, "the " + std::string(HandName(s.hand)) + " hand picked up '" + PathOf(*o) +
                                     "', which was expected to refuse it");
                        return false;
                    }
                }
                if (s.expectFailure)
                    return true;
                Fail(&s, "the " + std::string(HandName(s.hand)) + " hand did not pick up '" + PathOf(*o) +
                             "' within 10 frames of closing its grip (" + player->Describe(s.hand) + ")");
                return false;
            }
            case StepKind::Release:
                player->SetInput(s.hand, ControllerInput::Grip, false);
                return Frame();
            case StepKind::Put: {
                if (!Resolve(s.target, target))
                    return false;
                const Vec3 from = player->HeldPosition(s.hand);
                if (!MoveBy(false, s.hand, target - from, s.frames))
                    return false;
                // One still frame first, so that the hand lets go without throwing.
                if (!Frame())
                    return false;
                player->SetInput(s.hand, ControllerInput::Grip, false);
                return Frame();
            }
            case StepKind::Press:
                player->SetInput(s.hand, s.input, true);
                if (!Frames(s.frames))
                    return false;
                player->SetInput(s.hand, s.input, false);
                return Frame();
            case StepKind::Hold:
                player->SetInput(s.hand, s.input, true);
                return true;
            case StepKind::Lift:
                player->SetInput(s.hand, s.input, false);
                return true;
            case StepKind::Teleport:
                if (!Resolve(s.target, target))
                    return false;
                player->Teleport(target);
                return true;
            case StepKind::Device:
                player->SetDeviceConnected(static_cast<XRNode>(s.deviceNode), s.deviceConnected);
                return true;
            case StepKind::Call:
                return Call(s);
            case StepKind::Pose:
                for (int d = 0; d < 3; ++d) {
                    if (s.poseGiven[d])
                        player->SetPose(d, s.poses[d]);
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
            case StepKind::Path:
                return PathAction(s);
            case StepKind::Orbit:
                return OrbitAction(s);
            case StepKind::Select:
                return Select(s);
            case StepKind::Action:
                return DriveAction(s);
            case StepKind::Feature:
                return SetFeature(s);
            case StepKind::Enable:
            case StepKind::Activate:
                return EnableOrActivate(s);
            case StepKind::SetField:
                return SetField(s);
            case StepKind::Destroy:
                return DestroyAction(s);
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

    // Waypoints are resolved when the step begins; the player walks the legs frame by frame.
    bool PathAction(const PlaythroughStep& s) {
        std::vector<std::pair<Vec3, int>> legs;
        int total = 0;
        for (size_t i = 0; i < s.waypoints.size(); ++i) {
            Vec3 at{0.0f};
            if (!Resolve(s.waypoints[i], at))
                return false;
            legs.emplace_back(at, s.waypointFrames[i]);
            total += s.waypointFrames[i];
        }
        player->MoveHandAlong(s.hand, std::move(legs));
        return Frames(total);
    }

    bool OrbitAction(const PlaythroughStep& s) {
        Vec3 pivot = player->HandPosition(s.hand);
        if (s.target.IsSet() && !Resolve(s.target, pivot))
            return false;
        player->OrbitHand(s.hand, pivot, s.axis, static_cast<float>(s.angle), s.frames, s.turn);
        return Frames(s.frames);
    }

    // The only records operations take are collision records: {"object": path, "contacts":
    // [{"point": [x, y, z], "normal": [x, y, z]}, ...]}, every member optional.
    bool CollisionArgument(const PlaythroughStep& s, const json& a, Collision& out) {
        auto vec = [](const json& v, Vec3& to) {
            if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
                return false;
            to = Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
            return true;
        };
        if (!a.is_object())
            return false;
        for (const auto& [key, value] : a.items()) {
            if (key == "object" && value.is_string()) {
                SceneObject* other = Object(value.get<std::string>());
                if (!other)
                    return false;
                out.object = other;
            } else if (key == "contacts" && value.is_array()) {
                for (const json& c : value) {
                    ContactPoint point;
                    if (!c.is_object())
                        return false;
                    for (const auto& [ck, cv] : c.items()) {
                        if (!((ck == "point" && vec(cv, point.point)) ||
                              (ck == "normal" && vec(cv, point.normal))))
                            return false;
                    }
                    out.contacts.push_back(point);
                }
            } else {
                return false;
            }
        }
        (void)s;
        return true;
    }

    bool Select(const PlaythroughStep& s) {
        SceneObject* o = Object(s.target.object);
        if (!o)
            return false;
        auto* dropdown = o->GetComponent<Dropdown>();
        if (!dropdown) {
            Fail(&s, "'" + PathOf(*o) + "' has no Dropdown");
            return false;
        }
        const auto& options = dropdown->Options();
        int index = -1;
        if (s.option.is_string()) {
            const auto it = std::find(options.begin(), options.end(), s.option.get<std::string>());
            if (it != options.end())
                index = static_cast<int>(it - options.begin());
        } else if (s.option.get<int64_t>() < static_cast<int64_t>(options.size())) {
            index = static_cast<int>(s.option.get<int64_t>());
        }
        if (index < 0) {
            std::string list;
            for (const auto& text : options)
                list += (list.empty() ? "\"" : ", \"") + text + "\"";
            Fail(&s, "'" + PathOf(*o) + "' has no option " + s.option.dump() +
                         " (its options: " + (list.empty() ? "none" : list) + ")");
            return false;
        }
        bool chosen = false;
        CallInto(dropdown, "Choose", [&] { chosen = dropdown->Choose(index); });
        if (failed)
            return false;
        if (!chosen) {
            Fail(&s,
                 "'" + PathOf(*o) + "' cannot be used now (disabled, inactive, not interactable or hidden)");
            return false;
        }
        return Frame();
    }

    bool DriveAction(const PlaythroughStep& s) {
        std::string known;
        InputAction* action = nullptr;
        if (s.actionName.empty()) {
            action = ActionOfComponent(s);
            if (!action)
                return false;
        } else {
            action = FindInputAction(engine, s.actionName, known);
        }
        if (!action) {
            Fail(&s,
                 "no input action named '" + s.actionName + "'" +
                     (known.empty() ? std::string(" (the scene has none)") : " (there are: " + known + ")"));
            return false;
        }
        if (!action->IsEnabled()) {
            Fail(&s, "input action '" + (s.actionName.empty() ? action->name : s.actionName) +
                         "' is not enabled: no component uses it now");
            return false;
        }
        if (s.actionMode == "release") {
            action->StopSimulating();
            return true;
        }
        // A number given to a two-axis action is its x.
        const nlohmann::json& v = s.actionValue;
        const float value = s.actionMode != "value" ? 1.0f : v.is_array() ? 0.0f : v.get<float>();
        Vec2 axis = action->type == InputAction::Type::TwoAxis ? Vec2(value, 0.0f) : Vec2(0.0f);
        if (v.is_array())
            axis = Vec2(v[0].get<float>(), v[1].get<float>());
        action->Simulate(value, axis);
        if (s.actionMode == "hold" || s.frames == 0)
            return true;
        if (!Frames(s.frames))
            return false;
        action->StopSimulating();
        return Frame();
    }

    // ---- devices and scene-author steps ----------------------------------------------
    // The action a component's InputActionProperty field holds; `field` may be left out
    // when the component has one such field.
    InputAction* ActionOfComponent(const PlaythroughStep& s) {
        SceneObject* o = Object(s.target.object);
        if (!o)
            return nullptr;
        Component* c = ComponentOf(*o, s.component);
        if (!c)
            return nullptr;
        const TypeInfo* type = engine.Registry()->TypeOf(*c);
        const FieldCodec* property = &FieldCodecFor<InputActionProperty>::Get();
        std::vector<const FieldInfo*> fields;
        for (const FieldInfo& f : type ? type->fields : kNoFields) {
            if (f.codec == property && (s.field.empty() || f.name == s.field))
                fields.push_back(&f);
        }
        std::vector<std::string> names;
        for (const FieldInfo& f : type ? type->fields : kNoFields) {
            if (f.codec == property)
                names.push_back(f.name);
        }
        const std::string who = "'" + PathOf(*o) + "' " + s.component;
        if (fields.size() != 1) {
            const std::string list = names.empty() ? "none" : JoinNames(names);
            if (!s.field.empty())
                Fail(&s, who + " has no input action field " + Quoted(s.field) +
                             " (its input action fields: " + list + ")");
            else
                Fail(&s, who + (names.empty()
                                    ? " has no input action field"
                                    : " has several input action fields: give \"field\" (" + list + ")"));
            return nullptr;
        }
        InputAction* action = static_cast<InputActionProperty*>(fields.front()->address(c))->Action();
        if (!action)
            Fail(&s, who + "." + fields.front()->name + " holds no input action");
        return action;
    }

    // A feature of the device at a node takes the step's value in the raw state (latched at
    // the next input update), for `frames` frames and then back to rest, or until set again.
    bool SetFeature(const PlaythroughStep& s) {
        InputSystem& input = InputSystem::Of(engine);
        const XRNode node = static_cast<XRNode>(s.deviceNode);
        XRDeviceState& device = input.RawDevice(node);
        if (!device.connected) {
            Fail(&s, "no device is connected at the node (a \"device\" step connects one)");
            return false;
        }
        const json& v = s.value;
        auto apply = [&](bool rest) {
            const bool on = !rest && v.is_boolean() && v.get<bool>();
            const float amount = rest || !v.is_number() ? 0.0f : v.get<float>();
            const std::string& f = s.feature;
            if (f == XRFeatures::kPrimaryButton)
                device.primaryButton = on;
            else if (f == XRFeatures::kSecondaryButton)
                device.secondaryButton = on;
            else if (f == XRFeatures::kMenuButton)
                device.menuButton = on;
            else if (f == XRFeatures::kPrimary2DAxisClick)
                device.primary2DAxisClick = on;
            else if (f == XRFeatures::kTriggerButton)  // the button follows the analog value
                device.trigger = on ? 1.0f : 0.0f;
            else if (f == XRFeatures::kGripButton)
                device.grip = on ? 1.0f : 0.0f;
            else if (f == "IsTracked")
                device.tracked = rest || on;
            else if (f == XRFeatures::kTrigger)
                device.trigger = amount;
            else if (f == XRFeatures::kGrip)
                device.grip = amount;
            else if (f == XRFeatures::kPrimary2DAxis)
                device.primary2DAxis = rest ? Vec2(0.0f) : Vec2(v[0].get<float>(), v[1].get<float>());
        };
        apply(false);
        if (s.frames == 0)
            return true;
        if (!Frames(s.frames))
            return false;
        apply(true);
        return Frame();
    }

    bool EnableOrActivate(const PlaythroughStep& s) {
        SceneObject* o = Object(s.target.object);
        if (!o)
            return false;
        if (s.kind == StepKind::Activate) {
            CallInto(o, "SetActive", [&] { o->SetActive(s.flag); });
            return !failed;
        }
        Component* c = ComponentOf(*o, s.component);
        if (!c)
            return false;
        CallInto(c, "SetEnabled", [&] { c->SetEnabled(s.flag); });
        return !failed;
    }

    // Reads a `set` step's value as a scene file's field value: the same codec, rules and
    // messages; references are object paths (optionally "path:Type"), assets the scene file's ids.
    class FieldEdit final : public FieldReadContext {
    public:
        explicit FieldEdit(State& state) : state_(state) {}
        void Problem(const JsonNode&, const std::string& pointer, std::string message) override {
            problems.push_back((pointer.empty() ? "" : pointer + ": ") + message);
        }
        EngineObject* ResolveReference(const JsonNode& n, const std::string& pointer, const std::string& what,
                                       const FieldInfo& f) override {
            std::string path = n.text;
            std::string type;
            if (const size_t colon = path.rfind(':'); colon != std::string::npos) {
                type = path.substr(colon + 1);
                path.resize(colon);
            }
            std::string error;
            SceneObject* o = FindByPath(state_.engine.GetScene(), path, &error);
            if (!o) {
                Problem(n, pointer, "reference " + keyhole::Quoted(n.text) + " not found: " + error);
                return nullptr;
            }
            const TypeRegistry* registry = state_.engine.Registry();
            std::vector<EngineObject*> candidates;
            if (type.empty() || type == SceneObject::kTypeName)
                candidates.push_back(o);
            if (type.empty() || type == Transform::kTypeName)
                candidates.push_back(&o->GetTransform());
            for (const auto& c : o->Components()) {
                if (type.empty() || (registry && registry->IsA(c->TypeName(), type)))
                    candidates.push_back(c.get());
            }
            for (EngineObject* c : candidates) {
                if (f.refAccepts && f.refAccepts(c))
                    return c;
            }
            Problem(n, pointer,
                    "reference of the wrong type: " + what + " takes a " + f.targetType + ", but " +
                        keyhole::Quoted(n.text) + " has none");
            return nullptr;
        }
        std::shared_ptr<Asset> FindAsset(const JsonNode& n, const std::string& pointer,
                                         const std::string& what) override {
            std::vector<std::string> ids;
            if (auto* file = state_.engine.GetSystem<SceneFileState>()) {
                if (auto asset = file->scene.FindAsset(n.text))
                    return asset;
                for (const auto& [id, asset] : file->scene.assets)
                    ids.push_back(id);
            }
            Problem(n, pointer,
                    "unknown asset id " + keyhole::Quoted(n.text) + " in " + what +
                        keyhole::DidYouMean(n.text, ids));
            return nullptr;
        }
        void ReadEvent(const FieldInfo& f, void*, const JsonNode& n, const std::string& pointer) override {
            Problem(n, pointer,
                    "the listeners of scene event " + keyhole::Quoted(f.name) + " are wiring, not a value");
        }
        const ProjectSettings& Settings() const override { return state_.engine.settings; }
        std::vector<std::string> problems;

    private:
        State& state_;
    };

    bool SetField(const PlaythroughStep& s) {
        Component* c = StepComponent(s);
        if (!c)
            return false;
        const TypeInfo* type = engine.Registry()->TypeOf(*c);
        const FieldInfo* f = type ? type->FindField(s.field) : nullptr;
        std::vector<std::string> names;
        for (const FieldInfo& fi : type ? type->fields : kNoFields) {
            if (!fi.readOnly)
                names.push_back(fi.name);
        }
        if (!f) {
            Fail(&s, "unknown field " + keyhole::Quoted(s.field) + " on " + s.component +
                         keyhole::DidYouMean(s.field, names));
            return false;
        }
        if (f->readOnly) {
            Fail(&s, "field " + keyhole::Quoted(s.field) + " of " + s.component +
                         " is run-time state and cannot be set");
            return false;
        }
        if (f->kind == FieldKind::Event) {
            Fail(&s, "field " + keyhole::Quoted(s.field) + " of " + s.component +
                         " is a scene event: its listeners are wiring, not a value");
            return false;
        }
        FieldEdit edit(*this);
        // The enabled flag is read like any bool, then set as an inspector's check box sets
        // it, so that the component's OnEnabled or OnDisabled runs.
        const bool enabledFlag = f->name == "enabled" && f->kind == FieldKind::Bool;
        bool enabled = c->IsEnabled();
        const bool ok = ParseField(*f, enabledFlag ? &enabled : f->address(c), s.value.dump(), edit);
        if (ok && edit.problems.empty() && enabledFlag)
            CallInto(c, "SetEnabled", [&] { c->SetEnabled(enabled); });
        if (failed)
            return false;
        if (!ok || !edit.problems.empty()) {
            std::string list;
            for (const std::string& problem : edit.problems)
                list += (list.empty() ? "" : "; ") + problem;
            Fail(&s, "'" + PathOf(c->Owner()) + "' " + s.component + ": " +
                         (list.empty() ? "the value was refused" : list));
            return false;
        }
        return true;
    }

    // Destroyed like a component's Destroy: at the end of the frame, which is run here.
    bool DestroyAction(const PlaythroughStep& s) {
        SceneObject* o = Object(s.target.object);
        if (!o)
            return false;
        if (s.component.empty()) {
            engine.GetScene().Destroy(*o);
        } else {
            Component* c = ComponentOf(*o, s.component);
            if (!c)
                return false;
            engine.GetScene().Destroy(*c);
        }
        return Frame();
    }

    // Reads a `call` step's argument through the argument codecs; objects are named by path.
    class CallArguments final : public ArgumentReadContext {
    public:
        explicit CallArguments(State& state) : state_(state) {}
        bool Read(const OperationInfo& op, const json& value, Argument& out) {
            constexpr JsonLimits kLimits{1u << 20, 64, 1u << 20};
            JsonNode node;
            std::vector<JsonProblem> problems;
            if (!ParseJson(value.dump(), kLimits, node, problems))
                return false;
            return ArgumentCodecOf(op.arg).Read(node, "", op, op.name, out, *this) && problems_ == 0;
        }
        void Problem(const JsonNode&, const std::string&, std::string) override { ++problems_; }
        EngineObject* ResolveArgument(const JsonNode& n, const std::string&, const OperationInfo&,
                                      const std::string&) override {
            return state_.Object(n.text);
        }

    private:
        State& state_;
        int problems_ = 0;
    };

    bool Call(const PlaythroughStep& s) {
        Component* c = StepComponent(s);
        if (!c)
            return false;
        const TypeInfo* type = engine.Registry()->TypeOf(*c);
        const OperationInfo* op = type ? type->FindOperation(s.operation) : nullptr;
        if (!op) {
            Fail(&s, s.component + " has no public operation " + Quoted(s.operation));
            return false;
        }
        Argument arg;
        Collision collision;
        arg.kind = op->arg;
        const json& a = s.argument;
        bool ok = true;
        switch (op->arg) {
            case ValueKind::Object: {
                // null passes no object; "path" or "path:Type" passes the scene object, or, for
                // an operation that takes a component, the first fitting component on it.
                if (a.is_null()) {
                    arg.SetObject(nullptr);
                    break;
                }
                ok = a.is_string();
                if (ok) {
                    std::string path = a.get<std::string>();
                    std::string type;
                    if (const size_t colon = path.rfind(':'); colon != std::string::npos) {
                        type = path.substr(colon + 1);
                        path.resize(colon);
                    }
                    SceneObject* t = Object(path);
                    if (!t)
                        return false;
                    EngineObject* passed = t;
                    const std::string want =
                        op->argType.empty() ? std::string(SceneObject::kTypeName) : op->argType;
                    if (want == Transform::kTypeName && type.empty()) {
                        passed = &t->GetTransform();
                    } else if (want != SceneObject::kTypeName || !type.empty()) {
                        passed = nullptr;
                        for (const auto& comp : t->Components()) {
                            const bool fits = want == Component::kTypeName ||
                                              engine.Registry()->IsA(comp->TypeName(), want);
                            if (fits && (type.empty() || engine.Registry()->IsA(comp->TypeName(), type))) {
                                passed = comp.get();
                                break;
                            }
                        }
                        if (!passed) {
                            const bool vowel =
                                std::string_view("AEIOU").find(want[0]) != std::string_view::npos;
                            Fail(&s, s.component + "." + s.operation + (vowel ? " takes an " : " takes a ") +
                                         want + ", but '" + a.get<std::string>() + "' has none");
                            return false;
                        }
                    }
                    arg.SetObject(passed);
                }
                break;
            }
            case ValueKind::Opaque:
                ok = CollisionArgument(s, a, collision);
                if (failed)
                    return false;
                arg.opaque = &collision;
                arg.opaqueType = &typeid(Collision);
                break;
            default:
                ok = a.is_null();
                if (op->arg != ValueKind::None) {
                    CallArguments arguments(*this);
                    ok = arguments.Read(*op, a, arg);
                    if (failed)
                        return false;
                }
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
        for (size_t i = std::max(from, log.base()); i < log.size(); ++i) {
            if (LineMatches(s, log[i]))
                return i;
        }
        return std::nullopt;
    }

    std::vector<size_t> MatchingLines(const PlaythroughStep& s, size_t from) const {
        std::vector<size_t> out;
        for (size_t i = std::max(from, log.base()); i < log.size(); ++i) {
            if (LineMatches(s, log[i]))
                out.push_back(i);
        }
        return out;
    }

    // "count": the whole window runs (it cannot be known sooner that no more lines come),
    // unless there are already too many.
    bool ExpectLogCount(const PlaythroughStep& s) {
        const int within = s.within >= 0 ? s.within : p.within;
        const int64_t startFrame = engine.time.frameCount;
        std::vector<size_t> seen = MatchingLines(s, cursor);
        for (int f = 0; f < within && static_cast<int>(seen.size()) <= s.count; ++f) {
            if (!Frame())
                return false;
            seen = MatchingLines(s, cursor);
        }
        if (static_cast<int>(seen.size()) == s.count) {
            for (size_t i : seen)
                Expected(i);
            if (!seen.empty()) {
                cursor = seen.back() + 1;
                hasExpected = true;
                lastExpected = seen.back();
                lastExpectedLine = log[lastExpected];
            }
            return true;
        }
        std::string r = "expected " + std::to_string(s.count) +
                        (s.count == 1 ? " such line" : " such lines") + ", but " +
                        std::to_string(seen.size()) + " appeared (frames " + std::to_string(startFrame) +
                        " to " + std::to_string(engine.time.frameCount) + ")\n";
        r += PreviousExpected();
        if (seen.empty())
            r += RecentLog(cursor, log.size());
        for (size_t i : seen)
            r += "    " + FormatLogLine(log[i]) + "\n";
        Fail(&s, r);
        return false;
    }

    bool ExpectLog(const PlaythroughStep& s) {
        if (s.count >= 0)
            return ExpectLogCount(s);
        const int within = s.within >= 0 ? s.within : p.within;
        const int64_t startFrame = engine.time.frameCount;
        for (int f = 0;; ++f) {
            if (auto i = FindLog(s, cursor)) {
                Expected(*i);
                cursor = *i + 1;
                hasExpected = true;
                lastExpected = *i;
                lastExpectedLine = log[lastExpected];
                // An error before the matched line can no longer be expected.
                if (!pendingErrors.empty() && pendingErrors.front().index < *i)
                    return CheckErrors();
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

    bool ExpectCount(const PlaythroughStep& s) {
        return Poll(s, [&](bool&) -> std::string {
            int64_t n = 0;
            for (const auto& o : engine.GetScene().Objects()) {
                if (!o || o->IsTemplate() || !o->ActiveInHierarchy())
                    continue;
                if ((s.target.object.empty() || o->Name() == s.target.object) &&
                    (s.tag.empty() || o->Tag() == s.tag))
                    ++n;
            }
            if (n == s.equals.get<int64_t>())
                return {};
            return std::to_string(n) + " such objects are active";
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
        // Each frame looks only at the entries that came since the last look.
        size_t from = traceCursor;
        for (int f = 0;; ++f) {
            if (from < traceCursor || from > entries.size())
                from = traceCursor;
            for (size_t i = from; i < entries.size(); ++i) {
                if (TraceMatches(s, entries[i])) {
                    traceCursor = i + 1;
                    return true;
                }
            }
            from = entries.size();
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

    int64_t Until(const PlaythroughStep& s) const {
        return s.forFrames >= 0 ? engine.time.frameCount + s.forFrames : INT64_MAX;
    }

    bool ExpectRotation(const PlaythroughStep& s) {
        return Poll(s, [&](bool&) -> std::string {
            SceneObject* o = Object(s.target.object);
            if (!o)
                return "x";
            const Vec3 euler(s.equals[0].get<float>(), s.equals[1].get<float>(), s.equals[2].get<float>());
            const Quat actual = o->GetTransform().Rotation();
            const double angle = AngleBetween(actual, EulerToQuat(euler));
            if (angle <= s.tolerance)
                return {};
            const Vec3 e = QuatToEuler(actual) + Vec3(0.0f);  // no "-0.00"
            char buf[200];
            std::snprintf(
                buf, sizeof buf, "'%s' is rotated (%.2f, %.2f, %.2f), %.2f degrees from (%g, %g, %g)",
                PathOf(*o).c_str(), e.x + 0.0, e.y + 0.0, e.z + 0.0, angle, euler.x, euler.y, euler.z);
            return buf;
        });
    }

    bool ExpectParent(const PlaythroughStep& s) {
        return Poll(s, [&](bool&) -> std::string {
            SceneObject* o = Object(s.target.object);
            if (!o)
                return "x";
            const Transform* parent = o->GetTransform().Parent();
            const std::string actual = parent ? PathOf(parent->Owner()) : std::string();
            if (s.equals.is_null() ? parent == nullptr
                                   : parent && SameObjectName(s.equals.get<std::string>(), actual))
                return {};
            return "'" + PathOf(*o) + "' " + (parent ? "is a child of '" + actual + "'" : "is a root object");
        });
    }

    bool ExpectExists(const PlaythroughStep& s) {
        const bool wanted = s.equals.get<bool>();
        return Poll(s, [&](bool& hard) -> std::string {
            std::string error;
            const bool exists = FindByPath(engine.GetScene(), s.target.object, &error) != nullptr ||
                                error.find("objects are named") != std::string::npos;
            if (exists == wanted)
                return {};
            if (!wanted)
                return "'" + s.target.object + "' still exists";
            hard = error.find("no object path") != std::string::npos;
            return "'" + s.target.object + "' does not exist: " + error;
        });
    }

    // Objects that the interactors on `o` (a socket, say) select, by path.
    std::vector<std::string> HeldBy(const SceneObject& o) const {
        std::vector<std::string> out;
        for (Interactor* i : o.GetComponents<Interactor>()) {
            for (Interactable* held : i->InteractablesSelected())
                out.push_back(PathOf(held->Owner()));
        }
        return out;
    }

    bool ExpectHolds(const PlaythroughStep& s) {
        return Poll(s, [&](bool& hard) -> std::string {
            std::vector<std::string> held;
            std::string who;
            if (s.byHand) {
                held = player->HeldObjects(s.hand);
                who = std::string("the ") + HandName(s.hand) + " hand";
            } else {
                SceneObject* o = Object(s.target.object);
                if (!o)
                    return "x";
                if (o->GetComponents<Interactor>().empty()) {
                    hard = true;
                    return "'" + PathOf(*o) +
                           "' has no interactor (a socket or a hand) that could hold anything";
                }
                held = HeldBy(*o);
                who = "'" + PathOf(*o) + "'";
            }
            if (s.equals.is_null() ? held.empty()
                                   : std::any_of(held.begin(), held.end(), [&](const std::string& h) {
                                         return SameObjectName(s.equals.get<std::string>(), h);
                                     }))
                return {};
            std::string list;
            for (const auto& h : held)
                list += (list.empty() ? "'" : ", '") + h + "'";
            return who + " holds " + (list.empty() ? std::string("nothing") : list);
        });
    }

    bool ExpectGrabbable(const PlaythroughStep& s) {
        return Poll(s, [&](bool&) -> std::string {
            SceneObject* o = Object(s.target.object);
            if (!o)
                return "x";
            std::string why;
            bool can = false;
            if (s.byHand) {
                can = player->CanGrab(s.hand, *o, &why);
            } else {
                std::string left, right;
                can = player->CanGrab(PlayerHand::Left, *o, &left) ||
                      player->CanGrab(PlayerHand::Right, *o, &right);
                why = right.empty() ? left : right;
            }
            if (can == s.equals.get<bool>())
                return {};
            return "'" + PathOf(*o) + "' " + (can ? "can be grabbed" : "cannot be grabbed: " + why);
        });
    }

    bool ExpectTraceCount(const PlaythroughStep& s) {
        const auto& entries = engine.trace.Entries();
        std::string seen;
        int64_t count = 0;
        for (const TraceEntry& e : entries) {
            if (TraceMatches(s, e)) {
                ++count;
                seen += "    " + Trace::Format(e) + "\n";
            }
        }
        const int64_t want = s.equals.get<int64_t>();
        if (count == want)
            return true;
        Fail(&s, std::to_string(count) + " matching trace entries so far, not " + std::to_string(want) +
                     "\n" + (seen.empty() ? std::string("  none\n") : "  they are:\n" + seen));
        return false;
    }

    // Haptic impulses are traced under the device's node ("LeftHand") or the name of the
    // controller object that sent them; this is the hand's set of names.
    std::vector<std::string> HapticNamesOf(PlayerHand hand) const {
        const XRNode node = hand == PlayerHand::Left ? XRNode::LeftHand : XRNode::RightHand;
        std::vector<std::string> names{hand == PlayerHand::Left ? "LeftHand" : "RightHand"};
        for (const auto& o : engine.GetScene().Objects()) {
            if (!o || o->IsTemplate())
                continue;
            for (const auto& c : o->Components()) {
                if (auto* d = dynamic_cast<TrackedPoseDriver*>(c.get()); d && d->trackedNode == node)
                    names.push_back(o->Name());
            }
        }
        return names;
    }

    // Whether a trace entry is an impulse to one of `names` that fits the expectation.
    static bool HapticMatches(const PlaythroughStep& s, const std::vector<std::string>& names,
                              const TraceEntry& e) {
        if (e.kind != "haptic" || std::find(names.begin(), names.end(), e.object) == names.end())
            return false;
        float amplitude = 0.0f, duration = 0.0f;
        if (std::sscanf(e.text.c_str(), "impulse amplitude %f duration %f", &amplitude, &duration) != 2)
            return false;
        // The trace keeps two decimals; half of the last one is allowed on top of the tolerance.
        const double slack = s.tolerance + 0.005;
        return (!s.amplitude || std::fabs(amplitude - *s.amplitude) <= slack) &&
               (!s.duration || std::fabs(duration - *s.duration) <= slack);
    }

    // An impulse recorded after the one the previous haptic expectation matched; waits like `trace`.
    bool ExpectHaptic(const PlaythroughStep& s) {
        const int within = s.within >= 0 ? s.within : p.within;
        const int64_t startFrame = engine.time.frameCount;
        const std::vector<std::string> names = HapticNamesOf(s.hand);
        const auto& entries = engine.trace.Entries();
        for (int f = 0;; ++f) {
            for (size_t i = hapticCursor; i < entries.size(); ++i) {
                if (HapticMatches(s, names, entries[i])) {
                    hapticCursor = i + 1;
                    return true;
                }
            }
            if (f == within)
                break;
            if (!Frame())
                return false;
        }
        std::string seen;
        int shown = 0;
        for (size_t i = entries.size(); i > hapticCursor && shown < 8; --i) {
            if (entries[i - 1].kind != "haptic")
                continue;
            seen = "    " + Trace::Format(entries[i - 1]) + "\n" + seen;
            ++shown;
        }
        Fail(&s,
             "no such impulse on the " + std::string(HandName(s.hand)) + " hand (" + JoinNames(names) +
                 ") within " + std::to_string(within) + " frames (frames " + std::to_string(startFrame) +
                 " to " + std::to_string(engine.time.frameCount) + ")\n" +
                 (seen.empty() ? "  no haptic entries since the previous expected impulse\n"
                               : "  latest haptic entries since the previous expected impulse:\n" + seen));
        return false;
    }

    bool RunExpectation(const PlaythroughStep& s) {
        switch (s.kind) {
            case StepKind::ExpectLog:
                return ExpectLog(s);
            case StepKind::ExpectNoLog:
                nevers.push_back({&s, Until(s)});
                return true;
            case StepKind::ExpectNoTrace:
                traceNevers.push_back({&s, Until(s)});
                return true;
            case StepKind::ExpectRotation:
                return ExpectRotation(s);
            case StepKind::ExpectParent:
                return ExpectParent(s);
            case StepKind::ExpectExists:
                return ExpectExists(s);
            case StepKind::ExpectHolds:
                return ExpectHolds(s);
            case StepKind::ExpectGrabbable:
                return ExpectGrabbable(s);
            case StepKind::ExpectField:
                return ExpectField(s);
            case StepKind::ExpectActive:
                return ExpectActive(s);
            case StepKind::ExpectNear:
                return ExpectNear(s);
            case StepKind::ExpectTrace:
                return ExpectTrace(s);
            case StepKind::ExpectTraceCount:
                return ExpectTraceCount(s);
            case StepKind::ExpectCount:
                return ExpectCount(s);
            case StepKind::ExpectHaptic:
                return ExpectHaptic(s);
            default:
                return true;
        }
    }

    // The runner's own lines are marked "[playthrough]" so they are never mistaken for the
    // scene's. Subscriptions are owned by the component so they end with it. Every code
    // callback the registry describes is watched.
    // Removed with the runner, so that runs one after another on one engine (the monkey's
    // stretches) do not pile up subscriptions and report each callback once per run.
    std::vector<ScopedConnection> callbackConnections;
    void SubscribeCallbacks() {
        const TypeRegistry* registry = engine.Registry();
        if (!registry)
            return;
        // The signal keeps the operation name as a pointer: names live as long as the program.
        static std::set<std::string> operationNames;
        Engine* e = &engine;
        for (const auto& o : engine.GetScene().Objects()) {
            if (!o || o->IsTemplate())
                continue;
            for (const auto& c : o->Components()) {
                const TypeInfo* type = registry->TypeOf(*c);
                for (const CallbackInfo& cb : type ? type->callbacks : kNoCallbacks) {
                    const std::string line = "[playthrough] " + o->Name() + ": " + cb.name + " raised";
                    const char* operation = operationNames.insert("playthrough " + cb.name).first->c_str();
                    callbackConnections.push_back(
                        cb.address(c.get())->Connect([e, line] { e->log.Info(line); }, c.get(), operation));
                }
            }
        }
    }

    RunResult Run() {
        limit = opt.frameLimit > 0 ? opt.frameLimit : p.maxFrames;
        started = true;
        player = std::make_unique<PlayerDriver>(engine);
        SubscribeCallbacks();
        // A scene load during the run (a LoadScene action, a reload): the run goes on in the
        // new scene, its callbacks watched and its hands driven.
        sceneChanges = engine.sceneLoaded.Connect(
            [this](Scene&) {
                SubscribeCallbacks();
                player->SceneChanged();
            },
            nullptr, "playthrough scene change");
        FlushTrace();
        for (const PlaythroughStep& s : p.steps) {
            if (!s.IsExpectation() && !CheckErrors())
                break;
            current = &s;
            if (opt.trace)
                Emit(Stamp(engine.time.frameCount, engine.time.time) + "STEP " + s.where + " " +
                     s.Describe());
            else if (opt.notes && !s.note.empty())
                Emit(Stamp(engine.time.frameCount, engine.time.time) + "NOTE " + s.note);
            const bool ok = s.IsExpectation() ? RunExpectation(s) : RunAction(s);
            if (!ok || failed)
                break;
            ++result.stepsRun;
            if (s.IsExpectation())
                ++result.expectationsHeld;
        }
        stepsDone = true;
        if (!failed) {
            current = nullptr;
            if (CheckErrors()) {
                for (int i = 0; i < p.settleFrames && !failed && engine.time.frameCount < limit; ++i)
                    Frame();
            }
            CheckErrors();
        }
        engine.log.RemoveSink(this);
        attached = false;
        repeats.Flush([this](const std::string& text) { Emit(text); });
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
