#pragma once
// The value conversions moved to the engine (the field codecs use them).
#include "engine/JsonValues.h"
