// The scene builder: scene objects, their transforms and their components.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <sstream>

#include "engine/JsonValues.h"
#include "engine/Tag.h"
#include "scenefile/SceneBuilder.h"

namespace keyhole::scenebuild {

// Adds the objects of a list and all their descendants to `count`. A value that is no list adds
// nothing; it is reported when the objects are read.
size_t Builder::CountObjects(const JsonNode& list, size_t count, const JsonNode*& over) {
    if (!list.IsArray())
        return count;
    for (const JsonNode& o : list.items)
        count = CountObject(o, count, over);
    return count;
}

// Counts the object before its children, so the running count takes each number once and `over` is
// set to the first object past the limit, in file order. Counting goes on after that, because the
// message gives the full total.
size_t Builder::CountObject(const JsonNode& o, size_t count, const JsonNode*& over) {
    ++count;
    if (count == kMaxSceneObjects + 1)
        over = &o;
    if (const JsonNode* children = o.Find("children"))
        count = CountObjects(*children, count, over);
    return count;
}

// `streamed` is the number the count starts from, so the limit holds for those objects, the listed
// ones and the templates together. Exactly kMaxSceneObjects still passes.
bool Builder::CountObjectsWithinLimit(const JsonNode* objects, const JsonNode* templates, size_t streamed) {
    size_t count = streamed;
    const JsonNode* over = nullptr;
    if (objects)
        count = CountObjects(*objects, count, over);
    if (templates)
        count = CountObjects(*templates, count, over);
    if (count <= kMaxSceneObjects)
        return true;
    // `over` is still null when `streamed` alone was past the limit, as the count then never meets
    // the first number beyond it; the problem is placed at the start of the file instead.
    AddAt(over ? over->offset : 0, "",
          "the file has " + std::to_string(count) + " scene objects, more than the limit of " +
              std::to_string(kMaxSceneObjects));
    return false;
}

void Builder::ReadObjectList(const JsonNode& list, const std::string& pointer, bool templates) {
    if (!list.IsArray()) {
        Add(list, pointer,
            std::string("'") + (templates ? "templates" : "objects") + "' expects a list, got " +
                list.Describe());
        return;
    }
    for (size_t i = 0; i < list.items.size(); ++i) {
        SceneObject* o = ReadObject(list.items[i], Child(pointer, i), nullptr);
        // A null object has been reported already and is skipped, and the rest of the list is
        // still read. Templates are built like other objects and marked only afterwards.
        if (o && templates) {
            scene_->MarkTemplate(*o);
            data_.templates.push_back(o);
        }
    }
}

// Builds one object and, by recursion, its children. It returns null only when the value is no
// object or its instance cannot be expanded; other problems are reported while the rest of the
// object is still built, so one load can show several of them.
SceneObject* Builder::ReadObject(const JsonNode& written, const std::string& pointer, SceneObject* parent) {
    if (!written.IsObject()) {
        Add(written, pointer, std::string("a scene object expects an object, got ") + written.Describe());
        return nullptr;
    }
    // An instance is built as the tree it instances, with its own members merged over it.
    size_t instance = 0;
    // `instance` stays 0 for an object that is no instance, since ExpandInstance hands out numbers
    // from 1.
    const JsonNode* expanded =
        written.Find("instance") ? ExpandInstance(written, pointer, instance) : &written;
    if (!expanded)
        return nullptr;
    const JsonNode& n = *expanded;
    // "rename" is how an instance renames one of the instanced children (or its own root).
    const JsonNode* rename = n.Find("rename");
    // On an ordinary object of the scene file "rename" has no meaning. Forgetting it here sends
    // the object to the member check below whose list lacks it.
    if (rename && SourceOf(n.offset) == 0 && instance == 0)
        rename = nullptr;
    if (rename)
        CheckMembers(
            n, pointer,
            {"name", "rename", "id", "tag", "layer", "active", "transform", "components", "children"},
            "member", "a scene object");
    else
        CheckMembers(n, pointer,
                     {"name", "id", "tag", "layer", "active", "transform", "components", "children"},
                     "member", "a scene object");
    std::string name;
    const JsonNode* nameNode = n.Find("name");
    // Without a usable name the object is still created, under an empty one.
    if (!nameNode) {
        Add(n, pointer, "scene object has no 'name'");
    } else if (!nameNode->IsString() || nameNode->text.empty()) {
        Add(*nameNode, Child(pointer, "name"),
            std::string("'name' expects a non-empty string, got ") + nameNode->Describe());
    } else {
        name = nameNode->text;
    }
    // A bad "rename" is dropped after the report, and the object keeps the name it has in the
    // prefab.
    if (rename && (!rename->IsString() || rename->text.empty())) {
        Add(*rename, Child(pointer, "rename"),
            std::string("'rename' expects a non-empty name, got ") + rename->Describe());
        rename = nullptr;
    }
    SceneObject& o =
        scene_->CreateObject(rename ? rename->text : name, parent ? &parent->GetTransform() : nullptr);
    // Siblings may share a name, so each key of parent and name holds a list.
    children_[ChildKey{parent, o.Name()}].push_back(&o);
    // A renamed object is filed under its old name too and flagged in `renamed_`, which lets
    // ResolveInInstance find it by the prefab's name and pass over it under the new one.
    if (rename) {
        renamed_[&o] = true;
        renamedChildren_[{parent, name}].push_back(&o);
    }
    // The root is recorded before the children are read, because ResolveInInstance treats a source
    // without a root as one it cannot look into. The last value stored is true when the instance
    // is written in the scene file and not inside another prefab.
    if (instance != 0) {
        sources_[instance].root = &o;
        data_.instances[&o] = {written.Find("instance")->text, sources_[instance].objectPath,
                               Place(written, pointer), SourceOf(written.offset) == 0};
    }

    // The offset tells where the id was written, and so which table gets it. An id from a prefab
    // goes into its own instance's table, so two instances of one prefab can both hold it; an id
    // from the scene file must be unique in `ids_`. On a duplicate the first object keeps the id.
    if (const JsonNode* id = n.Find("id")) {
        const std::string ip = Child(pointer, "id");
        if (!id->IsString() || id->text.empty()) {
            Add(*id, ip, std::string("'id' expects a non-empty string, got ") + id->Describe());
        } else if (id->text.find_first_of(":/") != std::string::npos) {
            Add(*id, ip, "id " + Quoted(id->text) + " must not contain ':' or '/'");
        } else if (const size_t scope = SourceOf(id->offset); scope != 0) {
            // An id written in a prefab names the object inside its own instance only.
            if (!sources_[scope].ids.emplace(id->text, &o).second)
                Add(*id, ip, "duplicate id " + Quoted(id->text) + " in the instanced object");
        } else if (auto it = ids_.find(id->text); it != ids_.end()) {
            Add(*id, ip,
                "duplicate id " + Quoted(id->text) + " (first used at line " +
                    std::to_string(lines_.At(it->second.second).line) + ")");
        } else {
            // The offset is kept so that a later duplicate can name the line of this first use.
            ids_[id->text] = {&o, id->offset};
            data_.objectIds[&o] = id->text;
        }
    }
    if (const JsonNode* tag = n.Find("tag")) {
        const FieldCodec& codec = FieldCodecFor<Tag>::Get();
        Tag value;
        // The codec's result is told by the problem list: if it has not grown, the value was read
        // and may be set.
        const size_t before = problems_.size();
        codec.Read(FieldInfo{}, &value, *tag, Child(pointer, "tag"), "'tag'", *this);
        if (problems_.size() == before)
            o.SetTag(value.name);
    }
    if (const JsonNode* layer = n.Find("layer")) {
        int l = -1;
        if (ReadLayer(*layer, Child(pointer, "layer"), l))
            o.SetLayer(l);
    }
    if (const JsonNode* active = n.Find("active")) {
        if (active->IsBool()) {
            if (!active->boolean)
                o.SetActive(false);
        } else {
            Add(*active, Child(pointer, "active"),
                std::string("'active' expects a bool, got ") + active->Describe());
        }
    }
    if (const JsonNode* t = n.Find("transform"))
        ReadTransform(*t, Child(pointer, "transform"), o.GetTransform());
    if (const JsonNode* comps = n.Find("components")) {
        const std::string cp = Child(pointer, "components");
        if (!comps->IsArray()) {
            Add(*comps, cp, std::string("'components' expects a list, got ") + comps->Describe());
        } else {
            // Only the components are added here. Their field values are left to FillComponent,
            // which works from the records CreateComponent makes.
            for (size_t i = 0; i < comps->items.size(); ++i)
                CreateComponent(o, comps->items[i], Child(cp, i));
        }
    }
    if (const JsonNode* children = n.Find("children")) {
        const std::string chp = Child(pointer, "children");
        if (!children->IsArray()) {
            Add(*children, chp, std::string("'children' expects a list, got ") + children->Describe());
        } else {
            // A null result needs no handling: the child was reported, and its siblings are still
            // read.
            for (size_t i = 0; i < children->items.size(); ++i)
                ReadObject(children->items[i], Child(chp, i), &o);
        }
    }
    return &o;
}

// Layer slots without a name are left out, so that a suggestion cannot offer an empty one.
std::vector<std::string> Builder::LayerNames() const {
    std::vector<std::string> names;
    for (const auto& l : engine_.settings.layerNames) {
        if (!l.empty())
            names.push_back(l);
    }
    return names;
}

// Takes a layer by name or by number. On failure `out` may hold a negative value from the name
// look-up, so callers use it only when the result is true.
bool Builder::ReadLayer(const JsonNode& n, const std::string& pointer, int& out) {
    if (n.IsString()) {
        out = engine_.settings.LayerByName(n.text);
        if (out >= 0)
            return true;
        Add(n, pointer,
            "unknown layer " + Quoted(n.text) + DidYouMean(n.text, LayerNames()) +
                " (layers are named in the project settings)");
        return false;
    }
    // The range is checked before the cast, so 31 is taken, while 32 and -1 are refused without
    // being converted to int.
    if (n.IsIntegral() && n.AsDouble() >= 0 && n.AsDouble() <= 31) {
        out = static_cast<int>(n.AsDouble());
        return true;
    }
    Add(n, pointer,
        std::string("'layer' expects a layer name or a number from 0 to 31, got ") +
            (n.IsNumber() ? "a number out of range" : n.Describe()));
    return false;
}

// Position, rotation and scale are each optional and read on their own: a bad one is reported and
// leaves that part of the transform as it was, while the others still apply.
void Builder::ReadTransform(const JsonNode& n, const std::string& pointer, Transform& t) {
    if (!n.IsObject()) {
        Add(n, pointer, std::string("'transform' expects an object, got ") + n.Describe());
        return;
    }
    CheckMembers(n, pointer, {"position", "rotation", "scale"}, "member", "a transform");
    Vec3 v;
    if (const JsonNode* p = n.Find("position")) {
        if (ReadVec3(*p, v)) {
            t.SetLocalPosition(v);
        } else {
            Add(*p, Child(pointer, "position"),
                std::string("'position' expects ") + ExpectedText(FieldKind::Vec3) + ", got " +
                    p->Describe());
        }
    }
    if (const JsonNode* r = n.Find("rotation")) {
        Quat q;
        if (ReadRotation(*r, q)) {
            t.SetLocalRotation(q);
        } else {
            Add(*r, Child(pointer, "rotation"),
                std::string("'rotation' expects ") + ExpectedText(FieldKind::Quat) + ", got " +
                    r->Describe());
        }
    }
    if (const JsonNode* s = n.Find("scale")) {
        if (ReadVec3(*s, v)) {
            // Scales past this bound make colliders that wreck their neighbours' arithmetic.
            constexpr float kMostScale = 10000.0f;
            // The bounds themselves are allowed, and so are negative scales. One axis out of
            // range, as in (1, 10000.5, 1), refuses the whole scale.
            if (std::fabs(v.x) > kMostScale || std::fabs(v.y) > kMostScale || std::fabs(v.z) > kMostScale) {
                Add(*s, Child(pointer, "scale"), "'scale' must be between -10000 and 10000 on each axis");
            } else {
                t.SetLocalScale(v);
            }
        } else {
            Add(*s, Child(pointer, "scale"),
                std::string("'scale' expects ") + ExpectedText(FieldKind::Vec3) + ", got " + s->Describe());
        }
    }
}

std::vector<std::string> Builder::ComponentTypeNames() const {
    std::vector<std::string> names;
    for (const TypeInfo* t : registry_.Types()) {
        if (t->isComponent)
            names.push_back(t->name);
    }
    return names;
}

// Adds the component named by "type" to the object and records it for filling. Anything wrong with
// the type is reported and adds no component, so a record in `components_` always has a component
// behind it.
void Builder::CreateComponent(SceneObject& o, const JsonNode& n, const std::string& pointer) {
    if (!n.IsObject()) {
        Add(n, pointer, std::string("a component expects an object, got ") + n.Describe());
        return;
    }
    const JsonNode* typeNode = n.Find("type");
    if (!typeNode) {
        Add(n, pointer, "component has no 'type'");
        return;
    }
    if (!typeNode->IsString()) {
        Add(*typeNode, Child(pointer, "type"),
            std::string("'type' expects a component type name, got ") + typeNode->Describe());
        return;
    }
    const TypeInfo* type = registry_.Find(typeNode->text);
    // A type can fail in three ways: it is not registered, it is no component, or it has no create
    // function. The last two share the message "is not a component type", and only the first gets
    // a suggestion.
    if (!type || !type->isComponent || !type->create) {
        std::string msg = type ? Quoted(typeNode->text) + " is not a component type"
                               : "unknown component type " + Quoted(typeNode->text);
        if (!type) {
            // The registry may suggest types that are no components, so these are filtered out. If
            // nothing is left, the name is compared with those of the component types alone.
            std::vector<std::string> suggestions;
            for (const std::string& s : registry_.Suggest(typeNode->text)) {
                const TypeInfo* t = registry_.Find(s);
                if (t && t->isComponent)
                    suggestions.push_back(s);
            }
            if (suggestions.empty()) {
                msg += DidYouMean(typeNode->text, ComponentTypeNames());
            } else {
                msg += DidYouMeanName(suggestions.front());
            }
        }
        Add(*typeNode, Child(pointer, "type"), msg);
        return;
    }
    Component* c = scene_->AddComponent(o, *type);
    // The record keeps a pointer to the JSON node, not a copy, so the tree it lies in must stay in
    // place until FillComponent has read it.
    components_.push_back({c, type, &n, pointer});
}

}  // namespace keyhole::scenebuild
