/*
 * Carries one run from construction to result: it steps the engine, finds what the steps name and
 * turns the first failure into a report. Start must come before Frame, because it creates the
 * player and sets the frame limit; Begin then introduces each step, and StepsDone and Finish close
 * the run. The failed_ flag ties the parts together: the object and component lookups set it
 * through Fail, and Frame refuses to go on once it is set. Finish moves the result out, so it is
 * called once.
 */
#include "playthrough/RunContext.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "engine/ClosestName.h"
#include "engine/Reflection.h"
#include "engine/TextEscape.h"
#include "playthrough/SceneQuery.h"
#include "playthrough/StepText.h"
#include "scenefile/SceneFile.h"

namespace keyhole {

namespace {

// What a type without a description has.
const std::vector<CallbackInfo> kNoCallbacks;

// Stamp(12, 0.2) gives "[frame 12 t=0.200] "; the cast matches %lld whatever type int64_t is on
// the platform.
std::string Stamp(int64_t frame, double time) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "[frame %lld t=%.3f] ", static_cast<long long>(frame), time);
    return buf;
}

}  // namespace

RunContext::RunContext(Engine& e, const Playthrough& p, RunOptions o)
    : engine(e),
      script(p),
      options_(std::move(o)),
      trace_(*this),
      frameRate_(p.frameRate),
      frameSeconds_(p.FrameSeconds()) {
    // One pass gathers what the whole script needs from the log and the trace before any step
    // runs. lastLogReader_ stays SIZE_MAX when no step reads from the cursor.
    bool readsPastTrace = false;
    for (size_t i = 0; i < p.steps.size(); ++i) {
        const unsigned needs = p.steps[i]->type->needs;
        if (needs & kNeedsLogCursor)
            lastLogReader_ = i;
        readsPastTrace = readsPastTrace || (needs & kNeedsPastTrace);
    }
    trace_.DropShown(!options_.keepTrace && !readsPastTrace);
    // Made last, when the context it is given has its other members set from the script and
    // options.
    log_ = std::make_unique<LogWatcher>(*this);
}

RunContext::~RunContext() = default;

void RunContext::Emit(std::string line) {
    // Step lines name what the playthrough file names: one line each, whatever it holds.
    if (!IsPlainText(line))
        line = EscapeText(line);
    if (options_.out)
        *options_.out << line << '\n';
    // The move has to follow the write to `out`, which still needs the text.
    if (options_.keepOutput)
        result_.output.push_back(std::move(line));
}

// With readers at steps 2 and 5, this holds up to index 5 and fails from 6 on. After StepsDone the
// position counts as past the last step, whatever index is given. SIZE_MAX is tested first because
// any index would compare as below it.
bool RunContext::LogCursorStillRead(size_t index) const {
    const size_t step = stepsDone_ ? script.steps.size() : index;
    return lastLogReader_ != SIZE_MAX && step <= lastLogReader_;
}

void RunContext::Start() {
    limit_ = options_.frameLimit > 0 ? options_.frameLimit : script.maxFrames;
    started_ = true;
    // Created before the scene handler is connected, since that handler uses it.
    player_ = std::make_unique<PlayerDriver>(engine);
    SubscribeCallbacks();
    // A scene load during the run (a LoadScene action, a reload): the run goes on in the
    // new scene, its callbacks watched and its hands driven.
    sceneChanges_ = engine.sceneLoaded.Connect(
        [this](Scene&) {
            SubscribeCallbacks();
            player_->SceneChanged();
        },
        nullptr, "playthrough scene change");
    trace_.Flush();
}

void RunContext::Begin(const Step& step, size_t index) {
    current_ = &step;
    stepIndex_ = index;
    // An expectation leaves the aims alone, so those of the last action last until the next action
    // begins.
    if (player_ && !step.IsExpectation())
        player_->ForgetAims();
    if (options_.trace)
        Emit(Stamp(engine.time.frameCount, engine.time.time) + "STEP " + step.where + " " + step.Describe());
    else if (options_.notes && !step.note.empty())
        Emit(Stamp(engine.time.frameCount, engine.time.time) + "NOTE " + step.note);
}

void RunContext::StepsDone() {
    stepsDone_ = true;
    // A failed run keeps its step. Otherwise a failure in the settle frames is reported without
    // one.
    if (!failed_)
        current_ = nullptr;
}

RunResult RunContext::Finish() {
    log_->Detach();
    result_.passed = !failed_;
    // Frames and time are the engine's own counters, not counts kept by the run.
    result_.frames = engine.time.frameCount;
    result_.simulatedSeconds = engine.time.time;
    return std::move(result_);
}

bool RunContext::Frame() {
    if (failed_)
        return false;
    // Tested before stepping: with a limit of 100, frames run at counts 0 to 99 and the next call
    // fails.
    if (engine.time.frameCount >= limit_) {
        Fail(current_, "the run reached its limit of " + std::to_string(limit_) + " frames");
        return false;
    }
    player_->BeforeFrame();
    if (options_.beforeStep) {
        options_.beforeStep(*this);
        if (failed_)  // the hook stopped the run (a headset's session ended)
            return false;
    }
    engine.Step(frameSeconds_);
    trace_.Flush();
    if (options_.afterFrame && !failed_ && !options_.afterFrame()) {
        Fail(current_, "stopped at frame " + std::to_string(engine.time.frameCount));
        // Stopping also counts as a failure, so a stopped run does not pass; this flag lets the
        // caller tell the two apart.
        result_.stopped = true;
    }
    return !failed_;
}

// Zero or a negative count runs nothing and returns true.
bool RunContext::Frames(int n) {
    for (int i = 0; i < n; ++i) {
        if (!Frame())
            return false;
    }
    return true;
}

// The rate must be above zero. Both members change together, and the next frame uses the new
// length: 50 gives 0.02 seconds.
void RunContext::SetFrameRate(double frameRate) {
    frameRate_ = frameRate;
    frameSeconds_ = static_cast<float>(1.0 / frameRate);
}

void RunContext::Fail(const Step* step, const std::string& what, size_t logUpTo) {
    // Later failures are often consequences of the first, so they leave its report as it is.
    if (failed_)
        return;
    failed_ = true;
    std::string r = "FAILED";
    if (step)
        r += " " + step->where + " (" + step->Describe() + ")";
    r += ": " + what + "\n";
    if (!step || !(step->type->needs & kReportsOwnLog)) {
        r += log_->PreviousExpected();
        // logUpTo is the index of the last line to include, and adding 1 makes it an end position:
        // 7 becomes 8. SIZE_MAX is handled apart because adding 1 would wrap it to 0.
        r += log_->RecentLog(log_->Cursor("log"), logUpTo == SIZE_MAX ? log_->Size() : logUpTo + 1);
    }
    // A step that reports its own log may end its text with an empty line.
    while (r.size() > 1 && r.back() == '\n' && r[r.size() - 2] == '\n')
        r.pop_back();
    r += trace_.LastFrame(engine.time.frameCount);
    // A failure before Start has no player to ask.
    if (player_)
        r += player_->TurnNote();
    while (!r.empty() && r.back() == '\n')
        r.pop_back();
    result_.failure = r;
}

SceneObject* RunContext::Object(const std::string& path) {
    std::string error;
    SceneObject* o = FindByPath(engine.GetScene(), path, &error);
    if (!o)
        Fail(current_, error);
    return o;
}

// A fixed point wins over an object path, and the offset applies to both: (1, 2, 3) with offset
// (0, 0.1, 0) gives (1, 2.1, 3). On failure `out` is left unchanged.
bool RunContext::Resolve(const StepTarget& t, Vec3& out) {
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

Component* RunContext::ComponentAt(const std::string& path, const std::string& type) {
    SceneObject* o = Object(path);
    return o ? ComponentOf(*o, type) : nullptr;
}

Component* RunContext::ComponentOf(SceneObject& o, const std::string& type) {
    const TypeRegistry* reg = engine.Registry();
    if (!reg) {
        Fail(current_, "the engine has no type registry to read components through");
        return nullptr;
    }
    // Checked before the object's components, so that a misspelled type gets a suggestion instead
    // of a report that the object lacks it.
    if (!reg->Find(type)) {
        const auto near = reg->Suggest(type);
        Fail(current_, "no component type " + DoubleQuoted(type) + " is registered" +
                           DidYouMeanName(near.empty() ? std::string() : near.front()));
        return nullptr;
    }
    Component* c = FindComponentOfType(o, *reg, type);
    if (!c) {
        std::string have;
        for (const auto& comp : o.Components())
            have += std::string(have.empty() ? "" : ", ") + comp->TypeName();
        Fail(current_, "'" + PathOf(o) + "' has no " + type +
                           " (it has: " + (have.empty() ? "no components" : have) + ")");
    }
    return c;
}

// Unlike the other lookups this does not fail the run; the caller decides what to do with
// `problem`, which is written only when nothing is found.
std::shared_ptr<Asset> RunContext::SceneAsset(const std::string& id, const std::string& what,
                                              std::string& problem) {
    std::vector<std::string> ids;
    if (auto* file = engine.GetSystem<SceneFileState>()) {
        if (auto asset = file->scene.FindAsset(id))
            return asset;
        for (const auto& [known, asset] : file->scene.assets)
            ids.push_back(known);
    }
    problem = "unknown asset id " + Quoted(id) + " in " + what + DidYouMean(id, ids);
    return nullptr;
}

// The runner's own lines are marked "[playthrough]" so they are never mistaken for the
// scene's. Every code callback the registry describes is watched; the connections end with
// the run, so that runs one after another on one engine (the monkey's stretches) do not
// pile up subscriptions and report each callback once per run.
void RunContext::SubscribeCallbacks() {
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
            // TypeOf may give null, and the shared empty list then lets the loop run zero times.
            for (const CallbackInfo& cb : type ? type->callbacks : kNoCallbacks) {
                const std::string line = "[playthrough] " + o->Name() + ": " + cb.name + " raised";
                // Set nodes never move, so the pointer stays valid as names are added, and a
                // repeated name reuses its first entry.
                const char* operation = operationNames.insert("playthrough " + cb.name).first->c_str();
                // The handler holds the engine pointer and its own copy of the line, not the
                // loop's variables.
                callbackConnections_.push_back(
                    cb.address(c.get())->Connect([e, line] { e->log.Info(line); }, c.get(), operation));
            }
        }
    }
}

}  // namespace keyhole
