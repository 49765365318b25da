/*
 * Renders a live scene as ordered JSON by comparing what each object and component would write
 * with a baseline and keeping the differences. A plain object is measured against fixed defaults
 * and against new components held in a scratch scene, while an instance is measured against the
 * tree it copies, using a second writer that speaks in the instance's names. Paths and ids are
 * settled once, in the constructor, and all references are then built from those maps. Assets are
 * gathered as fields are written, so Document() must render the objects before it writes the asset
 * sections.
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
#include "scenefile/InstanceOverrides.h"

namespace keyhole {

using ojson = nlohmann::ordered_json;

// Passes itself to the field and asset codecs as their context, so a codec that meets a reference,
// an asset or an event comes back here for its text. The scene, loaded data and registry are held
// by reference and must outlive the writer.
struct SceneWriter::Impl final : FieldWriteContext, AssetWriteContext {
    const Scene& scene;
    const LoadedScene& data;
    const TypeRegistry& registry;
    // Filled once at construction and also used as the test for whether an object belongs to this
    // scene. An object created or renamed afterwards is not picked up.
    std::unordered_map<const SceneObject*, std::string> paths;
    std::unordered_map<const SceneObject*, std::string> ids;
    std::unordered_map<const Asset*, std::string> assetIds;
    // Keeps the order in which assets are written, which the unordered assetIds map cannot. The
    // two grow together in AssetId().
    std::vector<std::pair<std::string, std::shared_ptr<Asset>>> assets;
    // Fresh components of each type, for the defaults.
    std::unique_ptr<Scene> scratch;
    // A raw pointer into the scratch scene, as are the components in `defaults`; neither may be
    // used once `scratch` is gone.
    SceneObject* scratchObject = nullptr;
    std::unordered_map<std::string, Component*> defaults;
    // The trees the instances copy, built when the first instance is written.
    std::unique_ptr<InstanceBases> bases;

    // `copies`: objects that an instance copies from the file it instances get no generated
    // id (the instanced file may give them one of its own, which an id written at the instance
    // would replace).
    Impl(const Scene& s, const LoadedScene& d, const TypeRegistry& r, bool copies = true)
        : scene(s), data(d), registry(r) {
        std::unordered_map<std::string, int> pathCount;
        std::unordered_map<std::string, bool> usedIds;
        for (const auto& o : scene.Objects()) {
            // Objects() can hold empty slots, which every loop over it has to skip.
            if (!o)
                continue;
            std::string p = o->Name();
            // Walks up to the root and puts each name in front, so Handle under Door under Room
            // becomes "Room/Door/Handle".
            for (SceneObject* a = o->Parent(); a; a = a->Parent())
                p = a->Name() + "/" + p;
            paths[o.get()] = p;
            ++pathCount[p];
        }
        // The loaded data may list objects that are not in this scene, for instance when this
        // writer was made for a base tree. Their ids are dropped and do not count as used.
        for (const auto& [o, id] : data.objectIds) {
            if (paths.count(o)) {
                ids[o] = id;
                usedIds[id] = true;
            }
        }
        // Ids from the file are all reserved before any is generated. If two objects share the
        // path "Room/Door" and the file already uses "object-1" elsewhere, they become "object-2"
        // and "object-3".
        int next = 1;
        for (const auto& o : scene.Objects()) {
            if (!o || ids.count(o.get()) || pathCount[paths[o.get()]] < 2)
                continue;
            // Testing `copies` first also keeps a writer made for a base tree from building an
            // InstanceBases of its own here.
            if (copies && !data.instances.empty() && Bases().BaseOf(*o))
                continue;
            std::string id;
            do {
                id = "object-" + std::to_string(next++);
            } while (usedIds.count(id));
            usedIds[id] = true;
            ids[o.get()] = id;
        }
        // Assets from the file keep their ids and come first; those found later while writing
        // fields are appended after them.
        for (const auto& [id, asset] : data.assets) {
            assetIds[asset.get()] = id;
            assets.emplace_back(id, asset);
        }
    }

    ~Impl() {
        // The map points at components owned by the scratch scene, so it is emptied before that
        // scene is destroyed.
        defaults.clear();
        scratch.reset();
    }

    InstanceBases& Bases() {
        if (!bases)
            bases = std::make_unique<InstanceBases>(scene.GetEngine(), data);
        return *bases;
    }

    // Returns the unmodified component of this type that field values are compared with. It is
    // created on first use, and all types share one scratch object.
    const Component* DefaultOf(const TypeInfo& type) {
        auto it = defaults.find(type.name);
        if (it != defaults.end())
            return it->second;
        if (!scratch) {
            scratch = std::make_unique<Scene>(scene.GetEngine(), "defaults");
            scratchObject = &scratch->CreateObject("defaults");
        }
        Component* c = type.create ? type.create(*scratchObject) : nullptr;
        // A null result is cached too, so a type that cannot be created is not tried again.
        // ComponentJson() then has nothing to compare with and writes all its writable fields.
        defaults[type.name] = c;
        return c;
    }

    std::string ObjectRef(const SceneObject& o) const {
        auto it = ids.find(&o);
        if (it != ids.end())
            return "#" + it->second;
        // Throws std::out_of_range for an object with neither an id nor a path here, so callers
        // check `paths` first.
        return paths.at(&o);
    }

    // Returns the asset's id, making one up and registering the asset on first sight. That
    // registration is what gets an asset known only through a field into the document's asset
    // sections.
    std::string AssetId(const std::shared_ptr<Asset>& a) override {
        auto it = assetIds.find(a.get());
        if (it != assetIds.end())
            return it->second;
        std::string base = a->name.empty() ? std::string("asset") : a->name;
        std::string id = base;
        // The first suffix is 2: with "wood" and "wood-2" taken, another asset named "wood"
        // becomes "wood-3".
        for (int n = 2;
             std::any_of(assets.begin(), assets.end(), [&](const auto& p) { return p.first == id; }); ++n) {
            id = base + "-" + std::to_string(n);
        }
        assetIds[a.get()] = id;
        assets.emplace_back(id, a);
        return id;
    }

    // A field without an acceptance test accepts nothing.
    static bool RefAccepts(const FieldInfo& f, EngineObject* o) { return f.refAccepts && f.refAccepts(o); }

    // Gives a reference as the shortest text that still leads back to the same target. An empty
    // reference, or one whose target lies outside the known objects, becomes null.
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
        // Candidates are tried in the order object, transform, then components in list order. If a
        // field accepts both A and B and "Room/Door" holds A before B, a reference to A is
        // "Room/Door" and one to B is "Room/Door:B".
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

    // Unlike Reference(), names the type of a transform or component even when it would be the
    // obvious choice, because no field is at hand to narrow the candidates. A null target passes
    // through the casts and comes out as null.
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

    // Writes the listeners in their stored order, since the order of a JSON array is part of the
    // value compared with the default or the base.
    ojson Event(const FieldInfo&, const void* slot) override {
        ojson list = ojson::array();
        for (const PersistentListener& l : static_cast<const SceneEventBase*>(slot)->PersistentListeners()) {
            EngineObject* t = l.target.TryGetBase();
            // A listener whose target is gone or whose operation is unset is left out of the list
            // altogether.
            if (!t || !l.operation)
                continue;
            ojson entry;
            entry["target"] = TargetJson(t);
            entry["operation"] = l.operation->name;
            // A listener that passes on the event's own value has no use for its fixed argument,
            // so that is not written. An operation that takes no argument gets neither key unless
            // the listener is marked dynamic.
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
        // Object arguments go through TargetJson(), so they read the same way as listener targets.
        return ArgumentCodecOf(kind).Write(
            a, [this](const EngineObject* o) { return TargetJson(const_cast<EngineObject*>(o)); });
    }

    ojson FieldJson(const Component& c, const FieldInfo& f) {
        // The cast is there because `address` takes a mutable component; the slot is handed over
        // for writing out its value. This may still add to `assets`, through AssetId().
        return CodecOf(f).Write(f, f.address(const_cast<Component*>(&c)), *this);
    }

    // An unregistered type yields a null value, which ObjectJson() leaves out of the component
    // list.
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
            // Values are compared in written form, so two that produce the same JSON count as
            // equal. Objects of the scratch scene are not in `paths`, so a reference to one in a
            // default reads as null.
            if (def && v == FieldJson(*def, f))
                continue;
            // These two names would collide with the entry's own keys, so such fields go one level
            // down, into "fields".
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

    // An unnamed layer is written as its number. The layer is used directly as an index, so it
    // must be within `layerNames`.
    ojson LayerJson(int layer) const {
        const std::string& n = scene.GetEngine().settings.layerNames[layer];
        return n.empty() ? ojson(layer) : ojson(n);
    }

    ojson ObjectJson(const SceneObject& o) {
        // An instance written in the file is written as one: what it instances and what
        // differs from that (else, when its tree no longer lines up with the file it
        // instances, whole).
        if (auto it = data.instances.find(&o); it != data.instances.end() && it->second.written) {
            // A null base means the object cannot be expressed as differences, and control falls
            // through to writing it in full.
            if (const SceneObject* base = Bases().BaseOf(o))
                return InstanceJson(o, *base, it->second);
        }
        ojson out;
        out["name"] = o.Name();
        if (auto it = ids.find(&o); it != ids.end())
            out["id"] = it->second;
        if (o.Tag() != "Untagged")
            out["tag"] = o.Tag();
        if (o.Layer() != 0)
            out["layer"] = LayerJson(o.Layer());
        if (!o.ActiveSelf())
            out["active"] = false;
        const Transform& t = o.GetTransform();
        ojson tr = ojson::object();
        // Exact comparison: even a tiny deviation from the default is written, so no edit is lost
        // to rounding.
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
            // Components already on their way out are not saved.
            if (c->IsBeingDestroyed())
                continue;
            ojson cj = ComponentJson(*c);
            if (!cj.empty())
                comps.push_back(std::move(cj));
        }
        if (!comps.empty())
            out["components"] = std::move(comps);
        ojson children = ojson::array();
        // Recurses in child order, and a child that is itself a written instance takes the
        // instance branch above.
        for (const Transform* ch : t.Children())
            children.push_back(ObjectJson(ch->Owner()));
        if (!children.empty())
            out["children"] = std::move(children);
        return out;
    }

    // ---- instances ------------------------------------------------------------------

    ojson InstanceJson(const SceneObject& o, const SceneObject& base, const InstanceData& instance) {
        ojson out;
        out["instance"] = instance.file;
        if (!Bases().SingleRoot(o))
            out["object"] = instance.object;
        if (o.Name() != base.Name())
            out["name"] = o.Name();
        // The base's values are written as the instance's: its references name the
        // instance's objects.
        Impl baseWriter(base.GetScene(), data, registry, false);
        // The constructor filled these with the base scene's own paths and ids. They are replaced
        // so that only base objects with a counterpart in this instance can be named.
        baseWriter.paths.clear();
        baseWriter.ids.clear();
        // Walks the instance's tree with an explicit stack and gives each base object its copy's
        // path. If base "Door/Handle" is copied to "Room/Door/Handle", an untouched reference to
        // it gives the same text from both writers and so counts as unchanged.
        std::vector<const SceneObject*> pending{&o};
        while (!pending.empty()) {
            const SceneObject* a = pending.back();
            pending.pop_back();
            const SceneObject* b = Bases().BaseOf(*a);
            // Objects added to the instance, and those that belong to another instance, have no
            // counterpart in this base. Their subtrees are not entered.
            if (!b || Bases().InstanceOf(*a) != &o)
                continue;
            baseWriter.paths[b] = paths.at(a);
            // ObjectRef() prefers an id over a path, so the id must be carried over too or the two
            // sides would differ.
            if (auto it = ids.find(a); it != ids.end())
                baseWriter.ids[b] = it->second;
            for (const Transform* child : a->GetTransform().Children())
                pending.push_back(&child->Owner());
        }
        Overrides(o, base, baseWriter, out);
        return out;
    }

    // The members of an instance's entry (or of one of its children's) that say how `a`
    // differs from `b`, the object of the base it stands for.
    void Overrides(const SceneObject& a, const SceneObject& b, Impl& baseWriter, ojson& out) {
        // An id is written whenever this writer holds one for the object, without comparing it
        // with the base.
        if (auto it = ids.find(&a); it != ids.end())
            out["id"] = it->second;
        if (a.Tag() != b.Tag())
            out["tag"] = a.Tag();
        if (a.Layer() != b.Layer())
            out["layer"] = LayerJson(a.Layer());
        // Written in both directions: an object made active where the base is inactive needs an
        // explicit true. The transform below works alike, so a position moved back to zero is
        // still written if the base's is not zero.
        if (a.ActiveSelf() != b.ActiveSelf())
            out["active"] = a.ActiveSelf();
        const Transform& t = a.GetTransform();
        const Transform& bt = b.GetTransform();
        ojson tr = ojson::object();
        if (t.LocalPosition() != bt.LocalPosition())
            tr["position"] = Vec3Json(t.LocalPosition());
        if (t.LocalRotation() != bt.LocalRotation())
            tr["rotation"] = RotationJson(t.LocalRotation());
        if (t.LocalScale() != bt.LocalScale())
            tr["scale"] = Vec3Json(t.LocalScale());
        if (!tr.empty())
            out["transform"] = std::move(tr);

        // The n-th entry of a type changes the n-th component of that type, so an entry is
        // written (empty if need be) for every base component before a written one of its type.
        const auto& ac = a.Components();
        // Components are paired by index: the first `own` stand for the base's and are written as
        // differences, and those beyond are additions written as full entries.
        const size_t own = b.Components().size();
        std::vector<ojson> comps(ac.size());
        for (size_t i = 0; i < ac.size(); ++i)
            comps[i] =
                i < own ? ComponentDiff(*ac[i], *b.Components()[i], baseWriter) : ComponentJson(*ac[i]);
        std::unordered_map<std::string, bool> later;
        // Goes backwards so that each component knows whether a later one of its type will be
        // written. With two base components of type Light and only the second changed, the first
        // becomes {"type": "Light"}, and the change lands on the second. An added Light forces the
        // same placeholders, or it would be taken for a change to the base's.
        for (size_t i = ac.size(); i-- > 0;) {
            const std::string type = ac[i]->TypeName();
            if (i >= own || !comps[i].is_null())
                later[type] = true;
            else if (later[type])
                comps[i] = ojson{{"type", type}};
        }
        ojson compList = ojson::array();
        for (ojson& c : comps) {
            if (!c.is_null() && !c.empty())
                compList.push_back(std::move(c));
        }
        if (!compList.empty())
            out["components"] = std::move(compList);

        // Children likewise by the name the base gives them; what the file adds follows.
        const auto& kids = t.Children();
        const size_t ownKids = bt.ChildCount();
        std::vector<ojson> children(kids.size());
        for (size_t i = 0; i < kids.size(); ++i) {
            const SceneObject& child = kids[i]->Owner();
            // A child beyond the base's count was added to the instance and is written in full,
            // possibly as an instance of its own.
            if (i >= ownKids) {
                children[i] = ObjectJson(child);
                continue;
            }
            const SceneObject& bchild = bt.Child(i)->Owner();
            // Keyed by the base's name, with a new name kept apart: base child "Door" renamed to
            // "Gate" gives {"name": "Door", "rename": "Gate"}.
            ojson entry{{"name", bchild.Name()}};
            if (child.Name() != bchild.Name())
                entry["rename"] = child.Name();
            Overrides(child, bchild, baseWriter, entry);
            // An entry holding just the name carries no difference and stays null for now; the
            // pass below may bring it back as a placeholder.
            if (entry.size() > 1)
                children[i] = std::move(entry);
        }
        std::unordered_map<std::string, bool> laterName;
        // The same backward pass as for components, by name: if only the second of two base
        // children called "Lamp" changed, the first gets a bare {"name": "Lamp"}. An added child
        // counts as a later entry of its name unless it is written as an instance.
        for (size_t i = kids.size(); i-- > 0;) {
            if (i >= ownKids) {
                if (!children[i].contains("instance"))
                    laterName[children[i].value("name", "")] = true;
                continue;
            }
            const std::string& name = bt.Child(i)->Owner().Name();
            if (!children[i].is_null())
                laterName[name] = true;
            else if (laterName[name])
                children[i] = ojson{{"name", name}};
        }
        ojson childList = ojson::array();
        for (ojson& c : children) {
            if (!c.is_null())
                childList.push_back(std::move(c));
        }
        if (!childList.empty())
            out["children"] = std::move(childList);
    }

    // A component's fields that differ from those of the base's component; null when none do.
    ojson ComponentDiff(const Component& c, const Component& base, Impl& baseWriter) {
        const TypeInfo* type = registry.TypeOf(c);
        if (!type)
            return nullptr;
        ojson out{{"type", type->name}};
        ojson nested = ojson::object();
        for (const FieldInfo& f : type->fields) {
            if (f.readOnly)
                continue;
            // Each side is rendered by its own writer, so references are compared as the instance
            // would spell them rather than by object identity.
            ojson v = FieldJson(c, f);
            if (v == baseWriter.FieldJson(base, f))
                continue;
            (f.name == "type" || f.name == "fields" ? nested : out)[f.name] = std::move(v);
        }
        if (!nested.empty())
            out["fields"] = std::move(nested);
        // The type alone is no difference, so an entry with no other key becomes null. Overrides()
        // relies on that to tell unchanged components apart.
        return out.size() > 1 ? out : ojson();
    }

    // Only looks up, unlike AssetId(), and returns an empty string for an unknown asset.
    // Document() is looping over `assets` when the asset codecs run, so adding an entry here would
    // invalidate that loop.
    std::string IdOf(const Asset& a) const override {
        auto it = assetIds.find(&a);
        return it == assetIds.end() ? std::string() : it->second;
    }

    ojson AssetJson(const std::string& id, const Asset& a, const AssetCodec& kind) {
        ojson out;
        out["id"] = id;
        // The name is written only where it differs from the id, as with the second "wood", whose
        // id is "wood-2".
        if (a.name != id)
            out["name"] = a.name;
        kind.Write(a, out, *this);
        return out;
    }

    // Input actions of the file's top-level "inputActions" are written there.
    bool WrittenAtTopLevel(const std::string& id, const Asset& a) const {
        // Matches on both the asset's type and its id, so another kind of asset that shares an
        // action's name still goes into its section.
        return std::string_view(a.TypeName()) == "InputAction" &&
               std::any_of(data.inputActions.begin(), data.inputActions.end(),
                           [&](const InputActionData& d) { return d.name == id; });
    }

    ojson Document() {
        ojson objects = ojson::array();
        ojson templates = ojson::array();
        // Starts from the roots only, since ObjectJson() writes the children. This loop has to
        // come before the asset sections because it completes `assets`.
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
                for (const auto& [id, a] : assets) {
                    // An asset whose type matches no registered kind ends up in no section.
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
            // Taken from the loaded data, not from the matching assets, which were held back from
            // the sections above to avoid writing them twice.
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

// All paths and ids are worked out here, so make the writer after the scene has its final names
// and hierarchy.
SceneWriter::SceneWriter(const Scene& scene, const LoadedScene& data, const TypeRegistry& registry)
    : impl_(std::make_unique<Impl>(scene, data, registry)) {}
// Defined here because the unique_ptr needs the complete Impl in order to delete it.
SceneWriter::~SceneWriter() = default;

nlohmann::ordered_json SceneWriter::Document() {
    return impl_->Document();
}

nlohmann::ordered_json SceneWriter::Field(const Component& component, const FieldInfo& field) {
    // A missing asset met here is registered with a new id, which later calls on the same writer
    // reuse.
    return impl_->FieldJson(component, field);
}

nlohmann::ordered_json SceneWriter::ComponentEntry(const Component& component) {
    return impl_->ComponentJson(component);
}

std::string SceneWriter::ObjectId(const SceneObject& object) const {
    auto it = impl_->ids.find(&object);
    return it == impl_->ids.end() ? std::string() : it->second;
}

std::string WriteScene(const Scene& scene, const LoadedScene& data, const TypeRegistry& registry) {
    // Uses a fresh writer for each call, so generated ids start again from the scene's current
    // state.
    SceneWriter writer(scene, data, registry);
    return writer.Document().dump(2) + "\n";
}

}  // namespace keyhole
