#pragma once
#include "engine/CanvasGroup.h"
#include "engine/Component.h"
#include "engine/Routine.h"

namespace keyhole {

/// Fades the canvas group on its own scene object in (opacity 0 to 1, hiding the view) or
/// out (1 to 0, revealing it) over time. Each start stops the fade in progress, and every
/// fade begins from its own start value; a fade whose end already holds ends at once.
class FadeCanvas : public Component {
    KEYHOLE_COMPONENT(FadeCanvas)
public:
    /// Seconds that StartFadeIn and StartFadeOut take; must be positive.
    float defaultDuration = 1.0f;

    /// Fades in over defaultDuration.
    void StartFadeIn();
    /// Fades out over defaultDuration.
    void StartFadeOut();
    /// Fades in over 0.25 s.
    void QuickFadeIn();
    /// Fades out over 0.25 s.
    void QuickFadeOut();

    /// The fade routine started last; it stays here after it has ended. Awaitable.
    const RoutineHandle& CurrentRoutine() const { return currentRoutine_; }
    /// The opacity last given to the canvas group; after a finished fade it lies just past
    /// the end of the range (above 1 or below 0).
    float Alpha() const { return alpha; }
    /// True while a fade in (rather than a fade out) runs.
    bool IsFadingIn() const { return fadingIn_ && !currentRoutine_.IsDone(); }
    /// Seconds the quick fades take.
    float QuickFadeDuration() const { return quickFadeDuration; }

    void OnCreated() override;

private:
    void Begin(bool fadeIn, float duration);
    Routine FadeIn(float duration);
    Routine FadeOut(float duration);
    void SetAlpha(float value);

    Ref<CanvasGroup> canvasGroup;
    float alpha = 0.0f;
    float quickFadeDuration = 0.25f;
    RoutineHandle currentRoutine_;
    bool fadingIn_ = false;
};

}  // namespace keyhole
