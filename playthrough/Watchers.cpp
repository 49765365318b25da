/*
 * Turns what the engine logs and traces during a run into shown text, material for failure reports
 * and, for forbidden or unclaimed output, a failed run, all through the shared RunContext. Log
 * lines are pushed into the log watcher as they are written, while trace entries stay in the
 * engine's own vector until a flush picks them up. Log positions count from the start of the run
 * and survive the dropping of old lines; trace positions index the current vector directly. An
 * error line waits in a pending list until an expectation claims it or the error check fails the
 * run with it.
 */
#include "playthrough/Watchers.h"

#include <algorithm>

#include "playthrough/RunContext.h"
#include "playthrough/StepText.h"

namespace keyhole {

namespace {
// Lines a failure report shows at most.
constexpr size_t kRecentLines = 12;
}  // namespace

// SIZE_MAX is the neutral start for std::min, so with no cursors the caller's own bound stays in
// force.
size_t Cursors::Lowest() const {
    size_t lowest = SIZE_MAX;
    for (const auto& [name, at] : cursors_)
        lowest = std::min(lowest, at);
    return lowest;
}

LogWatcher::LogWatcher(RunContext& run) : run_(run) {
    // Creates the cursor at once: until a log expectation matches, the lowest position is then 0
    // and holds back dropping while a step still reads from it.
    cursors_["log"] = 0;
    run_.engine.log.AddSink(this);
}

LogWatcher::~LogWatcher() {
    if (attached_)
        run_.engine.log.RemoveSink(this);
}

// Clears the flag so that the destructor does not remove the sink a second time. The destructor
// itself does not show collapsed repeats; only this call does.
void LogWatcher::Detach() {
    run_.engine.log.RemoveSink(this);
    attached_ = false;
    repeats_.Flush([this](const std::string& text) { run_.Emit(text); });
}

void LogWatcher::Write(const LogLine& line) {
    run_.Trace().Flush();  // whatever was traced before this line came before it
    lines_.push_back(line);
    // What is shown collapses repeats; expectations still see every line.
    repeats_.Add(line, [this](const std::string& text) { run_.Emit(text); });
    // After a failure lines are still stored and shown, but they are no longer checked, queued as
    // errors or dropped.
    if (run_.Failed())
        return;
    // The index counts dropped lines too: with 40 dropped and 13 kept, the newest line is 52.
    const size_t index = Size() - 1;
    for (const Never<LogLine>& n : nevers_) {
        if (line.frame <= n.until && n.matches(line)) {
            run_.Fail(
                n.step,
                "the line appeared at frame " + std::to_string(line.frame) + ":\n    " + FormatLogLine(line),
                index);
            return;
        }
    }
    // An error line fails the run unless a log expectation among the ones that directly
    // follow the step that logged it (or that are waiting right then) matches it.
    if (line.level == LogLevel::Error && !run_.script.allowErrors)
        pending_.push_back({index, run_.Current(), !run_.Started()});
    // Must come after the error is queued, because the pending list is what keeps that line from
    // being dropped later.
    DropOldLines();
}

// Lowers the bound step by step. With 100 lines the report needs those from 88 on; a cursor at 40
// that is still read lowers that to 40, and a pending error at 30 to 30. Before the run has
// started nothing is dropped.
void LogWatcher::DropOldLines() {
    if (!run_.Started())
        return;
    size_t keep = Size() > kRecentLines ? Size() - kRecentLines : 0;
    if (run_.LogCursorStillRead(run_.StepIndex()))
        keep = std::min(keep, cursors_.Lowest());
    // Errors are appended in index order and erasing keeps that order, so the front is the oldest.
    if (!pending_.empty())
        keep = std::min(keep, pending_.front().index);
    // Each removal is matched by a step of the base, so the total size and the index of every kept
    // line stay the same.
    while (base_ < keep && !lines_.empty()) {
        lines_.pop_front();
        ++base_;
    }
}

void LogWatcher::ErrorExpected(size_t index) {
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [&](const PendingError& e) { return e.index == index; }),
                   pending_.end());
}

void LogWatcher::Expected(size_t index) {
    ErrorExpected(index);
    cursors_["log"] = index + 1;
    hasExpected_ = true;
    // A copy, because the line itself may be dropped once the cursor has passed it.
    lastExpected_ = (*this)[index];
}

bool LogWatcher::CheckErrors() {
    if (run_.Failed() || pending_.empty())
        return !run_.Failed();
    const PendingError e = pending_.front();
    const LogLine& line = (*this)[e.index];
    const std::string when = "at frame " + std::to_string(line.frame) +
                             (e.beforeRun ? " while the scene was built, before the first step" : "");
    run_.Fail(e.step,
              "an error was logged " + when +
                  " (expect it with a \"log\" expectation right after the step, or set \"allowErrors\": true "
                  "to allow errors):\n    " +
                  FormatLogLine(line),
              e.index);
    return false;
}

std::string LogWatcher::RecentLog(size_t from, size_t upTo) const {
    std::string out;
    upTo = std::min(upTo, Size());
    if (from >= upTo)
        return "  nothing was logged since then\n";
    const size_t kShown = kRecentLines;
    // With from 5 and upTo 30, 25 lines are too many, so the start is 18. Base() keeps the start
    // from reaching dropped lines, whose index would underflow the deque access.
    const size_t start = std::max(upTo - from > kShown ? upTo - kShown : from, Base());
    out += "  log since then" +
           std::string(start > from ? " (last " + std::to_string(kShown) + " lines)" : "") + ":\n";
    for (size_t i = start; i < upTo; ++i)
        out += "    " + FormatLogLine((*this)[i]) + "\n";
    return out;
}

std::string LogWatcher::PreviousExpected() const {
    if (!hasExpected_)
        return "  counting from the start of the run\n";
    return "  after the previous expected line " + DoubleQuoted(lastExpected_.text) + " at frame " +
           std::to_string(lastExpected_.frame) + "\n";
}

const std::vector<TraceEntry>& TraceWatcher::Entries() const {
    return run_.engine.trace.Entries();
}

void TraceWatcher::Flush() {
    const auto& entries = Entries();
    // Fewer entries than were already handled means the trace was cleared in between, so counting
    // starts over.
    if (entries.size() < flushed_)
        flushed_ = 0;
    for (size_t i = flushed_; i < entries.size() && !run_.Failed(); ++i) {
        for (const Never<TraceEntry>& n : nevers_) {
            if (entries[i].frame <= n.until && n.matches(entries[i])) {
                run_.Fail(n.step, "the trace entry appeared at frame " + std::to_string(entries[i].frame) +
                                      ":\n    " + Trace::Format(entries[i]));
                break;
            }
        }
    }
    // Showing is separate from checking: the entries are emitted even when the loop above stopped
    // at a failure.
    if (run_.Options().trace) {
        for (size_t i = flushed_; i < entries.size(); ++i) {
            const TraceEntry& e = entries[i];
            // Material and light state is rewritten every frame by some components;
            // only changes are shown.
            if (e.kind == "material" || e.kind == "light") {
                std::string& last = lastState_[e.kind + '\n' + e.object];
                if (last == e.text)
                    continue;
                last = e.text;
            }
            run_.Emit(Trace::Format(e));
        }
    }
    if (dropShown_) {
        for (size_t i = flushed_; i < entries.size(); ++i) {
            // Entries of earlier frames in the batch are copied as well, since a frame change is
            // noticed only by comparing with the last one kept. For 3 entries of frame 7 and then
            // 20 of frame 8, the first of frame 8 resets the count, which ends at 20 with the last
            // 16 kept.
            if (!lastFrame_.empty() && lastFrame_.back().frame != entries[i].frame) {
                lastFrame_.clear();
                lastFrameCount_ = 0;
            }
            ++lastFrameCount_;
            // Only the last ones can be shown: the rest are not copied.
            if (entries.size() - i <= kLastFrameShown ||
                entries[entries.size() - 1].frame != entries[i].frame) {
                lastFrame_.push_back(entries[i]);
                if (lastFrame_.size() > kLastFrameShown)
                    lastFrame_.pop_front();
            }
        }
    }
    flushed_ = entries.size();
    if (dropShown_) {
        run_.engine.trace.Clear();
        flushed_ = 0;
    }
}

std::string TraceWatcher::LastFrame(int64_t frame) const {
    // The frame's entries: those kept when the trace dropped them, then the ones still in it.
    std::vector<const TraceEntry*> shown;
    size_t count = 0;
    for (const TraceEntry& e : lastFrame_) {
        if (e.frame == frame)
            shown.push_back(&e);
    }
    // The kept entries may be fewer than the frame traced, so the full count is taken over.
    // Entries still in the trace are added below and are not among the kept ones, which were
    // cleared from it.
    if (!shown.empty())
        count = lastFrameCount_;
    for (const TraceEntry& e : Entries()) {
        if (e.frame != frame)
            continue;
        shown.push_back(&e);
        ++count;
    }
    if (shown.empty())
        return {};
    if (shown.size() > kLastFrameShown)
        shown.erase(shown.begin(), shown.end() - static_cast<std::ptrdiff_t>(kLastFrameShown));
    std::string out = "  trace of the last frame (frame " + std::to_string(frame);
    if (count > shown.size())
        out += ", its last " + std::to_string(shown.size()) + " of " + std::to_string(count) + " entries";
    out += "):\n";
    for (const TraceEntry* e : shown)
        out += "    " + Trace::Format(*e) + "\n";
    return out;
}

// Looks once before running any frame, so `within` 0 checks only what is already there, and 2
// gives three looks and two frames. The cursor moves only on a match and then also passes the
// entries skipped before it.
bool TraceWatcher::Await(const std::string& name, int within,
                         const std::function<bool(const TraceEntry&)>& matches) {
    size_t& cursor = Cursor(name);
    const auto& entries = Entries();
    // Each frame looks only at the entries that came since the last look.
    size_t from = cursor;
    for (int f = 0;; ++f) {
        // Goes back to the cursor when the trace shrank during a frame or the cursor moved beyond
        // the last look.
        if (from < cursor || from > entries.size())
            from = cursor;
        for (size_t i = from; i < entries.size(); ++i) {
            if (matches(entries[i])) {
                cursor = i + 1;
                return true;
            }
        }
        from = entries.size();
        if (f == within || !run_.Frame())
            return false;
    }
}

std::string TraceWatcher::Latest(const std::string& kind, size_t from) const {
    const auto& entries = Entries();
    std::string seen;
    int shown = 0;
    // Walks backwards with i one past the entry, so the unsigned index cannot wrap at 0; the entry
    // at `from` is included. Prepending puts the oldest of the shown entries first.
    for (size_t i = entries.size(); i > from && shown < 8; --i) {
        if (entries[i - 1].kind != kind)
            continue;
        seen = "    " + Trace::Format(entries[i - 1]) + "\n" + seen;
        ++shown;
    }
    return seen;
}

}  // namespace keyhole
