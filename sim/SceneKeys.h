#pragma once
// The keyboard as `keyhole sim` and a play from `keyhole edit` read it: W A S D, Q / E as a
// walk, and the keys that reach a running room (those the simulator's own controls leave
// alone: the torch's F, Fire1's left control, ...).
#include <SDL.h>

#include <vector>

#include "engine/Math.h"
#include "xr/KeyCode.h"

namespace keyhole {

/// W A S D, Q / E held in SDL's keyboard `state` as a movement: x right, y up, z forward,
/// each -1 to 1.
Vec3 HeldMove(const Uint8* state);

/// The scene's keys held in SDL's keyboard `state` (SDL_GetKeyboardState).
std::vector<KeyCode> HeldSceneKeys(const Uint8* state);

}  // namespace keyhole
