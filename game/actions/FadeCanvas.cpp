#include "game/actions/FadeCanvas.h"

#include <cmath>

#include "engine/CanvasGroup.h"
#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace keyhole {

void FadeCanvas::Describe(TypeBuilder<FadeCanvas>& type) {
    type.Purpose(
        "Fades the canvas group on its object in (hiding the view) or out (revealing it) over time.");
    type.Field("defaultDuration", &FadeCanvas::defaultDuration)
        .Group("Fade")
        .Tooltip("Seconds that StartFadeIn and StartFadeOut take");
    type.Field("canvasGroup", &FadeCanvas::canvasGroup).ReadOnly();
    type.Field("alpha", &FadeCanvas::alpha).ReadOnly();
    type.Field("quickFadeDuration", &FadeCanvas::quickFadeDuration).ReadOnly();
    type.Operation("StartFadeIn", &FadeCanvas::StartFadeIn);
    type.Operation("StartFadeOut", &FadeCanvas::StartFadeOut);
    type.Operation("QuickFadeIn", &FadeCanvas::QuickFadeIn);
    type.Operation("QuickFadeOut", &FadeCanvas::QuickFadeOut);
    type.Requires<CanvasGroup>();
}

void FadeCanvas::OnCreated() {
    canvasGroup = GetComponent<CanvasGroup>();
}

void FadeCanvas::StartFadeIn() {
    Begin(true, defaultDuration);
}

void FadeCanvas::StartFadeOut() {
    Begin(false, defaultDuration);
}

void FadeCanvas::QuickFadeIn() {
    Begin(true, quickFadeDuration);
}

void FadeCanvas::QuickFadeOut() {
    Begin(false, quickFadeDuration);
}

void FadeCanvas::Begin(bool fadeIn, float duration) {
    StopAllRoutines();
    fadingIn_ = fadeIn;
    currentRoutine_ =
        fadeIn ? StartRoutine("FadeIn", FadeIn(duration)) : StartRoutine("FadeOut", FadeOut(duration));
}

namespace {
// The fraction of a fade done after `elapsed` seconds. A duration of zero or less (or not a
// number) finishes at once: the first value lies just past the end, so the fade ends in the
// next frame like any other instead of dividing by zero or never ending.
float Fraction(float elapsed, float duration) {
    return duration > 0.0f ? elapsed / duration : std::nextafter(1.0f, 2.0f);
}
}  // namespace

Routine FadeCanvas::FadeIn(float duration) {
    float elapsed = 0.0f;
    while (alpha <= 1.0f) {
        SetAlpha(Fraction(elapsed, duration));
        elapsed += GetTime().deltaTime;
        co_await NextFrame{};
    }
}

Routine FadeCanvas::FadeOut(float duration) {
    float elapsed = 0.0f;
    while (alpha >= 0.0f) {
        SetAlpha(1.0f - Fraction(elapsed, duration));
        elapsed += GetTime().deltaTime;
        co_await NextFrame{};
    }
}

void FadeCanvas::SetAlpha(float value) {
    alpha = value;
    canvasGroup->SetAlpha(value);
}

}  // namespace keyhole
