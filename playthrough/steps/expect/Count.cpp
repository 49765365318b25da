/*
 * Counts the active scene objects with a given name, tag or both and compares the number with the
 * expected one. Parse demands at least one of the two filters, and Run gives Poll a check that
 * walks the scene's objects and returns an empty string on a match.
 */
#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/expect/Expectations.h"

namespace keyhole {

std::unique_ptr<Step> CountExpectation::Parse(StepParser& in) {
    auto s = std::make_unique<CountExpectation>();
    s->target.object = in.String("name");
    s->tag = in.String("tag");
    if (s->target.object.empty() && s->tag.empty())
        in.Error("give \"name\", \"tag\" or both");
    // The order matters: the value is read as a number only once it is known to be an integer. 3.0
    // is refused because JSON holds it as a float, and -1 because of its sign.
    if (!in.Has("equals") || !in.Value("equals").is_number_integer() || in.Value("equals").get<int64_t>() < 0)
        in.Error("\"equals\" (a whole number of at least 0) is required");
    else
        s->equals = in.Value("equals");
    s->within = in.Int("within", 0, 0);
    return s;
}

std::string CountExpectation::Text() const {
    return "expect " + equals.dump() + " objects" +
           (target.object.empty() ? "" : " named '" + target.object + "'") +
           (tag.empty() ? "" : " tagged '" + tag + "'");
}

// Objects active in the hierarchy count; templates never do.
bool CountExpectation::Run(RunContext& run) const {
    return run.Poll(*this, within, [&](bool&) -> std::string {
        // The count starts at zero inside the check, so a repeated check does not add to an
        // earlier result.
        int64_t n = 0;
        for (const auto& o : run.engine.GetScene().Objects()) {
            // Entries in the scene's list can be null and are skipped before they are used.
            if (!o || o->IsTemplate() || !o->ActiveInHierarchy())
                continue;
            // An empty filter lets everything through, and given both, an object must match both.
            // The name is compared with Name() as it stands and not looked up as a path.
            if ((target.object.empty() || o->Name() == target.object) && (tag.empty() || o->Tag() == tag))
                ++n;
        }
        // The match is exact, so too many fail as well as too few. With three objects named Coin,
        // one of them inactive, n is 2 and an expected 3 is not met.
        if (n == equals.get<int64_t>())
            return {};
        return std::to_string(n) + " such objects are active";
    });
}

void CountExpectation::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".object", out);
}

const StepType& CountExpectationType() {
    static const StepType type{
        .word = "count",
        .family = StepFamily::Expectation,
        .keysText = "`name`, `tag`, `equals`, `within` (0)",
        .help =
            "exactly `equals` scene objects that are active in the hierarchy (templates never count) have "
            "this name and this tag (give either or both); copies of a template share its name, so this "
            "counts them",
        .keys = {TextKey("name", "The counted objects' name"),
                 TextKey("tag", "The tag the counted objects carry"),
                 IntegerKey("equals", 0, "How many there are"), WithinKey()},
        .parse = &CountExpectation::Parse,
    };
    return type;
}

}  // namespace keyhole
