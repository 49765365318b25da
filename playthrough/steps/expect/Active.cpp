/*
 * Checks whether an object is active, by its own flag or by its state in the hierarchy. Parse
 * makes sure a boolean is expected, and Run hands Poll a check that returns an empty string when
 * the state matches and a text when it does not.
 */
#include "playthrough/RunContext.h"
#include "playthrough/SceneQuery.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/expect/Expectations.h"

namespace keyhole {

std::unique_ptr<Step> ActiveExpectation::Parse(StepParser& in) {
    auto s = std::make_unique<ActiveExpectation>();
    s->target.object = in.Required("object");
    // Only true and false pass, not 1 or "true": Run reads the value with get<bool>(), which
    // throws for other JSON types.
    if (!in.Has("equals") || !in.Value("equals").is_boolean())
        in.Error("\"equals\" (true or false) is required");
    else
        s->equals = in.Value("equals");
    s->inHierarchy = in.Bool("inHierarchy", false);
    s->within = in.Int("within", 0, 0);
    return s;
}

std::string ActiveExpectation::Text() const {
    return "expect " + target.object + (inHierarchy ? " active in hierarchy == " : " active == ") +
           equals.dump();
}

bool ActiveExpectation::Run(RunContext& run) const {
    return run.Poll(*this, within, [&](bool&) -> std::string {
        // The lookup is inside the check, so no object pointer is carried over from one check to
        // the next.
        SceneObject* o = run.Object(target.object);
        if (!o)
            return "x";
        const bool value = inHierarchy ? o->ActiveInHierarchy() : o->ActiveSelf();
        if (value == equals.get<bool>())
            return {};
        return std::string("'") + PathOf(*o) + "' is " + (value ? "active" : "inactive") +
               (inHierarchy ? " in the hierarchy" : "");
    });
}

void ActiveExpectation::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".object", out);
}

const StepType& ActiveExpectationType() {
    static const StepType type{
        .word = "active",
        .family = StepFamily::Expectation,
        .keysText = "`object`, `equals`, `inHierarchy` (false), `within` (0)",
        .help = "the object's own active flag (or its state in the hierarchy) is `equals`",
        .keys = {ObjectKey(), FlagKey("equals", "The expected active flag"),
                 FlagKey("inHierarchy", "Compare the state in the hierarchy instead of the own flag (false)"),
                 WithinKey()},
        .parse = &ActiveExpectation::Parse,
    };
    return type;
}

}  // namespace keyhole
