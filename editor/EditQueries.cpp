// What the editing session tells a window: the hierarchy, the components with their values,
// the types that can be added and whether a component can be removed. Read from the scene as
// the text builds it now.
#include <string>
#include <vector>

#include "editor/EditSession.h"
#include "engine/Engine.h"
#include "engine/FieldCodec.h"
#include "engine/Scene.h"
#include "engine/TypeInfo.h"
#include "engine/TypeRegistry.h"

namespace keyhole {

// An empty `parent` lists the roots, without templates. An empty result means either no children
// or a parent not found; only the second sets `error`.
std::vector<ObjectSummary> EditSession::Children(const std::string& parent, std::string* error) {
    std::vector<SceneObject*> level;
    if (parent.empty()) {
        for (const auto& o : CurrentScene().Objects()) {
            if (o && !o->Parent() && !o->IsTemplate())
                level.push_back(o.get());
        }
    } else {
        SceneObject* p = Find(parent, error);
        if (!p)
            return {};
        for (Transform* child : p->GetTransform().Children())
            level.push_back(&child->Owner());
    }
    std::vector<ObjectSummary> out;
    for (SceneObject* o : level) {
        ObjectSummary s;
        s.name = o->Name();
        s.path = parent.empty() ? o->Name() : parent + "/" + o->Name();
        s.childCount = o->GetTransform().Children().size();
        s.activeSelf = o->ActiveSelf();
        s.whyNotEditable = WhyNotEditable(s.path, false);
        s.editable = s.whyNotEditable.empty();
        // Two questions are asked of each object: may it be moved, copied or deleted whole, and
        // may its components change. An instance whose entry has no `overrides` passes the first
        // and fails the second, and then the second reason is the one shown.
        s.componentsEditable = s.editable && WhyNotEditable(s.path, true).empty();
        if (s.editable && !s.componentsEditable)
            s.whyNotEditable = WhyNotEditable(s.path, true);
        s.instanceFile = InstanceFileOf(o);
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<ComponentSummary> EditSession::Components(const std::string& object, std::string* error) {
    SceneObject* o = Find(object, error);
    if (!o)
        return {};
    const TypeRegistry& registry = *SessionEngine().Registry();
    std::vector<ComponentSummary> out;
    for (size_t i = 0; i < o->Components().size(); ++i) {
        Component& c = *o->Components()[i];
        ComponentSummary s;
        s.ref.type = c.TypeName();
        // The index counts the earlier components that are of this type or derive from it, the way
        // FindComponent counts them: in a list of a Derived and then its Base, the Base gets index
        // 1, since index 0 of Base names the Derived.
        for (size_t j = 0; j < i; ++j)
            s.ref.index += registry.IsA(o->Components()[j]->TypeName(), c.TypeName()) ? 1 : 0;
        s.position = i;
        s.removable = CanRemoveComponent(object, s.ref, &s.whyNotRemovable);
        // A component whose type the registry lacks is still listed, with no fields.
        if (const TypeInfo* info = registry.TypeOf(c)) {
            for (const FieldInfo& f : info->fields)
                s.fields.push_back({&f, CodecOf(f).Inspect(f, f.address(&c))});
        }
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<std::string> EditSession::AddableTypes() const {
    std::vector<std::string> names;
    for (const TypeInfo* t : SessionEngine().Registry()->Types()) {
        // A type with no `create` is a base of others, which AddComponent refuses too.
        if (t->isComponent && t->create)
            names.push_back(t->name);
    }
    return names;
}

}  // namespace keyhole
