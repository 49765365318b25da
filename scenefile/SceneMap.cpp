/*
 * Walks a built scene and the parsed JSON of its file side by side and pairs objects with entries
 * by their position, appending one record per object, parents before children. MapSceneFile starts
 * from the root objects, MapObject handles an entry written in the file, and MapInstance handles
 * what an instance copied; the last two call each other, since an instance can hold added objects
 * that are instances too. A difference in counts ends the walk with false and leaves the output
 * partly filled. The records point into both the scene and the JSON tree, so these must outlive
 * them.
 */
#include "scenefile/SceneMap.h"

#include "engine/FieldCodec.h"
#include "engine/Scene.h"
#include "scenefile/InstanceOverrides.h"

namespace keyhole {

namespace {

bool MapObject(SceneObject& o, const JsonNode& n, const JsonNode* holder, const std::string& key,
               size_t index, const std::string& pointer, InstanceBases& bases,
               std::vector<MappedObject>& out);

// The objects an instance copies, which its overrides change, and those the file adds
// inside it, which are written there like any object.
bool MapInstance(SceneObject& o, const SceneObject& instance, const JsonNode& node,
                 const std::string& pointer, const std::string& file, InstanceBases& bases,
                 std::vector<MappedObject>& out) {
    const SceneObject* base = bases.BaseOf(o);
    const auto& kids = o.GetTransform().Children();
    // Copied children come first and added ones after them. With a base of 2 children and 3
    // children here, children 0 and 1 are copies and child 2 was added by the file. Without a
    // base, all of them count as copies.
    const size_t own = base ? base->GetTransform().ChildCount() : kids.size();
    for (size_t i = 0; i < own; ++i) {
        MappedObject e;
        e.object = &kids[i]->Owner();
        e.pointer = pointer;
        e.inside = &instance;
        e.instanceFile = file;
        e.overrides = base ? &node : nullptr;
        out.push_back(e);
        if (!MapInstance(kids[i]->Owner(), instance, node, pointer, file, bases, out))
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
        // The added nodes are elements of this list's contiguous storage, so the pointer
        // difference is the index in the file: a node at items[2] gives 2, even when it is the
        // first added one.
        const size_t index = static_cast<size_t>(added[k] - list.items.data());
        if (!MapObject(kids[own + k]->Owner(), *added[k], written, "children", index,
                       pointer + PointerWithin(node, *added[k]), bases, out))
            return false;
    }
    return true;
}

bool MapObject(SceneObject& o, const JsonNode& n, const JsonNode* holder, const std::string& key,
               size_t index, const std::string& pointer, InstanceBases& bases,
               std::vector<MappedObject>& out) {
    if (!n.IsObject())
        return false;
    MappedObject e;
    e.object = &o;
    e.node = &n;
    e.holder = holder;
    e.key = key;
    e.index = index;
    e.pointer = pointer;
    // An instance's components and children come partly from another file, so the count checks
    // below don't apply to it and MapInstance takes over.
    if (const JsonNode* instance = n.Find("instance")) {
        e.instance = true;
        e.instanceFile = instance->IsString() ? instance->text : std::string();
        e.overrides = bases.BaseOf(o) ? &n : nullptr;
        out.push_back(e);
        // The object is passed twice: as the place where the descent starts and as the instance
        // that every copy below it records.
        return MapInstance(o, o, n, pointer, e.instanceFile, bases, out);
    }
    out.push_back(e);
    const JsonNode* comps = n.Find("components");
    // A missing list counts as empty. If the counts differ, positions no longer tell which entry
    // an object came from, so the mapping fails.
    if (o.Components().size() != (comps && comps->IsArray() ? comps->items.size() : 0))
        return false;
    const JsonNode* children = n.Find("children");
    const auto& kids = o.GetTransform().Children();
    const size_t count = children && children->IsArray() ? children->items.size() : 0;
    if (kids.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        if (!MapObject(kids[i]->Owner(), children->items[i], &n, "children", i,
                       PointerChild(PointerChild(pointer, "children"), i), bases, out))
            return false;
    }
    return true;
}

}  // namespace

bool MapSceneFile(Scene& scene, const JsonNode& root, InstanceBases& bases, std::vector<MappedObject>& out) {
    std::vector<SceneObject*> roots[2];
    // Children are reached through their parents, so only roots are gathered, with templates apart
    // because the file lists them apart. Their order here has to be the order of the file's lists.
    for (const auto& o : scene.Objects()) {
        if (o && !o->Parent())
            roots[o->IsTemplate() ? 1 : 0].push_back(o.get());
    }
    // A prefab file's one object stands where a scene's list of objects would; it has no list.
    if (const JsonNode* one = root.Find("object")) {
        if (roots[0].size() != 1 || root.Find("objects"))
            return false;
        if (!MapObject(*roots[0][0], *one, nullptr, "object", 0, "/object", bases, out))
            return false;
        // The one object is mapped already. Emptying the list lets the loop below compare 0 roots
        // with the absent "objects" list, and "templates" is still checked.
        roots[0].clear();
    }
    const char* lists[2] = {"objects", "templates"};
    for (int k = 0; k < 2; ++k) {
        const JsonNode* list = root.Find(lists[k]);
        const size_t count = list && list->IsArray() ? list->items.size() : 0;
        if (roots[k].size() != count)
            return false;
        for (size_t i = 0; i < count; ++i) {
            if (!MapObject(*roots[k][i], list->items[i], &root, lists[k], i,
                           PointerChild(std::string("/") + lists[k], i), bases, out))
                return false;
        }
    }
    return true;
}

}  // namespace keyhole
