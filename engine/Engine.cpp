#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

#include "engine/Reflection.h"
#include "engine/SceneObject.h"

namespace keyhole {

namespace {
// Live engines in creation order, and the engines whose Step is running (innermost last).
// An engine leaves both when it is destroyed, so neither can hold a destroyed engine.
std::vector<Engine*>& LiveEngines() {
    static std::vector<Engine*> engines;
    return engines;
}
std::vector<Engine*>& SteppingEngines() {
    static std::vector<Engine*> engines;
    return engines;
}

// Marks an engine as stepping for the length of one Step, also when the step unwinds.
class SteppingScope {
public:
    explicit SteppingScope(Engine* e) : engine_(e) { SteppingEngines().push_back(e); }
    ~SteppingScope() {
        auto& v = SteppingEngines();
        auto it = std::find(v.rbegin(), v.rend(), engine_);
        if (it != v.rend())
            v.erase(std::next(it).base());
    }
    SteppingScope(const SteppingScope&) = delete;
    SteppingScope& operator=(const SteppingScope&) = delete;

private:
    Engine* engine_;
};

// Name of the field of `obj` whose Ref (or asset slot) lives at `address` ("socket",
// "fuseSlots[2]"), or empty.
std::string FindRefField(const TypeInfo& type, EngineObject* obj, const void* address) {
    for (const FieldInfo& f : type.fields) {
        void* a = f.address(obj);
        if ((f.kind == FieldKind::Ref || f.kind == FieldKind::Asset) && a == address)
            return f.name;
        if (f.kind == FieldKind::List && f.elementKind == FieldKind::Ref) {
            const size_t n = f.listSize(a);
            for (size_t i = 0; i < n; ++i) {
                if (f.listElement(a, i) == address)
                    return f.name + "[" + std::to_string(i) + "]";
            }
        }
    }
    return {};
}
}  // namespace

Engine::Engine(const TypeRegistry* registry) : registry_(registry) {
    LiveEngines().push_back(this);
    scene_ = std::make_unique<Scene>(*this, "Untitled");
}

Engine::~Engine() {
    if (scene_) {
        for (auto& s : systems_)
            s->OnSceneUnloading(*scene_);
        scene_.reset();
    }
    systems_.clear();
    std::erase(LiveEngines(), this);
    std::erase(SteppingEngines(), this);
}

Engine* Engine::Current() {
    if (!SteppingEngines().empty())
        return SteppingEngines().back();
    return LiveEngines().empty() ? nullptr : LiveEngines().back();
}

Scene& Engine::NewScene(std::string name) {
    return ReplaceScene(std::make_unique<Scene>(*this, std::move(name)));
}

Scene& Engine::ReplaceScene(std::unique_ptr<Scene> scene) {
    if (scene_) {
        for (auto& s : systems_)
            s->OnSceneUnloading(*scene_);
        scene_.reset();
    }
    scene_ = std::move(scene);
    // A builder may hand over a scene whose creation batch is still open: its components
    // are created and enabled only now, after the old scene is gone, so that systems never
    // mistake them for the old scene's.
    scene_->EndAllBatches();
    sceneLoaded.Raise(*scene_);
    return *scene_;
}

void Engine::RunStage(FrameStage stage) {
    for (size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->OnStage(stage);
}

void Engine::Step(float frameSeconds) {
    const SteppingScope stepping(this);
    // 1. Time.
    const float real = std::max(0.0f, frameSeconds);
    time.unscaledDeltaTime = real;
    time.deltaTime = real * time.timeScale;
    time.unscaledTime += real;
    time.time += time.deltaTime;
    ++time.frameCount;
    log.SetClock(time.frameCount, time.time);
    trace.SetClock(time.frameCount, time.time);

    // 2. Fixed steps (physics ticks, interaction fixed phase, physics world step and contacts).
    fixedAccumulator_ += std::min(time.deltaTime, time.maximumDeltaTime);
    const float frameDelta = time.deltaTime;
    if (time.fixedDeltaTime > 0.0f) {
        // A small tolerance keeps float rounding from dropping a step at exact multiples.
        int steps = 0;
        while (fixedAccumulator_ + 1e-7 >= time.fixedDeltaTime) {
            if (steps++ >= time.maximumFixedStepsPerFrame) {
                fixedAccumulator_ = 0.0;
                break;
            }
            fixedAccumulator_ -= time.fixedDeltaTime;
            time.inFixedStep = true;
            time.deltaTime = time.fixedDeltaTime;
            scene_->RunPhysicsTicks();
            RunStage(FrameStage::FixedUpdate);
            RunStage(FrameStage::PhysicsStep);
            time.inFixedStep = false;
            time.deltaTime = frameDelta;
        }
    }

    // 3. Input, starts, frame ticks, interaction dynamic phase.
    RunStage(FrameStage::InputUpdate);
    scene_->RunStarts();
    scene_->RunFrameTicks();
    RunStage(FrameStage::DynamicUpdate);

    // 4. Routines waiting for the next frame or for seconds.
    scene_->Routines().RunFrameWaits();

    // 5. Late phase and the frame's drawing.
    scene_->RunLateTicks();
    RunStage(FrameStage::LateUpdate);
    RunStage(FrameStage::BeforeRender);

    // 6. End of frame: routines, then deferred destroys.
    scene_->Routines().RunEndOfFrame();
    RunStage(FrameStage::EndOfFrame);
    scene_->ProcessDestroys();
}

void Engine::ReportMissingSystem(const EngineObject& who, std::string_view systemName) {
    log.Error(std::string(who.TypeName()) + " on '" + who.DisplayName() + "': the engine has no " +
              std::string(systemName) + " (engines get their systems from MakeRuntime)");
}

void Engine::ReportFailure(EngineObject* target, const char* operation, const EmptyReference* empty,
                           const char* what) {
    std::string who;
    if (target) {
        who = std::string(target->TypeName()) + " on '" + target->DisplayName() + "'";
    } else {
        who = "listener";
    }
    std::string text;
    if (empty) {
        std::string field;
        if (target && registry_) {
            if (const TypeInfo* t = registry_->TypeOf(*target))
                field = FindRefField(*t, target, empty->RefAddress());
        }
        if (field.empty() && registry_ && scene_) {
            // The reference may belong to another component the operation reached through
            // (a drawer's handle read by its key socket): look it up there.
            for (const auto& o : scene_->Objects()) {
                if (!o || !field.empty())
                    continue;
                for (const auto& c : o->Components()) {
                    if (c.get() == target)
                        continue;
                    const TypeInfo* t = registry_->TypeOf(*c);
                    if (!t)
                        continue;
                    const std::string f = FindRefField(*t, c.get(), empty->RefAddress());
                    if (!f.empty()) {
                        field = f + "' of " + c->TypeName() + " on '" + o->Name();
                        break;
                    }
                }
            }
        }
        text = who + ": required reference " +
               (field.empty() ? std::string("to ") + empty->TargetType()
                              : "'" + field + "' (" + empty->TargetType() + ")") +
               " is empty in " + operation;
    } else {
        text = who + ": " + operation + " failed: " + (what ? what : "unknown error");
    }
    log.Error(text);
}

}  // namespace keyhole
