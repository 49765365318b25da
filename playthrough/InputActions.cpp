/*
 * Resolves an action name in two passes, first over the loaded scene file's assets and then over
 * the reflected fields of the scene's components. The names passed over on the way are collected,
 * so that a failed search can report them.
 */
#include "playthrough/InputActions.h"

#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "scenefile/SceneFile.h"
#include "xr/InputActionProperty.h"

namespace keyhole {

namespace {
// What a type without a description has; a conditional over these stays a reference (no copy).
const std::vector<FieldInfo> kNoFields;
}  // namespace

InputAction* FindInputAction(Engine& engine, const std::string& name, std::string& known) {
    std::vector<std::string> names;
    if (auto* state = engine.GetSystem<SceneFileState>()) {
        for (const auto& [id, asset] : state->scene.assets) {
            auto* action = dynamic_cast<InputAction*>(asset.get());
            if (!action)
                continue;
            // The first match wins. Only the id is listed for a shared action, although its name
            // is accepted too.
            if (id == name || action->name == name)
                return action;
            names.push_back(id);
        }
    }
    const TypeRegistry* registry = engine.Registry();
    // Codecs are compared by address; a match proves the field's type and makes the static_cast
    // below valid.
    const FieldCodec* property = &FieldCodecFor<InputActionProperty>::Get();
    for (const auto& o : engine.GetScene().Objects()) {
        if (!o || o->IsTemplate() || !registry)
            continue;
        for (const auto& c : o->Components()) {
            const TypeInfo* type = registry->TypeOf(*c);
            for (const FieldInfo& f : type ? type->fields : kNoFields) {
                if (f.codec != property)
                    continue;
                const auto& p = *static_cast<const InputActionProperty*>(f.address(c.get()));
                // Only actions the property holds itself count here, so one that uses a reference
                // is passed over.
                if (p.useReference || !p.action)
                    continue;
                if (p.action->name == name)
                    return p.action.get();
                names.push_back(p.action->name);
            }
        }
    }
    // Written only on failure, in search order; a name held by two components appears twice.
    known = JoinNames(names);
    return nullptr;
}

}  // namespace keyhole
