#pragma once
#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/Math.h"

namespace keyhole {

/// Sets the main colour of a material, or only its hue. The material itself changes, so
/// every renderer that shares it changes with it.
class SetMaterialColor : public Component {
    KEYHOLE_COMPONENT(SetMaterialColor)
public:
    /// The material whose main colour changes; required by both operations.
    MaterialRef material;

    /// Main colour of `material` <- `color`.
    void SetColor(Color color);
    /// Main colour of `material` gets hue `value` (clamped into [0, 1]), keeping saturation
    /// and brightness; alpha becomes 1.
    void SetHue(float value);
};

}  // namespace keyhole
