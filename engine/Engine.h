#pragma once
// The engine: time, log, trace, random numbers, project settings, the active scene and the
// systems (physics, input, interaction) that the frame loop drives.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/CallInto.h"
#include "engine/Connection.h"
#include "engine/EngineSystem.h"
#include "engine/Log.h"
#include "engine/ProjectSettings.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"
#include "engine/Time.h"
#include "engine/Trace.h"

namespace keyhole {

class TypeRegistry;
class EmptyReference;

class Engine {
public:
    explicit Engine(const TypeRegistry* registry = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine whose frame is running (the innermost one when steps nest), else the most
    /// recently created engine that is still alive, else nullptr. Never a destroyed engine,
    /// whatever order engines are destroyed in.
    static Engine* Current();

    Time time;
    Log log;
    Trace trace;
    Random random;
    ProjectSettings settings;
    /// Folder that asset files (`Asset::path`) are relative to, the scenes folder; when empty,
    /// asset files are not opened (assets made in code, tests).
    std::filesystem::path assetFolder;

    const TypeRegistry* Registry() const { return registry_; }
    void SetRegistry(const TypeRegistry* r) { registry_ = r; }

    Scene& GetScene() { return *scene_; }
    /// Tears the current scene down (every component disabled and destroyed) and starts an empty one.
    Scene& NewScene(std::string name);
    /// Installs a scene built elsewhere (the scene file loader), tearing down the old one first.
    /// A creation batch the builder left open is ended after the old scene is gone.
    Scene& ReplaceScene(std::unique_ptr<Scene> scene);
    /// Builds a scene by its logical name; set by the scene file layer. Returns an error text
    /// when the scene cannot be loaded (the current scene then stays).
    std::function<std::string(Engine&, const std::string& name)> sceneLoader;
    /// Raised after a scene has been installed and its components created and enabled.
    Signal<Scene&> sceneLoaded;

    /// Runs one frame of `frameSeconds` real seconds.
    void Step(float frameSeconds);

    /// Adds a system; the engine owns it. Systems run in the order they were added; programs
    /// get the standard ones from MakeRuntime (runtime/Runtime.h), in its fixed order.
    template <class T, class... A>
    T& AddSystem(A&&... args) {
        auto s = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *s;
        systems_.push_back(std::move(s));
        return ref;
    }
    template <class T>
    T* GetSystem() const {
        for (const auto& s : systems_) {
            if (auto* t = dynamic_cast<T*>(s.get()))
                return t;
        }
        return nullptr;
    }
    /// The system of type T; when the engine has none, logs an error line naming `who` and
    /// `systemName` and returns nullptr. For components that need a system: they find it, they
    /// never add it.
    template <class T>
    T* FindSystemFor(const EngineObject& who, std::string_view systemName) {
        T* s = GetSystem<T>();
        if (!s)
            ReportMissingSystem(who, systemName);
        return s;
    }
    size_t SystemCount() const { return systems_.size(); }
    void RunStage(FrameStage stage);

    /// Logs a failed call into `target` (error level), naming object, component, field and operation.
    void ReportFailure(EngineObject* target, const char* operation, const EmptyReference* empty,
                       const char* what);

private:
    void ReportMissingSystem(const EngineObject& who, std::string_view systemName);
    const TypeRegistry* registry_;
    std::unique_ptr<Scene> scene_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    double fixedAccumulator_ = 0.0;
};

}  // namespace keyhole
