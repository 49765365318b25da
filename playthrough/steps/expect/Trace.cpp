/*
 * Waits for a matching trace entry that comes after the one the previous trace expectation
 * matched. Run leaves the search and the waiting to the watcher's Await under the cursor name
 * "trace", and on a miss builds a report from the entries past that cursor. Successive steps
 * therefore check an order of events.
 */
#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/expect/Expectations.h"

namespace keyhole {

std::unique_ptr<Step> TraceExpectation::Parse(StepParser& in) {
    auto s = std::make_unique<TraceExpectation>();
    s->filter.Parse(in);
    // -1 marks a key left out, as 0 is a valid wait; Run passes it to run.Within to get the number
    // of frames to use.
    s->within = in.Int("within", -1, 0);
    return s;
}

std::string TraceExpectation::Text() const {
    return "expect trace " + filter.traceKind + filter.Where();
}

// An entry after the one the previous trace expectation matched (the "trace" cursor);
// waits like a log expectation.
bool TraceExpectation::Run(RunContext& run) const {
    TraceWatcher& trace = run.Trace();
    const int wait = run.Within(within);
    // Taken before Await, because frames pass during the wait and the report needs both ends of
    // the span.
    const int64_t startFrame = run.FrameCount();
    if (trace.Await("trace", wait, [this](const TraceEntry& e) { return filter.Matches(e); }))
        return true;
    // Await can also come back false because the run has failed in the meantime; returning here
    // keeps that failure from being followed by a misleading "no such trace entry".
    if (run.Failed())
        return false;
    const size_t cursor = trace.Cursor("trace");
    std::string r = "no such trace entry within " + std::to_string(wait) + " frames (frames " +
                    std::to_string(startFrame) + " to " + std::to_string(run.FrameCount()) + ")\n";
    // Looked up by kind alone, so an entry with the right kind but the wrong object or text can
    // show up as a near miss.
    const std::string seen = trace.Latest(filter.traceKind, cursor);
    r += seen.empty() ? "  no " + filter.traceKind + " entries since the previous expected one\n"
                      : "  latest " + filter.traceKind + " entries since the previous expected one:\n" + seen;
    run.Fail(this, r);
    return false;
}

const StepType& TraceExpectationType() {
    static const StepType type{
        .word = "trace",
        .family = StepFamily::Expectation,
        .keysText = "`kind`, `object`, `contains`, `within`",
        .help =
            "a trace entry of that kind (`sound`, `material`, `light`, `active`, `ui`, `haptic`, …), on that "
            "object when given, whose text contains `contains`, is recorded **after the entry matched by the "
            "previous `trace` expectation**; waits like `log`",
        .keys = {TraceKindKey(), TraceObjectKey(), TraceContainsKey(),
                 WithinKey("Frames it may wait (the script's within when left out)")},
        .needs = kNeedsPastTrace,
        .parse = &TraceExpectation::Parse,
    };
    return type;
}

}  // namespace keyhole
