#pragma once
// Time passing, and the frame rate and time scale it passes at.
#include <memory>
#include <optional>
#include <string>

#include "playthrough/Playthrough.h"

namespace keyhole {

/// "wait": frames or seconds pass with the inputs as they are.
struct WaitStep final : Step {
    int frames = 0;
    /// Given in seconds: turned into frames at the script's frame rate (and at the rate in
    /// force when it runs).
    std::optional<double> seconds;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
};

/// "time": the frame rate and/or the time scale change from this step on.
struct TimeStep final : Step {
    /// Frames per simulated second, when given.
    std::optional<double> newFrameRate;
    std::optional<double> newTimeScale;
    static std::unique_ptr<Step> Parse(StepParser& in);
    std::string Text() const override;
    bool Run(RunContext& run) const override;
};

}  // namespace keyhole
