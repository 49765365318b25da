#pragma once
#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/TextLabel.h"

namespace keyhole {

/// Shows frames per second and frame time on a text label, coloured by two thresholds. Every
/// frame tick averages the unscaled frame time; a routine started before the first frame tick
/// rewrites the label at once and then every `updateInteval` seconds of scaled time.
class DisplayFPS : public Component {
    KEYHOLE_COMPONENT(DisplayFPS)
public:
    /// From this many frames per second up the text is green.
    static constexpr float goodFpsThreshold = 72.0f;
    /// Below this many frames per second the text is red (yellow in between).
    static constexpr float badFpsThreshold = 50.0f;

    /// Scaled seconds between two refreshes of the label.
    float updateInteval = 0.5f;

    void OnCreated() override;
    void OnStarted() override;
    void OnFrameTick() override;

    /// The label colour for a frame rate: green, yellow or red.
    static Color ColorFor(int32_t framesPerSecond);
    /// The label text: "FPS:<count>\nMS:<milliseconds to one decimal, no leading 0>".
    static std::string TextFor(int32_t framesPerSecond, float milliseconds);
    /// Frames per second of a smoothed frame time, truncated; 0 when the time is not positive.
    static int32_t FramesPerSecondOf(float deltaTimeSeconds);

private:
    void CalculateCurrentFPS();
    Routine ShowFPS();

    // The first text label on this object or its active descendants, found at creation.
    Ref<TextLabel> textOutput;
    // Smoothed frame time in seconds and milliseconds, and the frame rate derived from it.
    float deltaTime = 0.0f;
    float milliseconds = 0.0f;
    int32_t framesPerSecond = 0;
};

}  // namespace keyhole
