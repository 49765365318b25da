#pragma once
// What a run watches while steps run: the log (every line, kept while an expectation can
// still reach it, with the never-expectations in force and the error lines not yet
// expected) and the trace (shown with --trace, checked against the never-expectations).
// Ordered expectations ("log", "trace", "haptic") each keep a named cursor: the first
// index the next expectation of that name may match.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/LogRepeat.h"
#include "engine/Trace.h"

namespace keyhole {

class RunContext;
class Step;

/// Named positions in a stream of log lines or trace entries, by index since the run began.
class Cursors {
public:
    /// The cursor of that name (0 until it is first moved).
    size_t& operator[](const std::string& name) { return cursors_[name]; }
    /// The smallest position of all cursors (SIZE_MAX when there is none).
    size_t Lowest() const;

private:
    std::map<std::string, size_t> cursors_;
};

/// A never-expectation: fails the run when a matching line or entry comes up to and
/// including frame `until`.
template <class Item>
struct Never {
    const Step* step;
    std::function<bool(const Item&)> matches;
    int64_t until;
};

/// The log as the run sees it: attached to the engine's log from the runner's construction on.
class LogWatcher : public LogSink {
public:
    explicit LogWatcher(RunContext& run);
    ~LogWatcher() override;
    LogWatcher(const LogWatcher&) = delete;
    LogWatcher& operator=(const LogWatcher&) = delete;

    /// The log cursor of ordered log expectations is Cursor("log").
    size_t& Cursor(const std::string& name) { return cursors_[name]; }
    /// Lines by index since the run began; indices from Base() on are kept.
    size_t Size() const { return base_ + lines_.size(); }
    size_t Base() const { return base_; }
    const LogLine& operator[](size_t index) const { return lines_[index - base_]; }

    /// A log expectation matched the line at `index`: it moves the "log" cursor past it,
    /// it is the previous expected line of later reports, and an error it is is expected.
    void Expected(size_t index);
    /// Marks an error line as expected without moving the cursor (a counted expectation).
    void ErrorExpected(size_t index);
    /// "  after the previous expected line "..." at frame 12" (or "counting from the start").
    std::string PreviousExpected() const;
    /// "  log since then:" and the last lines from `from` up to (not including) `upTo`.
    std::string RecentLog(size_t from, size_t upTo) const;
    /// A noLog expectation in force.
    void AddNever(Never<LogLine> never) { nevers_.push_back(std::move(never)); }
    /// The first error line not matched by a log expectation fails the run; false when it did
    /// (or the run had already failed).
    bool CheckErrors();
    /// The index of the first error line not yet expected, if one came before `index`.
    bool ErrorBefore(size_t index) const { return !pending_.empty() && pending_.front().index < index; }

    /// Stops watching and shows the repeats still collapsed.
    void Detach();

    void Write(const LogLine& line) override;

private:
    // Keeps what an expectation can still reach: from the cursors on while a step that reads
    // from them is still to come, from the first unmatched error, and the last lines for reports.
    void DropOldLines();

    struct PendingError {
        size_t index;
        const Step* step;
        bool beforeRun;
    };
    RunContext& run_;
    bool attached_ = true;
    std::deque<LogLine> lines_;
    size_t base_ = 0;
    LogRepeatCollapser repeats_;
    Cursors cursors_;
    bool hasExpected_ = false;
    LogLine lastExpected_;
    std::vector<Never<LogLine>> nevers_;
    std::vector<PendingError> pending_;
};

/// The engine's trace as the run sees it: shown (with --trace) as it comes, and checked
/// against the noTrace expectations in force.
class TraceWatcher {
public:
    explicit TraceWatcher(RunContext& run) : run_(run) {}

    /// Cursor("trace") for trace expectations, Cursor("haptic") for haptic ones.
    size_t& Cursor(const std::string& name) { return cursors_[name]; }
    const std::vector<TraceEntry>& Entries() const;
    void AddNever(Never<TraceEntry> never) { nevers_.push_back(std::move(never)); }
    /// Shows and checks the entries that came since the last flush; when no step reads past
    /// entries (and the run does not keep them), they are dropped afterwards.
    void Flush();
    void DropShown(bool drop) { dropShown_ = drop; }
    /// Waits, now and after each of up to `within` frames, for an entry that `matches` at or
    /// after the named cursor, and moves the cursor past it. False when none came (or the
    /// run failed meanwhile: RunContext::Failed says which).
    bool Await(const std::string& cursor, int within, const std::function<bool(const TraceEntry&)>& matches);
    /// The latest entries of `kind` after `from`, at most eight, one "    ..." line each.
    std::string Latest(const std::string& kind, size_t from) const;
    /// The entries of frame `frame` (the last kLastFrameShown of them), for a failure report:
    /// "  trace of the last frame (frame 12):" and one "    ..." line each; empty when that
    /// frame traced nothing.
    std::string LastFrame(int64_t frame) const;
    static constexpr size_t kLastFrameShown = 16;

private:
    RunContext& run_;
    Cursors cursors_;
    std::vector<Never<TraceEntry>> nevers_;
    std::map<std::string, std::string> lastState_;  // kind and object -> last traced state
    size_t flushed_ = 0;
    bool dropShown_ = false;
    // The last entries of the latest frame flushed, kept for a failure report once the
    // engine's trace has dropped them (dropShown_), with the number that frame traced.
    std::deque<TraceEntry> lastFrame_;
    size_t lastFrameCount_ = 0;
};

}  // namespace keyhole
