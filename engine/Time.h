#pragma once
#include <cstdint>

namespace keyhole {

/// Frame timing, read by components. Written only by the engine's frame loop.
struct Time {
    float deltaTime = 0.0f;  ///< scaled seconds of this frame (or of the fixed step inside a physics tick)
    float unscaledDeltaTime = 0.0f;    ///< real seconds of this frame
    float timeScale = 1.0f;            ///< multiplier from real to scaled time; 0 pauses scaled time
    double time = 0.0;                 ///< scaled seconds since start
    double unscaledTime = 0.0;         ///< real seconds since start
    float fixedDeltaTime = 0.02f;      ///< scaled seconds per physics step
    float maximumDeltaTime = 0.3333f;  ///< a longer frame is clamped to this for physics catch-up
    /// Most physics steps in one frame; the time still owed after them is dropped (physics
    /// then runs slower than real time) instead of a frame that never ends.
    int maximumFixedStepsPerFrame = 64;
    int64_t frameCount = 0;    ///< frames started since start; 1 during the first Step
    bool inFixedStep = false;  ///< true while physics ticks run
};

}  // namespace keyhole
