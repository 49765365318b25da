/*
 * Turns the state of a light into events that fire on changes only. Each frame tick CheckLight
 * works out whether the light counts as lit and compares that with the stored flag. The flag
 * starts as dark, so a light already lit at the first check fires OnLit, while a dark one fires
 * nothing.
 */
#include "game/conditions/OnLightLevel.h"

#include "engine/Reflection.h"
#include "engine/SceneObject.h"

namespace keyhole {

void OnLightLevel::Describe(TypeBuilder<OnLightLevel>& type) {
    type.Purpose(
        "Reports when a light becomes lit (enabled, active and at threshold or brighter) and when it goes "
        "dark again.");
    type.Field("light", &OnLightLevel::light)
        .Tooltip("The light to watch; empty means the Light on this object");
    type.Field("threshold", &OnLightLevel::threshold)
        .Range(0.0, 1000.0)
        .Tooltip("Intensity at which the light counts as lit");
    type.Field("OnLit", &OnLightLevel::OnLit);
    type.Field("OnDark", &OnLightLevel::OnDark);
    type.Field("lit", &OnLightLevel::lit).ReadOnly();
    type.Operation("CheckLight", &OnLightLevel::CheckLight);
}

void OnLightLevel::OnCreated() {
    // A light set beforehand wins; the one on this object is only a fallback.
    if (!light)
        light = Ref<Light>(GetComponent<Light>());
    if (!light)
        LogError("OnLightLevel on '" + Owner().Name() +
                 "' has no Light to watch (set 'light' or add a Light)");
}

void OnLightLevel::OnFrameTick() {
    CheckLight();
}

bool OnLightLevel::IsLightLit() const {
    const Light* watched = light.TryGet();
    return watched != nullptr && watched->IsEnabled() && watched->Owner().ActiveInHierarchy() &&
           watched->Intensity() >= threshold;
}

void OnLightLevel::CheckLight() {
    const bool now = IsLightLit();
    if (now == lit)
        return;
    // Stored before the event fires, so a listener that reads IsLit or calls CheckLight again sees
    // the new state and does not set off the same event twice.
    lit = now;
    if (lit)
        OnLit.Invoke();
    else
        OnDark.Invoke();
}

}  // namespace keyhole
