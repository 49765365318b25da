#pragma once
#include <functional>
#include <string>

#include "engine/Value.h"

namespace keyhole {

class EngineObject;

/// One public operation that scene events may call.
struct OperationInfo {
    std::string name;
    ValueKind arg = ValueKind::None;
    /// For Object arguments: the accepted type ("SceneObject", a component name, ...).
    std::string argType;
    std::function<void(EngineObject* self, const Argument& arg)> invoke;
};

}  // namespace keyhole
