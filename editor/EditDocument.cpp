#include "editor/EditDocument.h"

#include "engine/Scene.h"
#include "scenefile/SceneBuilder.h"

namespace keyhole::editing {

namespace {

bool MapObject(SceneObject& o, const JsonNode& n, const JsonNode& holder, const std::string& key,
               size_t index, InstanceBases& bases, std::vector<Entry>& out);

// The objects an instance copies, which its overrides change, and those the file adds
// inside it, which are written there like any object.
bool MapInstance(SceneObject& o, const SceneObject& instance, const JsonNode& node, const std::string& file,
                 InstanceBases& bases, std::vector<Entry>& out) {
    const SceneObject* base = bases.BaseOf(o);
    const auto& kids = o.GetTransform().Children();
    const size_t own = base ? base->GetTransform().ChildCount() : kids.size();
    for (size_t i = 0; i < own; ++i) {
        Entry e;
        e.object = &kids[i]->Owner();
        e.inside = &instance;
        e.instanceFile = file;
        e.overrides = base ? &node : nullptr;
        out.push_back(e);
        if (!MapInstance(kids[i]->Owner(), instance, node, file, bases, out))
            return false;
    }
    if (own == kids.size())
        return true;
    std::vector<const JsonNode*> added;
    const JsonNode* written = nullptr;
    if (!AddedChildren(node, o, bases, added, written))
        return false;
    const JsonNode& list = *written->Find("children");
    for (size_t k = 0; k < added.size(); ++k) {
        const size_t index = static_cast<size_t>(added[k] - list.items.data());
        if (!MapObject(kids[own + k]->Owner(), *added[k], *written, "children", index, bases, out))
            return false;
    }
    return true;
}

bool MapObject(SceneObject& o, const JsonNode& n, const JsonNode& holder, const std::string& key,
               size_t index, InstanceBases& bases, std::vector<Entry>& out) {
    if (!n.IsObject())
        return false;
    Entry e{&o, &n, &holder, key, index};
    if (const JsonNode* instance = n.Find("instance")) {
        e.instance = true;
        e.instanceFile = instance->IsString() ? instance->text : std::string();
        e.overrides = bases.BaseOf(o) ? &n : nullptr;
        out.push_back(e);
        return MapInstance(o, o, n, e.instanceFile, bases, out);
    }
    out.push_back(e);
    const JsonNode* comps = n.Find("components");
    if (o.Components().size() != (comps && comps->IsArray() ? comps->items.size() : 0))
        return false;
    const JsonNode* children = n.Find("children");
    const auto& kids = o.GetTransform().Children();
    const size_t count = children && children->IsArray() ? children->items.size() : 0;
    if (kids.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        if (!MapObject(kids[i]->Owner(), children->items[i], n, "children", i, bases, out))
            return false;
    }
    return true;
}

bool MapDocument(Document& d) {
    std::vector<SceneObject*> roots[2];
    for (const auto& o : d.build.scene->Objects()) {
        if (o && !o->Parent())
            roots[o->IsTemplate() ? 1 : 0].push_back(o.get());
    }
    if (const JsonNode* one = d.root.Find("object")) {
        if (roots[0].size() != 1 || !one->IsObject())
            return false;
        Entry e{roots[0][0], one, nullptr, "object", 0};
        // The one object of a prefab file: mapped like any other, but it has no list.
        std::vector<Entry> mapped;
        if (!MapObject(*roots[0][0], *one, d.root, "object", 0, *d.bases, mapped))
            return false;
        mapped[0].holder = nullptr;
        d.entries.insert(d.entries.end(), mapped.begin(), mapped.end());
        roots[0].clear();
    }
    const char* lists[2] = {"objects", "templates"};
    for (int k = 0; k < 2; ++k) {
        const JsonNode* list = d.root.Find(lists[k]);
        const size_t count = list && list->IsArray() ? list->items.size() : 0;
        if (roots[k].size() != count)
            return false;
        for (size_t i = 0; i < count; ++i) {
            if (!MapObject(*roots[k][i], list->items[i], d.root, lists[k], i, *d.bases, d.entries))
                return false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<Document> BuildDocument(Engine& engine, const std::string& text, const std::string& file) {
    auto d = std::make_unique<Document>();
    d->build = BuildScene(engine, text, file);
    if (!d->build.problems.empty() || !d->build.scene)
        return d;
    std::vector<JsonProblem> problems;
    d->bases = std::make_unique<InstanceBases>(engine, d->build.data);
    if (!ParseJson(text, scenebuild::kSceneLimits, d->root, problems) || !MapDocument(*d)) {
        d->build.problems.push_back(
            {file, 0, 0, "", "the scene's objects could not be matched with the file"});
        d->build.scene.reset();
    }
    return d;
}

}  // namespace keyhole::editing
