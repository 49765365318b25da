#pragma once
// Input: the input system and the controller components that read the hand devices. Each has
// its own header now; include the one you use.
#include "xr/InputSystem.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"
