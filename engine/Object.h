#pragma once
// Identity of every engine object and the generation-checked references between them. Each
// concept has its own header now; include the one you use.
#include "engine/EmptyReference.h"
#include "engine/EngineObject.h"
#include "engine/ObjectTable.h"
#include "engine/Ref.h"
