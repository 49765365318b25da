// The scene builder: assets and input actions.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <sstream>

#include "engine/JsonValues.h"
#include "scenefile/SceneBuilder.h"

namespace keyhole::scenebuild {

// Returns true only for a non-empty string id not used before. All asset kinds share
// assetOffsets_, so a texture and a material both called "wood" clash, and the second is reported
// with the first one's line. On a duplicate, `id` has already been written, so callers must go by
// the return value.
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
    // The id is claimed before the asset's other members are read, so the first holder keeps it
    // whatever problems those members have. The byte offset is stored and turned into a line
    // number only when a duplicate is reported.
    assetOffsets_[id] = idNode->offset;
    data_.assetPlaces[id] = Place(n, pointer);
    return true;
}

void Builder::ReadAssets(const JsonNode& assets, const std::string& pointer) {
    if (!assets.IsObject()) {
        Add(assets, pointer, std::string("'assets' expects an object, got ") + assets.Describe());
        return;
    }
    // The permitted section names come from the registry, so a newly registered kind is accepted
    // here without a change to this method.
    std::vector<std::string> sections;
    for (const auto& kind : registry_.AssetKinds())
        sections.push_back(kind->Section());
    CheckMembers(assets, pointer, sections, "member", "'assets'");
    // Sections in the order the kinds were registered: materials name textures.
    for (const auto& kind : registry_.AssetKinds()) {
        const JsonNode* list = assets.Find(kind->Section());
        if (!list)
            continue;
        const std::string lp = Child(pointer, kind->Section());
        if (!list->IsArray()) {
            Add(*list, lp, std::string("'") + kind->Section() + "' expects a list, got " + list->Describe());
            continue;
        }
        // ReadAsset reports a bad entry and returns, so the entries after it are still read.
        for (size_t i = 0; i < list->items.size(); ++i)
            ReadAsset(*kind, list->items[i], Child(lp, i));
    }
}

void Builder::ReadAsset(const AssetCodec& kind, const JsonNode& n, const std::string& pointer) {
    if (!n.IsObject()) {
        Add(n, pointer, std::string("an asset expects an object, got ") + n.Describe());
        return;
    }
    std::string id;
    if (!ReadAssetId(n, pointer, id))
        return;
    // The name falls back to the id. A non-string name is reported, but the asset is still built
    // under that fallback.
    std::string name = id;
    if (const JsonNode* nm = n.Find("name")) {
        if (nm->IsString()) {
            name = nm->text;
        } else {
            Add(*nm, Child(pointer, "name"), std::string("'name' expects a string, got ") + nm->Describe());
        }
    }
    std::vector<std::string> allowed{"id", "name"};
    for (std::string& m : kind.Members())
        allowed.push_back(std::move(m));
    CheckMembers(n, pointer, allowed, "member", kind.Article());
    // The asset enters assets_ only after Read returns, so its own id cannot be found there while
    // it is being read.
    std::shared_ptr<Asset> asset = kind.Read(n, pointer, *this);
    asset->name = name;
    assets_[id] = asset;
    // assets_ serves lookup by id, while data_.assets keeps the reading order. Both hold the same
    // object.
    data_.assets.emplace_back(id, asset);
}

std::string Builder::AssetSuggestion(const std::string& id) const {
    std::vector<std::string> ids;
    for (const auto& [k, v] : assets_)
        ids.push_back(k);
    return DidYouMean(id, ids);
}

// A wrong name, type or bindings value drops the whole action, and the loop goes on with the next
// one. An unknown member alone is reported without dropping it, and a missing type keeps the
// default of InputActionData.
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
            // The problem points at the name when there is one, otherwise at the action itself.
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
        // The name is claimed before type and bindings are checked. With two "Jump" actions, the
        // first of type "Toggle", the first is reported for its type and the second as a
        // duplicate, and neither is added.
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
            // `ok` also ends the loop: for ["a", 3, "b"] it stops at index 1, one problem is
            // reported for the whole list, and the action already holding "a" is discarded.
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
        // Must come before the push_back, which moves `action` and its name away.
        AddTopLevelAction(a, ap, action.name);
        data_.inputActions.push_back(std::move(action));
    }
}

// An action of the top-level list is also a shared action of the scene, found by its name
// like an asset id, when the registry knows the input action kind.
void Builder::AddTopLevelAction(const JsonNode& n, const std::string& pointer, const std::string& name) {
    const AssetCodec* kind = registry_.FindAssetKind("InputAction");
    // An asset that already has this name as its id stays in place; the action is then listed only
    // in data_.inputActions.
    if (!kind || assets_.count(name))
        return;
    std::shared_ptr<Asset> asset = kind->Read(n, pointer, *this);
    asset->name = name;
    assets_[name] = asset;
    data_.assets.emplace_back(name, asset);
}

}  // namespace keyhole::scenebuild
