#pragma once
// Scene events and code-level signals. Each has its own header now; include the one you use.
#include "engine/CallInto.h"
#include "engine/Connection.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"
