#pragma once
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/SceneEvent.h"

namespace keyhole {

/// A clickable interface control. `size` is its face in local units (x by y, z is depth),
/// centred on the object; pointing rays hit it there.
class Button : public Component {
    KEYHOLE_COMPONENT(Button)
public:
    SceneEvent<> onClick;
    bool interactable = true;
    Vec3 size{0.2f, 0.08f, 0.01f};
    /// Clicks the button: fires onClick when it is interactable and active.
    void Click();
    /// The button can be pressed now (shown, interactable, not behind a hidden group).
    bool IsClickable() const;
    /// Active and enabled, and no canvas above it (or on its object) is disabled.
    bool IsShown() const;
};

}  // namespace keyhole
