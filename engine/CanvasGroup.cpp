/*
 * Holds the opacity of an interface subtree, traces its changes, and answers for a control whether
 * a group at or above it blocks use.
 */
#include "engine/CanvasGroup.h"

#include <algorithm>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace keyhole {

void CanvasGroup::Describe(TypeBuilder<CanvasGroup>& type) {
    type.Purpose("Sets the opacity and interactivity of an interface subtree.");
    type.Field("alpha", &CanvasGroup::alpha_).Range(0, 1);
    type.Field("interactable", &CanvasGroup::interactable);
    type.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    type.Operation("SetAlpha", &CanvasGroup::SetAlpha);
}

void CanvasGroup::SetAlpha(float a) {
    a = std::clamp(a, 0.0f, 1.0f);
    // Compared after clamping, so SetAlpha(1.5) on a group already at 1 records nothing.
    if (a == alpha_)
        return;
    alpha_ = a;
    char buf[32];
    std::snprintf(buf, sizeof buf, "alpha %.3f", a);
    GetEngine().trace.Record("ui", Owner().Name(), buf);
}

bool BlockedByCanvasGroup(const Transform& control) {
    // Starts at the control's own object and climbs to the root. One blocking group is enough: an
    // interactable group nearer the control does not override it.
    for (const Transform* t = &control; t; t = t->Parent()) {
        if (auto* g = t->Owner().GetComponent<CanvasGroup>();
            g && g->IsEnabled() && (!g->interactable || g->Alpha() <= 0.0f))
            return true;
    }
    return false;
}

}  // namespace keyhole
