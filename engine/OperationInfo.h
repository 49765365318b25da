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
    /// For Object arguments: the accepted type ("SceneObject", a component name, ...); for
    /// asset arguments: the asset type ("AudioClip").
    std::string argType;
    /// The argument is a shared asset of `argType` (an Opaque argument): callers pass a
    /// `std::shared_ptr<Asset>` (or the typed pointer) with its `opaqueType`.
    bool argAsset = false;
    std::function<void(EngineObject* self, const Argument& arg)> invoke;
};

}  // namespace keyhole
