#pragma once
// The engine log: information and error lines, fanned out to sinks.
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace keyhole {

enum class LogLevel { Info, Warning, Error };

/// "INFO", "WARN" or "ERROR", as the console shows the level.
const char* LogLevelName(LogLevel level);

/// One line of the log: the text exactly as given, plus when it was written.
struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;
    int64_t frame = 0;  ///< frame count when written
    double time = 0.0;  ///< scaled seconds since start when written
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogLine& line) = 0;
};

/// Writes "[frame time] LEVEL text" lines to a stream (stdout by default).
class StreamLogSink : public LogSink {
public:
    explicit StreamLogSink(std::ostream& out, bool withStamp = true) : out_(out), withStamp_(withStamp) {}
    void Write(const LogLine& line) override;

private:
    std::ostream& out_;
    bool withStamp_;
};

/// Appends stamped lines to a file; throws std::runtime_error when the file cannot be opened.
class FileLogSink : public LogSink {
public:
    explicit FileLogSink(const std::string& path);
    ~FileLogSink() override;
    void Write(const LogLine& line) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Keeps every line in memory, for tests and playthrough expectations.
class MemoryLogSink : public LogSink {
public:
    void Write(const LogLine& line) override { lines.push_back(line); }
    /// Texts of all lines in order.
    std::vector<std::string> Texts() const;
    /// Number of lines whose text equals `text` exactly.
    int Count(std::string_view text) const;
    bool Contains(std::string_view text) const { return Count(text) > 0; }
    void Clear() { lines.clear(); }
    std::vector<LogLine> lines;
};

/// Formats a line as the console shows it: "[frame 12 t=0.200] INFO text", with control
/// characters and invalid UTF-8 in the text escaped (EscapeText), so every line is one line.
std::string FormatLogLine(const LogLine& line);

class Log {
public:
    void Info(std::string_view text);
    void Warning(std::string_view text);
    void Error(std::string_view text);
    void Write(LogLevel level, std::string_view text);
    /// Adds a sink; the log does not own it and it must outlive its registration.
    void AddSink(LogSink* sink);
    void RemoveSink(LogSink* sink);
    /// Frame and time stamped on lines written from now on.
    void SetClock(int64_t frame, double time) {
        frame_ = frame;
        time_ = time;
    }

private:
    std::vector<LogSink*> sinks_;
    int64_t frame_ = 0;
    double time_ = 0.0;
    bool writing_ = false;
    LogLine line_;
    std::vector<LogSink*> writingTo_;
};

}  // namespace keyhole
