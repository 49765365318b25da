// The room checks: each is one function, listed in ComponentChecks() or SceneChecks().
#include "scenefile/RoomChecks.h"

#include <algorithm>
#include <set>
#include <tuple>

#include <nlohmann/json.hpp>

#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/FieldCodec.h"
#include "engine/ProjectSettings.h"
#include "engine/Ref.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"

namespace keyhole {

namespace {

// Builds the path from the object up to its root, putting each parent in front: a Drawer in a Desk
// in a Room gives "Room/Desk/Drawer".
std::string PathOf(const SceneObject& o) {
    std::string p = o.Name();
    for (const SceneObject* a = o.Parent(); a; a = a->Parent())
        p = a->Name() + "/" + p;
    return p;
}

// For messages only: quotes inside the text are not escaped.
std::string Quote(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Zero takes the plural, as in "0 fuse slots".
std::string Plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// ---- keys and locks ---------------------------------------------------------------------

std::set<std::string> Carried(const RoomCheckContext& cx, std::string_view type, std::string_view field) {
    // A set, so an identifier carried by several components is listed once, and the messages show
    // the identifiers in sorted order whatever the order of the objects.
    std::set<std::string> out;
    for (const Component* c : cx.ComponentsOf(type))
        out.insert(cx.StringField(*c, field));
    return out;
}

// The identifiers are compared byte for byte. With keys "blue" and "red" in the scene, a lock
// asking for "Red" is warned about, and the message lists both so that the difference in case can
// be seen.
void CheckLockHasKey(const Component& lock, RoomCheckContext& cx) {
    // The fallback is true: a type without an isLocked flag counts as locked and is checked.
    if (!cx.BoolField(lock, "isLocked", true))
        return;
    const std::string id = cx.StringField(lock, "requiredKeyID");
    const std::set<std::string> keys = Carried(cx, "VRKey", "keyID");
    if (keys.count(id))
        return;
    std::string message = std::string(lock.TypeName()) + " on " + cx.Where(lock) + " needs the key " +
                          Quote(id) + ", but no VRKey in the scene carries it";
    if (!keys.empty()) {
        message += " (the keys carry";
        for (const std::string& k : keys)
            message += " " + Quote(k);
        message += "; identifiers must match exactly)";
    }
    cx.Warn(lock, "requiredKeyID", message);
}

// ---- power --------------------------------------------------------------------------------

void CheckPlugFits(const Component& slot, RoomCheckContext& cx) {
    // Same test as for locks and keys, but without a flag to skip it: every slot is checked.
    const std::string id = cx.StringField(slot, "correctPlugID");
    const std::set<std::string> plugs = Carried(cx, "PlugID", "plugID");
    if (plugs.count(id))
        return;
    std::string message = "SocketPuzzleSlot on " + cx.Where(slot) + " expects the plug " + Quote(id) +
                          ", but no PlugID in the scene carries it";
    if (!plugs.empty()) {
        message += " (the plugs carry";
        for (const std::string& p : plugs)
            message += " " + Quote(p);
        message += "; identifiers must match exactly)";
    }
    cx.Warn(slot, "correctPlugID", message);
}

// Compares the number needed first with the slots and then with the fuses, and gives at most one
// warning. Needing 3 with 2 slots warns about the slots; with 3 slots and 2 working fuses it warns
// about the fuses.
void CheckFuseBoxCanPower(const Component& box, RoomCheckContext& cx) {
    const double required = cx.NumberField(box, "requiredWorkingFuses");
    size_t slots = 0;
    // Adds 1 for a slot that is set and 0 for an empty entry, since an empty entry can hold no
    // fuse.
    for (const EngineObject* s : cx.References(box, "fuseSlots"))
        slots += s != nullptr;
    size_t working = 0;
    // Counts over the whole scene, not by box; a fuse type without the flag counts as working.
    for (const Component* f : cx.ComponentsOf("FuseID"))
        working += cx.BoolField(*f, "isWorkingFuse", true);
    // The clamp to 0 is needed because converting a negative double to size_t is undefined.
    const std::string who =
        "FuseBoxManager on " + cx.Where(box) + " needs " +
        Plural(static_cast<size_t>(std::max(0.0, required)), "working fuse", "working fuses");
    if (static_cast<double>(slots) < required)
        cx.Warn(box, "requiredWorkingFuses",
                who + ", but has only " + Plural(slots, "fuse slot", "fuse slots") + " to hold them");
    else if (static_cast<double>(working) < required)
        cx.Warn(box, "requiredWorkingFuses",
                who + ", but the scene has only " + Plural(working, "working fuse", "working fuses") +
                    " (FuseID with isWorkingFuse)");
}

// ---- names the components look up in the project ------------------------------------------

void NeedTag(const Component& c, RoomCheckContext& cx, const char* tag) {
    // The field is passed as "" because the name comes from the check and not from a value in the
    // scene file; the warning then points at the component itself.
    if (!cx.settings.HasTag(tag))
        cx.Warn(c, "",
                std::string(c.TypeName()) + " on " + cx.Where(c) + " looks for the tag " + Quote(tag) +
                    ", which the project does not define (add it to \"tags\" in project.json)");
}

void NeedLayer(const Component& c, RoomCheckContext& cx, const char* layer) {
    // A negative index is how LayerByName says that no layer has the name.
    if (cx.settings.LayerByName(layer) < 0)
        cx.Warn(c, "",
                std::string(c.TypeName()) + " on " + cx.Where(c) +
                    " moves held objects to the physics layer " + Quote(layer) +
                    ", which the project does not define (name a layer so in \"layers\" of project.json)");
}

void NeedButton(const Component& c, RoomCheckContext& cx, const char* button) {
    const auto& b = cx.settings.inputButtons;
    if (std::find(b.begin(), b.end(), button) == b.end())
        cx.Warn(c, "",
                std::string(c.TypeName()) + " on " + cx.Where(c) + " reads the input button " +
                    Quote(button) +
                    ", which the project does not define (add it to \"inputButtons\" in project.json)");
}

// This and the next three bind one fixed name to a helper above, because an entry of the check
// table holds a function that takes just a component and the context. The spelling counts, case
// included: "bullet" is not "Bullet".
void CheckHeldObjectLayer(const Component& c, RoomCheckContext& cx) {
    NeedLayer(c, cx, "HeldObject");
}

void CheckEnvironmentTag(const Component& c, RoomCheckContext& cx) {
    NeedTag(c, cx, "Environment");
}

void CheckBulletTag(const Component& c, RoomCheckContext& cx) {
    NeedTag(c, cx, "bullet");
}

void CheckFireButton(const Component& c, RoomCheckContext& cx) {
    NeedButton(c, cx, "Fire1");
}

// ---- whole scene --------------------------------------------------------------------------

// Calls `check(component, type, field)` for every described field of every component.
template <class Check>
void ForEachField(RoomCheckContext& cx, const Check& check) {
    // Empty object entries are passed over, and so are components whose type the registry does not
    // know, as they have no field descriptions to walk.
    for (const auto& o : cx.scene.Objects()) {
        if (!o)
            continue;
        for (const auto& c : o->Components()) {
            if (const TypeInfo* type = cx.registry.TypeOf(*c)) {
                for (const FieldInfo& f : type->fields)
                    check(*c, *type, f);
            }
        }
    }
}

void CheckRequiredReferences(RoomCheckContext& cx) {
    ForEachField(cx, [&](Component& component, const TypeInfo& type, const FieldInfo& f) {
        Component* c = &component;
        // A field is looked at only if its description marks it as required; how "empty" is
        // recognised depends on the kind, and kinds not handled below give no warning.
        if (!f.required)
            return;
        const std::string what = type.name + " on " + cx.Where(*c);
        if (f.kind == FieldKind::Asset) {
            if (!f.assetGet(f.address(c)))
                cx.Warn(*c, f.name,
                        what + " needs " + Quote(f.name) + " (a " + f.targetType + "), which is empty");
            return;
        }
        if (f.kind == FieldKind::Value) {
            // A value with a codec of its own (an input action): empty when it shows as null.
            if (CodecOf(f).Inspect(f, f.address(c)).is_null())
                cx.Warn(*c, f.name,
                        what + " needs " + Quote(f.name) +
                            ", which is empty: the component stops where it reads it");
            return;
        }
        const std::vector<const EngineObject*> targets = cx.References(*c, f.name);
        // References returns exactly one entry for a single reference, null when it is unset. A
        // result of another size means there is nothing to judge here.
        if (f.kind == FieldKind::Ref && targets.size() == 1 && !targets[0]) {
            cx.Warn(*c, f.name,
                    what + " needs " + Quote(f.name) + " (a " + f.targetType +
                        "), which is empty: the component stops where it reads it");
        } else if (f.kind == FieldKind::List) {
            // Warns for each unset entry, counted from 0: {door, null, lamp} reports entry 1. A
            // list with no entries passes without a warning.
            for (size_t i = 0; i < targets.size(); ++i) {
                if (!targets[i])
                    cx.Warn(*c, f.name,
                            what + " has an empty entry " + std::to_string(i) + " in " + Quote(f.name) +
                                ": every entry must name a " + f.targetType);
            }
        }
    });
}

// A text that names a tag must name one of the project's: a misspelt tag matches nothing.
void CheckTagNames(RoomCheckContext& cx) {
    ForEachField(cx, [&](Component& c, const TypeInfo& type, const FieldInfo& f) {
        // The test for String also guards the cast below, which is valid only for a field that
        // really holds a std::string.
        if (!f.holdsTag || f.kind != FieldKind::String)
            return;
        const std::string& tag = *static_cast<const std::string*>(f.address(&c));
        // An empty text names no tag, so there is nothing to look up.
        if (tag.empty() || cx.settings.HasTag(tag))
            return;
        cx.Warn(c, f.name,
                type.name + " on " + cx.Where(c) + " names the tag " + Quote(tag) + " in " + Quote(f.name) +
                    ", which the project does not define, so nothing ever matches it" +
                    DidYouMean(tag, cx.settings.tags));
    });
}

void CheckAssetFiles(RoomCheckContext& cx) {
    if (cx.assetFolder.empty())
        return;
    for (const auto& [id, asset] : cx.data.assets) {
        if (!asset || asset->path.empty())
            continue;
        // With an error code, exists() does not throw: a path that cannot be examined returns
        // false and is reported as missing.
        std::error_code ec;
        // Joining with an absolute asset path yields that path alone, without the asset folder.
        const std::filesystem::path file = cx.assetFolder / asset->path;
        if (!std::filesystem::exists(file, ec)) {
            cx.WarnAsset(id, "file",
                         "asset " + Quote(id) + " names the file " + Quote(asset->path) +
                             ", which does not exist (looked for " + file.string() + ")");
            // A missing file gets this one warning; its content is not checked as well.
            continue;
        }
        const std::string& problem = CheckAssetFile(cx.assetFolder, *asset);
        // An empty text means that the check found nothing to report.
        if (!problem.empty())
            cx.WarnAsset(id, "file", "asset " + Quote(id) + ": " + problem);
    }
}

// A prefab checked on its own names assets that the scenes instancing it give: each place that
// names one is said, so that a misspelt id is seen before a scene reports it.
void CheckSceneAssets(RoomCheckContext& cx) {
    // Pushed directly, not through Warn, because the entry already carries its place and there is
    // no component to look one up by.
    for (const LoadedScene::SceneAsset& a : cx.data.sceneAssets)
        cx.warnings.push_back({cx.data.file, a.at.line, a.at.column, a.at.pointer,
                               "the prefab names the asset " + Quote(a.id) + " in " + a.what +
                                   ", which it does not hold: a scene that instances it must give an "
                                   "asset with that id"});
}

}  // namespace

// Pairs a type name with its check. An entry also covers types derived from the named one, so a
// derived type needs its own entry only for a different check or to be named itself. The table is
// built on the first call and lives until the program ends, so the reference stays valid.
const std::vector<ComponentCheckEntry>& ComponentChecks() {
    static const std::vector<ComponentCheckEntry> checks{
        {"LockableObject", CheckLockHasKey},
        {"VRLockableDrawer", CheckLockHasKey},
        {"SocketPuzzleSlot", CheckPlugFits},
        {"FuseBoxManager", CheckFuseBoxCanPower},
        {"XRGrabCollisionControl", CheckHeldObjectLayer},
        {"XRGrabIgnoreEnvironment", CheckEnvironmentTag},
        {"ExplodableMonitor", CheckBulletTag},
        {"ExampleBullet", CheckFireButton},
    };
    return checks;
}

// These run once per scene, after the component checks. To add one, write a function that takes
// the context and list it here.
const std::vector<SceneCheck>& SceneChecks() {
    static const std::vector<SceneCheck> checks{CheckRequiredReferences, CheckTagNames, CheckAssetFiles,
                                                CheckSceneAssets};
    return checks;
}

RoomCheckContext::RoomCheckContext(const Scene& s, const LoadedScene& d, const TypeRegistry& r,
                                   const ProjectSettings& p, std::filesystem::path folder)
    : scene(s), data(d), registry(r), settings(p), assetFolder(std::move(folder)) {}

// Includes components of derived types, as IsA decides. The pointers are borrowed from the scene
// and hold only while it keeps those components.
std::vector<const Component*> RoomCheckContext::ComponentsOf(std::string_view type) const {
    std::vector<const Component*> out;
    for (const auto& o : scene.Objects()) {
        if (!o)
            continue;
        for (const auto& c : o->Components()) {
            if (registry.IsA(c->TypeName(), type))
                out.push_back(c.get());
        }
    }
    return out;
}

// Returns null both for a type the registry does not know and for a name the type lacks; the
// readers below answer either case with their fallback.
const FieldInfo* RoomCheckContext::Field(const Component& c, std::string_view name) const {
    const TypeInfo* type = registry.TypeOf(c);
    return type ? type->FindField(name) : nullptr;
}

std::string RoomCheckContext::StringField(const Component& c, std::string_view name,
                                          std::string fallback) const {
    const FieldInfo* f = Field(c, name);
    // The kind must match before the cast: a field of the same name but another kind gives the
    // fallback instead of being read as a string. BoolField keeps to the same rule.
    if (!f || f->kind != FieldKind::String)
        return fallback;
    // The const_cast is there because address() takes a component that is not const; the value is
    // only read.
    return *static_cast<const std::string*>(f->address(const_cast<Component*>(&c)));
}

bool RoomCheckContext::BoolField(const Component& c, std::string_view name, bool fallback) const {
    const FieldInfo* f = Field(c, name);
    if (!f || f->kind != FieldKind::Bool)
        return fallback;
    return *static_cast<const bool*>(f->address(const_cast<Component*>(&c)));
}

double RoomCheckContext::NumberField(const Component& c, std::string_view name, double fallback) const {
    const FieldInfo* f = Field(c, name);
    // Takes whole and fractional numbers alike and reads both through numberGet, so callers get a
    // double either way.
    if (!f || !f->numberGet || (f->kind != FieldKind::Int && f->kind != FieldKind::Float))
        return fallback;
    return f->numberGet(f->address(const_cast<Component*>(&c)));
}

// Unset references stay in the result as null, so that positions match those in the list. An empty
// result therefore means an empty list, an unknown field or a field that holds no references.
std::vector<const EngineObject*> RoomCheckContext::References(const Component& c,
                                                              std::string_view name) const {
    std::vector<const EngineObject*> out;
    const FieldInfo* f = Field(c, name);
    if (!f)
        return out;
    void* slot = f->address(const_cast<Component*>(&c));
    if (f->kind == FieldKind::Ref) {
        out.push_back(static_cast<const RefBase*>(slot)->TryGetBase());
    } else if (f->kind == FieldKind::List && f->elementKind == FieldKind::Ref) {
        for (size_t i = 0; i < f->listSize(slot); ++i)
            out.push_back(static_cast<const RefBase*>(f->listElement(slot, i))->TryGetBase());
    }
    return out;
}

std::string RoomCheckContext::Where(const Component& c) const {
    return "'" + PathOf(c.Owner()) + "'";
}

// Finds the place to point at in steps: the field's own place if it was recorded, else the
// component's place with the field name added to the pointer. For a component at "/x/0" and the
// field "keyID" that gives "/x/0/keyID" with the line and column of the component.
void RoomCheckContext::Warn(const Component& c, std::string_view field, std::string message) {
    FilePlace place;
    // The places are keyed by the address of the component, so `scene` and `data` must come from
    // the same load; a component that is not found is reported against the scene file.
    if (auto it = data.componentPlaces.find(&c); it != data.componentPlaces.end()) {
        place = it->second.at;
        if (auto f = it->second.fields.find(field); !field.empty() && f != it->second.fields.end())
            place = f->second;
        else if (!field.empty())
            place.pointer += "/" + std::string(field);
    }
    // A place in a prefab file names the instance, as a problem found while loading does.
    if (!place.instance.empty())
        message += " (" + place.instance + ")";
    // An empty file in the place means the scene file itself.
    warnings.push_back({place.file.empty() ? data.file : place.file, place.line, place.column, place.pointer,
                        std::move(message)});
}

void RoomCheckContext::WarnAsset(std::string_view assetId, std::string_view member, std::string message) {
    FilePlace place;
    // The line and column are those of the asset's entry; only the pointer is extended by the
    // member.
    if (auto it = data.assetPlaces.find(assetId); it != data.assetPlaces.end()) {
        place = it->second;
        if (!member.empty())
            place.pointer += "/" + std::string(member);
    }
    warnings.push_back({data.file, place.line, place.column, place.pointer, std::move(message)});
}

void RoomCheckContext::WarnFile(std::string message) {
    // For a finding without a place: line and column 0 sort it ahead of the placed warnings of the
    // same file.
    warnings.push_back({data.file, 0, 0, "", std::move(message)});
}

// Runs the component checks and then the scene checks on one context, which gathers their
// warnings, and returns these sorted and without repeats. An empty result means that no check had
// anything to say.
std::vector<SceneProblem> CheckRoom(const Scene& scene, const LoadedScene& data, const TypeRegistry& registry,
                                    const ProjectSettings& settings, std::filesystem::path assetFolder) {
    // Without a given folder, asset files are looked for beside the scene: "rooms/a.json" gives
    // "rooms". A bare "a.json" has no parent path and ends up at "." below.
    if (assetFolder.empty() && !data.file.empty())
        assetFolder = std::filesystem::path(data.file).parent_path();
    if (assetFolder.empty())
        assetFolder = ".";
    RoomCheckContext cx(scene, data, registry, settings, assetFolder);
    for (const ComponentCheckEntry& entry : ComponentChecks()) {
        for (const Component* c : cx.ComponentsOf(entry.type)) {
            // A drawer that is also a lockable object is checked once, by its own entry.
            if (c->TypeName() != entry.type) {
                // ComponentsOf also returns derived types, so a component can turn up under the
                // entry of its base and under its own. It is skipped here only if its own entry
                // runs the same check; with a different check, both run.
                bool ownEntry = false;
                for (const ComponentCheckEntry& e : ComponentChecks())
                    ownEntry = ownEntry || (e.type == c->TypeName() && e.check == entry.check);
                if (ownEntry)
                    continue;
            }
            entry.check(*c, cx);
        }
    }
    for (SceneCheck check : SceneChecks())
        check(cx);
    std::vector<SceneProblem> out = std::move(cx.warnings);
    // The scene file's warnings first, then those in each prefab file; each in file order.
    const auto key = [&](const SceneProblem& p) {
        // false sorts before true, so the scene file comes first; the other files follow by name.
        // The string_view avoids copying the name at each comparison and stays valid because the
        // key lives no longer than that comparison.
        return std::tuple(p.file != data.file, std::string_view(p.file), p.line, p.column);
    };
    std::stable_sort(out.begin(), out.end(),
                     [&](const SceneProblem& a, const SceneProblem& b) { return key(a) < key(b); });
    // One warning per place and text (a project name looked up by many components of one object).
    out.erase(std::unique(out.begin(), out.end(),
                          [&](const SceneProblem& a, const SceneProblem& b) {
                              // std::unique compares neighbours only, which is why the sort has to
                              // come first. Different messages at one place are kept.
                              return key(a) == key(b) && a.message == b.message;
                          }),
              out.end());
    return out;
}

}  // namespace keyhole
