#pragma once
// Input actions as playthroughs see them: found by name among the scene's shared actions
// and the actions components own, and driven through InputAction::Simulate.
#include <string>

#include "engine/Engine.h"
#include "xr/InputSystem.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"

namespace keyhole {

/// The action named `name`: a shared action of the loaded scene file (by id or name) first,
/// else an action of its own that a component's InputActionProperty holds. nullptr when
/// there is none; `known` then lists the names there are ("Fire, Move").
InputAction* FindInputAction(Engine& engine, const std::string& name, std::string& known);

}  // namespace keyhole
