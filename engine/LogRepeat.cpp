/*
 * Shortens runs of equal log lines, where equal means the same level and text as the line before.
 * Add either counts a line or shows it in full, and the stream sink supplies the callback that
 * prints.
 */
#include "engine/LogRepeat.h"

#include <ostream>

namespace keyhole {

std::string LogRepeatCollapser::Summary(const LogLine& last, int64_t times) {
    LogLine shown = last;
    shown.text = "(repeated " + std::to_string(times) + (times == 1 ? " time) " : " times) ") + last.text;
    return FormatLogLine(shown);
}

void LogRepeatCollapser::Add(const LogLine& line, const Emit& emit) {
    if (has_ && line.level == last_.level && line.text == last_.text) {
        ++pending_;
        last_.frame = line.frame;
        last_.time = line.time;
        // With an interval of 600, a line shown at frame 10 and repeated every frame gives
        // "repeated 600 times" at frame 610.
        if (line.frame - lastShownFrame_ >= every_) {
            emit(Summary(last_, pending_));
            pending_ = 0;
            lastShownFrame_ = line.frame;
        }
        return;
    }
    // Must come before last_ is replaced, since the summary describes the old line.
    Flush(emit);
    has_ = true;
    last_ = line;
    lastShownFrame_ = line.frame;
    emit(FormatLogLine(line));
}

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
