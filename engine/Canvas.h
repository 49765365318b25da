#pragma once
#include "engine/Component.h"

namespace keyhole {

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

/// The root of an interface: while the canvas component is disabled its subtree is not
/// drawn and its buttons cannot be pointed at or clicked. Switching the component's own
/// enabled flag records "canvas shown" / "canvas hidden" in the trace.
class Canvas : public Component {
    KEYHOLE_COMPONENT(Canvas)
public:
    CanvasRenderMode renderMode = CanvasRenderMode::WorldSpace;
    int sortingOrder = 0;

    void OnEnabled() override;
    void OnDisabled() override;

private:
    bool hiddenByFlag_ = false;
};

}  // namespace keyhole
