/*
 * Waits for log lines that match a filter, looking only past the line that the previous log
 * expectation matched. Run handles the plain case and stops at the first match; when a count or
 * bound is given it hands over to RunCount, which collects the matches over a window of frames.
 * Both search from the "log" cursor and report what they matched through `log.Expected`, so the
 * order of log steps in a script matters. Failures quote the recent or matching lines to show what
 * came instead.
 */
#include <algorithm>

#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/expect/Expectations.h"

namespace keyhole {

namespace {

// The lines from `from` on that match, by index.
std::vector<size_t> MatchingLines(const LogWatcher& log, const LogFilter& filter, size_t from) {
    std::vector<size_t> out;
    // Indices run over the whole log, but reading starts at Base() at the earliest, so a smaller
    // `from` such as 0 is raised to it.
    for (size_t i = std::max(from, log.Base()); i < log.Size(); ++i) {
        if (filter.Matches(log[i]))
            out.push_back(i);
    }
    return out;
}

std::optional<size_t> FindLine(const LogWatcher& log, const LogFilter& filter, size_t from) {
    for (size_t i = std::max(from, log.Base()); i < log.Size(); ++i) {
        if (filter.Matches(log[i]))
            return i;
    }
    return std::nullopt;
}

}  // namespace

std::unique_ptr<Step> LogExpectation::Parse(StepParser& in) {
    auto s = std::make_unique<LogExpectation>();
    s->filter.Parse(in);
    // A default of -1 marks a key as left out, since given values start at 0. This keeps `count`
    // 0, meaning that the line must not appear, distinct from no count at all.
    s->within = in.Int("within", -1, 0);
    s->count = in.Int("count", -1, 0);
    s->atLeast = in.Int("atLeast", -1, 0);
    s->atMost = in.Int("atMost", -1, 0);
    if (s->count >= 0 && (s->atLeast >= 0 || s->atMost >= 0))
        in.Error("give \"count\" (exactly) or \"atLeast\"/\"atMost\" (bounds), not both");
    if (s->atLeast >= 0 && s->atMost >= 0 && s->atLeast > s->atMost)
        in.Error("\"atLeast\" is more than \"atMost\"");
    // The filter has already used the presence of "level" to choose its case; the value is stored
    // here, before the step is matched or worded.
    s->filter.level = in.Level();
    return s;
}

std::string LogExpectation::Text() const {
    std::string bounds;
    if (atLeast >= 0)
        bounds += " at least " + std::to_string(atLeast) + (atLeast == 1 ? " time" : " times");
    if (atMost >= 0)
        bounds += std::string(atLeast >= 0 ? " and" : "") + " at most " + std::to_string(atMost) +
                  (atMost == 1 ? " time" : " times");
    return "expect " + filter.Text() +
           (count >= 0 ? " " + std::to_string(count) + (count == 1 ? " time" : " times") : "") + bounds;
}

// The line must come after the one the previous log expectation matched (the "log" cursor).
bool LogExpectation::Run(RunContext& run) const {
    if (count >= 0 || atLeast >= 0 || atMost >= 0)
        return RunCount(run);
    LogWatcher& log = run.Log();
    const int wait = run.Within(within);
    const int64_t startFrame = run.FrameCount();
    // The log is searched before each frame and once more after the last, so a wait of 2 gives
    // three searches and two frames. A wait of 0 looks once and runs no frame.
    for (int f = 0;; ++f) {
        if (auto i = FindLine(log, filter, log.Cursor("log"))) {
            // The line is marked as expected before errors are checked, so a step that expects an
            // error line has claimed it by then.
            log.Expected(*i);
            // An error before the matched line can no longer be expected.
            if (log.ErrorBefore(*i))
                return log.CheckErrors();
            return true;
        }
        if (f == wait)
            break;
        // A false result means the run cannot go on, so the step stops without adding a message of
        // its own.
        if (!run.Frame())
            return false;
    }
    const size_t cursor = log.Cursor("log");
    std::string r = "not seen within " + std::to_string(wait) + " frames (frames " +
                    std::to_string(startFrame) + " to " + std::to_string(run.FrameCount()) + ")\n";
    r += log.PreviousExpected();
    // Searches again from the start of the readable log to tell a line that came too early from
    // one that never came; this points to steps in the wrong order.
    if (auto earlier = FindLine(log, filter, 0); earlier && *earlier < cursor) {
        r += "  it was logged earlier, at frame " + std::to_string(log[*earlier].frame) +
             ", before the previous expected line\n";
    }
    r += log.RecentLog(cursor, log.Size());
    run.Fail(this, r);
    return false;
}

// With "count" or "atMost" the whole window runs (it cannot be known sooner that no more
// lines come), unless there are already too many; "atLeast" alone holds once enough came.
bool LogExpectation::RunCount(RunContext& run) const {
    LogWatcher& log = run.Log();
    const int wait = run.Within(within);
    const int64_t startFrame = run.FrameCount();
    // Both forms become one range, with -1 for no upper limit: `count` 3 gives 3 to 3, `atLeast` 2
    // gives 2 and -1, and `atMost` 4 gives 0 to 4.
    const int least = count >= 0 ? count : std::max(atLeast, 0);
    const int most = count >= 0 ? count : atMost;
    // True only without an upper limit, so a step with `count` or `atMost` never stops early for
    // having enough. With `count` 2, a third matching line ends the wait through `tooMany`.
    auto enough = [&](size_t n) { return most < 0 && static_cast<int>(n) >= least; };
    auto tooMany = [&](size_t n) { return most >= 0 && static_cast<int>(n) > most; };
    std::vector<size_t> seen = MatchingLines(log, filter, log.Cursor("log"));
    for (int f = 0; f < wait && !tooMany(seen.size()) && !enough(seen.size()); ++f) {
        if (!run.Frame())
            return false;
        // The cursor does not move during the wait, so each pass counts the whole set again from
        // the same start instead of adding to the old one.
        seen = MatchingLines(log, filter, log.Cursor("log"));
    }
    if (static_cast<int>(seen.size()) >= least && !tooMany(seen.size())) {
        // Each counted line is claimed, in log order, so later log steps continue after the last
        // one. If none was needed and none came, nothing is claimed.
        for (size_t i : seen)
            log.Expected(i);
        return true;
    }
    std::string wanted = count >= 0    ? std::to_string(count)
                         : most < 0    ? "at least " + std::to_string(least)
                         : atLeast < 0 ? "at most " + std::to_string(most)
                                       : "from " + std::to_string(least) + " to " + std::to_string(most);
    // Picks the number that stands next to the noun, so that "at most 1" is followed by "line" and
    // "from 1 to 3" by "lines".
    const int shownCount = count >= 0 ? count : most >= 0 ? most : least;
    std::string r = "expected " + wanted + (shownCount == 1 ? " such line" : " such lines") + ", but " +
                    std::to_string(seen.size()) + " appeared (frames " + std::to_string(startFrame) + " to " +
                    std::to_string(run.FrameCount()) + ")\n";
    r += log.PreviousExpected();
    if (seen.empty())
        r += log.RecentLog(log.Cursor("log"), log.Size());
    for (size_t i : seen)
        r += "    " + FormatLogLine(log[i]) + "\n";
    run.Fail(this, r);
    return false;
}

const StepType& LogExpectationType() {
    static const StepType type{
        .word = "log",
        .family = StepFamily::Expectation,
        .keysText =
            "`line` or `contains` (or only `level`), `level`, `count` or `atLeast`/`atMost`, `within`",
        .help =
            "a log line equal to `line` (or containing `contains`), at `level` (`\"info\"` or `\"error\"`) "
            "when given, appears **after the line matched by the previous `log` expectation**; with only "
            "`level`, any line of that level does; when it is not there yet the run keeps going up to "
            "`within` "
            "frames. With `count`, the step runs the whole `within` window and holds when exactly `count` "
            "such "
            "lines appeared after the previous expected line (it fails at once when there are more); "
            "`atMost` likewise holds with no more than that many, and `atLeast` holds as soon as that many "
            "appeared",
        .keys = {TextKey("line", "The whole log line, without its frame stamp"),
                 TextKey("contains", "A part of the line"),
                 ChoiceKey("level", {"info", "error"}, "Only lines of this level"),
                 IntegerKey("count", 0, "The line appears exactly this many times within the window"),
                 IntegerKey("atLeast", 0, "The line appears at least this many times within the window"),
                 IntegerKey("atMost", 0, "The line appears at most this many times within the window"),
                 WithinKey("Frames it may wait (the script's within when left out)")},
        .needs = kNeedsLogCursor | kReportsOwnLog,
        .parse = &LogExpectation::Parse,
    };
    return type;
}

}  // namespace keyhole
