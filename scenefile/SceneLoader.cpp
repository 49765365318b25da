#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "engine/Events.h"
#include "engine/FieldCodec.h"
#include "engine/Json.h"
#include "engine/JsonValues.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "scenefile/SceneFile.h"

namespace keyhole {

std::string FormatProblem(const SceneProblem& p) {
    std::string out = p.file;
    if (p.line > 0)
        out += ":" + std::to_string(p.line) + ":" + std::to_string(p.column);
    out += ": " + p.message;
    if (!p.pointer.empty())
        out += " (at " + p.pointer + ")";
    return out;
}

std::shared_ptr<Asset> LoadedScene::FindAsset(std::string_view id) const {
    for (const auto& [key, asset] : assets) {
        if (key == id)
            return asset;
    }
    return nullptr;
}

namespace {

constexpr JsonLimits kSceneLimits{kMaxSceneFileBytes, kMaxSceneNestingDepth, kMaxSceneStringBytes};

std::string Child(const std::string& pointer, std::string_view token) {
    return pointer + "/" + JsonPointerToken(token);
}
std::string Child(const std::string& pointer, size_t index) {
    return pointer + "/" + std::to_string(index);
}

std::string ExpectedText(FieldKind k) {
    return BuiltinCodec(k).Expected(FieldInfo{});
}

const char* ArgText(ValueKind k) {
    switch (k) {
        case ValueKind::None:
            return "no argument";
        case ValueKind::Bool:
            return "a bool";
        case ValueKind::Int:
            return "an integer";
        case ValueKind::Float:
            return "a number";
        case ValueKind::String:
            return "a string";
        case ValueKind::Vec3:
            return "a vector";
        case ValueKind::Color:
            return "a colour";
        case ValueKind::Object:
            return "an object";
        case ValueKind::Opaque:
            return "a record";
    }
    return "a value";
}

// Builds one scene from parsed text. Problems are collected, never thrown.
class Builder final : public FieldReadContext {
public:
    Builder(Engine& engine, const TypeRegistry& registry, std::string_view text, std::string file)
        : engine_(engine), registry_(registry), text_(text), file_(std::move(file)), lines_(text) {}

    SceneBuild Run() {
        SceneBuild out;
        out.data.file = file_;
        std::vector<JsonProblem> parseProblems;
        JsonNode root;
        const bool parsed = ParseJson(text_, kSceneLimits, root, parseProblems);
        for (const JsonProblem& p : parseProblems)
            AddAt(p.offset, p.pointer, p.message);
        if (!parsed) {
            out.problems = std::move(problems_);
            return out;
        }
        if (!root.IsObject()) {
            Add(root, "", std::string("a scene file holds an object, got ") + root.Describe());
            out.problems = std::move(problems_);
            return out;
        }
        CheckMembers(root, "", {"$schema", "name", "assets", "objects", "templates", "inputActions"},
                     "member", "a scene");
        std::string name = std::filesystem::path(file_).filename().string();
        if (name.size() > kSceneFileSuffix.size() && name.ends_with(kSceneFileSuffix)) {
            name.resize(name.size() - kSceneFileSuffix.size());
        } else {
            name = std::filesystem::path(name).stem().string();
        }
        if (const JsonNode* n = root.Find("name")) {
            if (n->IsString()) {
                name = n->text;
            } else {
                Add(*n, "/name", std::string("'name' expects a string, got ") + n->Describe());
            }
        }
        if (const JsonNode* n = root.Find("$schema")) {
            if (n->IsString()) {
                data_.schema = n->text;
            } else {
                Add(*n, "/$schema", std::string("'$schema' expects a string, got ") + n->Describe());
            }
        }
        data_.name = name;
        data_.file = file_;

        scene_ = std::make_unique<Scene>(engine_, name);
        scene_->BeginBatch();
        // Building records nothing in the engine's trace: setting up initial state
        // (inactive objects and the like) is not a visible change.
        Trace saved = std::move(engine_.trace);
        engine_.trace = Trace();

        if (const JsonNode* assets = root.Find("assets"))
            ReadAssets(*assets, "/assets");
        const JsonNode* objects = root.Find("objects");
        const JsonNode* templates = root.Find("templates");
        if (CountObjectsWithinLimit(objects, templates)) {
            if (objects)
                ReadObjectList(*objects, "/objects", false);
            if (templates)
                ReadObjectList(*templates, "/templates", true);
            for (ComponentRecord& c : components_)
                FillComponent(c);
        }
        if (const JsonNode* actions = root.Find("inputActions"))
            ReadInputActions(*actions, "/inputActions");

        engine_.trace = std::move(saved);
        std::stable_sort(problems_.begin(), problems_.end(),
                         [](const SceneProblem& a, const SceneProblem& b) {
                             return a.line != b.line ? a.line < b.line : a.column < b.column;
                         });
        out.problems = std::move(problems_);
        out.data = std::move(data_);
        if (out.problems.empty())
            out.scene = std::move(scene_);
        return out;
    }

private:
    struct ComponentRecord {
        Component* component;
        const TypeInfo* type;
        const JsonNode* node;
        std::string pointer;
    };

    // ---- problems -------------------------------------------------------------------

    void AddAt(size_t offset, const std::string& pointer, std::string message) {
        const LineMap::Position pos = lines_.At(offset);
        problems_.push_back({file_, pos.line, pos.column, pointer, std::move(message)});
    }
    void Add(const JsonNode& n, const std::string& pointer, std::string message) {
        AddAt(n.offset, pointer, std::move(message));
    }

    // Reports members not in `allowed`; `what` names them ("member", "field").
    void CheckMembers(const JsonNode& obj, const std::string& pointer,
                      const std::vector<std::string>& allowed, const char* what, const std::string& owner) {
        for (size_t i = 0; i < obj.keys.size(); ++i) {
            if (std::find(allowed.begin(), allowed.end(), obj.keys[i]) != allowed.end())
                continue;
            AddAt(obj.keyOffsets[i], Child(pointer, obj.keys[i]),
                  std::string("unknown ") + what + " " + Quoted(obj.keys[i]) + " in " + owner +
                      DidYouMean(obj.keys[i], allowed));
        }
    }

    // ---- assets ---------------------------------------------------------------------

    bool ReadAssetId(const JsonNode& n, const std::string& pointer, std::string& id) {
        const JsonNode* idNode = n.Find("id");
        if (!idNode) {
            Add(n, pointer, "asset has no 'id'");
            return false;
        }
        if (!idNode->IsString() || idNode->text.empty()) {
            Add(*idNode, Child(pointer, "id"),
                std::string("'id' expects a non-empty string, got ") + idNode->Describe());
            return false;
        }
        id = idNode->text;
        if (auto it = assetOffsets_.find(id); it != assetOffsets_.end()) {
            Add(*idNode, Child(pointer, "id"),
                "duplicate asset id " + Quoted(id) + " (first used at line " +
                    std::to_string(lines_.At(it->second).line) + ")");
            return false;
        }
        assetOffsets_[id] = idNode->offset;
        return true;
    }

    bool ReadAssetFile(const JsonNode& n, const std::string& pointer, std::string& path) {
        const JsonNode* f = n.Find("file");
        if (!f)
            return true;
        if (!f->IsString()) {
            Add(*f, Child(pointer, "file"), std::string("'file' expects a string, got ") + f->Describe());
            return false;
        }
        const std::filesystem::path p(f->text);
        bool bad = p.is_absolute() || f->text.empty() || f->text.find('\\') != std::string::npos;
        for (const auto& part : p)
            bad = bad || part == "..";
        if (bad) {
            Add(*f, Child(pointer, "file"),
                "asset file " + Quoted(f->text) + " must be a relative path inside the scenes folder");
            return false;
        }
        path = f->text;
        return true;
    }

    bool ReadNonNegative(const JsonNode& n, const char* key, const std::string& pointer, float& out) {
        const JsonNode* v = n.Find(key);
        if (!v)
            return true;
        if (!ReadFloat(*v, out) || out < 0.0f) {
            Add(*v, Child(pointer, key),
                std::string("'") + key + "' expects a number of at least 0, got " +
                    (v->IsNumber() ? "a negative number" : v->Describe()));
            return false;
        }
        return true;
    }

    bool ReadSize(const JsonNode& n, const char* key, const std::string& pointer, int& out) {
        const JsonNode* v = n.Find(key);
        if (!v)
            return true;
        if (!v->IsIntegral() || v->AsDouble() < 0 || v->AsDouble() > INT_MAX) {
            Add(*v, Child(pointer, key),
                std::string("'") + key + "' expects a whole number of at least 0, got " + v->Describe());
            return false;
        }
        out = static_cast<int>(v->AsDouble());
        return true;
    }

    void ReadAssets(const JsonNode& assets, const std::string& pointer) {
        if (!assets.IsObject()) {
            Add(assets, pointer, std::string("'assets' expects an object, got ") + assets.Describe());
            return;
        }
        CheckMembers(assets, pointer, {"textures", "materials", "sounds", "videos"}, "member", "'assets'");
        // Textures first: materials name them.
        for (const char* section : {"textures", "materials", "sounds", "videos"}) {
            const JsonNode* list = assets.Find(section);
            if (!list)
                continue;
            const std::string lp = Child(pointer, section);
            if (!list->IsArray()) {
                Add(*list, lp, std::string("'") + section + "' expects a list, got " + list->Describe());
                continue;
            }
            for (size_t i = 0; i < list->items.size(); ++i)
                ReadAsset(section, list->items[i], Child(lp, i));
        }
    }

    void ReadAsset(std::string_view section, const JsonNode& n, const std::string& pointer) {
        if (!n.IsObject()) {
            Add(n, pointer, std::string("an asset expects an object, got ") + n.Describe());
            return;
        }
        std::string id;
        if (!ReadAssetId(n, pointer, id))
            return;
        std::string name = id;
        if (const JsonNode* nm = n.Find("name")) {
            if (nm->IsString()) {
                name = nm->text;
            } else {
                Add(*nm, Child(pointer, "name"),
                    std::string("'name' expects a string, got ") + nm->Describe());
            }
        }
        std::shared_ptr<Asset> asset;
        if (section == "textures") {
            CheckMembers(n, pointer, {"id", "name", "file", "width", "height"}, "member", "a texture");
            auto t = std::make_shared<Texture>();
            ReadAssetFile(n, pointer, t->path);
            ReadSize(n, "width", pointer, t->width);
            ReadSize(n, "height", pointer, t->height);
            asset = t;
        } else if (section == "sounds") {
            CheckMembers(n, pointer, {"id", "name", "file", "length", "frequency", "channels"}, "member",
                         "a sound clip");
            auto s = std::make_shared<AudioClip>();
            ReadAssetFile(n, pointer, s->path);
            ReadNonNegative(n, "length", pointer, s->lengthSeconds);
            ReadSize(n, "frequency", pointer, s->frequency);
            ReadSize(n, "channels", pointer, s->channels);
            asset = s;
        } else if (section == "videos") {
            CheckMembers(n, pointer, {"id", "name", "file", "length", "width", "height"}, "member",
                         "a video clip");
            auto v = std::make_shared<VideoClip>();
            ReadAssetFile(n, pointer, v->path);
            ReadNonNegative(n, "length", pointer, v->lengthSeconds);
            ReadSize(n, "width", pointer, v->width);
            ReadSize(n, "height", pointer, v->height);
            asset = v;
        } else {
            asset = ReadMaterial(n, pointer);
        }
        asset->name = name;
        assets_[id] = asset;
        data_.assets.emplace_back(id, asset);
    }

    std::shared_ptr<Material> ReadMaterial(const JsonNode& n, const std::string& pointer) {
        CheckMembers(n, pointer, {"id", "name", "shader", "color", "colors", "floats", "texture", "keywords"},
                     "member", "a material");
        auto m = std::make_shared<Material>();
        if (const JsonNode* s = n.Find("shader")) {
            if (s->IsString() && !s->text.empty()) {
                m->shader = s->text;
            } else {
                Add(*s, Child(pointer, "shader"),
                    std::string("'shader' expects a shader name, got ") + s->Describe());
            }
        }
        if (const JsonNode* c = n.Find("color"); c && !ReadColor(*c, m->color)) {
            Add(*c, Child(pointer, "color"),
                std::string("'color' expects ") + ExpectedText(FieldKind::Color) + ", got " + c->Describe());
        }
        if (const JsonNode* cs = n.Find("colors")) {
            if (!cs->IsObject()) {
                Add(*cs, Child(pointer, "colors"),
                    std::string("'colors' expects an object of named colours, got ") + cs->Describe());
            } else {
                for (size_t i = 0; i < cs->keys.size(); ++i) {
                    Color c;
                    if (ReadColor(cs->items[i], c)) {
                        m->colors[cs->keys[i]] = c;
                    } else {
                        Add(cs->items[i], Child(Child(pointer, "colors"), cs->keys[i]),
                            "colour property " + Quoted(cs->keys[i]) + " expects " +
                                ExpectedText(FieldKind::Color) + ", got " + cs->items[i].Describe());
                    }
                }
            }
        }
        if (const JsonNode* fs = n.Find("floats")) {
            if (!fs->IsObject()) {
                Add(*fs, Child(pointer, "floats"),
                    std::string("'floats' expects an object of named numbers, got ") + fs->Describe());
            } else {
                for (size_t i = 0; i < fs->keys.size(); ++i) {
                    float v;
                    if (ReadFloat(fs->items[i], v)) {
                        m->floats[fs->keys[i]] = v;
                    } else {
                        Add(fs->items[i], Child(Child(pointer, "floats"), fs->keys[i]),
                            "property " + Quoted(fs->keys[i]) + " expects a number, got " +
                                fs->items[i].Describe());
                    }
                }
            }
        }
        if (const JsonNode* t = n.Find("texture")) {
            if (!t->IsString()) {
                Add(*t, Child(pointer, "texture"),
                    std::string("'texture' expects a texture id, got ") + t->Describe());
            } else if (auto it = assets_.find(t->text); it == assets_.end()) {
                Add(*t, Child(pointer, "texture"),
                    "unknown asset id " + Quoted(t->text) + AssetSuggestion(t->text));
            } else if (auto tex = std::dynamic_pointer_cast<Texture>(it->second)) {
                m->mainTexture = tex;
            } else {
                Add(*t, Child(pointer, "texture"),
                    "asset " + Quoted(t->text) + " is a " + it->second->TypeName() +
                        ", but 'texture' takes a Texture");
            }
        }
        if (const JsonNode* ks = n.Find("keywords")) {
            bool ok = ks->IsArray();
            for (size_t i = 0; ok && i < ks->items.size(); ++i) {
                ok = ks->items[i].IsString();
                if (ok)
                    m->keywords[ks->items[i].text] = true;
            }
            if (!ok)
                Add(*ks, Child(pointer, "keywords"), "'keywords' expects a list of shader keyword names");
        }
        return m;
    }

    std::string AssetSuggestion(const std::string& id) const {
        std::vector<std::string> ids;
        for (const auto& [k, v] : assets_)
            ids.push_back(k);
        return DidYouMean(id, ids);
    }

    // ---- objects --------------------------------------------------------------------

    size_t CountObjects(const JsonNode& list, size_t count, const JsonNode*& over) {
        if (!list.IsArray())
            return count;
        for (const JsonNode& o : list.items) {
            ++count;
            if (count == kMaxSceneObjects + 1)
                over = &o;
            if (const JsonNode* children = o.Find("children"))
                count = CountObjects(*children, count, over);
        }
        return count;
    }

    bool CountObjectsWithinLimit(const JsonNode* objects, const JsonNode* templates) {
        size_t count = 0;
        const JsonNode* over = nullptr;
        if (objects)
            count = CountObjects(*objects, count, over);
        if (templates)
            count = CountObjects(*templates, count, over);
        if (count <= kMaxSceneObjects)
            return true;
        AddAt(over ? over->offset : 0, "",
              "the file has " + std::to_string(count) + " scene objects, more than the limit of " +
                  std::to_string(kMaxSceneObjects));
        return false;
    }

    void ReadObjectList(const JsonNode& list, const std::string& pointer, bool templates) {
        if (!list.IsArray()) {
            Add(list, pointer,
                std::string("'") + (templates ? "templates" : "objects") + "' expects a list, got " +
                    list.Describe());
            return;
        }
        for (size_t i = 0; i < list.items.size(); ++i) {
            SceneObject* o = ReadObject(list.items[i], Child(pointer, i), nullptr);
            if (o && templates) {
                scene_->MarkTemplate(*o);
                data_.templates.push_back(o);
            }
        }
    }

    SceneObject* ReadObject(const JsonNode& n, const std::string& pointer, SceneObject* parent) {
        if (!n.IsObject()) {
            Add(n, pointer, std::string("a scene object expects an object, got ") + n.Describe());
            return nullptr;
        }
        CheckMembers(n, pointer,
                     {"name", "id", "tag", "layer", "active", "transform", "components", "children"},
                     "member", "a scene object");
        std::string name;
        const JsonNode* nameNode = n.Find("name");
        if (!nameNode) {
            Add(n, pointer, "scene object has no 'name'");
        } else if (!nameNode->IsString() || nameNode->text.empty()) {
            Add(*nameNode, Child(pointer, "name"),
                std::string("'name' expects a non-empty string, got ") + nameNode->Describe());
        } else {
            name = nameNode->text;
        }
        SceneObject& o = scene_->CreateObject(name, parent ? &parent->GetTransform() : nullptr);
        children_[ChildKey{parent, o.Name()}].push_back(&o);

        if (const JsonNode* id = n.Find("id")) {
            const std::string ip = Child(pointer, "id");
            if (!id->IsString() || id->text.empty()) {
                Add(*id, ip, std::string("'id' expects a non-empty string, got ") + id->Describe());
            } else if (id->text.find_first_of(":/") != std::string::npos) {
                Add(*id, ip, "id " + Quoted(id->text) + " must not contain ':' or '/'");
            } else if (auto it = ids_.find(id->text); it != ids_.end()) {
                Add(*id, ip,
                    "duplicate id " + Quoted(id->text) + " (first used at line " +
                        std::to_string(lines_.At(it->second.second).line) + ")");
            } else {
                ids_[id->text] = {&o, id->offset};
                data_.objectIds[&o] = id->text;
            }
        }
        if (const JsonNode* tag = n.Find("tag")) {
            if (!tag->IsString()) {
                Add(*tag, Child(pointer, "tag"),
                    std::string("'tag' expects a string, got ") + tag->Describe());
            } else if (!engine_.settings.HasTag(tag->text)) {
                Add(*tag, Child(pointer, "tag"),
                    "unknown tag " + Quoted(tag->text) + DidYouMean(tag->text, engine_.settings.tags) +
                        " (tags are listed in the project settings)");
            } else {
                o.SetTag(tag->text);
            }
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
                for (size_t i = 0; i < comps->items.size(); ++i)
                    CreateComponent(o, comps->items[i], Child(cp, i));
            }
        }
        if (const JsonNode* children = n.Find("children")) {
            const std::string chp = Child(pointer, "children");
            if (!children->IsArray()) {
                Add(*children, chp, std::string("'children' expects a list, got ") + children->Describe());
            } else {
                for (size_t i = 0; i < children->items.size(); ++i)
                    ReadObject(children->items[i], Child(chp, i), &o);
            }
        }
        return &o;
    }

    std::vector<std::string> LayerNames() const {
        std::vector<std::string> names;
        for (const auto& l : engine_.settings.layerNames) {
            if (!l.empty())
                names.push_back(l);
        }
        return names;
    }

    bool ReadLayer(const JsonNode& n, const std::string& pointer, int& out) {
        if (n.IsString()) {
            out = engine_.settings.LayerByName(n.text);
            if (out >= 0)
                return true;
            Add(n, pointer,
                "unknown layer " + Quoted(n.text) + DidYouMean(n.text, LayerNames()) +
                    " (layers are named in the project settings)");
            return false;
        }
        if (n.IsIntegral() && n.AsDouble() >= 0 && n.AsDouble() <= 31) {
            out = static_cast<int>(n.AsDouble());
            return true;
        }
        Add(n, pointer,
            std::string("'layer' expects a layer name or a number from 0 to 31, got ") +
                (n.IsNumber() ? "a number out of range" : n.Describe()));
        return false;
    }

    void ReadTransform(const JsonNode& n, const std::string& pointer, Transform& t) {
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
                t.SetLocalScale(v);
            } else {
                Add(*s, Child(pointer, "scale"),
                    std::string("'scale' expects ") + ExpectedText(FieldKind::Vec3) + ", got " +
                        s->Describe());
            }
        }
    }

    std::vector<std::string> ComponentTypeNames() const {
        std::vector<std::string> names;
        for (const TypeInfo* t : registry_.Types()) {
            if (t->isComponent)
                names.push_back(t->name);
        }
        return names;
    }

    void CreateComponent(SceneObject& o, const JsonNode& n, const std::string& pointer) {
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
        if (!type || !type->isComponent || !type->create) {
            std::string msg = type ? Quoted(typeNode->text) + " is not a component type"
                                   : "unknown component type " + Quoted(typeNode->text);
            if (!type) {
                std::vector<std::string> suggestions;
                for (const std::string& s : registry_.Suggest(typeNode->text)) {
                    const TypeInfo* t = registry_.Find(s);
                    if (t && t->isComponent)
                        suggestions.push_back(s);
                }
                if (suggestions.empty()) {
                    msg += DidYouMean(typeNode->text, ComponentTypeNames());
                } else {
                    msg += " — did you mean " + Quoted(suggestions.front()) + "?";
                }
            }
            Add(*typeNode, Child(pointer, "type"), msg);
            return;
        }
        Component* c = scene_->AddComponent(o, *type);
        components_.push_back({c, type, &n, pointer});
    }

    // ---- fields ---------------------------------------------------------------------

    void FillComponent(ComponentRecord& rec) {
        const JsonNode& n = *rec.node;
        std::vector<std::string> fieldNames;
        for (const FieldInfo& f : rec.type->fields) {
            if (!f.readOnly)
                fieldNames.push_back(f.name);
        }
        // Fields sit beside "type", or inside "fields" (for names that clash with those two).
        struct Entry {
            const std::string* key;
            size_t keyOffset;
            const JsonNode* value;
            std::string pointer;
        };
        std::vector<Entry> entries;
        for (size_t i = 0; i < n.keys.size(); ++i) {
            const std::string& key = n.keys[i];
            if (key == "type")
                continue;
            if (key == "fields") {
                const JsonNode& nested = n.items[i];
                const std::string np = Child(rec.pointer, "fields");
                if (!nested.IsObject()) {
                    Add(nested, np,
                        std::string("'fields' expects an object of field values, got ") + nested.Describe());
                    continue;
                }
                for (size_t j = 0; j < nested.keys.size(); ++j) {
                    entries.push_back(
                        {&nested.keys[j], nested.keyOffsets[j], &nested.items[j], Child(np, nested.keys[j])});
                }
                continue;
            }
            entries.push_back({&key, n.keyOffsets[i], &n.items[i], Child(rec.pointer, key)});
        }
        std::vector<std::string> seen;
        for (const Entry& e : entries) {
            const std::string& key = *e.key;
            const FieldInfo* f = rec.type->FindField(key);
            if (!f) {
                AddAt(e.keyOffset, e.pointer,
                      "unknown field " + Quoted(key) + " on " + rec.type->name + DidYouMean(key, fieldNames));
                continue;
            }
            if (f->readOnly) {
                AddAt(e.keyOffset, e.pointer,
                      "field " + Quoted(key) + " of " + rec.type->name +
                          " is run-time state and cannot be set");
                continue;
            }
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
                AddAt(e.keyOffset, e.pointer, "field " + Quoted(key) + " is given twice");
                continue;
            }
            seen.push_back(key);
            void* slot = f->address(rec.component);
            CodecOf(*f).Read(*f, slot, *e.value, e.pointer, "field " + Quoted(key), *this);
        }
    }

    // ---- the codecs' view of the file ---------------------------------------------

    void Problem(const JsonNode& at, const std::string& pointer, std::string message) override {
        Add(at, pointer, std::move(message));
    }
    EngineObject* ResolveReference(const JsonNode& n, const std::string& pointer, const std::string& what,
                                   const FieldInfo& f) override {
        return ResolveForField(n, pointer, what, f);
    }
    std::shared_ptr<Asset> FindAsset(const JsonNode& n, const std::string& pointer,
                                     const std::string& what) override {
        auto it = assets_.find(n.text);
        if (it == assets_.end()) {
            Add(n, pointer, "unknown asset id " + Quoted(n.text) + " in " + what + AssetSuggestion(n.text));
            return nullptr;
        }
        return it->second;
    }
    void ReadEvent(const FieldInfo& f, void* slot, const JsonNode& n, const std::string& pointer) override {
        auto& ev = *static_cast<SceneEventBase*>(slot);
        for (size_t i = 0; i < n.items.size(); ++i) {
            PersistentListener l;
            if (ReadListener(f, n.items[i], Child(pointer, i), l))
                ev.AddPersistentListener(std::move(l));
        }
    }
    const ProjectSettings& Settings() const override { return engine_.settings; }

    // ---- references -----------------------------------------------------------------

    // Finds the scene object a reference names ("Room/Door", "#door"); `typePart` gets
    // the part after ':' (empty when none).
    SceneObject* ResolveObject(const JsonNode& n, const std::string& pointer, std::string& typePart) {
        std::string ref = n.text;
        typePart.clear();
        if (const size_t colon = ref.rfind(':'); colon != std::string::npos) {
            typePart = ref.substr(colon + 1);
            ref.resize(colon);
            if (typePart.empty() || !registry_.Find(typePart)) {
                std::string msg = "unknown type " + Quoted(typePart) + " in reference " + Quoted(n.text);
                if (typePart.empty())
                    msg = "reference " + Quoted(n.text) + " names no type after ':'";
                std::vector<std::string> names = ComponentTypeNames();
                names.push_back("Transform");
                names.push_back("SceneObject");
                Add(n, pointer, msg + (typePart.empty() ? "" : DidYouMean(typePart, names)));
                return nullptr;
            }
        }
        if (!ref.empty() && ref[0] == '#') {
            auto it = ids_.find(ref.substr(1));
            if (it != ids_.end())
                return it->second.first;
            std::vector<std::string> ids;
            if (pathSuggestionsLeft_ > 0) {
                --pathSuggestionsLeft_;
                for (const auto& [k, v] : ids_)
                    ids.push_back(k);
            }
            Add(n, pointer,
                "reference " + Quoted(n.text) + " not found: no scene object has id " +
                    Quoted(ref.substr(1)) + DidYouMean(ref.substr(1), ids));
            return nullptr;
        }
        // Walk the path one name at a time from the roots, keeping every match.
        std::vector<SceneObject*> level{nullptr};
        size_t start = 0;
        while (true) {
            const size_t slash = ref.find('/', start);
            const std::string_view name = std::string_view(ref).substr(
                start, slash == std::string::npos ? std::string::npos : slash - start);
            std::vector<SceneObject*> next;
            for (SceneObject* parent : level) {
                auto it = children_.find(ChildKey{parent, name});
                if (it != children_.end())
                    next.insert(next.end(), it->second.begin(), it->second.end());
            }
            level.swap(next);
            if (level.empty() || slash == std::string::npos)
                break;
            start = slash + 1;
        }
        if (level.empty()) {
            Add(n, pointer,
                "reference " + Quoted(n.text) + " not found: no scene object has the path " + Quoted(ref) +
                    PathSuggestion(ref));
            return nullptr;
        }
        if (level.size() > 1) {
            Add(n, pointer,
                "reference " + Quoted(n.text) + " is ambiguous: " + std::to_string(level.size()) +
                    " scene objects have the path " + Quoted(ref) + "; give one an \"id\" and use '#id'");
            return nullptr;
        }
        return level.front();
    }

    // Path of an object for messages, shortened when very long.
    static std::string PathOf(const SceneObject& o) {
        std::string p = o.Name();
        for (const SceneObject* a = o.Parent(); a && p.size() <= kMaxShownPath; a = a->Parent())
            p = a->Name() + "/" + p;
        if (p.size() > kMaxShownPath)
            p = "..." + p.substr(p.size() - kMaxShownPath);
        return p;
    }

    // "Did you mean" over every object path; only for the first few misses, since it
    // compares against the whole scene.
    std::string PathSuggestion(const std::string& ref) {
        if (pathSuggestionsLeft_ == 0 || ref.size() > kMaxShownPath)
            return "";
        --pathSuggestionsLeft_;
        std::vector<std::string> all;
        for (const auto& o : scene_->Objects()) {
            std::string p = PathOf(*o);
            if (p.size() <= kMaxShownPath)
                all.push_back(std::move(p));
        }
        std::sort(all.begin(), all.end());
        return DidYouMean(ref, all);
    }

    bool IsOfType(const EngineObject* o, std::string_view type) const {
        if (type == "Component")
            return dynamic_cast<const Component*>(o) != nullptr;
        const TypeInfo* t = registry_.Find(type);
        return t && t->isInstance && t->isInstance(o);
    }

    // The candidates a reference may mean, in preference order.
    std::vector<EngineObject*> Candidates(SceneObject& o, const std::string& typePart) const {
        std::vector<EngineObject*> out;
        if (typePart.empty() || typePart == SceneObject::kTypeName)
            out.push_back(&o);
        if (typePart.empty() || typePart == Transform::kTypeName)
            out.push_back(&o.GetTransform());
        for (const auto& c : o.Components()) {
            if (typePart.empty() || IsOfType(c.get(), typePart))
                out.push_back(c.get());
        }
        return out;
    }

    EngineObject* ResolveForField(const JsonNode& n, const std::string& pointer, const std::string& what,
                                  const FieldInfo& f) {
        std::string typePart;
        SceneObject* o = ResolveObject(n, pointer, typePart);
        if (!o)
            return nullptr;
        const std::vector<EngineObject*> candidates = Candidates(*o, typePart);
        for (EngineObject* c : candidates) {
            if (f.refAccepts(c))
                return c;
        }
        if (!typePart.empty() && !candidates.empty()) {
            Add(n, pointer,
                "reference of the wrong type: " + what + " takes a " + f.targetType + ", but " +
                    Quoted(n.text) + " is a " + candidates.front()->TypeName());
        } else if (!typePart.empty()) {
            Add(n, pointer,
                "reference of the wrong type: " + Quoted(PathOf(*o)) + " has no " + typePart +
                    " component (" + what + " takes a " + f.targetType + ")");
        } else {
            Add(n, pointer,
                "reference of the wrong type: " + what + " takes a " + f.targetType + ", but " +
                    Quoted(n.text) + " has none");
        }
        return nullptr;
    }

    // ---- events ---------------------------------------------------------------------

    bool ReadListener(const FieldInfo& f, const JsonNode& n, const std::string& pointer,
                      PersistentListener& out) {
        if (!n.IsObject()) {
            Add(n, pointer,
                std::string("a listener expects an object {\"target\", \"operation\"}, got ") + n.Describe());
            return false;
        }
        CheckMembers(n, pointer, {"target", "operation", "argument", "dynamic"}, "member", "a listener");
        const JsonNode* targetNode = n.Find("target");
        const JsonNode* opNode = n.Find("operation");
        const JsonNode* argNode = n.Find("argument");
        const JsonNode* dynNode = n.Find("dynamic");
        bool ok = true;
        if (!targetNode || !targetNode->IsString() || targetNode->text.empty()) {
            Add(targetNode ? *targetNode : n, targetNode ? Child(pointer, "target") : pointer,
                "listener needs a \"target\" path");
            ok = false;
        }
        if (!opNode || !opNode->IsString() || opNode->text.empty()) {
            Add(opNode ? *opNode : n, opNode ? Child(pointer, "operation") : pointer,
                "listener needs an \"operation\" name");
            ok = false;
        }
        bool dynamic = false;
        if (dynNode) {
            if (!dynNode->IsBool()) {
                Add(*dynNode, Child(pointer, "dynamic"),
                    std::string("'dynamic' expects a bool, got ") + dynNode->Describe());
                ok = false;
            } else {
                dynamic = dynNode->boolean;
            }
        }
        if (!ok)
            return false;

        std::string typePart;
        SceneObject* o = ResolveObject(*targetNode, Child(pointer, "target"), typePart);
        if (!o)
            return false;
        const std::string& opName = opNode->text;
        EngineObject* target = nullptr;
        const OperationInfo* op = nullptr;
        std::vector<std::string> known;
        if (!typePart.empty()) {
            for (EngineObject* c : Candidates(*o, typePart)) {
                target = c;
                break;
            }
            if (!target) {
                Add(*targetNode, Child(pointer, "target"),
                    "listener target " + Quoted(targetNode->text) + " not found: " + Quoted(PathOf(*o)) +
                        " has no " + typePart);
                return false;
            }
            if (const TypeInfo* t = registry_.TypeOf(*target)) {
                op = t->FindOperation(opName);
                for (const auto& x : t->operations)
                    known.push_back(x.name);
            }
        } else {
            // An object target: the object's own operations, else the one component of it
            // that has this operation.
            if (const TypeInfo* t = registry_.Find(SceneObject::kTypeName)) {
                op = t->FindOperation(opName);
                for (const auto& x : t->operations)
                    known.push_back(x.name);
            }
            target = o;
            if (!op) {
                std::vector<std::pair<Component*, const OperationInfo*>> found;
                for (const auto& c : o->Components()) {
                    const TypeInfo* t = registry_.TypeOf(*c);
                    if (!t)
                        continue;
                    if (const OperationInfo* x = t->FindOperation(opName))
                        found.emplace_back(c.get(), x);
                    for (const auto& y : t->operations)
                        known.push_back(y.name);
                }
                if (found.size() > 1) {
                    Add(*opNode, Child(pointer, "operation"),
                        "listener operation " + Quoted(opName) + " is ambiguous on " +
                            Quoted(targetNode->text) + ": " + std::to_string(found.size()) +
                            " components have it; name one as 'path:Type'");
                    return false;
                }
                if (found.size() == 1) {
                    target = found[0].first;
                    op = found[0].second;
                }
            }
        }
        if (!op) {
            Add(*opNode, Child(pointer, "operation"),
                "unknown listener operation " + Quoted(opName) + " on " + Quoted(targetNode->text) +
                    DidYouMean(opName, known));
            return false;
        }
        out.target.Reset(target);
        out.operation = op;
        out.dynamicArgument = dynamic;
        std::string desc = PathOf(*o);
        if (auto* c = dynamic_cast<Component*>(target))
            desc += std::string("/") + c->TypeName();
        out.description = desc + "." + opName;

        const std::string opText = "listener operation " + Quoted(opName);
        if (dynamic && argNode) {
            Add(*argNode, Child(pointer, "argument"),
                "a listener takes either a fixed \"argument\" or \"dynamic\": true, not both");
            return false;
        }
        if (op->arg == ValueKind::None) {
            if (argNode || dynamic) {
                Add(argNode ? *argNode : *dynNode, Child(pointer, argNode ? "argument" : "dynamic"),
                    opText + " takes no argument");
                return false;
            }
            return true;
        }
        if (dynamic) {
            if (f.eventArg == ValueKind::None) {
                Add(*dynNode, Child(pointer, "dynamic"),
                    "event " + Quoted(f.name) + " has no argument to pass on to " + opText);
                return false;
            }
            if (f.eventArg != op->arg) {
                Add(*dynNode, Child(pointer, "dynamic"),
                    opText + " takes " + ArgText(op->arg) + ", but event " + Quoted(f.name) + " passes " +
                        ArgText(f.eventArg));
                return false;
            }
            return true;
        }
        if (!argNode) {
            Add(*opNode, Child(pointer, "operation"),
                opText + " takes " + ArgText(op->arg) + ": give an \"argument\" or \"dynamic\": true");
            return false;
        }
        return ReadFixedArgument(*op, *argNode, Child(pointer, "argument"), opText, out.fixed);
    }

    bool ReadFixedArgument(const OperationInfo& op, const JsonNode& n, const std::string& pointer,
                           const std::string& opText, Argument& out) {
        const std::string what = "the argument of " + opText;
        auto wrong = [&] {
            Add(n, pointer, opText + " takes " + ArgText(op.arg) + ", got " + n.Describe());
            return false;
        };
        switch (op.arg) {
            case ValueKind::Bool:
                if (!n.IsBool())
                    return wrong();
                out = Argument::Bool(n.boolean);
                return true;
            case ValueKind::Int:
                if (!n.IsIntegral())
                    return wrong();
                if (n.AsDouble() < INT_MIN || n.AsDouble() > INT_MAX) {
                    Add(n, pointer, what + " does not fit an integer");
                    return false;
                }
                out = Argument::Int(static_cast<int>(n.AsDouble()));
                return true;
            case ValueKind::Float: {
                float v;
                if (!n.IsNumber())
                    return wrong();
                if (!ReadFloat(n, v)) {
                    Add(n, pointer, what + " is too large");
                    return false;
                }
                out = Argument::Float(v);
                return true;
            }
            case ValueKind::String:
                if (!n.IsString())
                    return wrong();
                out = Argument::String(n.text);
                return true;
            case ValueKind::Vec3: {
                Vec3 v;
                if (!ReadVec3(n, v))
                    return wrong();
                out = Argument::Vector(v);
                return true;
            }
            case ValueKind::Color: {
                Color c;
                if (!ReadColor(n, c))
                    return wrong();
                out = Argument::Colour(c);
                return true;
            }
            case ValueKind::Object: {
                if (n.IsNull()) {
                    out = Argument::Object(nullptr);
                    return true;
                }
                if (!n.IsString())
                    return wrong();
                std::string typePart;
                SceneObject* o = ResolveObject(n, pointer, typePart);
                if (!o)
                    return false;
                const std::string want = op.argType.empty() ? std::string("SceneObject") : op.argType;
                for (EngineObject* c : Candidates(*o, typePart)) {
                    if (IsOfType(c, want)) {
                        out = Argument::Object(c);
                        return true;
                    }
                }
                Add(n, pointer,
                    "reference of the wrong type: " + opText + " takes a " + want + ", but " +
                        Quoted(n.text) + " has none");
                return false;
            }
            case ValueKind::Opaque:
                Add(n, pointer,
                    opText + " takes a record that only the event can pass: use \"dynamic\": true");
                return false;
            case ValueKind::None:
                return true;
        }
        return false;
    }

    // ---- input actions --------------------------------------------------------------

    void ReadInputActions(const JsonNode& n, const std::string& pointer) {
        if (!n.IsArray()) {
            Add(n, pointer, std::string("'inputActions' expects a list, got ") + n.Describe());
            return;
        }
        std::unordered_map<std::string, size_t> seen;
        for (size_t i = 0; i < n.items.size(); ++i) {
            const JsonNode& a = n.items[i];
            const std::string ap = Child(pointer, i);
            if (!a.IsObject()) {
                Add(a, ap, std::string("an input action expects an object, got ") + a.Describe());
                continue;
            }
            CheckMembers(a, ap, {"name", "type", "bindings"}, "member", "an input action");
            InputActionData action;
            const JsonNode* name = a.Find("name");
            if (!name || !name->IsString() || name->text.empty()) {
                Add(name ? *name : a, name ? Child(ap, "name") : ap, "input action needs a \"name\"");
                continue;
            }
            action.name = name->text;
            if (auto it = seen.find(action.name); it != seen.end()) {
                Add(*name, Child(ap, "name"),
                    "duplicate input action " + Quoted(action.name) + " (first used at line " +
                        std::to_string(lines_.At(it->second).line) + ")");
                continue;
            }
            seen[action.name] = name->offset;
            if (const JsonNode* t = a.Find("type")) {
                static const std::vector<std::string> kTypes{"Button", "Value", "PassThrough"};
                if (!t->IsString() || std::find(kTypes.begin(), kTypes.end(), t->text) == kTypes.end()) {
                    Add(*t, Child(ap, "type"),
                        "input action type expects one of Button, Value, PassThrough" +
                            (t->IsString() ? DidYouMean(t->text, kTypes) : std::string()));
                    continue;
                }
                action.type = t->text;
            }
            if (const JsonNode* b = a.Find("bindings")) {
                bool ok = b->IsArray();
                for (size_t j = 0; ok && j < b->items.size(); ++j) {
                    ok = b->items[j].IsString();
                    if (ok)
                        action.bindings.push_back(b->items[j].text);
                }
                if (!ok) {
                    Add(*b, Child(ap, "bindings"), "'bindings' expects a list of binding paths");
                    continue;
                }
            }
            data_.inputActions.push_back(std::move(action));
        }
    }

    Engine& engine_;
    const TypeRegistry& registry_;
    std::string_view text_;
    std::string file_;
    LineMap lines_;
    std::vector<SceneProblem> problems_;
    std::unique_ptr<Scene> scene_;
    LoadedScene data_;
    std::unordered_map<std::string, std::shared_ptr<Asset>> assets_;
    std::unordered_map<std::string, size_t> assetOffsets_;
    struct ChildKey {
        const SceneObject* parent;
        std::string_view name;  // points into the object's own name
        bool operator==(const ChildKey&) const = default;
    };
    struct ChildKeyHash {
        size_t operator()(const ChildKey& k) const {
            return std::hash<std::string_view>()(k.name) ^ (std::hash<const void*>()(k.parent) * 31u);
        }
    };
    static constexpr size_t kMaxShownPath = 200;
    std::unordered_map<ChildKey, std::vector<SceneObject*>, ChildKeyHash> children_;
    size_t pathSuggestionsLeft_ = 20;
    std::unordered_map<std::string, std::pair<SceneObject*, size_t>> ids_;
    std::vector<ComponentRecord> components_;
};

}  // namespace

SceneBuild BuildScene(Engine& engine, std::string_view text, const std::string& fileName) {
    const TypeRegistry* registry = engine.Registry();
    if (!registry) {
        SceneBuild out;
        out.problems.push_back({fileName, 0, 0, "", "the engine has no type registry"});
        return out;
    }
    return Builder(engine, *registry, text, fileName).Run();
}

SceneBuild BuildSceneFile(Engine& engine, const std::filesystem::path& path) {
    SceneBuild out;
    const std::string file = path.string();
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || !std::filesystem::is_regular_file(path, ec)) {
        out.problems.push_back(
            {file, 0, 0, "", "cannot read the file: it does not exist or is not a regular file"});
        return out;
    }
    if (size > kMaxSceneFileBytes) {
        out.problems.push_back({file, 0, 0, "",
                                "file is " + std::to_string(size) + " bytes, more than the limit of " +
                                    std::to_string(kMaxSceneFileBytes) + " bytes"});
        return out;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        out.problems.push_back({file, 0, 0, "", "cannot open the file"});
        return out;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return BuildScene(engine, text, file);
}

void FinishScene(SceneBuild& build) {
    if (build.scene)
        build.scene->EndBatch();
}

Scene& InstallScene(Engine& engine, SceneBuild& build) {
    // The batch stays open: the engine ends it once the old scene is torn down.
    GetSceneFileState(engine).scene = build.data;
    return engine.ReplaceScene(std::move(build.scene));
}

bool IsValidSceneName(std::string_view name) {
    if (name.empty() || name.size() > kMaxSceneNameLength)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

std::filesystem::path SceneNamePath(const std::filesystem::path& scenesFolder, std::string_view name,
                                    std::string& error) {
    if (!IsValidSceneName(name)) {
        std::string shown(name.substr(0, 80));
        if (name.empty()) {
            error = "scene name is empty";
        } else if (name.size() > kMaxSceneNameLength) {
            error = "scene name '" + shown + "...' is longer than " + std::to_string(kMaxSceneNameLength) +
                    " characters";
        } else {
            error = "scene name '" + shown +
                    "' is not a scene name: use only letters, digits, '_' and '-' (scenes are found by name "
                    "in the scenes "
                    "folder, not by path)";
        }
        return {};
    }
    error.clear();
    return scenesFolder / (std::string(name) + std::string(kSceneFileSuffix));
}

std::vector<SceneProblem> LoadSceneByName(Engine& engine, const std::filesystem::path& scenesFolder,
                                          std::string_view name) {
    std::string error;
    const std::filesystem::path path = SceneNamePath(scenesFolder, name, error);
    if (!error.empty())
        return {SceneProblem{std::string(name), 0, 0, "", error}};
    SceneBuild build = BuildSceneFile(engine, path);
    if (!build.Ok())
        return build.problems;
    InstallScene(engine, build);
    return {};
}

void InstallSceneLoader(Engine& engine, const std::filesystem::path& scenesFolder) {
    GetSceneFileState(engine);
    engine.sceneLoader = [scenesFolder](Engine& e, const std::string& name) -> std::string {
        const std::vector<SceneProblem> problems = LoadSceneByName(e, scenesFolder, name);
        std::string text;
        for (const SceneProblem& p : problems) {
            if (!text.empty())
                text += "\n";
            text += FormatProblem(p);
        }
        return text;
    };
}

SceneFileState& GetSceneFileState(Engine& engine) {
    if (auto* s = engine.GetSystem<SceneFileState>())
        return *s;
    return engine.AddSystem<SceneFileState>();
}

}  // namespace keyhole
