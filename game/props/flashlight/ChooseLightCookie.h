#pragma once
#include <string>
#include <vector>

#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "xr/KeyCode.h"

namespace keyhole {

class Light;

/// Cycles the cookie texture of the Light on its object through `lightCookie`, one step per
/// press of a keyboard key: the first press shows index 1, and index 0 follows the last one.
class ChooseLightCookie : public Component {
    KEYHOLE_COMPONENT(ChooseLightCookie)
public:
    /// Name of the key that cycles the texture ("E"; key names are case-sensitive).
    std::string chooseKeyForCookie = "E";
    /// The cookie textures to cycle through; a press with an empty list changes nothing.
    std::vector<TextureRef> lightCookie;

    void OnCreated() override;
    void OnStarted() override;
    void OnFrameTick() override;

private:
    void ChooseCookie();

    // The cycling key, parsed from chooseKeyForCookie every frame tick.
    KeyCode _keyCode = KeyCode::None;
    // The light on this object, found at creation.
    Ref<Light> _thisLight;
    // Index of the texture shown last.
    int32_t _scroolList = 0;
};

}  // namespace keyhole
