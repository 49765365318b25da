#pragma once
// The keyboard keys that reach a running room: those the simulator's own controls leave
// alone (the torch's F, Fire1's left control, ...), shared by `keyhole sim` and a play from
// `keyhole edit`.
#include <SDL.h>

#include <vector>

#include "xr/KeyCode.h"

namespace keyhole {

/// The scene's keys held in SDL's keyboard `state` (SDL_GetKeyboardState).
std::vector<KeyCode> HeldSceneKeys(const Uint8* state);

}  // namespace keyhole
