/*
 * Drives an input action by simulating a value on it, without going through a key or a device.
 * Parsing settles two choices, how the action is found and which one of the four modes applies,
 * and the step keeps both as plain strings. Running finds the action, checks that it is enabled,
 * and then starts or stops the simulation. A timed step also lets its frames pass, stops the
 * simulation and adds one more frame.
 */
#include "engine/Reflection.h"
#include "playthrough/InputActions.h"
#include "playthrough/RunContext.h"
#include "playthrough/SceneQuery.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/input/InputSteps.h"
#include "xr/InputActionProperty.h"

namespace keyhole {

namespace {

// Stands in for the field list when the registry has no type for a component. It is a named object
// so that the loops below bind to a list by reference; a temporary would leave the collected
// FieldInfo pointers dangling.
const std::vector<FieldInfo> kNoFields;

// The action a component's InputActionProperty field holds; `field` may be left out when
// the component has one such field.
InputAction* ActionOfComponent(RunContext& run, const ActionStep& s) {
    // Each way to fail from here on ends in a null result, and the caller adds no message of its
    // own for it.
    SceneObject* o = run.Object(s.target.object);
    if (!o)
        return nullptr;
    Component* c = run.ComponentOf(*o, s.component);
    if (!c)
        return nullptr;
    const TypeInfo* type = run.engine.Registry()->TypeOf(*c);
    // A field counts as an input action when its codec is this very object, so the test compares
    // addresses, not type names.
    const FieldCodec* property = &FieldCodecFor<InputActionProperty>::Get();
    std::vector<const FieldInfo*> fields;
    for (const FieldInfo& f : type ? type->fields : kNoFields) {
        if (f.codec == property && (s.field.empty() || f.name == s.field))
            fields.push_back(&f);
    }
    // Collects the names of all input action fields, whatever `field` asks for, so that a failure
    // can list the choices.
    std::vector<std::string> names;
    for (const FieldInfo& f : type ? type->fields : kNoFields) {
        if (f.codec == property)
            names.push_back(f.name);
    }
    const std::string who = "'" + PathOf(*o) + "' " + s.component;
    // Exactly one field must be left. With two such fields and no `field` given, both match and
    // the message asks for one; with a misspelt `field` none matches and the message lists the two
    // names.
    if (fields.size() != 1) {
        const std::string list = names.empty() ? "none" : JoinNames(names);
        if (!s.field.empty())
            run.Fail(&s, who + " has no input action field " + DoubleQuoted(s.field) +
                             " (its input action fields: " + list + ")");
        else
            run.Fail(&s, who + (names.empty()
                                    ? " has no input action field"
                                    : " has several input action fields: give \"field\" (" + list + ")"));
        return nullptr;
    }
    // The cast relies on the codec test above: it is what shows that the address inside the
    // component holds an InputActionProperty.
    InputAction* action = static_cast<InputActionProperty*>(fields.front()->address(c))->Action();
    if (!action)
        run.Fail(&s, who + "." + fields.front()->name + " holds no input action");
    return action;
}

}  // namespace

// {"do": "action", "name": "Fire", "press": true, "frames": 3} and its variants; the action
// is named, or it is the one a component's field holds ("object", "component", "field").
std::unique_ptr<Step> ActionStep::Parse(StepParser& in) {
    auto s = std::make_unique<ActionStep>();
    // Any one of the three keys selects the component form, so "field" alone still makes "object"
    // and "component" required.
    const bool byComponent = in.Has("object") || in.Has("component") || in.Has("field");
    if (in.Has("name") && byComponent) {
        in.Error(
            "an action step names the action (\"name\") or the component that owns it (\"object\", "
            "\"component\", \"field\"), not both");
        return s;
    }
    if (byComponent) {
        s->target.object = in.Required("object");
        s->component = in.Required("component");
        s->field = in.String("field");
    } else if (!in.Has("name")) {
        in.Error(
            "\"name\" is required (or \"object\" and \"component\": the action a component's field holds)");
        return s;
    } else {
        s->actionName = in.Required("name");
    }
    // Counts the modes instead of stopping at the first, so that "press" together with "hold"
    // gives 2 and is refused, just as 0 is.
    int modes = 0;
    for (const char* mode : {"press", "hold", "release", "value"}) {
        if (in.Has(mode)) {
            ++modes;
            s->actionMode = mode;
        }
    }
    if (modes != 1) {
        in.Error("an action step gives exactly one of \"press\", \"hold\", \"release\" and \"value\"");
        return s;
    }
    if (s->actionMode == "value") {
        // Run reads the value without testing its shape again, beyond telling a list from a
        // number, so other shapes have to be reported here.
        const nlohmann::json& v = in.Value("value");
        const bool pair = v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number();
        if (!v.is_number() && !pair)
            in.ErrorAt("value", "must be a number or a list of two numbers [x, y]");
        s->actionValue = v;
        // A value without "frames" gets 0, which Run takes as leaving the value on. A press
        // defaults to 1 instead, because it has to end.
        s->frames = in.Int("frames", 0, 1);
    } else {
        in.RequireTrue(s->actionMode);
        if (s->actionMode == "press")
            s->frames = in.Int("frames", 1, 1);
        else if (in.Has("frames"))
            in.ErrorAt("frames", "goes with \"press\" or \"value\" only");
    }
    return s;
}

std::string ActionStep::Text() const {
    // Reads like "action of Gun/Shooter.fire hold" for the component form, or "action 'Move' value
    // [0.5,0.25]" for a named action.
    std::string d = (actionName.empty() ? "action of " + target.object + "/" + component +
                                              (field.empty() ? "" : "." + field) + " "
                                        : "action '" + actionName + "' ") +
                    actionMode;
    if (actionMode == "value")
        d += " " + actionValue.dump();
    if (frames > 0 && actionMode != "hold" && actionMode != "release")
        d += " for " + FramesText(frames);
    return d;
}

bool ActionStep::Run(RunContext& run) const {
    std::string known;
    InputAction* action = nullptr;
    // An empty name marks the component form. A failed lookup there has already been reported, so
    // it returns at once; a failed lookup by name falls through to the message that lists the
    // known actions.
    if (actionName.empty()) {
        action = ActionOfComponent(run, *this);
        if (!action)
            return false;
    } else {
        action = FindInputAction(run.engine, actionName, known);
    }
    if (!action) {
        run.Fail(this,
                 "no input action named '" + actionName + "'" +
                     (known.empty() ? std::string(" (the scene has none)") : " (there are: " + known + ")"));
        return false;
    }
    // This comes before the modes are told apart, so "release" fails on a disabled action as well.
    if (!action->IsEnabled()) {
        run.Fail(this, "input action '" + (actionName.empty() ? action->name : actionName) +
                           "' is not enabled: no component uses it now");
        return false;
    }
    if (actionMode == "release") {
        action->StopSimulating();
        return true;
    }
    // A number given to a two-axis action is its x.
    const nlohmann::json& v = actionValue;
    // Press and hold count as 1. A value of 0.5 on a two-axis action gives value 0.5 and axis
    // (0.5, 0), while [0.2, 0.8] gives value 0 and axis (0.2, 0.8). For press and hold the stored
    // JSON is null, so the list branch below is not taken.
    const float value = actionMode != "value" ? 1.0f : v.is_array() ? 0.0f : v.get<float>();
    Vec2 axis = action->type == InputAction::Type::TwoAxis ? Vec2(value, 0.0f) : Vec2(0.0f);
    if (v.is_array())
        axis = Vec2(v[0].get<float>(), v[1].get<float>());
    action->Simulate(value, axis);
    // Zero frames can only be a value meant to last here, since a press has at least one frame; a
    // later "release" ends it.
    if (actionMode == "hold" || frames == 0)
        return true;
    if (!run.Frames(frames))
        return false;
    // The extra frame lets the scene run once with the action let go before the next step. A press
    // with "frames" 3 therefore takes 4 frames in all.
    action->StopSimulating();
    return run.Frame();
}

void ActionStep::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".object", out);
}

const StepType& ActionStepType() {
    // The keys are described one by one here. That exactly one mode is given, and that "name"
    // excludes the component keys, is enforced in Parse.
    static const StepType type{
        .word = "action",
        .family = StepFamily::Input,
        .keysText =
            "`name`, or `object`, `component` and `field`; one of `press`, `hold`, `release`, `value`; "
            "`frames`",
        .help = "drives an input action, by its name or as the component that owns it holds it (below)",
        .keys = {TextKey("name",
                         "The input action's name (a shared action's id or name, or a component's action)"),
                 ObjectKey("The object whose component owns the action"),
                 ComponentKey("The component that owns the action"),
                 TextKey("field", "The component's input action field (needed when it has several)"),
                 TrueKey("press", "Press it for frames (1), then let go"),
                 TrueKey("hold", "Press it until released"), TrueKey("release", "Let it go"),
                 AnyKey("value", "A number, or [x, y] for a two-axis action",
                        {{"anyOf",
                          {{{"type", "number"}},
                           {{"type", "array"},
                            {"minItems", 2},
                            {"maxItems", 2},
                            {"items", {{"type", "number"}}}}}}}),
                 IntegerKey("frames", 1, "Frames it stays pressed or at the value")},
        .parse = &ActionStep::Parse,
    };
    return type;
}

}  // namespace keyhole
