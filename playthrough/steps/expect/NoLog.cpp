/*
 * Forbids matching log lines from this step on by leaving a rule with the log watcher instead of
 * waiting itself. Parse fills the filter and the frame limit; Run registers both and succeeds at
 * once, so the script goes on while the rule stands.
 */
#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/expect/Expectations.h"

namespace keyhole {

std::unique_ptr<Step> NoLogExpectation::Parse(StepParser& in) {
    auto s = std::make_unique<NoLogExpectation>();
    s->filter.Parse(in);
    // -1 stands for a key left out, since a given count starts at 1; Text and Run both take a
    // negative value as no limit.
    s->forFrames = in.Int("frames", -1, 1);
    // Set after filter.Parse, so the level read here is the one that stays.
    s->filter.level = in.Level();
    return s;
}

std::string NoLogExpectation::Text() const {
    return "expect no " + filter.Text() +
           (forFrames >= 0 ? " for " + std::to_string(forFrames) + " frames" : "");
}

// In force from here on: the log watcher fails the run when such a line comes.
bool NoLogExpectation::Run(RunContext& run) const {
    // At frame 100 with `frames` 5 the rule ends at 105; with no limit it gets the largest 64-bit
    // number.
    const int64_t until = forFrames >= 0 ? run.FrameCount() + forFrames : INT64_MAX;
    // The lambda reads `filter` through `this`, so the step must outlive the rule.
    run.Log().AddNever({this, [this](const LogLine& line) { return filter.Matches(line); }, until});
    return true;
}

const StepType& NoLogExpectationType() {
    static const StepType type{
        .word = "noLog",
        .family = StepFamily::Expectation,
        .keysText = "`line` or `contains` (or only `level`), `level`, `frames`",
        .help =
            "no such line appears from this step to the end of the run (put it first to mean \"never\"), or, "
            "with `frames`, within the next `frames` frames; with only `level`, no line of that level does",
        .keys = {TextKey("line", "The whole log line, without its frame stamp"),
                 TextKey("contains", "A part of the line"),
                 ChoiceKey("level", {"info", "error"}, "Only lines of this level"),
                 IntegerKey("frames", 1, "Frames it stays in force (to the end of the run when left out)")},
        .parse = &NoLogExpectation::Parse,
    };
    return type;
}

}  // namespace keyhole
