#pragma once
#include "engine/Component.h"
#include "engine/Rendering.h"

namespace keyhole {

/// Shows or hides what the renderer on its own object draws.
class ToggleVisibility : public Component {
    KEYHOLE_COMPONENT(ToggleVisibility)
public:
    /// Flips the renderer's enabled flag.
    void Toggle();

    void OnCreated() override;

private:
    Ref<Renderer> currentRenderer;
};

}  // namespace keyhole
