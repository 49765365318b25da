#include "scenefile/SceneFix.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/EditTimeSteps.h"
#include "engine/Json.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "scenefile/InstanceOverrides.h"
#include "scenefile/JsonTextPatch.h"
#include "scenefile/SceneBuilder.h"
#include "scenefile/SceneMap.h"
#include "scenefile/SceneWriter.h"

namespace keyhole {

using ojson = nlohmann::ordered_json;
using textpatch::AppendElements;
using textpatch::AppendMembers;
using textpatch::ApplyPatches;
using textpatch::Format;
using textpatch::IndentAt;
using textpatch::MemberText;
using textpatch::Patch;
using textpatch::ValueEnd;

namespace {

// ---- the scene and the file side by side ----------------------------------------------

struct ComponentEntry {
    Component* component = nullptr;
    const JsonNode* node = nullptr;  // null for components the steps added, and those an instance copies
    std::string pointer;
    bool copied = false;  // one of the components an instance copies
};

// An object written in the file, or one that an instance written in the file copies: then
// `node` is the instance's entry and its changes are written there as overrides.
struct ObjectEntry {
    SceneObject* object = nullptr;
    const JsonNode* node = nullptr;
    std::string pointer;
    std::vector<ComponentEntry> components;
    bool copied = false;
};

// The file's objects as check --fix changes them: what an instance copies is changed by
// overrides at the instance, and left alone while its base does not line up with the file.
bool MapScene(Scene& scene, const JsonNode& root, InstanceBases& bases, std::vector<ObjectEntry>& out) {
    std::vector<MappedObject> mapped;
    if (!MapSceneFile(scene, root, bases, mapped))
        return false;
    for (const MappedObject& m : mapped) {
        if (m.instance || m.inside) {
            if (!m.overrides)
                continue;
            ObjectEntry entry{m.object, m.overrides, m.pointer, {}, true};
            for (const auto& c : m.object->Components())
                entry.components.push_back({c.get(), nullptr, m.pointer, true});
            out.push_back(std::move(entry));
            continue;
        }
        ObjectEntry entry{m.object, m.node, m.pointer, {}};
        const JsonNode* comps = m.node->Find("components");
        const size_t count = comps && comps->IsArray() ? comps->items.size() : 0;
        for (size_t i = 0; i < count; ++i) {
            entry.components.push_back({m.object->Components()[i].get(), &comps->items[i],
                                        PointerChild(PointerChild(m.pointer, "components"), i)});
        }
        out.push_back(std::move(entry));
    }
    return true;
}

// The file's member of a field: beside "type", or inside "fields".
const JsonNode* FieldNode(const JsonNode& component, const std::string& name, std::string& pointerTail) {
    if (name != "type" && name != "fields") {
        if (const JsonNode* n = component.Find(name)) {
            pointerTail = "/" + JsonPointerToken(name);
            return n;
        }
    }
    if (const JsonNode* nested = component.Find("fields"); nested && nested->IsObject()) {
        if (const JsonNode* n = nested->Find(name)) {
            pointerTail = "/fields/" + JsonPointerToken(name);
            return n;
        }
    }
    return nullptr;
}

// What a value looks like in a message.
std::string Shown(const ojson& v) {
    if (v.is_null())
        return "empty";
    std::string s = v.dump();
    if (s.size() > 80)
        s = s.substr(0, 77) + "...";
    return s;
}

using Snapshot = std::map<const Component*, std::vector<ojson>>;

Snapshot Take(SceneWriter& writer, const TypeRegistry& registry, const SceneObject& o) {
    Snapshot s;
    for (const auto& c : o.Components()) {
        const TypeInfo* type = registry.TypeOf(*c);
        if (!type)
            continue;
        std::vector<ojson>& values = s[c.get()];
        for (const FieldInfo& f : type->fields)
            values.push_back(f.readOnly ? ojson() : writer.Field(*c, f));
    }
    return s;
}

// The object ids ("#id" or "#id:Type") that a written value names.
void CollectIds(const ojson& v, std::vector<std::string>& out) {
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        if (s.size() > 1 && s[0] == '#')
            out.push_back(
                s.substr(1, s.find(':') == std::string::npos ? std::string::npos : s.find(':') - 1));
    } else if (v.is_structured()) {
        for (const ojson& e : v)
            CollectIds(e, out);
    }
}

struct Change {
    const Component* component;
    const FieldInfo* field;
    ojson before;
    ojson after;
    const Component* step;  // whose edit-time step made it
    std::string message;    // what to say instead of naming the edit-time step
};

std::string RangeNumber(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// A number outside its authoring range: the authoring tool's field would keep an edit
// inside, so the fix brings the value to the nearer end. The value loads and works as it is.
void BringIntoAuthoringRanges(SceneWriter& writer, const TypeRegistry& registry, Component& c,
                              std::vector<Change>& changes) {
    const TypeInfo* type = registry.TypeOf(c);
    if (!type)
        return;
    for (const FieldInfo& f : type->fields) {
        if (!f.authoringRange || f.readOnly || !f.numberGet || !f.numberSet ||
            (f.kind != FieldKind::Int && f.kind != FieldKind::Float))
            continue;
        void* slot = f.address(&c);
        const double v = f.numberGet(slot);
        const auto [lo, hi] = *f.authoringRange;
        if (!(v < lo || v > hi))
            continue;
        const ojson before = writer.Field(c, f);
        f.numberSet(slot, std::clamp(v, lo, hi));
        changes.push_back({&c, &f, before, writer.Field(c, f), &c,
                           std::string(c.TypeName()) + " on '" + c.Owner().Name() + "': '" + f.name +
                               "' is " + RangeNumber(v) + ", outside its authoring range " + RangeNumber(lo) +
                               " to " + RangeNumber(hi) +
                               " (it loads and works as it is); --fix sets it to " +
                               RangeNumber(std::clamp(v, lo, hi))});
    }
}

}  // namespace

AuthoringReport RunAuthoringSteps(Engine& engine, std::string_view text, const std::string& file) {
    AuthoringReport report;
    SceneBuild build = BuildScene(engine, text, file);
    if (!build.problems.empty() || !build.scene) {
        report.errors = std::move(build.problems);
        return report;
    }
    const TypeRegistry& registry = *engine.Registry();
    JsonNode root;
    std::vector<JsonProblem> jsonProblems;
    std::vector<ObjectEntry> objects;
    InstanceBases bases(engine, build.data);
    if (!ParseJson(text, scenebuild::kSceneLimits, root, jsonProblems) ||
        !MapScene(*build.scene, root, bases, objects)) {
        report.errors.push_back({file, 0, 0, "", "the scene's objects could not be matched with the file"});
        return report;
    }
    report.loaded = true;
    LineMap lines(text);
    auto at = [&](size_t offset, const std::string& pointer, std::string message) {
        const LineMap::Position p = lines.At(offset);
        return SceneProblem{file, p.line, p.column, pointer, std::move(message)};
    };
    auto typeNode = [](const JsonNode& e) -> const JsonNode& {
        const JsonNode* t = e.Find("type");
        return t ? *t : e;
    };
    // A finding on a component an instance copies says so when the instanced file has it on
    // its own too: this fix writes overrides in this scene, a fix of that file fixes every
    // scene that instances it.
    std::map<std::string, bool> unsettled;
    auto instancedNote = [&](const Component& c) -> std::string {
        const SceneObject* root = bases.InstanceOf(c.Owner());
        const auto it = root ? build.data.instances.find(root) : build.data.instances.end();
        if (it == build.data.instances.end())
            return "";
        const std::string& name = it->second.file;
        if (!unsettled.count(name)) {
            const std::filesystem::path path = std::filesystem::path(file).parent_path() / name;
            std::vector<SceneProblem> unread;
            const FileReadResult read = ReadSceneFile(path, unread);
            unsettled[name] = read.Ok() && RunAuthoringSteps(engine, read.text, path.string()).changed;
        }
        return unsettled[name]
                   ? "; the instanced '" + name +
                         "' has it too: check --fix on that file fixes every scene that instances it"
                   : "";
    };
    // Where a component is shown: at its "type"; one an instance copies at its override's
    // "type" when the file writes one, else at the override of the nearest object on the way
    // that the file writes (the instance's own entry at least).
    auto atType = [&](const ObjectEntry& entry, const ComponentEntry& ce, std::string message) {
        if (!ce.copied)
            return at(typeNode(*ce.node).offset, ce.pointer + "/type", std::move(message));
        message += instancedNote(*ce.component);
        const std::vector<OverrideLevel> levels = bases.LevelsOf(*ce.component);
        if (const JsonNode* written = FindOverride(*entry.node, levels))
            return at(typeNode(*written).offset,
                      entry.pointer + PointerWithin(*entry.node, *written) + "/type", std::move(message));
        const JsonNode& nearest = DeepestOverride(*entry.node, levels);
        return at(nearest.offset, entry.pointer + PointerWithin(*entry.node, nearest), std::move(message));
    };
    auto describe = [](const Component& c) {
        return std::string(c.TypeName()) + " on '" + c.Owner().Name() + "'";
    };

    SceneWriter writer(*build.scene, build.data, registry);
    std::vector<Change> changes;
    std::vector<Patch> patches;
    size_t order = 0;
    for (ObjectEntry& entry : objects) {
        SceneObject& o = *entry.object;
        // Needed components first, so that the edit-time steps see them.
        const size_t fileComponents = entry.components.size();
        for (size_t i = 0; i < fileComponents; ++i) {
            const ComponentEntry& ce = entry.components[i];
            for (const RequirementInfo& r : MissingRequirements(*ce.component)) {
                std::string message =
                    describe(*ce.component) + " needs " + WithArticle(r.type) + " on its scene object";
                if (!r.quietWithout.empty())
                    message += " (without one it " + r.quietWithout + ")";
                message +=
                    r.addType == r.type ? "; --fix adds one" : "; --fix adds " + WithArticle(r.addType);
                // As the game has it: a need whose lack writes error lines is an error, one the
                // component copes with quietly a warning.
                (r.quietWithout.empty() ? report.errors : report.warnings)
                    .push_back(atType(entry, ce, std::move(message)));
            }
            for (Component* added : AddRequiredComponents(*ce.component))
                entry.components.push_back({added, nullptr, ce.pointer, false});
        }
        for (size_t i = 0; i < entry.components.size(); ++i) {
            Component& c = *entry.components[i].component;
            if (!HasEditStep(c))
                continue;
            const Snapshot before = Take(writer, registry, o);
            if (!RunEditStep(c)) {
                const ComponentEntry& ce = entry.components[i];
                if (ce.node || ce.copied) {
                    report.errors.push_back(atType(entry, ce,
                                                   "the edit-time step of " + describe(c) +
                                                       " failed; the engine's log names the reason"));
                }
                continue;
            }
            const Snapshot after = Take(writer, registry, o);
            for (const auto& [component, values] : after) {
                auto old = before.find(component);
                const TypeInfo* type = registry.TypeOf(*component);
                for (size_t f = 0; f < values.size(); ++f) {
                    if (old == before.end() || old->second[f] == values[f])
                        continue;
                    changes.push_back({component, &type->fields[f], old->second[f], values[f], &c});
                }
            }
        }
    }

    for (ObjectEntry& entry : objects) {
        for (const ComponentEntry& ce : entry.components) {
            if (ce.node || ce.copied)
                BringIntoAuthoringRanges(writer, registry, *ce.component, changes);
        }
    }

    auto changeMessage = [&](const Change& ch) {
        if (!ch.message.empty())
            return ch.message;
        std::string message =
            "the edit-time step of " + describe(*ch.step) + " sets '" + ch.field->name + "'";
        if (ch.component != ch.step)
            message += std::string(" of ") + ch.component->TypeName();
        return message + " to " + Shown(ch.after) + " (was " + Shown(ch.before) + ")";
    };
    // What changes in an object an instance copies is written at the instance, as overrides
    // (the instanced file is left as it is: other scenes instance it too). They are set one
    // after another once the patches are in, since one may add the entry the next one sets.
    struct OverrideEdit {
        std::string instance;
        std::vector<OverrideLevel> levels;
        std::string key;
        ojson value;
    };
    std::vector<OverrideEdit> edits;
    for (ObjectEntry& entry : objects) {
        if (!entry.copied)
            continue;
        for (const Change& ch : changes) {
            auto ce = std::find_if(entry.components.begin(), entry.components.end(),
                                   [&](const ComponentEntry& e) { return e.component == ch.component; });
            if (ce == entry.components.end() || !ce->copied)
                continue;
            const std::vector<OverrideLevel> levels = bases.LevelsOf(*ch.component);
            const JsonNode* written = FindOverride(*entry.node, levels);
            std::string tail;
            if (const JsonNode* value = written ? FieldNode(*written, ch.field->name, tail) : nullptr) {
                report.warnings.push_back(at(value->offset,
                                             entry.pointer + PointerWithin(*entry.node, *written) + tail,
                                             changeMessage(ch) + instancedNote(*ch.component)));
            } else {
                report.warnings.push_back(atType(entry, *ce, changeMessage(ch)));
            }
            edits.push_back({entry.pointer, levels, ch.field->name, ch.after});
        }
        // Components the steps added: an entry of their own, then what differs from a new one.
        for (const ComponentEntry& ce : entry.components) {
            if (ce.node || ce.copied)
                continue;
            const std::vector<OverrideLevel> levels = bases.LevelsOf(*ce.component);
            edits.push_back({entry.pointer, levels, "", nullptr});
            const ojson whole = writer.ComponentEntry(*ce.component);
            for (auto it = whole.begin(); it != whole.end(); ++it) {
                if (it.key() == "fields") {
                    for (auto f = it.value().begin(); f != it.value().end(); ++f)
                        edits.push_back({entry.pointer, levels, f.key(), f.value()});
                } else if (it.key() != "type") {
                    edits.push_back({entry.pointer, levels, it.key(), it.value()});
                }
            }
        }
    }

    // Warnings and patches for the components that are in the file; the added ones are
    // written whole, as they stand after the steps.
    for (ObjectEntry& entry : objects) {
        if (entry.copied)
            continue;
        std::map<const Component*, std::vector<std::string>> newMembers;
        for (const Change& ch : changes) {
            auto ce = std::find_if(entry.components.begin(), entry.components.end(),
                                   [&](const ComponentEntry& e) { return e.component == ch.component; });
            if (ce == entry.components.end() || !ce->node)
                continue;
            std::string message = changeMessage(ch);
            std::string tail;
            if (const JsonNode* value = FieldNode(*ce->node, ch.field->name, tail)) {
                report.warnings.push_back(at(value->offset, ce->pointer + tail, std::move(message)));
                patches.push_back({value->offset, ValueEnd(text, value->offset) - value->offset,
                                   Format(ch.after, IndentAt(text, value->offset)), order++});
            } else {
                report.warnings.push_back(atType(entry, *ce, std::move(message)));
                const std::string indent = ce->node->keyOffsets.empty()
                                               ? IndentAt(text, ce->node->offset) + "  "
                                               : IndentAt(text, ce->node->keyOffsets.back());
                newMembers[ch.component].push_back(MemberText(ch.field->name, ch.after, indent));
            }
        }
        for (auto& [owner, members] : newMembers) {
            const auto* component = owner;  // a structured binding cannot be captured by every compiler
            auto ce = std::find_if(entry.components.begin(), entry.components.end(),
                                   [&](const ComponentEntry& e) { return e.component == component; });
            AppendMembers(text, *ce->node, members, patches, order);
        }
        std::vector<ojson> added;
        for (const ComponentEntry& ce : entry.components) {
            if (!ce.node)
                added.push_back(writer.ComponentEntry(*ce.component));
        }
        if (!added.empty())
            AppendElements(text, *entry.node->Find("components"), added, patches, order);
    }

    // Objects that a changed value names by an id the writer made up (their path is shared)
    // get that id in the file.
    std::vector<std::string> named;
    for (const Change& ch : changes)
        CollectIds(ch.after, named);
    for (const ObjectEntry& entry : objects) {
        for (const ComponentEntry& ce : entry.components) {
            if (!ce.node && !ce.copied)
                CollectIds(writer.ComponentEntry(*ce.component), named);
        }
    }
    for (const ObjectEntry& entry : objects) {
        const std::string id = writer.ObjectId(*entry.object);
        if (id.empty() || entry.copied || build.data.objectIds.count(entry.object) ||
            std::find(named.begin(), named.end(), id) == named.end())
            continue;
        const std::string indent = entry.node->keyOffsets.empty()
                                       ? IndentAt(text, entry.node->offset) + "  "
                                       : IndentAt(text, entry.node->keyOffsets.front());
        AppendMembers(text, *entry.node, {MemberText("id", id, indent)}, patches, order);
    }

    // Assets the steps made (a new video material) go into their sections.
    const ojson doc = writer.Document();
    if (doc.contains("assets")) {
        std::map<std::string, std::vector<ojson>> fresh;
        for (const auto& [section, list] : doc["assets"].items()) {
            for (const ojson& asset : list) {
                const std::string id = asset.value("id", "");
                if (!build.data.FindAsset(id))
                    fresh[section].push_back(asset);
            }
        }
        const JsonNode* assets = root.Find("assets");
        std::vector<std::string> sections;
        const std::string memberIndent =
            root.keyOffsets.empty() ? std::string("  ") : IndentAt(text, root.keyOffsets.front());
        for (auto& [section, list] : fresh) {
            const JsonNode* existing = assets ? assets->Find(section) : nullptr;
            if (existing && existing->IsArray()) {
                AppendElements(text, *existing, list, patches, order);
            } else if (assets && assets->IsObject()) {
                const std::string indent = assets->keyOffsets.empty()
                                               ? memberIndent + "  "
                                               : IndentAt(text, assets->keyOffsets.back());
                AppendMembers(text, *assets, {MemberText(section, ojson(list), indent)}, patches, order);
            } else {
                sections.push_back(MemberText(section, ojson(list), memberIndent + "  "));
            }
        }
        if (!sections.empty()) {
            std::string member = "\"assets\": {";
            for (size_t i = 0; i < sections.size(); ++i)
                member += "\n" + memberIndent + "  " + sections[i] + (i + 1 < sections.size() ? "," : "");
            member += "\n" + memberIndent + "}";
            // After "name" (or "$schema"), where the writer puts it.
            size_t after = std::string::npos;
            for (size_t i = 0; i < root.keys.size(); ++i) {
                if (root.keys[i] == "name" || root.keys[i] == "$schema")
                    after = ValueEnd(text, root.items[i].offset);
            }
            if (after == std::string::npos)
                patches.push_back({root.offset + 1, 0, "\n" + memberIndent + member + ",", order++});
            else
                patches.push_back({after, 0, ",\n" + memberIndent + member, order++});
        }
    }

    report.fixedText = ApplyPatches(text, std::move(patches));
    for (const OverrideEdit& e : edits) {
        std::string why;
        if (!SetOverride(report.fixedText, e.instance, e.levels, e.key, e.value, why))
            report.errors.push_back(
                {file, 0, 0, e.instance, "an instance's override could not be written: " + why});
    }
    report.changed = report.fixedText != text;
    return report;
}

AuthoringReport RunAuthoringStepsOnFile(Engine& engine, const std::filesystem::path& path,
                                        FileReadResult& read) {
    AuthoringReport report;
    read = ReadSceneFile(path, report.errors);
    if (!read.Ok())
        return report;
    return RunAuthoringSteps(engine, read.text, path.string());
}

}  // namespace keyhole
