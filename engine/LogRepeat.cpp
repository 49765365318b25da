/*
 * Thins out runs of one repeated line: Add shows or counts each line, and Flush reports the count
 * still pending when the run or the output ends.
 */
#include "engine/LogRepeat.h"

#include <cstdio>
#include <ostream>

namespace keyhole {

std::string LogRepeatCollapser::Summary(const LogLine& last, int64_t times) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "frame %lld t=%.3f", static_cast<long long>(last.frame), last.time);
    return "--- " + std::to_string(times) + " more of the same line, not shown (up to " + stamp + ") ---";
}

void LogRepeatCollapser::Add(const LogLine& line, const Emit& emit) {
    if (has_ && line.level == last_.level && line.text == last_.text) {
        // With one line per frame from frame 1 and every_ at 600, frames 1 to 5 are shown; frame
        // 605 brings the first summary, counting 600.
        if (++run_ <= kShownInFull) {
            lastShownFrame_ = line.frame;
            emit(FormatLogLine(line));
            return;
        }
        ++pending_;
        last_.frame = line.frame;
        last_.time = line.time;
        if (line.frame - lastShownFrame_ >= every_) {
            emit(Summary(last_, pending_));
            pending_ = 0;
            lastShownFrame_ = line.frame;
        }
        return;
    }
    // Must precede the assignment to last_, which the summary of the old run reads.
    Flush(emit);
    has_ = true;
    run_ = 1;
    last_ = line;
    lastShownFrame_ = line.frame;
    emit(FormatLogLine(line));
}

// Leaves run_ and last_ alone, so the same line coming again is still counted as a repeat.
void LogRepeatCollapser::Flush(const Emit& emit) {
    if (pending_ > 0)
        emit(Summary(last_, pending_));
    pending_ = 0;
}

CollapsingStreamLogSink::~CollapsingStreamLogSink() {
    Flush();
}

void CollapsingStreamLogSink::Write(const LogLine& line) {
    collapser_.Add(line, [this](const std::string& text) { out_ << text << '\n'; });
}

void CollapsingStreamLogSink::Flush() {
    collapser_.Flush([this](const std::string& text) { out_ << text << '\n'; });
}

}  // namespace keyhole
