#pragma once
// Scene changes asked for at run time: load a scene by its logical name, reload the active one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Engine.h"

namespace keyhole {

/// How a loaded scene relates to the one before it. The engine holds one scene at a time, so
/// every load replaces the scene that was loaded.
enum class LoadSceneMode { Single };

const char* LoadSceneModeName(LoadSceneMode mode);

/// Runs the scene changes that components request. A request never takes effect in the middle
/// of a tick list: it waits for the end of the frame (after end-of-frame routines, before the
/// deferred destroys), where the engine's scene loader builds the new scene and replaces the
/// old one — whose routines stop, whose listeners go and whose bodies leave the physics world.
/// The scene loader decides which names are scene names (never a path: it resolves them only
/// inside its scenes folder). A refused or missing scene writes one error line, with control
/// characters escaped, and the current scene goes on. The last request made within a frame wins.
class SceneManager : public EngineSystem {
public:
    explicit SceneManager(Engine& engine) : engine_(engine) {}

    /// The engine's scene manager, or nullptr when the runtime has none.
    static SceneManager* Find(Engine& engine) { return engine.GetSystem<SceneManager>(); }

    /// Asks for the scene with this logical name to replace the loaded one at the end of the frame.
    void LoadScene(std::string name, LoadSceneMode mode = LoadSceneMode::Single);
    /// Asks for the active scene to be loaded again by its name.
    void ReloadActiveScene();
    /// The logical name the active scene was loaded by (its own name when it was not loaded
    /// through this manager).
    std::string ActiveSceneName() const;
    /// The scene load waiting for the end of the frame, if any.
    const std::optional<std::string>& PendingLoad() const { return pending_; }
    /// How the most recent scene was loaded.
    LoadSceneMode LastLoadMode() const { return lastMode_; }
    /// Scene loads this manager has carried out.
    int64_t LoadCount() const { return loads_; }

    /// Carries out a pending request now; the end-of-frame stage calls it. Returns false when
    /// there was none or it failed.
    bool ProcessPendingLoad();

    void OnStage(FrameStage stage) override;
    void OnSceneUnloading(Scene& scene) override;

private:
    Engine& engine_;
    std::optional<std::string> pending_;
    LoadSceneMode pendingMode_ = LoadSceneMode::Single;
    LoadSceneMode lastMode_ = LoadSceneMode::Single;
    /// Logical name of the scene this manager loaded, with the scene it produced.
    std::string loadedName_;
    const Scene* loadedScene_ = nullptr;
    int64_t loads_ = 0;
};

}  // namespace keyhole
