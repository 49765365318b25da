/*
 * Checks which object is the parent of another, or that it has none. The JSON value `equals`
 * carries both cases from Parse to Run: a string names the parent, and null asks for a root
 * object. Run compares through SameObjectName, so a full path or a bare last name will do.
 */
#include "playthrough/RunContext.h"
#include "playthrough/SceneQuery.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/expect/Expectations.h"
#include "playthrough/steps/expect/ObjectName.h"

namespace keyhole {

std::unique_ptr<Step> ParentExpectation::Parse(StepParser& in) {
    auto s = std::make_unique<ParentExpectation>();
    s->target.object = in.Required("object");
    // Has comes first because null is a meaningful value here: a missing key is an error, while an
    // explicit null is accepted.
    if (!in.Has("equals") || !(in.Value("equals").is_null() || in.Value("equals").is_string()))
        in.Error("\"equals\" (the parent's path, or null for a root object) is required");
    else
        s->equals = in.Value("equals");
    s->within = in.Int("within", 0, 0);
    return s;
}

std::string ParentExpectation::Text() const {
    return "expect " + target.object + " parent == " + equals.dump();
}

bool ParentExpectation::Run(RunContext& run) const {
    return run.Poll(*this, within, [&](bool&) -> std::string {
        SceneObject* o = run.Object(target.object);
        if (!o)
            return "x";
        const Transform* parent = o->GetTransform().Parent();
        const std::string actual = parent ? PathOf(parent->Owner()) : std::string();
        // The null test must come before get<std::string>(), which throws on a null value. For a
        // parent at "Room/Desk", both "Room/Desk" and "Desk" match; "Old/Desk" does not, because a
        // name with a slash has to equal the whole path.
        if (equals.is_null() ? parent == nullptr
                             : parent && SameObjectName(equals.get<std::string>(), actual))
            return {};
        return "'" + PathOf(*o) + "' " + (parent ? "is a child of '" + actual + "'" : "is a root object");
    });
}

void ParentExpectation::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".object", out);
    // With null there is no second object to name. A bare name is passed on as written, not turned
    // into a path.
    if (equals.is_string())
        out.push_back({equals.get<std::string>(), where + ".equals"});
}

const StepType& ParentExpectationType() {
    static const StepType type{
        .word = "parent",
        .family = StepFamily::Expectation,
        .keysText = "`object`, `equals` (a path, or `null`), `within` (0)",
        .help = "the object's parent is that object (by path or bare name), or it is a root object",
        .keys = {ObjectKey(),
                 AnyKey("equals", "The parent's path (or bare name), or null for a root object",
                        {{"type", {"string", "null"}}}),
                 WithinKey()},
        .parse = &ParentExpectation::Parse,
    };
    return type;
}

}  // namespace keyhole
