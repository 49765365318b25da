/*
 * Compares one described field of a component with a JSON value from the script. Parse collects
 * the address (object, component, field) and the expected value. Run resolves that address through
 * the scene and the type registry on each poll, reads the field as JSON and leaves the comparison
 * to FieldMatches. The callback's empty text means a match; any other text becomes the explanation
 * of the failure.
 */
#include "engine/ClosestName.h"
#include "engine/Reflection.h"
#include "playthrough/RunContext.h"
#include "playthrough/SceneQuery.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/expect/Expectations.h"

namespace keyhole {

std::unique_ptr<Step> FieldExpectation::Parse(StepParser& in) {
    auto s = std::make_unique<FieldExpectation>();
    s->target.object = in.Required("object");
    s->component = in.Required("component");
    s->field = in.Required("field");
    if (!in.Has("equals"))
        in.Error("\"equals\" is required");
    else
        s->equals = in.Value("equals");
    // The default comes from the member's own initialiser, 0.001, so the struct is the place to
    // change it; the key's help text repeats the number.
    s->tolerance = in.Number("tolerance", s->tolerance);
    s->within = in.Int("within", 0, 0);
    return s;
}

std::string FieldExpectation::Text() const {
    return "expect " + target.object + "/" + component + "." + field + " == " + equals.dump();
}

bool FieldExpectation::Run(RunContext& run) const {
    return run.Poll(*this, within, [&](bool& hard) -> std::string {
        // Component, type and field are looked up again on each poll, so no pointer is kept across
        // a frame in which the object could be destroyed.
        Component* c = run.ComponentAt(target.object, component);
        if (!c)
            return "x";
        const TypeInfo* type = run.engine.Registry()->TypeOf(*c);
        const FieldInfo* f = type ? type->FindField(field) : nullptr;
        if (!f) {
            // More frames cannot add a field to a type, so this ends the wait early. A component
            // without a registered type lands here too, with an empty list of names to suggest
            // from.
            hard = true;
            std::vector<std::string> names;
            if (type) {
                for (const auto& fi : type->fields)
                    names.push_back(fi.name);
            }
            return component + " describes no field " + DoubleQuoted(field) + DidYouMean(field, names);
        }
        const nlohmann::json actual = ReadField(*c, *f);
        std::string why;
        // `why` carries the comparison's own account of the mismatch and is placed after the
        // field's name in the message below.
        if (FieldMatches(equals, actual, tolerance, &why))
            return {};
        return "expected " + equals.dump() + ", but " + field + " " + why;
    });
}

void FieldExpectation::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".object", out);
}

const StepType& FieldExpectationType() {
    static const StepType type{
        .word = "field",
        .family = StepFamily::Expectation,
        .keysText = "`object`, `component`, `field`, `equals`, `tolerance` (0.001), `within` (0)",
        .help =
            "the described field, read through the type registry, has the value; numbers (and each "
            "entry of a vector or colour) may be off by `tolerance`, and `{\"between\": [low, high]}` "
            "takes any number in that range. A failure shows the whole value and the entries that are off",
        .keys =
            {ObjectKey(), ComponentKey(), TextKey("field", "A described field of the component"),
             AnyKey(
                 "equals",
                 "The expected value, JSON as the field reads, or {\"between\": [low, high]} for a number"),
             NumberKey("tolerance", "How far off a number may be (0.001)", 0.0), WithinKey()},
        .parse = &FieldExpectation::Parse,
    };
    return type;
}

}  // namespace keyhole
