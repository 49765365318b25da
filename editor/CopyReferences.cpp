/*
 * Rewrites the text of a copied object tree through patches against the original text. RepointCopy
 * walks the parsed tree with a Repointer, which meets ids and reference values and records a patch
 * where a name changes; Repointed decides the new form of one reference from CopyNames. The id
 * helpers come before that: a caller gathers the tree's ids with IdsIn and the document's with
 * AllIds, then picks new ones with FreshId to fill CopyNames.
 */
#include "editor/CopyReferences.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/FieldInfo.h"
#include "engine/OperationInfo.h"
#include "engine/TypeInfo.h"
#include "engine/TypeRegistry.h"
#include "engine/Value.h"

namespace keyhole::scenetext {

using textpatch::Patch;
using textpatch::ValueEnd;

namespace {

// Looks only at an object's own "id" and its "children", so an "id" member inside a component is
// not taken for an object's id.
void CollectIds(const JsonNode& object, std::vector<std::string>& out) {
    if (!object.IsObject())
        return;
    if (const JsonNode* id = object.Find("id"); id && id->IsString())
        out.push_back(id->text);
    if (const JsonNode* children = object.Find("children"); children && children->IsArray()) {
        for (const JsonNode& child : children->items)
            CollectIds(child, out);
    }
}

// Takes a string under any "id" key at any depth, component data included: a name too many in the
// list only makes FreshId skip a number, while one missed could be given out twice.
void CollectAllIds(const JsonNode& n, std::vector<std::string>& out) {
    if (n.IsObject()) {
        for (size_t i = 0; i < n.keys.size(); ++i) {
            if (n.keys[i] == "id" && n.items[i].IsString())
                out.push_back(n.items[i].text);
            else
                CollectAllIds(n.items[i], out);
        }
    } else if (n.IsArray()) {
        for (const JsonNode& e : n.items)
            CollectAllIds(e, out);
    }
}

// Judges by name alone, over the registered types: one type whose operation of this name takes an
// object is enough.
bool AnyOperationTakesObject(const TypeRegistry& registry, const std::string& name) {
    for (const TypeInfo* type : registry.Types()) {
        const OperationInfo* op = type->FindOperation(name);
        if (op && op->arg == ValueKind::Object)
            return true;
    }
    return false;
}

// Holds references to the caller's registry, names and callback, so it must not outlive the call
// that makes it. Offsets in the patches count from the start of the whole text, not of the object.
class Repointer {
public:
    Repointer(std::string_view text, const TypeRegistry& registry, const CopyNames& names,
              const TakesObject& takesObject)
        : text_(text), registry_(registry), names_(names), takesObject_(takesObject) {}

    void Object(const JsonNode& object) {
        if (!object.IsObject())
            return;
        if (const JsonNode* id = object.Find("id"); id && id->IsString()) {
            if (auto it = names_.ids.find(id->text); it != names_.ids.end())
                Replace(*id, it->second);
        }
        if (const JsonNode* components = object.Find("components"); components && components->IsArray()) {
            for (const JsonNode& component : components->items)
                Component(component);
        }
        if (const JsonNode* children = object.Find("children"); children && children->IsArray()) {
            for (const JsonNode& child : children->items)
                Object(child);
        }
    }

    std::vector<Patch> patches;

private:
    void Component(const JsonNode& component) {
        if (!component.IsObject())
            return;
        const JsonNode* type = component.Find("type");
        const TypeInfo* info = type && type->IsString() ? registry_.Find(type->text) : nullptr;
        if (!info)
            return;
        auto members = [&](const JsonNode& holder) {
            for (size_t i = 0; i < holder.keys.size(); ++i) {
                // "type" names the component's type only at its top level; inside "fields" the
                // same key is looked up like any other field.
                if (holder.keys[i] == "type" && &holder == &component)
                    continue;
                if (const FieldInfo* f = info->FindField(holder.keys[i]))
                    Field(component, *f, holder.items[i]);
            }
        };
        members(component);
        if (const JsonNode* nested = component.Find("fields"); nested && nested->IsObject())
            members(*nested);
    }

    void Field(const JsonNode& component, const FieldInfo& f, const JsonNode& value) {
        if (f.kind == FieldKind::Ref) {
            Reference(value);
        } else if (f.kind == FieldKind::List && f.elementKind == FieldKind::Ref && value.IsArray()) {
            for (const JsonNode& e : value.items)
                Reference(e);
        } else if (f.kind == FieldKind::Event && value.IsArray()) {
            for (size_t i = 0; i < value.items.size(); ++i) {
                const JsonNode& listener = value.items[i];
                if (!listener.IsObject())
                    continue;
                if (const JsonNode* target = listener.Find("target"))
                    Reference(*target);
                const JsonNode* argument = listener.Find("argument");
                const JsonNode* operation = listener.Find("operation");
                if (!argument || !argument->IsString())
                    continue;
                // The callback knows the listener as built and its answer stands, false included;
                // the search by operation name runs only when the callback is empty or gives
                // nothing.
                std::optional<bool> takes;
                if (takesObject_)
                    takes = takesObject_(component, f.name, i);
                if (!takes)
                    takes = operation && operation->IsString() &&
                            AnyOperationTakesObject(registry_, operation->text);
                if (*takes)
                    Reference(*argument);
            }
        }
    }

    void Reference(const JsonNode& value) {
        if (!value.IsString() || value.text.empty())
            return;
        const std::string repointed = Repointed(value.text, names_);
        if (repointed != value.text)
            Replace(value, repointed);
    }

    // The patch spans the value with its quotes, and dump() supplies new quotes and escapes, so a
    // name holding a quote stays valid JSON.
    void Replace(const JsonNode& value, const std::string& text) {
        patches.push_back(
            {value.offset, ValueEnd(text_, value.offset) - value.offset, nlohmann::json(text).dump()});
    }

    std::string_view text_;
    const TypeRegistry& registry_;
    const CopyNames& names_;
    const TakesObject& takesObject_;
};

}  // namespace

std::vector<std::string> IdsIn(const JsonNode& object) {
    std::vector<std::string> ids;
    CollectIds(object, ids);
    return ids;
}

std::vector<std::string> AllIds(const JsonNode& document) {
    std::vector<std::string> ids;
    CollectAllIds(document, ids);
    return ids;
}

// With "key-2" taken, "key" becomes "key-3". The result is not added to `taken`; a caller making
// several ids must do so itself.
std::string FreshId(const std::string& id, const std::vector<std::string>& taken) {
    for (size_t n = 2;; ++n) {
        std::string candidate = id + "-" + std::to_string(n);
        if (std::find(taken.begin(), taken.end(), candidate) == taken.end())
            return candidate;
    }
}

std::string Repointed(std::string_view reference, const CopyNames& names) {
    if (reference.empty())
        return std::string(reference);
    // "#chest:Lock" has its colon at 6, so the id is the 5 characters from 1, "chest"; with chest
    // mapped to chest-2 the result is "#chest-2:Lock".
    if (reference[0] == '#') {
        const size_t colon = reference.find(':');
        const std::string_view id = reference.substr(1, colon == std::string_view::npos ? colon : colon - 1);
        const auto it = names.ids.find(id);
        if (it == names.ids.end())
            return std::string(reference);
        return "#" + it->second + std::string(colon == std::string_view::npos ? "" : reference.substr(colon));
    }
    const std::string_view path = reference.substr(0, reference.find(':'));
    const std::string_view from = names.fromPath;
    // The match must end at the path's end or at a '/': from "Room/Chest" to "Room/Chest (2)",
    // "Room/Chest/Lid" becomes "Room/Chest (2)/Lid" while "Room/Chest2" is kept.
    if (path.substr(0, from.size()) != from || (path.size() > from.size() && path[from.size()] != '/'))
        return std::string(reference);
    return names.toPath + std::string(reference.substr(from.size()));
}

std::vector<Patch> RepointCopy(std::string_view text, const JsonNode& object, const TypeRegistry& registry,
                               const CopyNames& names, const TakesObject& takesObject) {
    Repointer repointer(text, registry, names, takesObject);
    repointer.Object(object);
    return std::move(repointer.patches);
}

}  // namespace keyhole::scenetext
