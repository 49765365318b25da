/*
 * Compares the number of matching trace entries recorded so far with an exact count. Run neither
 * plays a frame nor uses the "trace" cursor, so entries already matched by earlier expectations
 * count again, and the result depends on where the step stands in the script.
 */
#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/expect/Expectations.h"

namespace keyhole {

std::unique_ptr<Step> TraceCountExpectation::Parse(StepParser& in) {
    auto s = std::make_unique<TraceCountExpectation>();
    s->filter.Parse(in);
    // The tests run in this order because get<int64_t>() throws on a value such as a string. A
    // number written as 2.0 is refused too, since JSON holds it as a float; 0 is allowed and asks
    // that nothing matched.
    if (!in.Has("equals") || !in.Value("equals").is_number_integer() || in.Value("equals").get<int64_t>() < 0)
        in.Error("\"equals\" is required: the number of entries, a whole number of at least 0");
    else
        s->equals = in.Value("equals");
    return s;
}

std::string TraceCountExpectation::Text() const {
    return "expect " + equals.dump() + " trace " + filter.traceKind + " entries" + filter.Where();
}

// Checked at once, over every entry since the start of the run.
bool TraceCountExpectation::Run(RunContext& run) const {
    std::string seen;
    int64_t count = 0;
    for (const TraceEntry& e : run.Trace().Entries()) {
        if (filter.Matches(e)) {
            ++count;
            // Gathered during the count so that a failure can show the entries behind the number:
            // with 0 wanted and 2 found, the text says "2 matching trace entries so far, not 0"
            // and lists both.
            seen += "    " + Trace::Format(e) + "\n";
        }
    }
    // Relies on Parse having stored an integer in `equals`.
    const int64_t want = equals.get<int64_t>();
    if (count == want)
        return true;
    run.Fail(this, std::to_string(count) + " matching trace entries so far, not " + std::to_string(want) +
                       "\n" + (seen.empty() ? std::string("  none\n") : "  they are:\n" + seen));
    return false;
}

const StepType& TraceCountExpectationType() {
    static const StepType type{
        .word = "traceCount",
        .family = StepFamily::Expectation,
        .keysText = "`kind`, `object`, `contains`, `equals`",
        .help =
            "exactly `equals` trace entries of that kind (on that object, containing the text) were recorded "
            "since the start of the run; checked at once — the way to show that something did **not** happen "
            "(a second owner refused)",
        .keys = {TraceKindKey(), TraceObjectKey(), TraceContainsKey(),
                 IntegerKey("equals", 0, "The number of matching entries since the start of the run")},
        .needs = kNeedsPastTrace,
        .parse = &TraceCountExpectation::Parse,
    };
    return type;
}

}  // namespace keyhole
