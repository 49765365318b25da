/*
 * Turns a live scene into an ordered JSON document, leaving out values that equal a default.
 * Impl's constructor first fixes how things are named: a path for each object, ids for objects
 * that share a path, and the ids of assets already known. The object trees are written next, with
 * the field codecs calling back into Impl for references, events and asset ids. Assets met on the
 * way join a shared list, so the asset sections have to be built after the objects.
 */
#include "scenefile/SceneWriter.h"

#include <unordered_map>

#include "engine/ArgumentCodec.h"
#include "engine/AssetCodec.h"
#include "engine/CallInto.h"
#include "engine/Connection.h"
#include "engine/FieldCodec.h"
#include "engine/JsonValues.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"

namespace keyhole {

using ojson = nlohmann::ordered_json;

struct SceneWriter::Impl final : FieldWriteContext, AssetWriteContext {
    const Scene& scene;
    const LoadedScene& data;
    const TypeRegistry& registry;
    std::unordered_map<const SceneObject*, std::string> paths;
    std::unordered_map<const SceneObject*, std::string> ids;
    // Raw pointers can serve as keys because `assets` holds a shared_ptr to each asset entered
    // here, so no address is freed and reused meanwhile.
    std::unordered_map<const Asset*, std::string> assetIds;
    std::vector<std::pair<std::string, std::shared_ptr<Asset>>> assets;
    // Fresh components of each type, for the defaults.
    std::unique_ptr<Scene> scratch;
    SceneObject* scratchObject = nullptr;
    std::unordered_map<std::string, Component*> defaults;

    Impl(const Scene& s, const LoadedScene& d, const TypeRegistry& r) : scene(s), data(d), registry(r) {
        std::unordered_map<std::string, int> pathCount;
        std::unordered_map<std::string, bool> usedIds;
        for (const auto& o : scene.Objects()) {
            if (!o)
                continue;
            std::string p = o->Name();
            for (SceneObject* a = o->Parent(); a; a = a->Parent())
                p = a->Name() + "/" + p;
            paths[o.get()] = p;
            ++pathCount[p];
        }
        // Ids from the file are kept for objects still in the scene. The stored pointer is only
        // looked up, not followed, so an entry for an object that is gone is skipped.
        for (const auto& [o, id] : data.objectIds) {
            if (paths.count(o)) {
                ids[o] = id;
                usedIds[id] = true;
            }
        }
        // Two objects at "Room/Door" without file ids become object-1 and object-2. If the file
        // already uses object-1, they become object-2 and object-3. When one of the two has a file
        // id, the other still gets a generated one, since the path alone stays ambiguous.
        int next = 1;
        for (const auto& o : scene.Objects()) {
            if (!o || ids.count(o.get()) || pathCount[paths[o.get()]] < 2)
                continue;
            std::string id;
            do {
                id = "object-" + std::to_string(next++);
            } while (usedIds.count(id));
            usedIds[id] = true;
            ids[o.get()] = id;
        }
        for (const auto& [id, asset] : data.assets) {
            assetIds[asset.get()] = id;
            assets.emplace_back(id, asset);
        }
    }

    ~Impl() {
        defaults.clear();
        scratch.reset();
    }

    // Creates one component per type, on first need, and keeps it for later comparisons. A type
    // without a create function is remembered as null, and its components are then written with
    // all fields that are not read-only.
    const Component* DefaultOf(const TypeInfo& type) {
        auto it = defaults.find(type.name);
        if (it != defaults.end())
            return it->second;
        if (!scratch) {
            scratch = std::make_unique<Scene>(scene.GetEngine(), "defaults");
            scratchObject = &scratch->CreateObject("defaults");
        }
        Component* c = type.create ? type.create(*scratchObject) : nullptr;
        defaults[type.name] = c;
        return c;
    }

    // An id wins over the path. `at` throws for an object that has no path entry, so callers check
    // `paths` first, as Reference and TargetJson do.
    std::string ObjectRef(const SceneObject& o) const {
        auto it = ids.find(&o);
        if (it != ids.end())
            return "#" + it->second;
        return paths.at(&o);
    }

    // Gives the same asset the same id each time, matched by address. A new asset takes its name,
    // or "asset" when unnamed; if "Wood" is taken it becomes "Wood-2", then "Wood-3". The check
    // covers assets of all kinds, not just one section. The pointer must not be null.
    std::string AssetId(const std::shared_ptr<Asset>& a) override {
        auto it = assetIds.find(a.get());
        if (it != assetIds.end())
            return it->second;
        std::string base = a->name.empty() ? std::string("asset") : a->name;
        std::string id = base;
        for (int n = 2;
             std::any_of(assets.begin(), assets.end(), [&](const auto& p) { return p.first == id; }); ++n) {
            id = base + "-" + std::to_string(n);
        }
        assetIds[a.get()] = id;
        assets.emplace_back(id, a);
        return id;
    }

    static bool RefAccepts(const FieldInfo& f, EngineObject* o) { return f.refAccepts && f.refAccepts(o); }

    // Gives null for a reference that points at nothing or outside the scene. Otherwise the text
    // names the owning object, with ":Type" added only when the plain form would lead the loader
    // to a different candidate.
    ojson Reference(const FieldInfo& f, const RefBase& ref) override {
        EngineObject* t = ref.TryGetBase();
        if (!t)
            return nullptr;
        const SceneObject* owner = nullptr;
        if (auto* so = dynamic_cast<SceneObject*>(t))
            owner = so;
        else if (auto* tr = dynamic_cast<Transform*>(t))
            owner = &tr->Owner();
        else if (auto* c = dynamic_cast<Component*>(t))
            owner = &c->Owner();
        if (!owner || !paths.count(owner))
            return nullptr;
        // The loader takes the first accepted candidate of a plain path; name the type
        // when that would be a different one.
        SceneObject& o = const_cast<SceneObject&>(*owner);
        // Candidates are tried as object, Transform, then components in their order, which has to
        // agree with the loader. For a DoorLock that is the first accepted candidate, "Room/Door"
        // is enough; if another accepted one precedes it, "Room/Door:DoorLock" is written.
        EngineObject* first = nullptr;
        if (RefAccepts(f, &o))
            first = &o;
        else if (RefAccepts(f, &o.GetTransform()))
            first = &o.GetTransform();
        else {
            for (const auto& c : o.Components()) {
                if (RefAccepts(f, c.get())) {
                    first = c.get();
                    break;
                }
            }
        }
        std::string text = ObjectRef(*owner);
        if (first != t)
            text += std::string(":") + t->TypeName();
        return text;
    }

    // Unlike Reference, this has no field whose accepted types could settle which part of the
    // object is meant, so a Transform or component is always named, as in "Room/Door:DoorLock".
    // Without a suffix the target is the object itself.
    ojson TargetJson(EngineObject* t) const {
        const SceneObject* owner = nullptr;
        std::string suffix;
        if (auto* so = dynamic_cast<SceneObject*>(t))
            owner = so;
        else if (auto* tr = dynamic_cast<Transform*>(t)) {
            owner = &tr->Owner();
            suffix = ":Transform";
        } else if (auto* c = dynamic_cast<Component*>(t)) {
            owner = &c->Owner();
            suffix = std::string(":") + c->TypeName();
        }
        if (!owner || !paths.count(owner))
            return nullptr;
        return ObjectRef(*owner) + suffix;
    }

    const ProjectSettings& Settings() const override { return scene.GetEngine().settings; }

    ojson Event(const FieldInfo&, const void* slot) override {
        ojson list = ojson::array();
        for (const PersistentListener& l : static_cast<const SceneEventBase*>(slot)->PersistentListeners()) {
            EngineObject* t = l.target.TryGetBase();
            if (!t || !l.operation)
                continue;
            ojson entry;
            entry["target"] = TargetJson(t);
            entry["operation"] = l.operation->name;
            // The listener receives the event's own value when "dynamic" is set, so no fixed
            // argument is written then. An operation that takes nothing gets neither key.
            if (l.dynamicArgument) {
                entry["dynamic"] = true;
            } else if (l.operation->arg != ValueKind::None) {
                entry["argument"] = ArgumentJson(l.fixed, l.operation->arg);
            }
            list.push_back(std::move(entry));
        }
        return list;
    }

    ojson ArgumentJson(const Argument& a, ValueKind kind) const {
        return ArgumentCodecOf(kind).Write(
            a, [this](const EngineObject* o) { return TargetJson(const_cast<EngineObject*>(o)); });
    }

    ojson FieldJson(const Component& c, const FieldInfo& f) {
        return CodecOf(f).Write(f, f.address(const_cast<Component*>(&c)), *this);
    }

    // Writes each field of the component and of the default instance through the same codec and
    // compares the two JSON values, so a field is dropped when both would look alike in the file.
    // An unregistered type gives a null value, which ObjectJson leaves out.
    ojson ComponentJson(const Component& c) {
        const TypeInfo* type = registry.TypeOf(c);
        ojson out;
        if (!type)
            return out;
        out["type"] = type->name;
        const Component* def = DefaultOf(*type);
        ojson nested = ojson::object();
        for (const FieldInfo& f : type->fields) {
            if (f.readOnly)
                continue;
            ojson v = FieldJson(c, f);
            if (def && v == FieldJson(*def, f))
                continue;
            // Fields sit beside "type" in the entry, so a field with that name would overwrite the
            // component's type. Such a field, and one called "fields", goes into the nested object
            // instead.
            if (f.name == "type" || f.name == "fields") {
                nested[f.name] = std::move(v);
            } else {
                out[f.name] = std::move(v);
            }
        }
        if (!nested.empty())
            out["fields"] = std::move(nested);
        return out;
    }

    ojson ObjectJson(const SceneObject& o) {
        ojson out;
        out["name"] = o.Name();
        if (auto it = ids.find(&o); it != ids.end())
            out["id"] = it->second;
        if (o.Tag() != "Untagged")
            out["tag"] = o.Tag();
        if (o.Layer() != 0) {
            // Layer 3 named "Doors" is written as "Doors"; if its name is empty, the number 3 is
            // written. The layer must be a valid index into layerNames.
            const std::string& n = scene.GetEngine().settings.layerNames[o.Layer()];
            if (n.empty()) {
                out["layer"] = o.Layer();
            } else {
                out["layer"] = n;
            }
        }
        if (!o.ActiveSelf())
            out["active"] = false;
        const Transform& t = o.GetTransform();
        ojson tr = ojson::object();
        if (t.LocalPosition() != kVecZero)
            tr["position"] = Vec3Json(t.LocalPosition());
        if (t.LocalRotation() != kQuatIdentity)
            tr["rotation"] = RotationJson(t.LocalRotation());
        if (t.LocalScale() != kVecOne)
            tr["scale"] = Vec3Json(t.LocalScale());
        if (!tr.empty())
            out["transform"] = std::move(tr);
        ojson comps = ojson::array();
        for (const auto& c : o.Components()) {
            if (c->IsBeingDestroyed())
                continue;
            ojson cj = ComponentJson(*c);
            if (!cj.empty())
                comps.push_back(std::move(cj));
        }
        if (!comps.empty())
            out["components"] = std::move(comps);
        ojson children = ojson::array();
        for (const Transform* ch : t.Children())
            children.push_back(ObjectJson(ch->Owner()));
        if (!children.empty())
            out["children"] = std::move(children);
        return out;
    }

    // Only looks up, unlike AssetId: an asset without an id yet gives an empty string and is not
    // added to the list.
    std::string IdOf(const Asset& a) const override {
        auto it = assetIds.find(&a);
        return it == assetIds.end() ? std::string() : it->second;
    }

    ojson AssetJson(const std::string& id, const Asset& a, const AssetCodec& kind) {
        ojson out;
        out["id"] = id;
        // An asset named "Wood" with the id "Wood-2" gets a separate name entry, so that its own
        // name is not lost.
        if (a.name != id)
            out["name"] = a.name;
        kind.Write(a, out, *this);
        return out;
    }

    // Input actions of the file's top-level "inputActions" are written there.
    bool WrittenAtTopLevel(const std::string& id, const Asset& a) const {
        return std::string_view(a.TypeName()) == "InputAction" &&
               std::any_of(data.inputActions.begin(), data.inputActions.end(),
                           [&](const InputActionData& d) { return d.name == id; });
    }

    ojson Document() {
        ojson objects = ojson::array();
        ojson templates = ojson::array();
        for (const auto& o : scene.Objects()) {
            if (!o || o->Parent())
                continue;
            (o->IsTemplate() ? templates : objects).push_back(ObjectJson(*o));
        }
        ojson doc;
        if (!data.schema.empty())
            doc["$schema"] = data.schema;
        doc["name"] = scene.Name();
        if (!assets.empty()) {
            ojson sections = ojson::object();
            // Sections in the order of the registered kinds (materials after the textures
            // they name); file order within a section.
            for (const auto& kind : registry.AssetKinds()) {
                ojson list = ojson::array();
                // AssetId must not add an asset while this loop runs: growing the vector could
                // invalidate the iterator and the references `id` and `a`.
                for (const auto& [id, a] : assets) {
                    if (std::string_view(a->TypeName()) == kind->TypeName() && !WrittenAtTopLevel(id, *a))
                        list.push_back(AssetJson(id, *a, *kind));
                }
                if (!list.empty())
                    sections[kind->Section()] = std::move(list);
            }
            doc["assets"] = std::move(sections);
        }
        doc["objects"] = std::move(objects);
        if (!templates.empty())
            doc["templates"] = std::move(templates);
        if (!data.inputActions.empty()) {
            ojson actions = ojson::array();
            for (const InputActionData& a : data.inputActions) {
                ojson j;
                j["name"] = a.name;
                j["type"] = a.type;
                j["bindings"] = a.bindings;
                actions.push_back(std::move(j));
            }
            doc["inputActions"] = std::move(actions);
        }
        return doc;
    }
};

// Impl keeps references to all three arguments, so they must outlive the writer. Paths and object
// ids are settled here once; an object added or renamed later is not picked up by them.
SceneWriter::SceneWriter(const Scene& scene, const LoadedScene& data, const TypeRegistry& registry)
    : impl_(std::make_unique<Impl>(scene, data, registry)) {}
SceneWriter::~SceneWriter() = default;

nlohmann::ordered_json SceneWriter::Document() {
    return impl_->Document();
}

nlohmann::ordered_json SceneWriter::Field(const Component& component, const FieldInfo& field) {
    return impl_->FieldJson(component, field);
}

nlohmann::ordered_json SceneWriter::ComponentEntry(const Component& component) {
    return impl_->ComponentJson(component);
}

std::string SceneWriter::ObjectId(const SceneObject& object) const {
    auto it = impl_->ids.find(&object);
    return it == impl_->ids.end() ? std::string() : it->second;
}

// dump throws if a string in the document is not valid UTF-8.
std::string WriteScene(const Scene& scene, const LoadedScene& data, const TypeRegistry& registry) {
    SceneWriter writer(scene, data, registry);
    return writer.Document().dump(2) + "\n";
}

}  // namespace keyhole
