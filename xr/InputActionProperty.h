#pragma once
// Input actions in scene files: the asset kind that lists shared actions in a scene's
// "assets" ("inputActions": [{"id", "type", "bindings"}]), and InputActionProperty, the
// field type of a component that uses either a shared action or an action of its own.
#include <memory>
#include <string>
#include <string_view>

#include "engine/FieldCodec.h"
#include "engine/Reflection.h"
#include "xr/InputAction.h"
#include "xr/InputSystem.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"

namespace keyhole {

/// A component's input action: a reference to a shared action (an asset of the scene, named
/// by its id in the file) or an action of its own with inline bindings. The owner enables it
/// in OnEnabled and disables it in OnDisabled. Copies (template copies) share the reference
/// but get their own copy of an own action, and start disabled.
struct InputActionProperty {
    /// True: `reference` is the action; false: `action` is.
    bool useReference = false;
    /// The shared action (scene file: "fire", the asset id).
    InputActionRef reference;
    /// The action of its own (scene file: {"type": "Button", "bindings": [...]}).
    InputActionRef action;

    InputActionProperty() = default;
    InputActionProperty(const InputActionProperty& other);
    InputActionProperty& operator=(const InputActionProperty& other);

    /// The action in use, or nullptr when none is set.
    InputAction* Action() const { return useReference ? reference.get() : action.get(); }
    /// Enables the action in use on the system (the current engine's when none is given);
    /// enabling twice counts once.
    void Enable(InputSystem* system = nullptr);
    /// Lets go of the action this property enabled. A shared action stays enabled while
    /// another property still uses it.
    void Disable();
    bool IsEnabled() const { return enabled_ != nullptr; }

private:
    /// The action Enable took (kept alive until Disable); never copied.
    InputActionRef enabled_;
};

template <>
struct FieldCodecFor<InputActionProperty> {
    /// Reads "id" (a shared action), null (none) or {"name"?, "type"?, "bindings"?}.
    static const FieldCodec& Get();
};

/// "Button", "Value" (also "PassThrough") or "TwoAxis"; false for anything else.
bool InputActionTypeFromName(std::string_view name, InputAction::Type& out);
const char* InputActionTypeName(InputAction::Type type);

/// Registers the "inputActions" asset kind.
void RegisterInputActionKind(TypeRegistry& registry);

}  // namespace keyhole
