#pragma once
#include "engine/Component.h"

namespace keyhole {

class Transform;

/// Opacity and interactivity of an interface subtree.
class CanvasGroup : public Component {
    KEYHOLE_COMPONENT(CanvasGroup)
public:
    float Alpha() const { return alpha_; }
    /// Sets opacity, clamped to [0, 1].
    void SetAlpha(float a);
    bool interactable = true;
    bool blocksRaycasts = true;

private:
    float alpha_ = 1.0f;
};

/// True when an enabled canvas group on the control's object or an ancestor blocks it: not
/// interactable, or fully transparent.
bool BlockedByCanvasGroup(const Transform& control);

}  // namespace keyhole
