/*
 * Turns key presses into cookie changes on the light: each frame tick parses the key name again,
 * asks the input system whether that key went down, and if so advances a wrapping index into the
 * texture list.
 */
#include "game/props/flashlight/ChooseLightCookie.h"

#include "engine/Reflection.h"
#include "engine/Rendering.h"
#include "game/props/flashlight/KeyName.h"
#include "xr/InputSystem.h"

namespace keyhole {

void ChooseLightCookie::Describe(TypeBuilder<ChooseLightCookie>& type) {
    type.Purpose("Cycles the cookie texture of the light on its object, one step per key press.");
    type.Field("chooseKeyForCookie", &ChooseLightCookie::chooseKeyForCookie);
    type.Field("_keyCode", &ChooseLightCookie::_keyCode).Enum(KeyCodeNames()).ReadOnly();
    type.Field("lightCookie", &ChooseLightCookie::lightCookie);
    type.Field("_thisLight", &ChooseLightCookie::_thisLight).ReadOnly();
    type.Field("_scroolList", &ChooseLightCookie::_scroolList).ReadOnly();
}

void ChooseLightCookie::OnCreated() {
    _thisLight = GetComponent<Light>();
}

void ChooseLightCookie::OnStarted() {
    // Reports a bad key name once here; the parse in each tick stays silent, so the log isn't
    // flooded.
    _keyCode = ReadKeyName(*this, "chooseKeyForCookie", chooseKeyForCookie, /*report=*/true);
}

void ChooseLightCookie::OnFrameTick() {
    _keyCode = ReadKeyName(*this, "chooseKeyForCookie", chooseKeyForCookie, /*report=*/false);
    ChooseCookie();
}

void ChooseLightCookie::ChooseCookie() {
    if (!InputSystem::Of(GetEngine()).GetKeyDown(_keyCode))
        return;
    _scroolList += 1;
    // With three textures, presses show indices 1, 2, 0, 1. An empty list also lands here, which
    // keeps the index at 0.
    if (_scroolList >= static_cast<int32_t>(lightCookie.size()))
        _scroolList = 0;
    if (lightCookie.empty())
        return;
    _thisLight->SetCookie(lightCookie[static_cast<size_t>(_scroolList)]);
}

}  // namespace keyhole
