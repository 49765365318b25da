#pragma once
// Lifecycle and call recorders shared by the test programs.
//
// A CallJournal collects entries such as "A.created" or "A.frame"; while a JournalScope is
// alive every Recorder writes into it. Recorders can also run an action inside any hook, so
// that a test can destroy, enable or add things exactly where the engine calls in.
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Reflection.h"
#include "engine/SceneObject.h"

namespace keyhole::testing {

/// Ordered list of recorded calls.
struct CallJournal {
    std::vector<std::string> entries;

    void Add(std::string e) { entries.push_back(std::move(e)); }
    void Clear() { entries.clear(); }
    /// Entries whose text contains `part`, in order.
    std::vector<std::string> With(std::string_view part) const {
        std::vector<std::string> out;
        for (const auto& e : entries) {
            if (e.find(part) != std::string::npos)
                out.push_back(e);
        }
        return out;
    }
    /// Number of entries equal to `e`.
    int Count(std::string_view e) const {
        return static_cast<int>(std::count(entries.begin(), entries.end(), std::string(e)));
    }
    /// Position of the first entry equal to `e`, or -1.
    int IndexOf(std::string_view e) const {
        auto it = std::find(entries.begin(), entries.end(), std::string(e));
        return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
    }

    /// The journal recorders write to (set by JournalScope).
    static CallJournal*& Current() {
        static CallJournal* current = nullptr;
        return current;
    }
    static void Note(std::string e) {
        if (CallJournal* j = Current())
            j->Add(std::move(e));
    }
};

/// Makes `journal` the current one for its lifetime.
class JournalScope {
public:
    explicit JournalScope(CallJournal& journal) : previous_(CallJournal::Current()) {
        CallJournal::Current() = &journal;
    }
    ~JournalScope() { CallJournal::Current() = previous_; }
    JournalScope(const JournalScope&) = delete;
    JournalScope& operator=(const JournalScope&) = delete;

private:
    CallJournal* previous_;
};

/// Records every lifecycle hook as "<label>.<hook>" (label defaults to the object's name)
/// and runs the matching action, if set, after recording.
class Recorder : public Component {
    KEYHOLE_COMPONENT(Recorder)
public:
    using Action = std::function<void(Recorder&)>;

    std::string label;
    Ref<SceneObject> target;
    std::vector<Ref<Recorder>> peers;
    float amount = 0.0f;

    Action onCreated, onEnabled, onStarted, onFrame, onPhysics, onLate, onDisabled, onDestroyed;

    int frameTicks = 0;
    int physicsTicks = 0;
    int lateTicks = 0;

    /// Operation for scene events: records "<label>.Poke".
    void Poke() { Note("Poke"); }
    /// Operation with a float: records "<label>.PokeWith <value>".
    void PokeWith(float v) { Note("PokeWith " + std::to_string(v)); }
    /// Operation that reads `target` as required: records "<label>.TouchTarget <name>".
    void TouchTarget() { Note("TouchTarget " + target->Name()); }
    /// Operation with an object argument: records "<label>.Touch <name>" (or "none").
    void Touch(SceneObject* o) { Note(std::string("Touch ") + (o ? o->Name() : "none")); }

    std::string Label() const { return label.empty() ? Owner().Name() : label; }
    void Note(std::string_view what) const { CallJournal::Note(Label() + "." + std::string(what)); }

    void OnCreated() override { Hook("created", onCreated); }
    void OnEnabled() override { Hook("enabled", onEnabled); }
    void OnStarted() override { Hook("started", onStarted); }
    void OnFrameTick() override {
        ++frameTicks;
        Hook("frame", onFrame);
    }
    void OnPhysicsTick() override {
        ++physicsTicks;
        Hook("physics", onPhysics);
    }
    void OnLateTick() override {
        ++lateTicks;
        Hook("late", onLate);
    }
    void OnDisabled() override { Hook("disabled", onDisabled); }
    void OnDestroyed() override { Hook("destroyed", onDestroyed); }

private:
    void Hook(const char* name, const Action& action) {
        Note(name);
        if (action)
            action(*this);
    }
};

inline void Recorder::Describe(TypeBuilder<Recorder>& type) {
    type.Field("label", &Recorder::label);
    type.Field("target", &Recorder::target);
    type.Field("peers", &Recorder::peers);
    type.Field("amount", &Recorder::amount);
    type.Operation("Poke", &Recorder::Poke);
    type.Operation("PokeWith", &Recorder::PokeWith);
    type.Operation("TouchTarget", &Recorder::TouchTarget);
    type.Operation("Touch", &Recorder::Touch);
}

/// Records only the hooks a plain frame-ticking component has: created and frame.
class FrameOnlyRecorder : public Component {
    KEYHOLE_COMPONENT(FrameOnlyRecorder)
public:
    int frameTicks = 0;
    void OnFrameTick() override {
        ++frameTicks;
        CallJournal::Note(Owner().Name() + ".frame");
    }
};

inline void FrameOnlyRecorder::Describe(TypeBuilder<FrameOnlyRecorder>&) {}

/// Overrides no tick at all; the scene must never put it into a tick list.
class Untickable : public Component {
    KEYHOLE_COMPONENT(Untickable)
public:
    void OnStarted() override { CallJournal::Note(Owner().Name() + ".started"); }
};

inline void Untickable::Describe(TypeBuilder<Untickable>&) {}

/// Records every frame stage the engine runs as "stage.<name>".
class StageRecorder : public EngineSystem {
public:
    void OnStage(FrameStage stage) override { CallJournal::Note(std::string("stage.") + Name(stage)); }
    static const char* Name(FrameStage s) {
        switch (s) {
            case FrameStage::FixedUpdate:
                return "fixed";
            case FrameStage::PhysicsStep:
                return "physicsStep";
            case FrameStage::InputUpdate:
                return "input";
            case FrameStage::DynamicUpdate:
                return "dynamic";
            case FrameStage::LateUpdate:
                return "lateUpdate";
            case FrameStage::BeforeRender:
                return "beforeRender";
            case FrameStage::EndOfFrame:
                return "endOfFrame";
        }
        return "?";
    }
};

/// Registers the recorders of this header (after the engine's own types).
inline void RegisterRecorderTypes(TypeRegistry& registry) {
    registry.Register<Recorder>();
    registry.Register<FrameOnlyRecorder>();
    registry.Register<Untickable>();
}

/// An engine with the engine types and the recorders registered, a memory log sink and a
/// current journal: the common starting point of engine tests.
struct EngineFixtureState {
    EngineFixtureState() : scope(journal), engine(&Registry()) { engine.log.AddSink(&log); }
    ~EngineFixtureState() { engine.log.RemoveSink(&log); }

    static TypeRegistry& Registry() {
        static TypeRegistry registry = [] {
            TypeRegistry r;
            RegisterEngineTypes(r);
            RegisterRecorderTypes(r);
            return r;
        }();
        return registry;
    }

    Scene& GetScene() { return engine.GetScene(); }
    /// Adds a recorder inside a creation batch so that `setup` runs before OnCreated.
    Recorder* AddRecorder(SceneObject& o, const std::function<void(Recorder&)>& setup = {}) {
        Scene& s = engine.GetScene();
        s.BeginBatch();
        auto* r = o.AddComponent<Recorder>();
        if (setup)
            setup(*r);
        s.EndBatch();
        return r;
    }
    /// Error lines written to the log so far.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& l : log.lines) {
            if (l.level == LogLevel::Error)
                out.push_back(l.text);
        }
        return out;
    }

    // The log and journal are declared first: the engine's tear-down may still write to them.
    MemoryLogSink log;
    CallJournal journal;
    JournalScope scope;
    Engine engine;
};

/// EngineFixtureState with one object "A" carrying a started recorder, the journal cleared.
struct OneRecorderState : EngineFixtureState {
    OneRecorderState() {
        obj = &GetScene().CreateObject("A");
        a = AddRecorder(*obj);
        engine.Step(0.02f);  // started
        journal.Clear();
    }
    SceneObject* obj = nullptr;
    Recorder* a = nullptr;
};

}  // namespace keyhole::testing
