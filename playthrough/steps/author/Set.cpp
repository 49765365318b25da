/*
 * Sets one described field of a component from JSON. Run finds the component and the field, turns
 * away fields that cannot take a value, and then lets ParseField write through the field's
 * address, with FieldEdit resolving references and assets and collecting problems. The problems
 * are gathered first and reported together in one failure. The enabled flag takes a detour through
 * SetEnabled.
 */
#include "engine/Reflection.h"
#include "playthrough/RunContext.h"
#include "playthrough/SceneQuery.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/author/AuthorSteps.h"

namespace keyhole {

namespace {

// A named empty list lets the loop in Run bind to a reference whether or not the component's type
// is known.
const std::vector<FieldInfo> kNoFields;

// Reads a `set` step's value as a scene file's field value: the same codec, rules and
// messages; references are object paths (optionally "path:Type"), assets the scene file's ids.
class FieldEdit final : public FieldReadContext {
public:
    explicit FieldEdit(RunContext& run) : run_(run) {}
    void Problem(const JsonNode&, const std::string& pointer, std::string message) override {
        // The pointer says where inside the value the problem lies; it is empty for the value as a
        // whole, and then the prefix is left out.
        problems.push_back((pointer.empty() ? "" : pointer + ": ") + message);
    }
    EngineObject* ResolveReference(const JsonNode& n, const std::string& pointer, const std::string& what,
                                   const FieldInfo& f) override {
        std::string path = n.text;
        std::string type;
        // "Room/Door:Light" looks up "Room/Door" and considers only its Light components; without
        // a colon the object, its transform and its components are all considered.
        if (const size_t colon = path.rfind(':'); colon != std::string::npos) {
            type = path.substr(colon + 1);
            path.resize(colon);
        }
        std::string error;
        // A miss is recorded as a problem with its pointer, so it joins the others in the step's
        // message.
        SceneObject* o = FindByPath(run_.engine.GetScene(), path, &error);
        if (!o) {
            Problem(n, pointer, "reference " + Quoted(n.text) + " not found: " + error);
            return nullptr;
        }
        const TypeRegistry* registry = run_.engine.Registry();
        std::vector<EngineObject*> candidates;
        // The order of the candidates decides the result: the object first, then its transform,
        // then the components in their order.
        if (type.empty() || type == SceneObject::kTypeName)
            candidates.push_back(o);
        if (type.empty() || type == Transform::kTypeName)
            candidates.push_back(&o->GetTransform());
        for (const auto& c : o->Components()) {
            if (type.empty() || (registry && registry->IsA(c->TypeName(), type)))
                candidates.push_back(c.get());
        }
        for (EngineObject* c : candidates) {
            // The first candidate the field accepts is returned. For a field that takes only a
            // Transform, "Door" is refused as an object and accepted as its transform. A field
            // without an acceptance test gets nothing.
            if (f.refAccepts && f.refAccepts(c))
                return c;
        }
        Problem(n, pointer,
                "reference of the wrong type: " + what + " takes a " + f.targetType + ", but " +
                    Quoted(n.text) + " has none");
        return nullptr;
    }
    std::shared_ptr<Asset> FindAsset(const JsonNode& n, const std::string& pointer,
                                     const std::string& what) override {
        std::string problem;
        auto asset = run_.SceneAsset(n.text, what, problem);
        if (!asset)
            Problem(n, pointer, problem);
        return asset;
    }
    void ReadEvent(const FieldInfo& f, void*, const JsonNode& n, const std::string& pointer) override {
        // An event is not read at all, only recorded as a problem. Run already turns away a field
        // that is itself an event.
        Problem(n, pointer, "the listeners of scene event " + Quoted(f.name) + " are wiring, not a value");
    }
    const ProjectSettings& Settings() const override { return run_.engine.settings; }
    std::vector<std::string> problems;

private:
    RunContext& run_;
};

}  // namespace

std::unique_ptr<Step> SetStep::Parse(StepParser& in) {
    auto s = std::make_unique<SetStep>();
    s->target.object = in.Required("object");
    s->component = in.Required("component");
    s->field = in.Required("field");
    // Presence is checked, not content, so an explicit null gets through and is left for the
    // field's codec to judge.
    if (!in.Has("value"))
        in.Error("\"value\" is required (JSON as in a scene file)");
    else
        s->value = in.Value("value");
    return s;
}

std::string SetStep::Text() const {
    return "set " + target.object + "/" + component + "." + field + " = " + value.dump();
}

bool SetStep::Run(RunContext& run) const {
    Component* c = run.ComponentAt(target.object, component);
    if (!c)
        return false;
    const TypeInfo* type = run.engine.Registry()->TypeOf(*c);
    const FieldInfo* f = type ? type->FindField(field) : nullptr;
    std::vector<std::string> names;
    for (const FieldInfo& fi : type ? type->fields : kNoFields) {
        // Read-only fields are left out, so a misspelt name is not answered with a field that this
        // step would refuse.
        if (!fi.readOnly)
            names.push_back(fi.name);
    }
    if (!f) {
        run.Fail(this, "unknown field " + Quoted(field) + " on " + component + DidYouMean(field, names));
        return false;
    }
    // This check and the next must stay ahead of ParseField, which is given the field's address to
    // write to.
    if (f->readOnly) {
        run.Fail(this,
                 "field " + Quoted(field) + " of " + component + " is run-time state and cannot be set");
        return false;
    }
    if (f->kind == FieldKind::Event) {
        run.Fail(this, "field " + Quoted(field) + " of " + component +
                           " is a scene event: its listeners are wiring, not a value");
        return false;
    }
    FieldEdit edit(run);
    // The enabled flag is read like any bool, then set as an inspector's check box sets
    // it, so that the component's OnEnabled or OnDisabled runs.
    const bool enabledFlag = f->name == "enabled" && f->kind == FieldKind::Bool;
    // The local starts from the current state and takes the parsed value in place of the
    // component's own flag, so that SetEnabled makes the change itself.
    bool enabled = c->IsEnabled();
    const bool ok = ParseField(*f, enabledFlag ? &enabled : f->address(c), value.dump(), edit);
    // SetEnabled is called only if the value was read without a problem; a refused value leaves
    // the flag alone.
    if (ok && edit.problems.empty() && enabledFlag)
        CallInto(c, "SetEnabled", [&] { c->SetEnabled(enabled); });
    if (run.Failed())
        return false;
    // Success needs both a true result and an empty list. Two problems are joined as "first;
    // second", and a refusal without a reported problem gets a general text.
    if (!ok || !edit.problems.empty()) {
        std::string list;
        for (const std::string& problem : edit.problems)
            list += (list.empty() ? "" : "; ") + problem;
        run.Fail(this, "'" + PathOf(c->Owner()) + "' " + component + ": " +
                           (list.empty() ? "the value was refused" : list));
        return false;
    }
    return true;
}

void SetStep::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".object", out);
}

const StepType& SetStepType() {
    static const StepType type{
        .word = "set",
        .family = StepFamily::Author,
        .keysText = "`object`, `component`, `field`, `value`",
        .help =
            "the described field takes `value`, read as a scene file's value for that field (below); no "
            "frame passes",
        .keys = {ObjectKey(), ComponentKey(), TextKey("field", "A described field of the component"),
                 AnyKey("value", "The new value, JSON as a scene file gives the field")},
        .parse = &SetStep::Parse,
    };
    return type;
}

}  // namespace keyhole
