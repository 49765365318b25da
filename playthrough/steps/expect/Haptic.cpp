/*
 * Waits for a haptic impulse of a given strength and length on one of the player's controllers.
 * Run first gathers the names under which that hand's impulses can be traced, then has the trace
 * watcher wait for an entry that HapticMatches accepts. Strength and length are read back from the
 * entry's text, so the wording and rounding of that text are part of the contract. On a timeout
 * Run reports the names it looked for and the latest haptic entries.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/FieldCodec.h"
#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/expect/Expectations.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRNode.h"

namespace keyhole {

namespace {

// Haptic impulses are traced under the device's node ("LeftHand") or the name of the
// controller object that sent them; this is the hand's set of names.
std::vector<std::string> HapticNamesOf(Engine& engine, PlayerHand hand) {
    // The node's name goes in first, so the list is never empty even when the scene has no
    // matching controller.
    const XRNode node = hand == PlayerHand::Left ? XRNode::LeftHand : XRNode::RightHand;
    std::vector<std::string> names{XRNodeName(node)};
    for (const auto& o : engine.GetScene().Objects()) {
        if (!o || o->IsTemplate())
            continue;
        for (const auto& c : o->Components()) {
            // An object is added once for each pose driver on it that tracks this node; a repeated
            // name does not change the search in HapticMatches.
            if (auto* d = dynamic_cast<TrackedPoseDriver*>(c.get()); d && d->trackedNode == node)
                names.push_back(o->Name());
        }
    }
    return names;
}

// Whether a trace entry is an impulse to one of `names` that fits the expectation.
bool HapticMatches(const HapticExpectation& s, const std::vector<std::string>& names, const TraceEntry& e) {
    if (e.kind != "haptic" || std::find(names.begin(), names.end(), e.object) == names.end())
        return false;
    float amplitude = 0.0f, duration = 0.0f;
    // Both numbers must be read, so an entry worded in another way is passed over rather than
    // compared as zeros.
    if (std::sscanf(e.text.c_str(), "impulse amplitude %f duration %f", &amplitude, &duration) != 2)
        return false;
    // The trace keeps two decimals; half of the last one is allowed on top of the tolerance.
    const double slack = s.tolerance + 0.005;
    return (!s.amplitude || std::fabs(amplitude - *s.amplitude) <= slack) &&
           (!s.duration || std::fabs(duration - *s.duration) <= slack);
}

}  // namespace

// An impulse a hand's controller received, matched within "tolerance".
std::unique_ptr<Step> HapticExpectation::Parse(StepParser& in) {
    auto s = std::make_unique<HapticExpectation>();
    s->hand = in.Hand();
    if (in.Has("amplitude")) {
        s->amplitude = in.Number("amplitude", 0.0);
        // Written as a negated range so that NaN, which fails every comparison, is rejected too.
        // The checks of duration and tolerance below are built the same way.
        if (!(*s->amplitude >= 0.0 && *s->amplitude <= 1.0))
            in.ErrorAt("amplitude", "must be from 0 to 1");
    }
    if (in.Has("duration")) {
        s->duration = in.Number("duration", 0.0);
        if (!(*s->duration >= 0.0 && *s->duration <= 1e6))
            in.ErrorAt("duration", "must be a number of seconds of at least 0");
    }
    s->tolerance = in.Number("tolerance", 0.01);
    if (!(s->tolerance >= 0.0))
        in.ErrorAt("tolerance", "must not be negative");
    s->within = in.Int("within", -1, 0);
    return s;
}

std::string HapticExpectation::Text() const {
    // The buffer starts out empty because the duration is appended at strlen(buf), which must also
    // work when no amplitude was given. Two %g values with their labels fit well within 96
    // characters.
    char buf[96] = "";
    if (amplitude)
        std::snprintf(buf, sizeof buf, " amplitude %g", *amplitude);
    if (duration) {
        const size_t used = std::strlen(buf);
        std::snprintf(buf + used, sizeof buf - used, " duration %g", *duration);
    }
    return std::string("expect haptic impulse on the ") + HandName(hand) + " hand" + buf;
}

// An impulse recorded after the one the previous haptic expectation matched (the "haptic"
// cursor); waits like `trace`.
bool HapticExpectation::Run(RunContext& run) const {
    TraceWatcher& trace = run.Trace();
    const int wait = run.Within(within);
    const int64_t startFrame = run.FrameCount();
    // The names are collected once, before the wait. A controller object created or renamed while
    // the step waits is not picked up under its new name.
    const std::vector<std::string> names = HapticNamesOf(run.engine, hand);
    if (trace.Await("haptic", wait, [&](const TraceEntry& e) { return HapticMatches(*this, names, e); }))
        return true;
    // If the run failed during the wait, that failure stands and no second message about a missing
    // impulse is added.
    if (run.Failed())
        return false;
    const std::string seen = trace.Latest("haptic", trace.Cursor("haptic"));
    run.Fail(this,
             "no such impulse on the " + std::string(HandName(hand)) + " hand (" + JoinNames(names) +
                 ") within " + std::to_string(wait) + " frames (frames " + std::to_string(startFrame) +
                 " to " + std::to_string(run.FrameCount()) + ")\n" +
                 (seen.empty() ? "  no haptic entries since the previous expected impulse\n"
                               : "  latest haptic entries since the previous expected impulse:\n" + seen));
    return false;
}

const StepType& HapticExpectationType() {
    static const StepType type{
        .word = "haptic",
        .family = StepFamily::Expectation,
        .keysText = "`hand`, `amplitude`, `duration`, `tolerance` (0.01), `within`",
        .help =
            "the hand's controller received an impulse of that amplitude (0 to 1) and duration (seconds), "
            "each within `tolerance` (any when left out), **after the impulse matched by the previous "
            "`haptic` expectation**; waits like `log`",
        .keys = {HandKey("The hand whose controller received the impulse"),
                 NumberKey("amplitude", "The impulse's amplitude, 0 to 1 (any when left out)", 0.0, 1.0),
                 NumberKey("duration", "The impulse's duration in seconds (any when left out)", 0.0),
                 NumberKey("tolerance", "How far off amplitude and duration may be (0.01)", 0.0),
                 WithinKey("Frames it may wait (the script's within when left out)")},
        .needs = kNeedsPastTrace,
        .parse = &HapticExpectation::Parse,
    };
    return type;
}

}  // namespace keyhole
