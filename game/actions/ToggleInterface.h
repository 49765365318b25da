#pragma once
#include "engine/Canvas.h"
#include "engine/Component.h"

namespace keyhole {

/// Shows and hides the canvas on its scene object. Before the first frame tick the canvas is
/// set to `enableOnStart`, so it starts hidden by default.
class ToggleInterface : public Component {
    KEYHOLE_COMPONENT(ToggleInterface)
public:
    /// The canvas's visibility at start.
    bool enableOnStart = false;

    /// The canvas's enabled flag becomes the opposite of what it is.
    void Toggle();

    void OnCreated() override;
    void OnStarted() override;

private:
    Ref<Canvas> canvas;
};

}  // namespace keyhole
