/*
 * Stamps each line with the log's current frame and time and hands it to the registered sinks in
 * the order they were added. The stream and file sinks turn it into escaped text, while the memory
 * sink compares and returns the raw text. Sinks may log or unregister while being written to, so
 * Log::Write works from copies of the sink list and uses writing_ to protect the storage it
 * reuses.
 */
#include "engine/Log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "engine/TextEscape.h"

namespace keyhole {

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "INFO";
        case LogLevel::Warning:
            return "WARN";
        case LogLevel::Error:
            return "ERROR";
    }
    // Reached only by a value outside the enumerators.
    return "INFO";
}

std::string FormatLogLine(const LogLine& line) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[frame %lld t=%.3f] ", static_cast<long long>(line.frame), line.time);
    return std::string(stamp) + LogLevelName(line.level) + " " + EscapeText(line.text);
}

void StreamLogSink::Write(const LogLine& line) {
    if (withStamp_) {
        out_ << FormatLogLine(line) << '\n';
    } else {
        out_ << EscapeText(line.text) << '\n';
    }
}

struct FileLogSink::Impl {
    std::ofstream out;
};

FileLogSink::FileLogSink(const std::string& path) : impl_(std::make_unique<Impl>()) {
    impl_->out.open(path, std::ios::out | std::ios::app);
    if (!impl_->out)
        throw std::runtime_error("cannot open log file '" + path + "' for writing");
}

// Defined here because unique_ptr needs the complete Impl to delete it.
FileLogSink::~FileLogSink() = default;

void FileLogSink::Write(const LogLine& line) {
    impl_->out << FormatLogLine(line) << '\n';
    // Flushed per line so that written lines do not wait in the stream's buffer if the program
    // dies.
    impl_->out.flush();
}

std::vector<std::string> MemoryLogSink::Texts() const {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const auto& l : lines)
        out.push_back(l.text);
    return out;
}

int MemoryLogSink::Count(std::string_view text) const {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == text; }));
}

void Log::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Log::Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, std::string_view text) {
    if (sinks_.empty())
        return;
    if (writing_) {
        // A sink writing to the log: the reused line and list are in use.
        const LogLine line{level, std::string(text), frame_, time_};
        // Nested lines go out at once: with sinks A and B, if A logs "y" while receiving "x", B
        // gets "y" before "x".
        const auto sinks = sinks_;
        for (LogSink* s : sinks)
            s->Write(line);
        return;
    }
    // The line and the list of sinks (copied so that a sink may remove itself while being
    // written to) reuse their storage from line to line.
    struct Writing {
        // Clears the flag even when a sink throws; left set, every later line would take the
        // nested path.
        bool& flag;
        ~Writing() { flag = false; }
    } writing{writing_};
    writing_ = true;
    line_.level = level;
    line_.text.assign(text);
    line_.frame = frame_;
    line_.time = time_;
    writingTo_.assign(sinks_.begin(), sinks_.end());
    for (LogSink* s : writingTo_)
        s->Write(line_);
}

void Log::AddSink(LogSink* sink) {
    if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end())
        sinks_.push_back(sink);
}

void Log::RemoveSink(LogSink* sink) {
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

}  // namespace keyhole
