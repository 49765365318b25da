// The scene builder: instances of another file's object tree (prefabs).
//
// An instance is expanded before it is built: the instanced object's tree is copied out of
// its file, the instance's own members are merged over the copy (fields by component type,
// children by name) and the result is built like any object. The copied values keep where
// they were written: each copy is a source of its own, numbered in the high bits of its
// values' offsets, so that problems are located in the prefab file (and at the instance)
// and references written in the prefab resolve inside the instance.
#include <algorithm>
#include <functional>

#include "engine/FileRead.h"
#include "engine/JsonValues.h"
#include "scenefile/SceneBuilder.h"

namespace keyhole::scenebuild {

namespace {

// The low 32 bits of an offset are the place in a file's text and the bits above are the source
// number, which needs a size_t wider than 32 bits. Place 100 in source 2 is 2 × 4294967296 + 100 =
// 8589934692. The scene file is source 0, so its offsets are the plain ones.
constexpr int kSourceShift = 32;
constexpr size_t kLocalMask = (size_t{1} << kSourceShift) - 1;

// Values copied out of prefab files for all the scene's instances together: bounds the
// memory of a scene that instances a big prefab many times.
constexpr size_t kMaxExpandedValues = 4 * kMaxSceneValues;

// Masks the offset first, so a source number already in it is replaced and not mixed with the new
// one.
size_t Tagged(size_t offset, size_t source) {
    return (offset & kLocalMask) | (source << kSourceShift);
}

// A copy of `n` whose offsets name `source` (when not kKeepSource).
constexpr size_t kKeepSource = ~size_t{0};
// Copies a tree and adds the number of its nodes, `n` included, to `values`, which the callers
// charge against kMaxExpandedValues. The copy is made field by field, so a new member of JsonNode
// has to be added here or it is lost in every instance.
JsonNode CopyNode(const JsonNode& n, size_t source, size_t& values) {
    ++values;
    JsonNode out;
    out.type = n.type;
    out.boolean = n.boolean;
    out.unsignedInteger = n.unsignedInteger;
    out.text = n.text;
    out.keys = n.keys;
    out.offset = source == kKeepSource ? n.offset : Tagged(n.offset, source);
    out.keyOffsets.reserve(n.keyOffsets.size());
    for (size_t k : n.keyOffsets)
        out.keyOffsets.push_back(source == kKeepSource ? k : Tagged(k, source));
    out.items.reserve(n.items.size());
    for (const JsonNode& i : n.items)
        out.items.push_back(CopyNode(i, source, values));
    return out;
}

// Gives the first member with that key, for changing in place. The pointer goes stale as soon as a
// member is appended to `n`, since the items may move.
JsonNode* FindMember(JsonNode& n, std::string_view key) {
    for (size_t i = 0; i < n.keys.size(); ++i) {
        if (n.keys[i] == key)
            return &n.items[i];
    }
    return nullptr;
}

// Sets member `key` of the object `n` to `value`, appending it when absent.
void SetMember(JsonNode& n, const std::string& key, size_t keyOffset, JsonNode value) {
    // A replaced member takes the new value but keeps its old key offset, so its name is still
    // located where it was first written.
    if (JsonNode* slot = FindMember(n, key)) {
        *slot = std::move(value);
        return;
    }
    // Keys, key offsets and items are parallel lists read by one index, so all three must grow
    // together.
    n.keys.push_back(key);
    n.keyOffsets.push_back(keyOffset);
    n.items.push_back(std::move(value));
}

// A value that is no object, a missing member and a member that is no string all give an empty
// string, so callers need a single test for "no usable name".
std::string StringMember(const JsonNode& n, std::string_view key) {
    const JsonNode* m = n.IsObject() ? n.Find(key) : nullptr;
    return m && m->IsString() ? m->text : std::string();
}

}  // namespace

size_t Builder::SourceOf(size_t offset) {
    return offset >> kSourceShift;
}

// Turns an offset into the file, line and column a problem is shown at. For the scene file the
// given pointer is used as it is; inside an instance it describes the expanded tree, so the
// pointer into the prefab file is worked out from the offset instead.
Builder::Located Builder::Locate(size_t offset, const std::string& pointer) const {
    const size_t s = SourceOf(offset);
    if (s == 0 || s >= sources_.size()) {
        const LineMap::Position pos = lines_.At(offset & kLocalMask);
        return {file_, pos.line, pos.column, pointer, ""};
    }
    const Source& src = sources_[s];
    const size_t local = offset & kLocalMask;
    const LineMap::Position pos = src.file->lines->At(local);
    // Where the instance is written, out to the scene file.
    std::string at;
    // Climbs from the innermost instance outwards. An instance's offset carries the source it was
    // written in, so if source 2 is written inside source 1, and source 1 in the scene, the text
    // names the place in source 1's file first and the one in the scene file second. The climb
    // ends because an instance is numbered after the one it is written in.
    for (size_t i = s; i != 0 && i < sources_.size(); i = SourceOf(sources_[i].instanceOffset)) {
        const size_t parent = SourceOf(sources_[i].instanceOffset);
        const LineMap& lines = parent == 0 ? lines_ : *sources_[parent].file->lines;
        const LineMap::Position p = lines.At(sources_[i].instanceOffset & kLocalMask);
        at += (at.empty() ? "in the instance at " : ", in the instance at ") +
              (parent == 0 ? file_ : sources_[parent].file->name) + ":" + std::to_string(p.line) + ":" +
              std::to_string(p.column);
    }
    return {src.file->name, pos.line, pos.column, PointerAt(src.file->root, local), at};
}

// Finds the path to the value at a text offset by going down, at each level, into the last item
// that starts at or before it. With keys at 1 and 9 and their values at 6 and 14, offset 14 leads
// to the second member's value, and offset 9 gives the same path but stops at its name. An offset
// before the first item gives the container's own path.
std::string Builder::PointerAt(const JsonNode& root, size_t local) {
    std::string pointer;
    const JsonNode* n = &root;
    while (n->IsObject() || n->IsArray()) {
        size_t pick = n->items.size();
        for (size_t i = 0; i < n->items.size(); ++i) {
            const size_t start = n->IsObject() ? n->keyOffsets[i] : n->items[i].offset;
            if (start <= local)
                pick = i;
        }
        if (pick == n->items.size())
            break;
        pointer = n->IsObject() ? Child(pointer, n->keys[pick]) : Child(pointer, pick);
        if (n->items[pick].offset > local)
            break;  // the member's name
        n = &n->items[pick];
    }
    return pointer;
}

// Where Locate names the innermost file, this climbs until the offset belongs to the scene file.
// Pointer and offset are replaced together at each step, so both describe the same instance.
FilePlace Builder::SceneFilePlace(size_t offset, const std::string& pointer) const {
    // A place inside an instance is shown at the outermost instance, in the scene file.
    size_t at = offset;
    std::string p = pointer;
    for (size_t s = SourceOf(at); s != 0 && s < sources_.size(); s = SourceOf(at)) {
        p = sources_[s].instancePointer;
        at = sources_[s].instanceOffset;
    }
    const LineMap::Position pos = lines_.At(at & kLocalMask);
    return {p, pos.line, pos.column};
}

// Reads and parses a prefab file once per path and gives null, with a problem added, on failure.
// The file stays owned by `prefabFiles_`, behind a pointer of its own, so the result remains valid
// while other files are added. Failures are not stored: another instance of a broken file tries it
// again.
const Builder::PrefabFile* Builder::ReadPrefabFile(const std::string& name, const JsonNode& at,
                                                   const std::string& pointer) {
    namespace fs = std::filesystem;
    const fs::path relative(name);
    const bool escapes =
        std::any_of(relative.begin(), relative.end(), [](const fs::path& p) { return p == ".."; });
    // Only a whole path part ".." counts as leaving the folder, so a name such as "a..b" is
    // accepted. A backslash is refused because it separates folders on Windows but is an ordinary
    // character in names elsewhere.
    if (name.empty() || relative.is_absolute() || escapes || name.find('\\') != std::string::npos) {
        Add(at, pointer,
            "'instance' expects a file path relative to the scene's folder (no '..', not absolute), got " +
                Quoted(name));
        return nullptr;
    }
    // Names are relative to the scene file's folder even when the instance is written in a prefab
    // that lies in a subfolder.
    const fs::path folder = fs::path(file_).parent_path();
    const fs::path path = folder / relative;
    // A file found here has passed all the checks below, since it is stored only at the end.
    if (auto it = prefabFiles_.find(path.string()); it != prefabFiles_.end())
        return it->second.get();
    auto file = std::make_unique<PrefabFile>();
    file->name = path.string();
    std::error_code ec;
    // The text of a path does not show where a link leads, so the path is checked again together
    // with its folder. A scene file given without a folder has an empty parent path, for which "."
    // stands in.
    if (!IsInsideFolder(path, folder.empty() ? fs::path(".") : folder)) {
        Add(at, pointer,
            "the prefab file " + Quoted(name) + " is a link that leads outside the scene's folder");
        return nullptr;
    }
    const FileReadResult read = ReadFileBounded(path, {.maxBytes = kMaxSceneFileBytes});
    if (!read.Ok()) {
        Add(at, pointer, "cannot read the prefab file " + Quoted(name) + ": " + read.problem);
        return nullptr;
    }
    file->text = read.text;
    // Needs `file->text` to be filled already: the line map and the offsets in the parsed tree
    // must describe the same text.
    file->lines = std::make_unique<LineMap>(file->text);
    std::vector<JsonProblem> parse;
    if (!ParseJson(file->text, kSceneLimits, file->root, parse)) {
        // These problems are added with their position worked out here, because the file has no
        // source number yet by which Locate could find it.
        for (const JsonProblem& p : parse) {
            const LineMap::Position pos = file->lines->At(p.offset);
            problems_.push_back({file->name, pos.line, pos.column, p.pointer, p.message});
        }
        Add(at, pointer, "the prefab file " + Quoted(name) + " is not valid JSON");
        return nullptr;
    }
    if (!file->root.IsObject() || !(file->root.Find("object") || file->root.Find("objects"))) {
        Add(at, pointer,
            "the file " + Quoted(name) +
                " holds neither a prefab (an \"object\") nor a scene (\"objects\") to instance");
        return nullptr;
    }
    return (prefabFiles_[path.string()] = std::move(file)).get();
}

// Gives the tree to build for an instance, or null after reporting why there is none. The file,
// the object, the nesting and the limits are checked first; then the instance gets its source
// number, the object is copied under that number and the instance's own members are merged over
// it. Callers use `source` only when the result is not null.
const JsonNode* Builder::ExpandInstance(const JsonNode& n, const std::string& pointer, size_t& source) {
    CheckMembers(n, pointer,
                 {"instance", "object", "name", "rename", "id", "tag", "layer", "active", "transform",
                  "components", "children"},
                 "member", "an instance");
    // Dereferenced without a test: the caller must have found "instance" in `n`, as ReadObject
    // does.
    const JsonNode& instanceNode = *n.Find("instance");
    const std::string ip = Child(pointer, "instance");
    if (!instanceNode.IsString()) {
        Add(instanceNode, ip, std::string("'instance' expects a file path, got ") + instanceNode.Describe());
        return nullptr;
    }
    // How deep the instance is, and whether it instances an object it is inside of.
    const size_t parentSource = SourceOf(n.offset);
    // Counts the instances around this one: 0 for an instance written in the scene file, 1 for one
    // written in the prefab that instance copies.
    size_t depth = 0;
    for (size_t s = parentSource; s != 0; s = SourceOf(sources_[s].instanceOffset))
        ++depth;
    if (depth >= kMaxPrefabDepth) {
        Add(instanceNode, ip,
            "instances nest more than " + std::to_string(kMaxPrefabDepth) +
                " deep (an instance inside an instance ...)");
        return nullptr;
    }
    const PrefabFile* file = ReadPrefabFile(instanceNode.text, instanceNode, ip);
    if (!file)
        return nullptr;

    // The object instanced: a path from the file's roots, or the file's only root.
    std::vector<const JsonNode*> roots;
    if (const JsonNode* one = file->root.Find("object"))
        roots.push_back(one);
    if (const JsonNode* list = file->root.Find("objects"); list && list->IsArray()) {
        for (const JsonNode& r : list->items)
            roots.push_back(&r);
    }
    const JsonNode* picked = nullptr;
    std::string objectPath;
    if (const JsonNode* objectNode = n.Find("object")) {
        const std::string op = Child(pointer, "object");
        if (!objectNode->IsString() || objectNode->text.empty()) {
            Add(*objectNode, op,
                std::string("'object' expects an object's path, got ") + objectNode->Describe());
            return nullptr;
        }
        objectPath = objectNode->text;
        // `level` holds the candidates at the current depth. For "Room/Door" the roots named Room
        // are matched first, then the children of all of them are searched for Door. Two Rooms do
        // no harm if only one has a Door, as just the last level must be unique. The walk sees the
        // file as written, so it cannot enter the contents of an instance nested there.
        std::vector<const JsonNode*> level = roots;
        size_t start = 0;
        while (true) {
            const size_t slash = objectPath.find('/', start);
            const std::string name =
                objectPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            std::vector<const JsonNode*> matched;
            for (const JsonNode* o : level) {
                if (StringMember(*o, "name") == name)
                    matched.push_back(o);
            }
            if (slash == std::string::npos) {
                level = matched;
                break;
            }
            level.clear();
            for (const JsonNode* o : matched) {
                if (const JsonNode* ch = o->IsObject() ? o->Find("children") : nullptr; ch && ch->IsArray()) {
                    for (const JsonNode& c : ch->items)
                        level.push_back(&c);
                }
            }
            start = slash + 1;
        }
        if (level.size() != 1) {
            Add(*objectNode, op,
                std::string(level.empty() ? "no object has the path "
                                          : "more than one object has the path ") +
                    Quoted(objectPath) + " in " + Quoted(instanceNode.text));
            return nullptr;
        }
        picked = level.front();
    } else if (roots.size() == 1) {
        picked = roots.front();
        objectPath = StringMember(*picked, "name");
    } else {
        Add(n, pointer,
            "the file " + Quoted(instanceNode.text) + " has " + std::to_string(roots.size()) +
                " root objects: name the one to instance with \"object\"");
        return nullptr;
    }
    if (!picked->IsObject() || StringMember(*picked, "name").empty()) {
        Add(instanceNode, ip, "the object instanced from " + Quoted(instanceNode.text) + " has no name");
        return nullptr;
    }
    // An object may not instance itself, directly or through other instances.
    const std::string key = file->name + "#" + objectPath;
    // The chain runs from this instance outwards and is printed in reverse. If X of file a
    // instances Y of file b, which instances X again, the message shows a#X → b#Y → a#X.
    std::vector<std::string> chain{key};
    for (size_t s = parentSource; s != 0; s = SourceOf(sources_[s].instanceOffset)) {
        chain.push_back(sources_[s].key);
        if (sources_[s].key == key) {
            std::string shown;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                shown += (shown.empty() ? "" : " → ") + *it;
            Add(instanceNode, ip, "instance cycle: " + shown);
            return nullptr;
        }
    }
    if (sources_.size() >= kMaxSceneObjects) {
        Add(instanceNode, ip, "more than " + std::to_string(kMaxSceneObjects) + " instances in the scene");
        return nullptr;
    }
    if (sources_.empty())
        sources_.emplace_back();  // source 0: the scene file itself
    // The entry for source 0 was added just before if needed, so the first instance gets number 1.
    source = sources_.size();
    Source src;
    src.file = file;
    src.key = key;
    src.objectPath = objectPath;
    // The offset still carries the source `n` was written in. This link to the enclosing instance
    // is what the depth count, the cycle check and Locate follow.
    src.instanceOffset = n.offset;
    src.instancePointer = pointer;
    sources_.push_back(std::move(src));

    size_t values = 0;
    // Instances inside the copy are copied unexpanded; ReadObject expands each when it gets there,
    // with this source as its parent.
    JsonNode copy = CopyNode(*picked, source, values);
    expandedValues_ += values;
    const JsonNode* over = nullptr;
    expandedObjects_ = CountObject(copy, expandedObjects_, over);
    // Both totals run over all the scene's instances, so many small copies reach the limit as
    // surely as one big copy. Streamed objects count toward the object limit too.
    if (expandedValues_ > kMaxExpandedValues || streamedObjects_ + expandedObjects_ > kMaxSceneObjects) {
        Add(instanceNode, ip,
            "the scene's instances copy more than the limit of " + std::to_string(kMaxSceneObjects) +
                " objects or " + std::to_string(kMaxExpandedValues) + " values");
        return nullptr;
    }
    MergeOverrides(copy, n, pointer, true);
    // ReadObject and the component records keep pointers into this tree, so elements of
    // `expansions_` must not move when later ones are added.
    expansions_.push_back(std::move(copy));
    return &expansions_.back();
}

// Lays the members of `over` on `target`: transforms merge member by member, components by type,
// children by name, and everything else replaces what was there. `root` is true for the instance
// itself, whose "instance" and "object" only say what to copy and do not belong in the result.
void Builder::MergeOverrides(JsonNode& target, const JsonNode& over, const std::string& pointer, bool root) {
    size_t values = 0;
    // Copied overrides keep their own source, so a problem in one is located where the override
    // was written, and not in the prefab file.
    auto copy = [&](const JsonNode& v) { return CopyNode(v, kKeepSource, values); };
    for (size_t i = 0; i < over.keys.size(); ++i) {
        const std::string& key = over.keys[i];
        const JsonNode& value = over.items[i];
        const std::string vp = Child(pointer, key);
        if (root && (key == "instance" || key == "object"))
            continue;
        JsonNode* existing = FindMember(target, key);
        // An override that gives only "position" keeps the prefab's rotation and scale. The
        // merging cases need the right kind of value on both sides; otherwise the override simply
        // replaces the member, and a wrong kind is reported when the object is read.
        if (key == "transform" && existing && existing->IsObject() && value.IsObject()) {
            for (size_t t = 0; t < value.keys.size(); ++t)
                SetMember(*existing, value.keys[t], value.keyOffsets[t], copy(value.items[t]));
            continue;
        }
        if (key == "components" && existing && existing->IsArray() && value.IsArray()) {
            // The n-th override of a type changes the n-th component of that type; the rest are added.
            std::map<std::string, size_t, std::less<>> seen;
            for (const JsonNode& c : value.items) {
                const std::string type = StringMember(c, "type");
                JsonNode* match = nullptr;
                if (!type.empty()) {
                    // `wanted` is how many components of this type to pass over, and it goes down
                    // only at those, as the type is compared first. The second override of a type
                    // starts at 1, passes the first match and takes the next.
                    size_t wanted = seen[type]++;
                    for (JsonNode& e : existing->items) {
                        if (StringMember(e, "type") == type && wanted-- == 0) {
                            match = &e;
                            break;
                        }
                    }
                }
                // A component without a type name matches nothing and is appended as well;
                // CreateComponent reports it later.
                if (!match || !match->IsObject()) {
                    existing->items.push_back(copy(c));
                    continue;
                }
                for (size_t f = 0; f < c.keys.size(); ++f) {
                    JsonNode* nested = FindMember(*match, c.keys[f]);
                    // Values in "fields" are merged one by one, so the prefab's other fields
                    // survive. "type" is left alone, being equal already.
                    if (c.keys[f] == "fields" && nested && nested->IsObject() && c.items[f].IsObject()) {
                        for (size_t g = 0; g < c.items[f].keys.size(); ++g)
                            SetMember(*nested, c.items[f].keys[g], c.items[f].keyOffsets[g],
                                      copy(c.items[f].items[g]));
                    } else if (c.keys[f] != "type") {
                        SetMember(*match, c.keys[f], c.keyOffsets[f], copy(c.items[f]));
                    }
                }
            }
            continue;
        }
        if (key == "children" && existing && existing->IsArray() && value.IsArray()) {
            // A child written with the name of one of the instance's children changes it (the
            // n-th of that name); any other child is added.
            std::map<std::string, size_t, std::less<>> seen;
            // Children appended below are not candidates for later overrides, so the search stops
            // at the number the prefab brought along. `match` is looked up anew for each child
            // because appending may move the items.
            const size_t own = existing->items.size();
            for (size_t c = 0; c < value.items.size(); ++c) {
                const JsonNode& ch = value.items[c];
                const std::string name = StringMember(ch, "name");
                JsonNode* match = nullptr;
                // A child that is itself an instance is always added, even when its name is taken.
                if (!name.empty() && !ch.Find("instance")) {
                    size_t wanted = seen[name]++;
                    for (size_t e = 0; e < own; ++e) {
                        // NameOf and not the plain "name" member is compared, so that a nested
                        // instance that takes its name from its own prefab can be overridden too.
                        if (NameOf(existing->items[e]) == name && wanted-- == 0) {
                            match = &existing->items[e];
                            break;
                        }
                    }
                }
                if (match && match->IsObject()) {
                    MergeOverrides(*match, ch, Child(vp, c), false);
                } else if (ch.Find("rename")) {
                    // The child is reported and not added, since a rename without a target would
                    // otherwise appear as a new object.
                    Add(ch, Child(vp, c), "no child " + Quoted(name) + " in the instance to rename");
                } else {
                    existing->items.push_back(copy(ch));
                }
            }
            continue;
        }
        SetMember(target, key, over.keyOffsets[i], copy(value));
    }
    // Nested calls add their own copies, so only the values copied at this level are counted here.
    expandedValues_ += values;
}

// Gives the name a child will have once built, although instances are not expanded yet. From the
// path "Props/Door" it takes "Door"; without a '/' the search gives npos, which plus 1 wraps to 0,
// so the whole text is taken.
std::string Builder::NameOf(const JsonNode& child) {
    if (const JsonNode* name = child.IsObject() ? child.Find("name") : nullptr)
        return name->IsString() ? name->text : std::string();
    const JsonNode* instance = child.IsObject() ? child.Find("instance") : nullptr;
    if (!instance || !instance->IsString())
        return "";
    // An instance that gives no name keeps the instanced object's: the last of its "object"
    // path, or the name of the file's only root. Whatever is wrong with the file is reported
    // where the instance is built.
    if (const JsonNode* object = child.Find("object"))
        return object->IsString() ? object->text.substr(object->text.rfind('/') + 1) : std::string();
    // The list is cut back to this length after the read, as ExpandInstance makes the same call
    // and reports the problems at their proper place. A file read successfully stays stored for
    // that call.
    const size_t reported = problems_.size();
    const PrefabFile* file = ReadPrefabFile(instance->text, *instance, "");
    problems_.resize(reported);
    if (!file)
        return "";
    if (const JsonNode* one = file->root.Find("object"))
        return StringMember(*one, "name");
    // A file with several roots gives no single name, so the result is empty and the child matches
    // no override.
    const JsonNode* list = file->root.Find("objects");
    return list && list->IsArray() && list->items.size() == 1 ? StringMember(list->items[0], "name")
                                                              : std::string();
}

// Resolves a reference written in a prefab among the objects of one instance: "#id" through the
// ids of that source, anything else as a path. While `speculating_` is set a miss is not reported
// but marked in `undecided_`, since the target may be built later; FillComponent then puts the
// read off until the end.
SceneObject* Builder::ResolveInInstance(size_t source, const JsonNode& n, const std::string& pointer,
                                        const std::string& ref) {
    const Source& src = sources_[source];
    if (!ref.empty() && ref[0] == '#') {
        if (auto it = src.ids.find(ref.substr(1)); it != src.ids.end())
            return it->second;
        if (speculating_) {
            undecided_ = true;
            return nullptr;
        }
        Add(n, pointer,
            "reference " + Quoted(n.text) + " not found: no object of the instanced " +
                Quoted(src.objectPath) + " has id " + Quoted(ref.substr(1)));
        return nullptr;
    }
    // The path is written from the roots of the prefab's file: it starts with the instanced
    // object's own path there.
    const std::string& prefix = src.objectPath;
    // The '/' after the prefix is required, so that "Doors/Knob" is not taken for something under
    // "Door".
    const bool inside =
        ref == prefix || (ref.size() > prefix.size() && ref.compare(0, prefix.size(), prefix) == 0 &&
                          ref[prefix.size()] == '/');
    // The root is null until ReadObject has created the instance's object, so a read ahead of that
    // stays undecided.
    if (!inside || !src.root) {
        if (speculating_) {
            undecided_ = true;
            return nullptr;
        }
        Add(n, pointer,
            "reference " + Quoted(n.text) + " is outside the instanced object: references written in " +
                Quoted(src.file->name) + " name " + Quoted(prefix) + " or an object under it");
        return nullptr;
    }
    // By the names the prefab gives them: a child renamed at the instance keeps its old name here.
    std::vector<SceneObject*> level{src.root};
    // Skips the prefix and its '/'. For the prefix "Room/Door" and the reference "Room/Door/Knob"
    // it is 10, where "Knob" begins. If the reference is the prefix itself, the loop does not run
    // and the root is the answer.
    size_t start = prefix.size() + 1;
    while (start <= ref.size() && ref.size() > prefix.size()) {
        const size_t slash = ref.find('/', start);
        const std::string_view name = std::string_view(ref).substr(
            start, slash == std::string::npos ? std::string::npos : slash - start);
        std::vector<SceneObject*> next;
        for (SceneObject* parent : level) {
            // Renamed children are listed here under their new names, which the prefab does not
            // know, so they are passed over and looked up by their old names in `renamedChildren_`
            // instead.
            if (auto it = children_.find(ChildKey{parent, name}); it != children_.end()) {
                for (SceneObject* o : it->second) {
                    if (!renamed_.count(o))
                        next.push_back(o);
                }
            }
            if (auto it = renamedChildren_.find({parent, std::string(name)}); it != renamedChildren_.end())
                next.insert(next.end(), it->second.begin(), it->second.end());
        }
        level.swap(next);
        if (level.empty() || slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (level.size() == 1)
        return level.front();
    // Several matches are left open as well as none, because the final read decides and reports
    // both.
    if (speculating_) {
        undecided_ = true;
        return nullptr;
    }
    Add(n, pointer,
        "reference " + Quoted(n.text) +
            (level.empty() ? " not found in the instance of " + Quoted(src.file->name)
                           : " is ambiguous in the instance of " + Quoted(src.file->name) +
                                 "; give one an \"id\" and use '#id'"));
    return nullptr;
}

}  // namespace keyhole::scenebuild
