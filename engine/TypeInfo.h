#pragma once
// A registered type: its fields, operations, callbacks and authoring information.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AuthoringInfo.h"
#include "engine/CallbackInfo.h"
#include "engine/FieldInfo.h"
#include "engine/OperationInfo.h"

namespace keyhole {

class Component;
class EngineObject;
class SceneObject;

struct TypeInfo {
    std::string name;
    std::string base;  ///< described base type, empty when none
    /// What the type is for, in one plain sentence (the schema's and docs' description).
    std::string purpose;
    /// How it is used, for the reference: which way a control counts, the units and frames of
    /// its values, what an action keeps (several sentences; may be empty).
    std::string usage;
    bool isComponent = false;
    /// Adds a new component of this type to the object, without lifecycle calls.
    std::function<Component*(SceneObject&)> create;
    std::function<bool(const EngineObject*)> isInstance;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::vector<CallbackInfo> callbacks;
    /// Needed components, edit-time step, reset and guide shapes (engine/EditTimeSteps.h).
    AuthoringInfo authoring;

    const FieldInfo* FindField(std::string_view n) const;
    const OperationInfo* FindOperation(std::string_view n) const;
    const CallbackInfo* FindCallback(std::string_view n) const;
};

}  // namespace keyhole
