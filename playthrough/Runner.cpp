/*
 * Drives a script as one loop over a single RunContext, which holds the state of the run. A
 * failure leaves the loop early, but control still passes through StepsDone and Finish, so the
 * caller gets a result either way. Finish empties the context's result, so a runner serves one
 * Run.
 */
#include "playthrough/Runner.h"

#include "playthrough/RunContext.h"

namespace keyhole {

std::string RunResult::OutputText() const {
    std::string out;
    for (const auto& l : output) {
        out += l;
        out += '\n';
    }
    return out;
}

PlaythroughRunner::PlaythroughRunner(Engine& engine, const Playthrough& playthrough, RunOptions options)
    : run_(std::make_unique<RunContext>(engine, playthrough, std::move(options))) {}

PlaythroughRunner::~PlaythroughRunner() = default;

RunResult PlaythroughRunner::Run() {
    RunContext& run = *run_;
    const std::vector<StepPtr>& steps = run.script.steps;
    run.Start();
    if (run.Options().devicesFromHook) {
        for (const StepPtr& s : steps) {
            if ((s->type->needs & kDrivesDevices) && !(s->type->needs & kReplayedByDriver)) {
                run.Fail(s.get(),
                         "the step drives the player's hands, head or devices, which come from "
                         "elsewhere in this run");
                break;
            }
        }
    }
    for (size_t i = 0; i < steps.size() && !run.Failed(); ++i) {
        const Step& s = *steps[i];
        // An error logged by the previous action fails the run unless the expectations
        // that follow it expect it.
        if (!s.IsExpectation() && !run.Log().CheckErrors())
            break;
        run.Begin(s, i);
        // Failed is asked as well, so a step that returns true after a failure is not counted.
        if (!s.Run(run) || run.Failed())
            break;
        ++run.Result().stepsRun;
        if (s.IsExpectation())
            ++run.Result().expectationsHeld;
    }
    run.StepsDone();
    if (!run.Failed()) {
        if (run.Log().CheckErrors()) {
            // Reaching the limit here ends settling without a failure: with 10 settle frames and 4
            // left in the budget, 4 run.
            for (int i = 0; i < run.script.settleFrames && !run.Failed() && !run.AtLimit(); ++i)
                run.Frame();
        }
        // Covers errors logged during the settle frames, before Finish takes the verdict.
        run.Log().CheckErrors();
    }
    return run.Finish();
}

}  // namespace keyhole
