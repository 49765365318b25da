#pragma once
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/SceneEvent.h"

namespace keyhole {

/// Reports when a light comes on (`OnLit`) and goes out (`OnDark`), tested every frame tick.
/// A light counts as lit while it is enabled, its object is active in the hierarchy and its
/// intensity is at least `threshold`; an empty or destroyed light counts as dark. Like every
/// frame-tick condition it is tested only while its own object is active and it is enabled,
/// so a watcher on the light's own object keeps its flag while that object is inactive.
class OnLightLevel : public Component {
    KEYHOLE_COMPONENT(OnLightLevel)
public:
    /// The light watched; when empty at creation, the Light on this component's own object.
    Ref<Light> light;
    /// Intensity at or above which the light counts as lit; 0 or more.
    float threshold = 0.5f;
    /// Fired when the light becomes lit.
    SceneEvent<> OnLit;
    /// Fired when a lit light becomes dark.
    SceneEvent<> OnDark;

    /// True while the light was lit at the last check.
    bool IsLit() const { return lit; }
    /// Whether `light` counts as lit now.
    bool IsLightLit() const;
    /// The light test run every frame tick: fires on each change of the lit flag.
    void CheckLight();

    void OnCreated() override;
    void OnFrameTick() override;

private:
    bool lit = false;
};

}  // namespace keyhole
