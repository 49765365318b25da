// The engine's asset kinds, one codec each, and the helpers asset codecs share.
#include <algorithm>
#include <climits>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/AssetCodec.h"
#include "engine/Assets.h"
#include "engine/FieldCodec.h"
#include "engine/Json.h"
#include "engine/JsonValues.h"
#include "engine/Reflection.h"

namespace keyhole {

using ojson = nlohmann::ordered_json;

void AssetReadContext::Problem(const JsonNode& at, const std::string& pointer, std::string message) {
    ProblemAt(at.offset, pointer, std::move(message));
}

// Walks keys and keyOffsets in step and reports each name that is not allowed, so one pass shows
// all of them. For example, 'widht' in a texture is reported at the offset of the key, not of its
// value.
void AssetReadContext::CheckMembers(const JsonNode& obj, const std::string& pointer,
                                    const std::vector<std::string>& allowed, const std::string& owner) {
    for (size_t i = 0; i < obj.keys.size(); ++i) {
        if (std::find(allowed.begin(), allowed.end(), obj.keys[i]) != allowed.end())
            continue;
        ProblemAt(
            obj.keyOffsets[i], PointerChild(pointer, obj.keys[i]),
            "unknown member " + Quoted(obj.keys[i]) + " in " + owner + DidYouMean(obj.keys[i], allowed));
    }
}

// A missing member counts as success and leaves path as it was; false means a problem has been
// reported. The test looks at the text alone; whether the file exists is found out in
// CheckAssetFile.
bool AssetReadContext::ReadFile(const JsonNode& n, const std::string& pointer, std::string& path) {
    const JsonNode* f = n.Find("file");
    if (!f)
        return true;
    if (!f->IsString()) {
        Problem(*f, PointerChild(pointer, "file"),
                std::string("'file' expects a string, got ") + f->Describe());
        return false;
    }
    const std::filesystem::path p(f->text);
    // A backslash separates folders only on some platforms. Elsewhere '..\a.png' would be a single
    // part and pass the '..' test below, so backslashes are refused everywhere.
    bool bad = p.is_absolute() || f->text.empty() || f->text.find('\\') != std::string::npos;
    // A '..' part is refused even in 'a/../b.png', which would stay inside the folder. Names that
    // merely contain dots, such as 'a..b.png', are accepted.
    for (const auto& part : p)
        bad = bad || part == "..";
    if (bad) {
        Problem(*f, PointerChild(pointer, "file"),
                "asset file " + Quoted(f->text) + " must be a relative path inside the scenes folder");
        return false;
    }
    path = f->text;
    return true;
}

// As in ReadFile, a missing member succeeds and leaves out at the value the caller gave it, so
// defaults come from the new asset. Zero is accepted.
bool AssetReadContext::ReadNonNegative(const JsonNode& n, const char* key, const std::string& pointer,
                                       float& out) {
    const JsonNode* v = n.Find(key);
    if (!v)
        return true;
    if (!ReadFloat(*v, out) || out < 0.0f) {
        Problem(*v, PointerChild(pointer, key),
                std::string("'") + key + "' expects a number of at least 0, got " +
                    (v->IsNumber() ? "a negative number" : v->Describe()));
        return false;
    }
    return true;
}

bool AssetReadContext::ReadSize(const JsonNode& n, const char* key, const std::string& pointer, int& out) {
    const JsonNode* v = n.Find(key);
    if (!v)
        return true;
    // The range is tested on the double, because converting a double outside int's range is
    // undefined behaviour. INT_MAX, 2147483647, is exact as a double, so it is accepted and
    // 2147483648 is refused.
    if (!v->IsIntegral() || v->AsDouble() < 0 || v->AsDouble() > INT_MAX) {
        Problem(*v, PointerChild(pointer, key),
                std::string("'") + key + "' expects a whole number of at least 0, got " + v->Describe());
        return false;
    }
    out = static_cast<int>(v->AsDouble());
    return true;
}

namespace {

// Schema pieces shared by the codecs below. They are looser than the readers: an absolute path
// fits kFile but ReadFile refuses it, and kSize has no upper limit.
const ojson kFile = {{"type", "string"}};
const ojson kSeconds = {{"type", "number"}, {"minimum", 0}};
const ojson kSize = {{"type", "integer"}, {"minimum", 0}};

// Each codec here names its members in Members, Read, Write and MemberSchemas, and these have to
// agree. A member missing from Members would be reported as unknown, and one missing from Write
// would be lost on saving.
class TextureCodec final : public AssetCodec {
public:
    const char* TypeName() const override { return Texture::kTypeName; }
    const char* Section() const override { return "textures"; }
    const char* Article() const override { return "a texture"; }
    std::vector<std::string> Members() const override { return {"file", "width", "height"}; }
    // The helpers' results are not needed: each reports its own problem, and reading goes on so
    // that later members are checked too. The texture is returned in either case, which keeps the
    // promise never to return nullptr.
    std::shared_ptr<Asset> Read(const JsonNode& n, const std::string& pointer,
                                AssetReadContext& cx) const override {
        auto t = std::make_shared<Texture>();
        cx.ReadFile(n, pointer, t->path);
        cx.ReadSize(n, "width", pointer, t->width);
        cx.ReadSize(n, "height", pointer, t->height);
        return t;
    }
    void Write(const Asset& a, ojson& out, AssetWriteContext&) const override {
        // The cast is unchecked, so the caller must pair the asset with the codec whose TypeName
        // matches.
        const auto& t = static_cast<const Texture&>(a);
        if (!t.path.empty())
            out["file"] = t.path;
        // Zero is left out, and Read leaves an absent size at the new texture's value, so that
        // value must be zero for a save and load to round-trip.
        if (t.width)
            out["width"] = t.width;
        if (t.height)
            out["height"] = t.height;
    }
    ojson MemberSchemas() const override { return {{"file", kFile}, {"width", kSize}, {"height", kSize}}; }
};

// Unlike the other codecs here, this one refers to another asset: 'texture' holds an id, which
// Read resolves through EarlierAsset and Write turns back through IdOf.
class MaterialCodec final : public AssetCodec {
public:
    const char* TypeName() const override { return Material::kTypeName; }
    const char* Section() const override { return "materials"; }
    const char* Article() const override { return "a material"; }
    std::vector<std::string> Members() const override {
        return {"shader", "color", "colors", "floats", "texture", "keywords"};
    }
    std::shared_ptr<Asset> Read(const JsonNode& n, const std::string& pointer,
                                AssetReadContext& cx) const override {
        auto m = std::make_shared<Material>();
        const std::string colour = BuiltinCodec(FieldKind::Color).Expected(FieldInfo{});
        if (const JsonNode* s = n.Find("shader")) {
            if (s->IsString() && !s->text.empty()) {
                m->shader = s->text;
            } else {
                cx.Problem(*s, PointerChild(pointer, "shader"),
                           std::string("'shader' expects a shader name, got ") + s->Describe());
            }
        }
        if (const JsonNode* c = n.Find("color"); c && !ReadColor(*c, m->color)) {
            cx.Problem(*c, PointerChild(pointer, "color"),
                       "'color' expects " + colour + ", got " + c->Describe());
        }
        if (const JsonNode* cs = n.Find("colors")) {
            if (!cs->IsObject()) {
                cx.Problem(*cs, PointerChild(pointer, "colors"),
                           std::string("'colors' expects an object of named colours, got ") + cs->Describe());
            } else {
                // keys[i] names items[i]. A bad entry is reported under its own pointer, such as
                // '.../colors/glow', while the good ones are kept. The map is filled directly and
                // not through SetColor, so loading records nothing in the trace.
                for (size_t i = 0; i < cs->keys.size(); ++i) {
                    Color c;
                    if (ReadColor(cs->items[i], c)) {
                        m->colors[cs->keys[i]] = c;
                    } else {
                        cx.Problem(cs->items[i], PointerChild(PointerChild(pointer, "colors"), cs->keys[i]),
                                   "colour property " + Quoted(cs->keys[i]) + " expects " + colour +
                                       ", got " + cs->items[i].Describe());
                    }
                }
            }
        }
        if (const JsonNode* fs = n.Find("floats")) {
            if (!fs->IsObject()) {
                cx.Problem(*fs, PointerChild(pointer, "floats"),
                           std::string("'floats' expects an object of named numbers, got ") + fs->Describe());
            } else {
                for (size_t i = 0; i < fs->keys.size(); ++i) {
                    float v;
                    if (ReadFloat(fs->items[i], v)) {
                        m->floats[fs->keys[i]] = v;
                    } else {
                        cx.Problem(fs->items[i], PointerChild(PointerChild(pointer, "floats"), fs->keys[i]),
                                   "property " + Quoted(fs->keys[i]) + " expects a number, got " +
                                       fs->items[i].Describe());
                    }
                }
            }
        }
        // The tests run from general to specific: a string, then a known id, then the right type.
        // The id of a material listed earlier is found and so gets the type message, not the
        // unknown-id one. On failure mainTexture is left as it was.
        if (const JsonNode* t = n.Find("texture")) {
            if (!t->IsString()) {
                cx.Problem(*t, PointerChild(pointer, "texture"),
                           std::string("'texture' expects a texture id, got ") + t->Describe());
            } else if (auto a = cx.EarlierAsset(t->text); !a) {
                cx.Problem(*t, PointerChild(pointer, "texture"),
                           "unknown asset id " + Quoted(t->text) + cx.AssetSuggestion(t->text));
            } else if (auto tex = std::dynamic_pointer_cast<Texture>(a)) {
                m->mainTexture = tex;
            } else {
                cx.Problem(*t, PointerChild(pointer, "texture"),
                           "asset " + Quoted(t->text) + " is a " + a->TypeName() +
                               ", but 'texture' takes a Texture");
            }
        }
        if (const JsonNode* ks = n.Find("keywords")) {
            // Stops at the first entry that is not a string and reports the list once. For ['A',
            // 3, 'B'], A is already enabled and B is not reached. Repeated names collapse into one
            // map entry.
            bool ok = ks->IsArray();
            for (size_t i = 0; ok && i < ks->items.size(); ++i) {
                ok = ks->items[i].IsString();
                if (ok)
                    m->keywords[ks->items[i].text] = true;
            }
            if (!ok)
                cx.Problem(*ks, PointerChild(pointer, "keywords"),
                           "'keywords' expects a list of shader keyword names");
        }
        return m;
    }
    void Write(const Asset& a, ojson& out, AssetWriteContext& cx) const override {
        const auto& m = static_cast<const Material&>(a);
        // Must match the shader of a new Material. If that default changed and this did not, a
        // material using 'Standard' would be saved without a shader and load with the new default.
        if (m.shader != "Standard")
            out["shader"] = m.shader;
        if (!(m.color == Color::White()))
            out["color"] = ColorJson(m.color);
        if (!m.colors.empty()) {
            ojson cs = ojson::object();
            for (const auto& [k, v] : m.colors)
                cs[k] = ColorJson(v);
            out["colors"] = std::move(cs);
        }
        if (!m.floats.empty()) {
            ojson fs = ojson::object();
            for (const auto& [k, v] : m.floats)
                fs[k] = FloatJson(v);
            out["floats"] = std::move(fs);
        }
        if (m.mainTexture) {
            const std::string id = cx.IdOf(*m.mainTexture);
            if (!id.empty())
                out["texture"] = id;
        }
        ojson kw = ojson::array();
        // Only enabled keywords are saved. With A on and B off the list is ['A'], and after
        // loading B has no entry instead of a false one.
        for (const auto& [k, on] : m.keywords) {
            if (on)
                kw.push_back(k);
        }
        if (!kw.empty())
            out["keywords"] = std::move(kw);
    }
    ojson MemberSchemas() const override {
        const ojson colour = BuiltinCodec(FieldKind::Color).Schema(FieldInfo{});
        // additionalProperties accepts any property name but checks its value. The schema can only
        // say that 'texture' is a string; whether the id is known is left to Read.
        return {{"shader", {{"type", "string"}}},
                {"color", colour},
                {"colors", {{"type", "object"}, {"additionalProperties", colour}}},
                {"floats", {{"type", "object"}, {"additionalProperties", {{"type", "number"}}}}},
                {"texture", {{"type", "string"}}},
                {"keywords", {{"type", "array"}, {"items", {{"type", "string"}}}}}};
    }
};

class SoundCodec final : public AssetCodec {
public:
    const char* TypeName() const override { return AudioClip::kTypeName; }
    const char* Section() const override { return "sounds"; }
    const char* Article() const override { return "a sound clip"; }
    std::vector<std::string> Members() const override { return {"file", "length", "frequency", "channels"}; }
    std::shared_ptr<Asset> Read(const JsonNode& n, const std::string& pointer,
                                AssetReadContext& cx) const override {
        auto s = std::make_shared<AudioClip>();
        cx.ReadFile(n, pointer, s->path);
        cx.ReadNonNegative(n, "length", pointer, s->lengthSeconds);
        cx.ReadSize(n, "frequency", pointer, s->frequency);
        cx.ReadSize(n, "channels", pointer, s->channels);
        return s;
    }
    void Write(const Asset& a, ojson& out, AssetWriteContext&) const override {
        const auto& s = static_cast<const AudioClip&>(a);
        if (!s.path.empty())
            out["file"] = s.path;
        if (s.lengthSeconds != 0.0f)
            out["length"] = FloatJson(s.lengthSeconds);
        // This default is not zero, so a frequency of 0 is written out, while 44100 is dropped and
        // comes back from the new clip on loading. It must match AudioClip's initial value, as
        // must the 1 for channels.
        if (s.frequency != 44100)
            out["frequency"] = s.frequency;
        if (s.channels != 1)
            out["channels"] = s.channels;
    }
    ojson MemberSchemas() const override {
        return {{"file", kFile}, {"length", kSeconds}, {"frequency", kSize}, {"channels", kSize}};
    }
};

// The length and size read here stand until CheckAssetFile succeeds in reading the clip's own
// description, which overwrites them; a later Write then saves those values.
class VideoCodec final : public AssetCodec {
public:
    const char* TypeName() const override { return VideoClip::kTypeName; }
    const char* Section() const override { return "videos"; }
    const char* Article() const override { return "a video clip"; }
    std::vector<std::string> Members() const override { return {"file", "length", "width", "height"}; }
    std::shared_ptr<Asset> Read(const JsonNode& n, const std::string& pointer,
                                AssetReadContext& cx) const override {
        auto v = std::make_shared<VideoClip>();
        cx.ReadFile(n, pointer, v->path);
        cx.ReadNonNegative(n, "length", pointer, v->lengthSeconds);
        cx.ReadSize(n, "width", pointer, v->width);
        cx.ReadSize(n, "height", pointer, v->height);
        return v;
    }
    void Write(const Asset& a, ojson& out, AssetWriteContext&) const override {
        const auto& v = static_cast<const VideoClip&>(a);
        if (!v.path.empty())
            out["file"] = v.path;
        if (v.lengthSeconds != 0.0f)
            out["length"] = FloatJson(v.lengthSeconds);
        if (v.width)
            out["width"] = v.width;
        if (v.height)
            out["height"] = v.height;
    }
    ojson MemberSchemas() const override {
        return {{"file", kFile}, {"length", kSeconds}, {"width", kSize}, {"height", kSize}};
    }
};

}  // namespace

// With materials registered before textures, EarlierAsset would find no texture, and each
// material's 'texture' would be reported as unknown.
void RegisterEngineAssetKinds(TypeRegistry& registry) {
    registry.RegisterAssetKind(std::make_unique<TextureCodec>());
    registry.RegisterAssetKind(std::make_unique<MaterialCodec>());
    registry.RegisterAssetKind(std::make_unique<SoundCodec>());
    registry.RegisterAssetKind(std::make_unique<VideoCodec>());
}

}  // namespace keyhole
