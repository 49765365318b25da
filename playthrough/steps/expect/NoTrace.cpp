/*
 * Forbids matching trace entries from this step on, by the same means as the log version: Parse
 * reads a filter and an optional frame limit, and Run hands them to the trace watcher as a
 * standing rule.
 */
#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/expect/Expectations.h"

namespace keyhole {

std::unique_ptr<Step> NoTraceExpectation::Parse(StepParser& in) {
    auto s = std::make_unique<NoTraceExpectation>();
    s->filter.Parse(in);
    // Left out, this is -1, which no script can give because the least accepted count is 1.
    s->forFrames = in.Int("frames", -1, 1);
    return s;
}

std::string NoTraceExpectation::Text() const {
    return "expect no trace " + filter.traceKind + filter.Where();
}

// In force from here on: the trace watcher fails the run when such an entry comes.
bool NoTraceExpectation::Run(RunContext& run) const {
    // The limit counts from the frame in which the step runs, not from the start of the run: 20
    // frames asked for at frame 300 end at 320.
    const int64_t until = forFrames >= 0 ? run.FrameCount() + forFrames : INT64_MAX;
    // The rule keeps a pointer to this step and calls back into its filter, so the step may not be
    // destroyed while the rule can still be tried.
    run.Trace().AddNever({this, [this](const TraceEntry& e) { return filter.Matches(e); }, until});
    return true;
}

const StepType& NoTraceExpectationType() {
    static const StepType type{
        .word = "noTrace",
        .family = StepFamily::Expectation,
        .keysText = "`kind`, `object`, `contains`, `frames`",
        .help =
            "no trace entry of that kind (on that object, containing that text) is recorded from this step "
            "on (or within the next `frames` frames)",
        .keys = {TraceKindKey(), TraceObjectKey(), TraceContainsKey(),
                 IntegerKey("frames", 1, "Frames it stays in force (to the end of the run when left out)")},
        .needs = kNeedsPastTrace,
        .parse = &NoTraceExpectation::Parse,
    };
    return type;
}

}  // namespace keyhole
