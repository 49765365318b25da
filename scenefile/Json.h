#pragma once
// The JSON reader moved to the engine (the type registry reads values through it).
#include "engine/Json.h"
