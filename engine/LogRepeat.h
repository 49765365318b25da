#pragma once
// Collapsing a flood of one log line: a required reference left empty and read every frame
// writes the same error line every frame for as long as the program runs. What a person
// reads shows every line as written until the same line has come kShownInFull times in a
// row; after that, at most one summary line every `summaryEveryFrames` frames while it goes
// on, and a last one when another line comes or the output ends. A summary is a line of its
// own ("--- 600 more of the same line, not shown (up to frame 605 t=10.083) ---") that no log
// line can look like (those begin with "[frame"); the counts add up exactly to the lines
// that came. Two objects that write the same line in one frame are both shown.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/Log.h"

namespace keyhole {

class LogRepeatCollapser {
public:
    /// Receives each formatted line to show.
    using Emit = std::function<void(const std::string&)>;

    /// How many times in a row a line is shown in full before the rest are counted.
    static constexpr int64_t kShownInFull = 5;

    explicit LogRepeatCollapser(int64_t summaryEveryFrames = 600) : every_(summaryEveryFrames) {}

    /// Shows `line` (formatted as FormatLogLine does), or counts it as a repeat of the line before.
    void Add(const LogLine& line, const Emit& emit);
    /// Shows the summary of repeats not shown yet (at the end of the output).
    void Flush(const Emit& emit);
    /// Lines counted as repeats of the current line and not yet summarised.
    int64_t Pending() const { return pending_; }

    /// "--- 42 more of the same line, not shown (up to frame 90 t=1.500) ---"
    static std::string Summary(const LogLine& last, int64_t times);

private:
    bool has_ = false;
    LogLine last_;
    int64_t run_ = 0;  ///< how many times in a row the current line came
    int64_t pending_ = 0;
    int64_t lastShownFrame_ = 0;
    int64_t every_;
};

/// A stream sink that collapses repeats (LogRepeatCollapser); flushes its summary when destroyed.
class CollapsingStreamLogSink : public LogSink {
public:
    explicit CollapsingStreamLogSink(std::ostream& out, int64_t summaryEveryFrames = 600)
        : out_(out), collapser_(summaryEveryFrames) {}
    ~CollapsingStreamLogSink() override;
    void Write(const LogLine& line) override;
    void Flush();

private:
    std::ostream& out_;
    LogRepeatCollapser collapser_;
};

}  // namespace keyhole
