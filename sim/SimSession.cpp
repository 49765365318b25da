/*
 * Owns the engine, the player and the hand controls, and advances them by fixed logic frames. A
 * caller asks FramesDue how many frames the elapsed time is worth and calls Frame that many times;
 * each call applies input, steps the engine and then records. Without TakeControls the input is
 * ignored and something else may drive the engine.
 */
#include "sim/SimSession.h"

#include <algorithm>

#include <cmath>

#include "playthrough/Paths.h"
#include "sim/SimEngine.h"
#include "xr/InputSystem.h"
#include "xr/RigOrigin.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"
#include "xr/XRNode.h"

namespace keyhole {

// A failed load leaves engine_ null and the reasons in problems_; Frame and TakeControls then
// return without doing anything.
SimSession::SimSession(const std::filesystem::path& sceneFile, uint64_t seed, double frameRate)
    : sceneFile_(sceneFile), scene_(SceneNameOf(sceneFile.string())), seed_(seed), frameRate_(frameRate) {
    engine_ = CreateSimEngine(sceneFile_, seed_, problems_);
}

SimSession::SimSession(std::unique_ptr<Engine> engine, std::string sceneName, uint64_t seed, double frameRate)
    : scene_(std::move(sceneName)), seed_(seed), frameRate_(frameRate), engine_(std::move(engine)) {}

SimSession::~SimSession() {
    // The controls are built on the player and the player on the engine, so they go in that order,
    // while the engine still exists.
    controls_.reset();
    player_.reset();
}

void SimSession::TakeControls() {
    if (!engine_ || controls_)
        return;
    player_ = std::make_unique<Player>(*engine_);
    controls_ = std::make_unique<HandControls>(*player_);
}

void SimSession::Frame(const SimInput& input) {
    if (!engine_)
        return;
    if (controls_) {
        controls_->Apply(input, FrameSeconds(), Camera(viewAspect));
        // Mouse buttons are the simulator's own (the hand's trigger); the keyboard is the scene's.
        InputSystem& keys = InputSystem::Of(*engine_);
        // Every keyboard key is set on each frame, not just the held ones, so a key missing from
        // the input counts as released.
        for (int k = 1; k < static_cast<int>(KeyCode::Mouse0); ++k) {
            const auto key = static_cast<KeyCode>(k);
            keys.SetKey(key, std::find(input.keys.begin(), input.keys.end(), key) != input.keys.end());
        }
    }
    engine_->Step(FrameSeconds());
    if (recorder_)
        recorder_->Capture(InputSystem::Of(*engine_));
}

ViewCamera SimSession::Camera(float aspect) const {
    ViewCamera cam;
    cam.aspect = aspect;
    if (!engine_)
        return cam;
    // The first rig whose camera resolves wins; rigs without one are passed over.
    for (RigOrigin* rig : engine_->GetScene().FindComponents<RigOrigin>()) {
        if (SceneObject* head = rig->camera.TryGet()) {
            cam.position = head->GetTransform().Position();
            cam.rotation = head->GetTransform().Rotation();
            return cam;
        }
    }
    if (player_) {
        cam.position = player_->HeadPosition();
        cam.rotation = player_->Rotation(XRNode::Head);
    } else {
        cam.position = Vec3(0.0f, 1.6f, -2.0f);
    }
    return cam;
}

int SimSession::FramesDue(double wallSeconds, int maxFrames) {
    if (paused) {
        // Dropping the carry here keeps a resume from starting with leftover time.
        wallCarry_ = 0.0;
        return 0;
    }
    // At 60 frames a second and speed 1, 0.04 s is worth 2.4 frames: 2 are due and 0.4 is carried.
    // A stall of 0.5 s is worth 30, so 8 are returned by default and the rest is dropped.
    wallCarry_ += wallSeconds * speed * frameRate_;
    const int due = static_cast<int>(std::floor(wallCarry_));
    wallCarry_ -= due;
    if (due > maxFrames) {
        wallCarry_ = 0.0;  // too slow to keep up: drop the backlog rather than spiral
        return maxFrames;
    }
    return due;
}

}  // namespace keyhole
