/*
 * Finds and writes the JSON entries that change objects inside an instance of another scene file.
 * InstanceBases builds each instanced tree on its own, pairs its objects with those of the loaded
 * instance, and turns an object or component into a list of OverrideLevel steps down from the
 * instance's entry. FindOverride, DeepestOverride and SetOverride follow such steps through the
 * parsed text, and SetOverride adds the entries that are not there yet as patches to the text. The
 * pairing is made at the first query and then kept, so later changes to the loaded scene are not
 * picked up by the same InstanceBases.
 */
#include "scenefile/InstanceOverrides.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "engine/Scene.h"
#include "scenefile/JsonTextPatch.h"
#include "scenefile/SceneBuilder.h"

namespace keyhole {

using ojson = nlohmann::ordered_json;
using textpatch::IndentAt;
using textpatch::Patch;
using textpatch::SameLine;
using textpatch::ValueEnd;

namespace {

// The instanced tree, built on its own.
struct Base {
    std::string text;
    SceneBuild build;
    // Points into the scene held by `build`, so it must not outlive it.
    SceneObject* root = nullptr;
    // True when the tree was built without naming the object in the entry.
    bool singleRoot = false;
};

// Records `actual` and its objects against `base`; false when they do not line up.
bool LineUp(const SceneObject& actual, const SceneObject& base,
            std::unordered_map<const SceneObject*, const SceneObject*>& out) {
    // The instance may have more components and children than the base, but only after the base's
    // own. Against a base of {Mesh}, {Mesh, Light} lines up and {Light, Mesh} does not.
    const auto& ac = actual.Components();
    const auto& bc = base.Components();
    if (ac.size() < bc.size() || actual.GetTransform().ChildCount() < base.GetTransform().ChildCount())
        return false;
    for (size_t i = 0; i < bc.size(); ++i) {
        if (std::strcmp(ac[i]->TypeName(), bc[i]->TypeName()) != 0)
            return false;
    }
    out[&actual] = &base;
    // Children are paired by position and their names are not compared, so a renamed child keeps
    // its base. A failure further down leaves earlier pairs in `out`, so the caller must drop the
    // map on false.
    for (size_t i = 0; i < base.GetTransform().ChildCount(); ++i) {
        if (!LineUp(actual.GetTransform().Child(i)->Owner(), base.GetTransform().Child(i)->Owner(), out))
            return false;
    }
    return true;
}

// A missing member, a member that is no string and a node that is no object all give the empty
// string.
std::string StringMember(const JsonNode& n, std::string_view key) {
    const JsonNode* m = n.IsObject() ? n.Find(key) : nullptr;
    return m && m->IsString() ? m->text : std::string();
}

// Whether entry `e` of a "children" or "components" list is matched by `level` (the
// instance's loader counts the entries of a name that have no "instance" of their own, and
// the entries of a type).
bool Matches(const JsonNode& e, const OverrideLevel& level) {
    if (!e.IsObject())
        return false;
    if (level.kind == OverrideLevel::Kind::Child)
        return !e.Find("instance") && StringMember(e, "name") == level.name;
    return StringMember(e, "type") == level.name;
}

// Meant for Child and Component levels; a Member level has no list, so callers test for that kind
// first.
const char* ListOf(const OverrideLevel& level) {
    return level.kind == OverrideLevel::Kind::Child ? "children" : "components";
}

// The entry `level` names below `n`, or null; `count` gets how many entries match it.
const JsonNode* Step(const JsonNode& n, const OverrideLevel& level, size_t* count = nullptr) {
    // Cleared before the early returns, so a missing list counts as no matches. SetOverride uses
    // the count to work out how many entries to add.
    if (count)
        *count = 0;
    if (!n.IsObject())
        return nullptr;
    if (level.kind == OverrideLevel::Kind::Member) {
        const JsonNode* m = n.Find(level.name);
        return m && m->IsObject() ? m : nullptr;
    }
    const JsonNode* list = n.Find(ListOf(level));
    if (!list || !list->IsArray())
        return nullptr;
    // `nth` counts from zero, and the loop runs on after the hit to complete the count. For
    // children named A, B, A, the level {Child, "A", 1} finds the third entry and counts 2; with
    // `nth` 2 the result is null and the count still 2.
    size_t seen = 0;
    const JsonNode* found = nullptr;
    for (const JsonNode& e : list->items) {
        if (!Matches(e, level))
            continue;
        if (seen == level.nth)
            found = &e;
        ++seen;
    }
    if (count)
        *count = seen;
    return found;
}

// Written by hand because dump() without an indent puts no spaces after commas and colons:
// {"a":[1,2]} comes out as {"a": [1, 2]}. Keys and plain values still go through dump() for their
// quotes and escapes.
std::string OneLine(const ojson& v) {
    if (v.is_object()) {
        std::string out = "{";
        for (auto it = v.begin(); it != v.end(); ++it)
            out += (out.size() > 1 ? ", " : "") + ojson(it.key()).dump() + ": " + OneLine(it.value());
        return out + "}";
    }
    if (v.is_array()) {
        std::string out = "[";
        for (const ojson& e : v)
            out += (out.size() > 1 ? ", " : "") + OneLine(e);
        return out + "]";
    }
    return v.dump();
}

bool MultiLine(std::string_view t, const JsonNode& n) {
    return !SameLine(t, n.offset, ValueEnd(t, n.offset));
}

// A value for a member or element of `holder`: on one line in a holder written on one line.
std::string ValueFor(std::string_view t, const JsonNode& holder, const ojson& v, const std::string& indent) {
    return MultiLine(t, holder) ? FormatSceneValue(v, indent) : OneLine(v);
}

// New members line up with the last one written. An empty object has none to follow, so two spaces
// are added to the indent of its own line.
std::string MemberIndent(std::string_view t, const JsonNode& object) {
    return object.keyOffsets.empty() ? IndentAt(t, object.offset) + "  "
                                     : IndentAt(t, object.keyOffsets.back());
}

void AppendMember(std::string_view t, const JsonNode& object, const std::string& key, const ojson& value,
                  std::vector<Patch>& patches) {
    const std::string indent = MemberIndent(t, object);
    size_t order = patches.size();
    textpatch::AppendMembers(t, object, {ojson(key).dump() + ": " + ValueFor(t, object, value, indent)},
                             patches, order);
}

void AppendElements(std::string_view t, const JsonNode& list, const ojson& elements,
                    std::vector<Patch>& patches) {
    size_t order = patches.size();
    textpatch::AppendElements(t, list, std::vector<ojson>(elements.begin(), elements.end()), patches, order,
                              {FormatSceneValue, OneLine});
}

// The entry a level makes, holding `inside`.
ojson Entry(const OverrideLevel& level, const ojson& inside) {
    // The ordered JSON type keeps insertion order, so the "name" or "type" that identifies the
    // entry is written first.
    ojson entry = ojson::object();
    entry[level.kind == OverrideLevel::Kind::Child ? "name" : "type"] = level.name;
    for (auto it = inside.begin(); it != inside.end(); ++it)
        entry[it.key()] = it.value();
    return entry;
}

// The entries a list needs so that the one `level` names is the n-th: `present` of them are
// written already.
ojson Entries(const OverrideLevel& level, size_t present, const ojson& inside) {
    // Matching goes by count, so earlier entries of the same name must exist even if they change
    // nothing. For "Door" with `nth` 2 and one present, this gives a bare {"name": "Door"} and
    // then the entry with `inside`.
    ojson list = ojson::array();
    for (size_t i = present; i < level.nth; ++i)
        list.push_back(Entry(level, ojson::object()));
    list.push_back(Entry(level, inside));
    return list;
}

}  // namespace

// The references are kept, not copied, so the engine and the loaded scene must outlive the
// InstanceBases.
struct InstanceBases::Impl {
    Engine& engine;
    const LoadedScene& data;
    // Keyed by file and object, so instances of the same object share one build. A failed build is
    // stored as null and not tried again.
    std::map<std::string, std::unique_ptr<Base>> bases;
    bool lined = false;
    // This map and the two below have objects of the loaded scene as keys. `baseOf` leads to the
    // matching object in a Base, `instanceOf` to the root of the instance, and `singleRoot` has
    // entries for instance roots only.
    std::unordered_map<const SceneObject*, const SceneObject*> baseOf;
    std::unordered_map<const SceneObject*, const SceneObject*> instanceOf;
    std::unordered_map<const SceneObject*, bool> singleRoot;

    Base* Build(const InstanceData& instance) {
        const std::string key = instance.file + "#" + instance.object;
        if (auto it = bases.find(key); it != bases.end())
            return it->second.get();
        auto base = std::make_unique<Base>();
        const TypeRegistry* registry = engine.Registry();
        // Builds a scene whose one entry is the instance with no overrides, so the result shows
        // what the file gives by itself. It may run twice on the same Base; each run replaces the
        // build, the text and the root.
        auto run = [&](bool named) {
            ojson entry = {{"instance", instance.file}};
            if (named)
                entry["object"] = instance.object;
            base->build = SceneBuild{};
            base->text = ojson{{"objects", ojson::array({entry})}}.dump();
            scenebuild::Builder builder(engine, *registry, base->text, data.file, SceneBuildOptions{}, false);
            builder.UseAssets(data);
            base->build = builder.Run();
            base->root = nullptr;
            if (base->build.Ok()) {
                // Templates among the roots are passed over, as they are not the instanced object.
                for (SceneObject* r : base->build.scene->RootObjects()) {
                    if (!r->IsTemplate())
                        base->root = r;
                }
            }
            return base->root != nullptr;
        };
        // A file whose only root is the instanced object is instanced without naming it.
        const bool rootLevel = instance.object.find('/') == std::string::npos;
        // The unnamed form is tried first and counts only if its root has the wanted name;
        // otherwise the named form replaces it. A path such as "Room/Lamp" is no root, so it goes
        // straight to the named form.
        if (registry && rootLevel && run(false) && base->root->Name() == instance.object) {
            base->singleRoot = true;
        } else if (!registry || !run(true)) {
            base.reset();
        }
        return (bases[key] = std::move(base)).get();
    }

    void LineAll() {
        if (lined)
            return;
        // Set before the work, so the builds happen once even if some instances fail to line up.
        lined = true;
        for (const auto& [object, instance] : data.instances) {
            if (!instance.written)
                continue;
            Base* base = Build(instance);
            if (!base)
                continue;
            // A map for this instance alone: if LineUp fails halfway, its partial pairs are thrown
            // away and the instance's objects get no base from it.
            std::unordered_map<const SceneObject*, const SceneObject*> pairs;
            if (!LineUp(*object, *base->root, pairs))
                continue;
            for (const auto& [a, b] : pairs) {
                baseOf[a] = b;
                instanceOf[a] = object;
            }
            singleRoot[object] = base->singleRoot;
        }
    }
};

InstanceBases::InstanceBases(Engine& engine, const LoadedScene& data) : impl_(new Impl{engine, data}) {}
InstanceBases::~InstanceBases() = default;

// Null for an object outside the instances, for one added to an instance, and for those of an
// instance that could not be built or lined up.
const SceneObject* InstanceBases::BaseOf(const SceneObject& object) {
    impl_->LineAll();
    auto it = impl_->baseOf.find(&object);
    return it == impl_->baseOf.end() ? nullptr : it->second;
}

const SceneObject* InstanceBases::InstanceOf(const SceneObject& object) {
    impl_->LineAll();
    auto it = impl_->instanceOf.find(&object);
    return it == impl_->instanceOf.end() ? nullptr : it->second;
}

// False also when the instance was never lined up, so it does not prove that the file has several
// roots.
bool InstanceBases::SingleRoot(const SceneObject& instance) {
    impl_->LineAll();
    auto it = impl_->singleRoot.find(&instance);
    return it != impl_->singleRoot.end() && it->second;
}

// Climbs from the object to the instance root. The result is empty for the root itself and also
// for an object with no known instance; InstanceOf tells the two apart.
std::vector<OverrideLevel> InstanceBases::LevelsOf(const SceneObject& object) {
    std::vector<OverrideLevel> levels;
    const SceneObject* root = InstanceOf(object);
    for (const SceneObject* o = &object; root && o != root; o = o->Parent()) {
        // Names and positions come from the base, so an object renamed in the instance is still
        // addressed by the name its file gives it. With base children Bolt, Nut, Bolt, the last
        // one gets "Bolt" with `nth` 1. The at() calls rely on LineUp having paired every object
        // from the root down.
        const SceneObject* base = impl_->baseOf.at(o);
        const Transform& parent = impl_->baseOf.at(o->Parent())->GetTransform();
        size_t nth = 0;
        for (size_t i = 0; i < parent.ChildCount() && &parent.Child(i)->Owner() != base; ++i)
            nth += parent.Child(i)->Owner().Name() == base->Name() ? 1 : 0;
        levels.push_back({OverrideLevel::Kind::Child, base->Name(), nth});
    }
    // The steps were gathered from the object upwards, while Step needs them from the instance
    // downwards.
    std::reverse(levels.begin(), levels.end());
    return levels;
}

std::vector<OverrideLevel> InstanceBases::LevelsOf(const Component& component) {
    std::vector<OverrideLevel> levels = LevelsOf(component.Owner());
    // Counted on the loaded object, not the base. For base components this gives the same number,
    // because LineUp made sure they come first and in the same order; an added component gets the
    // next number of its type.
    size_t nth = 0;
    for (const auto& c : component.Owner().Components()) {
        if (c.get() == &component)
            break;
        nth += std::strcmp(c->TypeName(), component.TypeName()) == 0 ? 1 : 0;
    }
    levels.push_back({OverrideLevel::Kind::Component, component.TypeName(), nth});
    return levels;
}

// Splits the children written for `object` into changes and additions. True with a null `holder`
// means nothing was added; false means the text and the loaded tree could not be matched.
bool AddedChildren(const JsonNode& instance, const SceneObject& object, InstanceBases& bases,
                   std::vector<const JsonNode*>& added, const JsonNode*& holder) {
    added.clear();
    holder = nullptr;
    const SceneObject* base = bases.BaseOf(object);
    if (!base)
        return false;
    const size_t own = base->GetTransform().ChildCount();
    if (object.GetTransform().ChildCount() == own)
        return true;
    holder = FindOverride(instance, bases.LevelsOf(object));
    const JsonNode* list = holder ? holder->Find("children") : nullptr;
    if (!list || !list->IsArray())
        return false;
    // An entry that matches a child the base gives changes it; the others add children.
    std::map<std::string, size_t> given, seen;
    for (const Transform* child : base->GetTransform().Children())
        ++given[child->Owner().Name()];
    for (const JsonNode& e : list->items) {
        const std::string name = StringMember(e, "name");
        // Each name has as many changing entries as the base has children of that name. With one
        // "Door" in the base, the first "Door" entry changes it and a second one adds a child. An
        // entry with its own "instance" or without a name is an addition.
        if (e.IsObject() && !e.Find("instance") && !name.empty() && seen[name]++ < given[name])
            continue;
        added.push_back(&e);
    }
    // A cross-check: with 2 children in the base and 3 in the object, exactly one entry must be an
    // addition. `added` is already filled when this fails, so it must not be used on false.
    return own + added.size() == object.GetTransform().ChildCount();
}

// Follows a JSON Pointer such as "/objects/0/children/2". An empty pointer gives the root, and a
// step that does not fit the node gives null.
const JsonNode* NodeAtPointer(const JsonNode& root, std::string_view pointer) {
    const JsonNode* n = &root;
    while (n && !pointer.empty()) {
        if (pointer[0] != '/')
            return nullptr;
        pointer.remove_prefix(1);
        const size_t end = std::min(pointer.find('/'), pointer.size());
        std::string token;
        for (size_t i = 0; i < end; ++i) {
            // In a pointer "~1" stands for a slash and "~0" for a tilde. Decoding comes after the
            // split at slashes, so a key that contains a slash stays one token.
            if (pointer[i] == '~' && i + 1 < end) {
                token += pointer[i + 1] == '1' ? '/' : '~';
                ++i;
            } else {
                token += pointer[i];
            }
        }
        pointer.remove_prefix(end);
        if (n->IsObject()) {
            n = n->Find(token);
        } else if (n->IsArray() && !token.empty() &&
                   std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                   token.size() < 10 && std::stoul(token) < n->items.size()) {
            // The token has at most nine digits here, so stoul cannot go out of range.
            n = &n->items[std::stoul(token)];
        } else {
            return nullptr;
        }
    }
    return n;
}

namespace {

// Nodes are compared by address, so `target` must belong to this very tree; an equal node from
// another parse is not found. `pointer` is one shared buffer, cut back after each failed branch,
// and holds the path on success.
bool Within(const JsonNode& n, const JsonNode& target, std::string& pointer) {
    if (&n == &target)
        return true;
    for (size_t i = 0; i < n.items.size(); ++i) {
        const size_t before = pointer.size();
        pointer += "/" + (n.IsObject() ? JsonPointerToken(n.keys[i]) : std::to_string(i));
        if (Within(n.items[i], target, pointer))
            return true;
        pointer.resize(before);
    }
    return false;
}

}  // namespace

std::string PointerWithin(const JsonNode& from, const JsonNode& target, bool* found) {
    std::string pointer;
    const bool in = Within(from, target, pointer);
    // An empty result can mean that `target` is `from` itself or that it was not found; `found`
    // tells which.
    if (found)
        *found = in;
    return in ? pointer : std::string();
}

// With no levels this is the instance's own entry. Null means that some level is not written;
// DeepestOverride stops at the last written one instead.
const JsonNode* FindOverride(const JsonNode& instance, const std::vector<OverrideLevel>& levels) {
    const JsonNode* n = &instance;
    for (const OverrideLevel& level : levels) {
        n = Step(*n, level);
        if (!n)
            return nullptr;
    }
    return n;
}

const JsonNode& DeepestOverride(const JsonNode& instance, const std::vector<OverrideLevel>& levels) {
    const JsonNode* n = &instance;
    for (const OverrideLevel& level : levels) {
        const JsonNode* next = Step(*n, level);
        if (!next)
            break;
        n = next;
    }
    return *n;
}

// Sets `key` at the place `levels` name, adding the entries that lead there. An empty `key` only
// makes sure the entry exists. On false `text` is unchanged and `error` says why.
bool SetOverride(std::string& text, const std::string& instancePointer,
                 const std::vector<OverrideLevel>& levels, const std::string& key, const ojson& value,
                 std::string& error) {
    JsonNode root;
    std::vector<JsonProblem> problems;
    if (!ParseJson(text, scenebuild::kSceneLimits, root, problems)) {
        error = "the text is not valid JSON";
        return false;
    }
    const JsonNode* instance = NodeAtPointer(root, instancePointer);
    if (!instance || !instance->IsObject() || !instance->Find("instance")) {
        error = "no instance is written at " + instancePointer;
        return false;
    }
    // A field goes where the component's entry writes it.
    const bool field = !levels.empty() && levels.back().kind == OverrideLevel::Kind::Component;
    // A component entry has "type" and "fields" members of its own, so fields with these names can
    // only be written inside "fields". Setting a field "type" on a Light gives {"type": "Light",
    // "fields": {"type": 2}}.
    const bool nested = field && (key == "type" || key == "fields");
    ojson inside = ojson::object();
    if (!key.empty()) {
        if (nested)
            inside["fields"] = ojson{{key, value}};
        else
            inside[key] = value;
    }
    // Down the levels the text writes already.
    const JsonNode* at = instance;
    // Ends as the number of levels already written; `at` is then the node of the last of them, or
    // the instance itself.
    size_t depth = 0;
    for (; depth < levels.size(); ++depth) {
        const JsonNode* next = Step(*at, levels[depth]);
        if (!next)
            break;
        at = next;
    }
    std::vector<Patch> patches;
    if (depth == levels.size()) {
        if (key.empty())
            return true;
        const JsonNode* holder = at;
        if (field) {
            // A field is changed where it already stands. It goes to "fields" if its name demands
            // that, or if it is written there and not directly in the entry; a new ordinary field
            // goes directly into the entry.
            const JsonNode* fields = at->Find("fields");
            const bool inFields =
                fields && fields->IsObject() && (nested || (!at->Find(key) && fields->Find(key)));
            if (inFields)
                holder = fields;
            else if (nested) {
                AppendMember(text, *at, "fields", ojson{{key, value}}, patches);
                // Null marks the value as placed, so the step below does not write it again.
                holder = nullptr;
            }
        }
        if (holder) {
            // Only the value is replaced, so the key and the member's place in the object stay as
            // they are.
            if (const JsonNode* old = holder->Find(key)) {
                patches.push_back({old->offset, ValueEnd(text, old->offset) - old->offset,
                                   ValueFor(text, *holder, value, IndentAt(text, old->offset))});
            } else {
                AppendMember(text, *holder, key, value, patches);
            }
        }
    } else {
        // The levels below the first one the text lacks, inside out.
        for (size_t j = levels.size(); j-- > depth + 1;) {
            // Each pass wraps `inside` in one more level. Nothing below the first gap exists, so
            // the present count is 0: for the second Light, {"range": 5} becomes {"components":
            // [{"type": "Light"}, {"type": "Light", "range": 5}]}.
            const OverrideLevel& level = levels[j];
            if (level.kind == OverrideLevel::Kind::Member)
                inside = ojson{{level.name, inside}};
            else
                inside = ojson{{ListOf(level), Entries(level, 0, inside)}};
        }
        const OverrideLevel& missing = levels[depth];
        if (missing.kind == OverrideLevel::Kind::Member) {
            AppendMember(text, *at, missing.name, inside, patches);
        } else {
            size_t present = 0;
            // Called for the count alone, since this level is already known to be missing. If the
            // text has one "Door" and the third is wanted, Entries adds two.
            Step(*at, missing, &present);
            const ojson entries = Entries(missing, present, inside);
            const JsonNode* list = at->Find(ListOf(missing));
            // An array is extended, a value of another kind is replaced by the new list, and a
            // missing member is added.
            if (list && list->IsArray())
                AppendElements(text, *list, entries, patches);
            else if (list)
                patches.push_back({list->offset, ValueEnd(text, list->offset) - list->offset,
                                   ValueFor(text, *at, entries, IndentAt(text, list->offset))});
            else
                AppendMember(text, *at, ListOf(missing), entries, patches);
        }
    }
    // The patches hold offsets into the text as it was parsed, so they are applied together at the
    // end. `root` and the node pointers no longer fit the text after this.
    text = textpatch::ApplyPatches(text, std::move(patches));
    return true;
}

std::string FormatSceneValue(const ojson& value, const std::string& indent) {
    std::string one = OneLine(value);
    const bool plainList = value.is_array() && std::all_of(value.begin(), value.end(),
                                                           [](const ojson& e) { return e.is_primitive(); });
    // Plain values, empty containers and lists of plain values stay on one line at any length.
    // Others may take 100 characters with the indent but without a key in front: at an indent of
    // 4, a text of 96 fits and one of 97 is broken up.
    if (!value.is_structured() || value.empty() || plainList || indent.size() + one.size() <= 100)
        return one;
    const std::string in = indent + "  ";
    std::string out = value.is_object() ? "{\n" : "[\n";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        out += (first ? "" : ",\n") + in;
        if (value.is_object())
            out += ojson(it.key()).dump() + ": ";
        // Each nested value is judged again with the deeper indent, so short ones stay on one line
        // inside a broken-up parent.
        out += FormatSceneValue(it.value(), in);
        first = false;
    }
    return out + "\n" + indent + (value.is_object() ? "}" : "]");
}

}  // namespace keyhole
