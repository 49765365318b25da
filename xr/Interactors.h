#pragma once
// The three interactors: a hand that touches (direct), a pointing ray, and a socket. Each has
// its own header now; include the one you use.
#include "xr/ControllerInteractor.h"
#include "xr/DirectInteractor.h"
#include "xr/RayInteractor.h"
#include "xr/SocketInteractor.h"
