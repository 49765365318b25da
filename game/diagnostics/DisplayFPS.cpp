/*
 * Keeps a smoothed frame time and turns it into a coloured label with the frame rate and
 * milliseconds. The frame tick updates the average and the two values derived from it, while a
 * separate endless routine copies those values to the label at its own pace. The private fields
 * are the link between the two, so the label shows what the latest tick left there.
 */
#include "game/diagnostics/DisplayFPS.h"

#include <cmath>
#include <limits>

#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace keyhole {

void DisplayFPS::Describe(TypeBuilder<DisplayFPS>& type) {
    type.Purpose("Shows frames per second and frame time on a text label.");
    type.Field("updateInteval", &DisplayFPS::updateInteval);
    type.Field("textOutput", &DisplayFPS::textOutput).ReadOnly();
    type.Field("deltaTime", &DisplayFPS::deltaTime).ReadOnly();
    type.Field("milliseconds", &DisplayFPS::milliseconds).ReadOnly();
    type.Field("framesPerSecond", &DisplayFPS::framesPerSecond).ReadOnly();
}

void DisplayFPS::OnCreated() {
    textOutput = Owner().GetComponentInChildren<TextLabel>();
}

void DisplayFPS::OnStarted() {
    StartRoutine("ShowFPS", ShowFPS());
}

void DisplayFPS::OnFrameTick() {
    CalculateCurrentFPS();
}

void DisplayFPS::CalculateCurrentFPS() {
    // Moves a tenth of the way to the newest frame time. From 0, a steady 0.02 s gives 0.002, then
    // 0.0038, so the rate starts near 500 and settles towards 50.
    deltaTime += (GetTime().unscaledDeltaTime - deltaTime) * 0.1f;
    milliseconds = deltaTime * 1000.0f;
    framesPerSecond = FramesPerSecondOf(deltaTime);
}

Routine DisplayFPS::ShowFPS() {
    for (;;) {
        textOutput->SetColor(ColorFor(framesPerSecond));
        textOutput->SetText(TextFor(framesPerSecond, milliseconds));
        co_await WaitSeconds{updateInteval};
    }
}

Color DisplayFPS::ColorFor(int32_t fps) {
    if (static_cast<float>(fps) >= goodFpsThreshold)
        return Color{0.0f, 1.0f, 0.0f, 1.0f};
    if (static_cast<float>(fps) >= badFpsThreshold)
        return Color{1.0f, 0.92156863f, 0.015686275f, 1.0f};
    return Color{1.0f, 0.0f, 0.0f, 1.0f};
}

std::string DisplayFPS::TextFor(int32_t fps, float ms) {
    // ".0": one decimal, halves away from zero, no digit before the point for a whole part of 0.
    const double tenths = std::round(static_cast<double>(ms) * 10.0);
    std::string time;
    // Also keeps the cast to long long in range: from 1e15 tenths up the text is an infinity.
    if (!std::isfinite(tenths) || std::fabs(tenths) >= 1e15) {
        time = std::isnan(ms) ? "NaN" : (ms < 0 ? "-Infinity" : "Infinity");
    } else {
        // 13.88 ms gives 139 tenths and "13.9"; 0.44 ms gives 4 and ".4".
        const long long n = static_cast<long long>(std::fabs(tenths));
        const long long whole = n / 10;
        time = (tenths < 0 ? "-" : "") + (whole == 0 ? std::string() : std::to_string(whole)) + "." +
               std::to_string(n % 10);
    }
    return "FPS:" + std::to_string(fps) + "\nMS:" + time;
}

int32_t DisplayFPS::FramesPerSecondOf(float dt) {
    // Written as a negation so that NaN also yields 0.
    if (!(dt > 0.0f))
        return 0;
    const float fps = 1.0f / dt;
    // Casting a float beyond the int32_t range is undefined, so huge rates are clamped first.
    if (fps >= 2147483520.0f)  // the largest float below 2^31
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(fps);
}

}  // namespace keyhole
