#pragma once
#include "engine/Component.h"
#include "engine/EmptyReference.h"
#include "engine/Math.h"
#include "engine/SceneEvent.h"

namespace keyhole {

/// Turns a number from 0 to 1 into a colour of that hue and passes it on through its own
/// scene event (to SetColor of SetLightColor or SetMaterialColor, say).
class ConvertValueToHue : public Component {
    KEYHOLE_COMPONENT(ConvertValueToHue)
public:
    /// A scene event whose listeners receive one RGBA colour.
    using ColorChangeEvent = SceneEvent<Color>;

    /// Saturation of the colours produced, 0 to 1.
    float saturation = 1.0f;
    /// Brightness (HSV value) of the colours produced, 0 to 1.
    float value = 0.5f;
    /// Receives each colour produced.
    ColorChangeEvent OnColorChange;

    /// Fires OnColorChange with the colour of hue `value` (clamped into [0, 1]) at this
    /// component's saturation and brightness, alpha 1.
    void SetHue(float value);
};

}  // namespace keyhole
