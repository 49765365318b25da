/*
 * Resolves a component's TypeInfo through its engine's registry and acts on the authoring data
 * found there: edit step, reset, requirements and guides. Nothing is cached, so each call sees the
 * registry and the scene object as they are now. Requirement checks share one test, which ignores
 * components already being destroyed, and adding needed components repeats that check for each one
 * added. User callbacks run through CallInto, and their outcome comes back as a bool.
 */
#include "engine/EditTimeSteps.h"

#include "engine/CallInto.h"
#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace keyhole {

const char* GuideKindName(GuideKind kind) {
    switch (kind) {
        case GuideKind::WireSphere:
            return "wire sphere";
    }
    return "shape";
}

// Merges a base type's authoring into this one, with its own entries taking precedence. A
// requirement of the same type is kept as declared here, including its addType. Guides are simply
// appended after the own ones.
void AuthoringInfo::Inherit(const AuthoringInfo& base) {
    for (const RequirementInfo& r : base.requirements) {
        bool known = false;
        for (const RequirementInfo& own : requirements)
            known = known || own.type == r.type;
        if (!known)
            requirements.push_back(r);
    }
    // The step and its name are taken together, because the name is what a failed call is reported
    // under.
    if (!editStep) {
        editStep = base.editStep;
        editStepName = base.editStepName;
    }
    if (!reset) {
        reset = base.reset;
        resetName = base.resetName;
    }
    guides.insert(guides.end(), base.guides.begin(), base.guides.end());
}

namespace {

const TypeRegistry* RegistryOf(const Component& c) {
    return c.GetEngine().Registry();
}

// Null when the engine has no registry (the Engine constructor allows that) or the registry
// doesn't know the type; callers must handle both.
const TypeInfo* TypeOfComponent(const Component& c) {
    const TypeRegistry* r = RegistryOf(c);
    return r ? r->TypeOf(c) : nullptr;
}

// Whether some live component of the object other than `except` is a `type`.
bool Provides(const SceneObject& o, const TypeRegistry& registry, const std::string& type,
              const Component* except) {
    for (const auto& c : o.Components()) {
        if (c.get() == except || c->IsBeingDestroyed())
            continue;
        if (registry.IsA(c->TypeName(), type))
            return true;
    }
    return false;
}

}  // namespace

std::string WithArticle(std::string_view typeName) {
    const bool vowel =
        !typeName.empty() && std::string_view("AEIOUaeiou").find(typeName[0]) != std::string_view::npos;
    return std::string(vowel ? "an " : "a ") + std::string(typeName);
}

bool HasEditStep(const Component& component) {
    const TypeInfo* type = TypeOfComponent(component);
    return type && type->authoring.editStep;
}

bool RunEditStep(Component& component) {
    const TypeInfo* type = TypeOfComponent(component);
    if (!type || !type->authoring.editStep)
        return false;
    const auto& step = type->authoring.editStep;
    return CallInto(&component, type->authoring.editStepName.c_str(), [&] { step(component); });
}

// Without a registry no requirements are known, so removal is allowed.
bool CanRemove(const Component& component, std::string* why) {
    const TypeRegistry* registry = RegistryOf(component);
    if (!registry)
        return true;
    const SceneObject& o = component.Owner();
    for (const auto& other : o.Components()) {
        if (other.get() == &component || other->IsBeingDestroyed())
            continue;
        const TypeInfo* type = registry->TypeOf(*other);
        if (!type)
            continue;
        for (const RequirementInfo& r : type->authoring.requirements) {
            // Blocks only if this component satisfies the need and no other live one does. With
            // two RigidBody components on an object, either may go; after that the last one is
            // held.
            if (!registry->IsA(component.TypeName(), r.type) || Provides(o, *registry, r.type, &component))
                continue;
            // The need may name a type other than the component's own, as IsA accepted it; the
            // message then spells that type out instead of saying "it".
            if (why) {
                *why = std::string("cannot remove ") + component.TypeName() + " from '" + o.Name() +
                       "': " + type->name + " needs " +
                       (r.type == component.TypeName() ? "it" : WithArticle(r.type));
            }
            return false;
        }
    }
    return true;
}

bool Reset(Component& component) {
    const TypeInfo* type = TypeOfComponent(component);
    if (!type)
        return false;
    if (type->create) {
        // Default values come from a fresh component in a throwaway scene, so the edited scene
        // gains no object. The scratch scene ends with this block, before the callbacks below run.
        Scene scratch(component.GetEngine(), "defaults");
        SceneObject& holder = scratch.CreateObject("defaults");
        if (Component* fresh = type->create(holder)) {
            for (const FieldInfo& f : type->fields) {
                if (f.readOnly || f.name == "enabled" || !f.copy)
                    continue;
                f.copy(&component, fresh);
            }
        }
    }
    bool ok = true;
    if (type->authoring.reset) {
        const auto& reset = type->authoring.reset;
        ok = CallInto(&component, type->authoring.resetName.c_str(), [&] { reset(component); });
    }
    // RunEditStep stands left of && so that it runs even after a failed reset; swapped, a false ok
    // would skip it.
    if (type->authoring.editStep)
        ok = RunEditStep(component) && ok;
    return ok;
}

std::vector<GuideShape> GuideShapes(const Component& component) {
    std::vector<GuideShape> out;
    const TypeInfo* type = TypeOfComponent(component);
    if (!type)
        return out;
    for (const GuideInfo& g : type->authoring.guides) {
        const FieldInfo* f = type->FindField(g.radiusField);
        if (!f || !f->numberGet)
            continue;
        GuideShape shape;
        shape.kind = g.kind;
        shape.center = component.GetTransform().Position();
        // The accessor takes a mutable object, hence the const_cast; the value is only read. The
        // radius is the field's number as it stands, without the transform's scale.
        shape.radius = static_cast<float>(f->numberGet(f->address(const_cast<Component*>(&component))));
        shape.field = g.radiusField;
        out.push_back(std::move(shape));
    }
    return out;
}

std::vector<RequirementInfo> MissingRequirements(const Component& component) {
    std::vector<RequirementInfo> out;
    const TypeRegistry* registry = RegistryOf(component);
    const TypeInfo* type = TypeOfComponent(component);
    if (!registry || !type)
        return out;
    for (const RequirementInfo& r : type->authoring.requirements) {
        if (!Provides(component.Owner(), *registry, r.type, nullptr))
            out.push_back(r);
    }
    return out;
}

std::vector<Component*> AddRequiredComponents(Component& component) {
    std::vector<Component*> added;
    const TypeRegistry* registry = RegistryOf(component);
    if (!registry)
        return added;
    // Breadth first over what was added, so that a needed type's own needs come along; a
    // type is added at most once, which also ends a cycle of needs.
    std::vector<Component*> pending{&component};
    // Indexed because the loop body grows pending, which would invalidate iterators. If A needs B
    // and B needs C, pending goes from A to A, B and then A, B, C.
    for (size_t i = 0; i < pending.size(); ++i) {
        for (const RequirementInfo& r : MissingRequirements(*pending[i])) {
            const TypeInfo* add = registry->Find(r.addType);
            // A requirement whose addType is unregistered or has no create function is skipped, so
            // the object can still lack something afterwards; MissingRequirements tells.
            if (!add || !add->create)
                continue;
            Component* c = component.GetScene().AddComponent(component.Owner(), *add);
            if (!c)
                continue;
            added.push_back(c);
            pending.push_back(c);
        }
    }
    return added;
}

}  // namespace keyhole
