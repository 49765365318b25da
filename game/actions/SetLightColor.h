#pragma once
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Rendering.h"

namespace keyhole {

/// Sets the colour of the light on its own object, or only its hue.
class SetLightColor : public Component {
    KEYHOLE_COMPONENT(SetLightColor)
public:
    /// The light's colour <- `color`.
    void SetColor(Color color);
    /// The light's colour gets hue `value` (clamped into [0, 1]), keeping saturation and
    /// brightness; alpha becomes 1.
    void SetHue(float value);
    /// The light's colour <- opaque white.
    void ResetColor();

    void OnCreated() override;

private:
    Ref<Light> currentLight;
};

}  // namespace keyhole
