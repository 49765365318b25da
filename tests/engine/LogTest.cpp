// Log sinks and the trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Trace.h"
#include "tests/support/Files.h"

namespace keyhole {
namespace {

// Writes lines through a Log into memory, stream and file sinks and compares the exact text, then
// does the same for the trace. The Log stamps a line with the clock last set and passes it to each
// registered sink. An Engine sets that clock itself as it steps, while the other tests call
// SetClock by hand.
TEST(LogTest, MemorySinkKeepsLinesWithLevelAndClock) {
    Log log;
    MemoryLogSink sink;
    log.AddSink(&sink);
    log.AddSink(&sink);  // added once only
    log.Info("Door locked");
    log.SetClock(12, 0.2);
    log.Error("Drawer: ❌ no handle");
    // Two lines and not four, because a sink added twice is registered once.
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0].level, LogLevel::Info);
    EXPECT_EQ(sink.lines[1].level, LogLevel::Error);
    EXPECT_EQ(sink.lines[1].frame, 12);
    EXPECT_DOUBLE_EQ(sink.lines[1].time, 0.2);
    EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"Door locked", "Drawer: ❌ no handle"}));
    EXPECT_EQ(sink.Count("Door locked"), 1);
    // Contains compares whole lines, so a part of a line is no match.
    EXPECT_FALSE(sink.Contains("Door"));
    log.RemoveSink(&sink);
    log.Info("unseen");
    EXPECT_EQ(sink.lines.size(), 2u);
}

TEST(LogTest, StreamSinkFormatsWithAndWithoutStamp) {
    Log log;
    std::ostringstream stamped, plain;
    StreamLogSink a(stamped), b(plain, false);
    log.AddSink(&a);
    log.AddSink(&b);
    log.SetClock(12, 0.2);
    log.Info("⚡ FUSE BOX POWER ON");
    log.Error("oops");
    // Only the stamped form carries the level; the plain one is the bare text.
    EXPECT_EQ(stamped.str(), "[frame 12 t=0.200] INFO ⚡ FUSE BOX POWER ON\n[frame 12 t=0.200] ERROR oops\n");
    EXPECT_EQ(plain.str(), "⚡ FUSE BOX POWER ON\noops\n");
}

TEST(LogTest, SinkMayRemoveItselfWhileWritten) {
    Log log;
    struct OneShot : LogSink {
        Log* log = nullptr;
        int writes = 0;
        void Write(const LogLine&) override {
            ++writes;
            // Changes the sink list while the Log is writing to it. The sink behind this one must
            // still get the line.
            log->RemoveSink(this);
        }
    } once;
    once.log = &log;
    MemoryLogSink after;
    log.AddSink(&once);
    log.AddSink(&after);
    log.Info("a");
    log.Info("b");
    EXPECT_EQ(once.writes, 1);
    EXPECT_EQ(after.lines.size(), 2u);
}

TEST(LogTest, FileSinkAppendsStampedLines) {
    const testing::ScratchFolder folder("keyhole-log-");
    const std::filesystem::path& dir = folder.Path();
    const std::string path = (dir / "game.log").string();
    {
        // The block closes the file before the second sink opens it.
        Log log;
        FileLogSink sink(path);
        log.AddSink(&sink);
        log.SetClock(3, 0.05);
        log.Info("🔌 ELECTRIC PANEL POWERED");
    }
    {
        Log log;
        FileLogSink sink(path);  // appends
        log.AddSink(&sink);
        // A new Log starts at frame 0 and time 0.
        log.Error("second");
    }
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(), "[frame 3 t=0.050] INFO 🔌 ELECTRIC PANEL POWERED\n[frame 0 t=0.000] ERROR second\n");
    // The sink does not create missing folders; its constructor throws.
    EXPECT_THROW(FileLogSink((dir / "missing" / "x.log").string()), std::runtime_error);
}

TEST(LogTest, EngineStampsFramesAndTraceFormats) {
    Engine engine;
    MemoryLogSink sink;
    engine.log.AddSink(&sink);
    engine.Step(0.1f);
    engine.Step(0.1f);
    engine.log.Info("x");
    EXPECT_EQ(sink.lines[0].frame, 2);
    EXPECT_NEAR(sink.lines[0].time, 0.2, 1e-6);
    engine.trace.Record("sound", "FuseBox", "one-shot 'power_on' volume 1.00 pitch 1.00");
    ASSERT_EQ(engine.trace.Entries().size(), 1u);
    EXPECT_EQ(Trace::Format(engine.trace.Entries()[0]),
              "[frame 2 t=0.200] sound FuseBox: one-shot 'power_on' volume 1.00 pitch 1.00");
    // The second argument matches a part of the entry's detail text.
    EXPECT_EQ(engine.trace.Count("sound", "power_on"), 1u);
    EXPECT_EQ(engine.trace.Count("sound", "nothing"), 0u);
    EXPECT_EQ(engine.trace.OfKind("light").size(), 0u);
}

}  // namespace
}  // namespace keyhole
