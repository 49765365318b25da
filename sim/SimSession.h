#pragma once
// The simulator's logic without a window: the engine with its scene, the programmatic player
// driven by mouse and keyboard intentions, time controls and the recorder. The logic runs at
// a fixed frame time whatever the drawing rate.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "sim/HandControls.h"
#include "sim/SimRecorder.h"
#include "sim/ViewCamera.h"
#include "xr/Player.h"

namespace keyhole {

class SimSession {
public:
    /// Loads the scene file `sceneFile` (ResolveScene finds it) with `seed`; check Problems()
    /// afterwards.
    SimSession(const std::filesystem::path& sceneFile, uint64_t seed, double frameRate = 60.0);
    /// Runs an engine whose scene is already installed (the editor's edited room).
    SimSession(std::unique_ptr<Engine> engine, std::string sceneName, uint64_t seed, double frameRate = 60.0);
    ~SimSession();
    SimSession(const SimSession&) = delete;
    SimSession& operator=(const SimSession&) = delete;

    /// Why the scene did not load (one sentence each); empty when it did.
    const std::vector<std::string>& Problems() const { return problems_; }
    bool Ok() const { return engine_ != nullptr; }
    Engine& GetEngine() { return *engine_; }
    /// The scene's logical name (its file's name without ".scene.json").
    const std::string& SceneName() const { return scene_; }
    uint64_t Seed() const { return seed_; }
    double FrameRate() const { return frameRate_; }
    float FrameSeconds() const { return static_cast<float>(1.0 / frameRate_); }

    /// Starts recording the devices from the next frame on.
    void StartRecording() { recorder_.emplace(); }
    SimRecorder* Recorder() { return recorder_ ? &*recorder_ : nullptr; }

    /// The hands by mouse and keyboard; absent while a playthrough drives the player instead.
    HandControls* Controls() { return controls_.get(); }
    /// Gives the player to mouse and keyboard (creates the player and the controls).
    void TakeControls();

    /// Runs one logic frame: applies the input to the player, steps the engine, records.
    void Frame(const SimInput& input);

    /// The view from the head (the rig's camera, or the player's head pose without one).
    ViewCamera Camera(float aspect) const;

    /// Time controls: the number of logic frames due after `wallSeconds` of real time at
    /// `speed` (0 while paused), carrying the remainder; at most `maxFrames` at once.
    int FramesDue(double wallSeconds, int maxFrames = 8);
    bool paused = false;
    double speed = 1.0;
    /// Width over height of the view the cursor moves in.
    float viewAspect = 16.0f / 9.0f;

private:
    std::filesystem::path sceneFile_;
    std::string scene_;
    uint64_t seed_;
    double frameRate_;
    std::vector<std::string> problems_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Player> player_;
    std::unique_ptr<HandControls> controls_;
    std::optional<SimRecorder> recorder_;
    double wallCarry_ = 0.0;
};

}  // namespace keyhole
