// The scene builder: component field values, read through the field codecs.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <sstream>

#include "engine/JsonValues.h"
#include "scenefile/SceneBuilder.h"

namespace keyhole::scenebuild {

namespace {

// Kinds whose values are read from the value alone: they may be read before the rest of
// the file is.
bool IsPlainValue(const FieldInfo& f) {
    if (&CodecOf(f) != &BuiltinCodec(f.kind))
        return false;
    switch (f.kind) {
        case FieldKind::Bool:
        case FieldKind::Int:
        case FieldKind::Float:
        case FieldKind::String:
        case FieldKind::Vec2:
        case FieldKind::Vec3:
        case FieldKind::Quat:
        case FieldKind::Color:
        case FieldKind::Enum:
        case FieldKind::LayerMask:
            return true;
        default:
            return false;
    }
}

// Values that name objects, assets or operations, read through the builder's look-ups
// alone: reading them a second time gives what reading them once would.
bool NamesOthers(const FieldInfo& f) {
    if (&CodecOf(f) != &BuiltinCodec(f.kind))
        return false;
    const auto named = [](FieldKind k) { return k == FieldKind::Ref || k == FieldKind::Asset; };
    if (f.kind == FieldKind::List)
        return named(f.elementKind) && &ElementCodecOf(f) == &BuiltinCodec(f.elementKind);
    return named(f.kind) || f.kind == FieldKind::Event;
}

}  // namespace

void Builder::FillComponent(ComponentRecord& rec, bool defer) {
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
    ComponentPlace* place = options_.keepPlaces ? &data_.componentPlaces[rec.component] : nullptr;
    if (place)
        place->at = Place(n, rec.pointer);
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
                  "field " + Quoted(key) + " of " + rec.type->name + " is run-time state and cannot be set");
            continue;
        }
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            AddAt(e.keyOffset, e.pointer, "field " + Quoted(key) + " is given twice");
            continue;
        }
        seen.push_back(key);
        if (place)
            place->fields[key] = Place(*e.value, e.pointer);
        void* slot = f->address(rec.component);
        if (defer && NamesOthers(*f)) {
            // Most references name objects built already: read them while they are at hand.
            const size_t before = problems_.size();
            speculating_ = true;
            undecided_ = false;
            CodecOf(*f).Read(*f, slot, *e.value, e.pointer, "field " + Quoted(key), *this);
            speculating_ = false;
            if (!undecided_)
                continue;
            // Read again at the end, which reports what this one left out.
            problems_.erase(problems_.begin() + static_cast<std::ptrdiff_t>(before), problems_.end());
        }
        if (defer && !IsPlainValue(*f)) {
            // The tree is the builder's own here (a streamed element).
            deferred_.push_back(
                {f, slot, std::move(const_cast<JsonNode&>(*e.value)), e.pointer, "field " + Quoted(key)});
            continue;
        }
        CodecOf(*f).Read(*f, slot, *e.value, e.pointer, "field " + Quoted(key), *this);
    }
}

void Builder::ReadDeferred() {
    for (DeferredRead& d : deferred_)
        CodecOf(*d.field).Read(*d.field, d.slot, d.value, d.pointer, d.what, *this);
    deferred_.clear();
}

void Builder::Problem(const JsonNode& at, const std::string& pointer, std::string message) {
    Add(at, pointer, std::move(message));
}

EngineObject* Builder::ResolveReference(const JsonNode& n, const std::string& pointer,
                                        const std::string& what, const FieldInfo& f) {
    return ResolveForField(n, pointer, what, f);
}

std::shared_ptr<Asset> Builder::FindAsset(const JsonNode& n, const std::string& pointer,
                                          const std::string& what) {
    auto it = assets_.find(n.text);
    if (it == assets_.end() && speculating_) {
        undecided_ = true;  // the assets may come later in the file
        return nullptr;
    }
    if (it == assets_.end() && prefabAlone_) {
        data_.sceneAssets.push_back({n.text, what, Place(n, pointer)});
        return nullptr;
    }
    if (it == assets_.end()) {
        Add(n, pointer, "unknown asset id " + Quoted(n.text) + " in " + what + AssetSuggestion(n.text));
        return nullptr;
    }
    return it->second;
}

void Builder::ReadEvent(const FieldInfo& f, void* slot, const JsonNode& n, const std::string& pointer) {
    auto& ev = *static_cast<SceneEventBase*>(slot);
    // Read ahead, the listeners are added only once every one of them is decided.
    std::vector<PersistentListener> ahead;
    for (size_t i = 0; i < n.items.size(); ++i) {
        PersistentListener l;
        if (!ReadListener(f, n.items[i], Child(pointer, i), l))
            continue;
        if (speculating_) {
            ahead.push_back(std::move(l));
        } else {
            ev.AddPersistentListener(std::move(l));
        }
    }
    if (undecided_)
        return;
    for (PersistentListener& l : ahead)
        ev.AddPersistentListener(std::move(l));
}

}  // namespace keyhole::scenebuild
