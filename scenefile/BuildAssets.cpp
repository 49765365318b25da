// The scene builder: assets and input actions.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <sstream>

#include "engine/JsonValues.h"
#include "scenefile/SceneBuilder.h"

namespace keyhole::scenebuild {

bool Builder::ReadAssetId(const JsonNode& n, const std::string& pointer, std::string& id) {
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

bool Builder::ReadAssetFile(const JsonNode& n, const std::string& pointer, std::string& path) {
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

bool Builder::ReadNonNegative(const JsonNode& n, const char* key, const std::string& pointer, float& out) {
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

bool Builder::ReadSize(const JsonNode& n, const char* key, const std::string& pointer, int& out) {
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

void Builder::ReadAssets(const JsonNode& assets, const std::string& pointer) {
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

void Builder::ReadAsset(std::string_view section, const JsonNode& n, const std::string& pointer) {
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
            Add(*nm, Child(pointer, "name"), std::string("'name' expects a string, got ") + nm->Describe());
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

std::shared_ptr<Material> Builder::ReadMaterial(const JsonNode& n, const std::string& pointer) {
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

std::string Builder::AssetSuggestion(const std::string& id) const {
    std::vector<std::string> ids;
    for (const auto& [k, v] : assets_)
        ids.push_back(k);
    return DidYouMean(id, ids);
}

void Builder::ReadInputActions(const JsonNode& n, const std::string& pointer) {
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

}  // namespace keyhole::scenebuild
