// Text from outside as the log and reports show it, places in a file, and bounded reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/FileRead.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/LogRepeat.h"
#include "engine/TextEscape.h"
#include "engine/Trace.h"
#include "tests/support/Files.h"

namespace keyhole {
namespace {

// EscapeText works on UTF-8: valid printable text passes through unchanged, while control
// characters and bytes that do not form valid UTF-8 become visible escapes.
TEST(TextEscape, ControlsAndInvalidBytesAreEscapedValidTextIsKept) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain text", "plain text"},
        {"Lamp\nINFO forged", "Lamp\\nINFO forged"},
        {"a\rb", "a\\rb"},
        {"\x1b[31mred", "\\x1B[31mred"},
        {"\xff\xfe", "\\xFF\\xFE"},
        {"caf\xc3\xa9 \xf0\x9f\x94\x91", "caf\xc3\xa9 \xf0\x9f\x94\x91"},  // accents and emoji stay
        {"\xc0\xaf", "\\xC0\\xAF"},                                        // overlong
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                               // surrogate
        {"\xc2\x85", "\\u0085"},                                           // C1 control
        {"cut \xe2\x82", "cut \\xE2\\x82"},                                // truncated sequence
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeText(c.in), c.out) << c.in;
        // The two functions must agree: text is plain exactly when escaping leaves it unchanged.
        EXPECT_EQ(IsPlainText(c.in), c.in == c.out) << c.in;
    }
}

TEST(TextEscape, LogAndTraceLinesStayOneLine) {
    // The line break inside the message would otherwise start a second line that reads like a real
    // log entry.
    const std::string line =
        FormatLogLine({LogLevel::Info, "Door 'X\n[frame 1 t=0.000] ERROR fake' opened", 3, 0.05});
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    // Here the control characters are in the object's name, so Trace::Format has to escape that
    // field as well as the text.
    const std::string entry = Trace::Format({1, 0.0, "sound", "Box\r\x1b[2J", "play"});
    EXPECT_EQ(entry, "[frame 1 t=0.000] sound Box\\r\\x1B[2J: play");
}

TEST(LineMap, PlacesAfterAByteOrderMarkAndAnyLineEnd) {
    struct Case {
        std::string text;
        size_t offset, line, column;
    } cases[] = {
        {"ab\ncd", 4, 2, 2},        {"ab\r\ncd", 5, 2, 2},
        {"ab\rcd\re", 6, 3, 1},     {"\xEF\xBB\xBF{\n x", 6, 2, 2},
        {"\xEF\xBB\xBFx", 3, 1, 1}, {"\xc3\xa9\xc3\xa9x", 4, 1, 3},  // columns count characters
    };
    for (const Case& c : cases) {
        const LineMap::Position at = LineMap(c.text).At(c.offset);
        EXPECT_EQ(at.line, c.line) << c.text;
        EXPECT_EQ(at.column, c.column) << c.text;
    }
    // Long lines: the column of every offset of a 1 MB line without rescanning it each time.
    const std::string one(1 << 20, 'x');
    const LineMap map(one);
    // Steps of 7 over 1,048,576 bytes make about 150,000 lookups. Counting from the start of the
    // line for each of them would read tens of billions of bytes, so a slow At() shows up as a
    // test that hardly finishes.
    size_t sum = 0;
    for (size_t i = 0; i < one.size(); i += 7)
        sum += map.At(i).column;
    // The last offset is size - 1 and columns start at 1, so its column equals the size.
    EXPECT_EQ(map.At(one.size() - 1).column, one.size());
    EXPECT_GT(sum, 0u);
}

TEST(FileRead, RefusesWhatIsNotABoundedRegularFile) {
    const testing::ScratchFolder folder("keyhole-read-");
    const std::filesystem::path& dir = folder.Path();
    // The temporary stream is destroyed at the end of the statement, which closes the file, so all
    // five bytes are written before the first read.
    std::ofstream(dir / "small.txt") << "12345";
    std::filesystem::create_symlink(dir / "small.txt", dir / "link.txt");
    // The limit is inclusive: five bytes pass with maxBytes 5 and are refused with 4. A prefix
    // shortens what is returned from a file that is within the limit.
    EXPECT_EQ(ReadFileBounded(dir / "small.txt", {.maxBytes = 5}).text, "12345");
    EXPECT_EQ(ReadFileBounded(dir / "small.txt", {.maxBytes = 4}).error, FileReadError::TooLarge);
    EXPECT_EQ(ReadFileBounded(dir / "small.txt", {.maxBytes = 100, .prefixBytes = 2}).text, "12");
    EXPECT_EQ(ReadFileBounded(dir / "none.txt", {.maxBytes = 100}).error, FileReadError::Missing);
    EXPECT_EQ(ReadFileBounded(dir, {.maxBytes = 100}).error, FileReadError::NotRegular);
    // This device never reaches an end of file. It has to be refused for its type, not read until
    // the limit is passed.
    EXPECT_EQ(ReadFileBounded("/dev/zero", {.maxBytes = 100}).error, FileReadError::NotRegular);
    EXPECT_EQ(ReadFileBounded(dir / "link.txt", {.maxBytes = 100}).text, "12345");
    EXPECT_EQ(ReadFileBounded(dir / "link.txt", {.maxBytes = 100, .refuseSymlink = true}).error,
              FileReadError::NotRegular);
    // What counts is where a path leads after links and dots are resolved. The link stays in the
    // folder, whereas out/passwd starts with the folder's path and still ends up in /etc.
    EXPECT_TRUE(IsInsideFolder(dir / "link.txt", dir));
    EXPECT_FALSE(IsInsideFolder(dir / ".." / "x", dir));
    std::filesystem::create_symlink("/etc", dir / "out");
    EXPECT_FALSE(IsInsideFolder(dir / "out" / "passwd", dir));
    // On Linux every write to /dev/full fails for lack of space, which tests that a failed write
    // is reported without filling a disk.
    EXPECT_EQ(WriteFileChecked("/dev/full", "x"), "No space left on device");
    EXPECT_EQ(WriteFileChecked(dir / "w.txt", "written"), "");
    EXPECT_EQ(ReadFileBounded(dir / "w.txt", {.maxBytes = 100}).text, "written");
}

}  // namespace
}  // namespace keyhole

namespace keyhole {
namespace {

TEST(LogRepeat, AFloodShowsTheFirstFewInFullThenSummariesOfItsOwnWithExactCounts) {
    std::vector<std::string> shown;
    const auto emit = [&](const std::string& s) { shown.push_back(s); };
    // 600 is the number of hidden repeats one summary covers. Of the 1500 equal lines five are
    // shown and 1495 hidden, which gives summaries of 600, 600 and 295.
    LogRepeatCollapser collapser(600);
    const std::string text = "X on 'A': required reference 'target' (SceneObject) is empty";
    for (int64_t frame = 1; frame <= 1500; ++frame)
        collapser.Add({LogLevel::Error, text, frame, 0.0}, emit);
    // A different line ends the run, so the 295 repeats still being counted must be reported
    // before it to keep the output in order.
    collapser.Add({LogLevel::Info, "other", 1500, 0.0}, emit);
    collapser.Flush(emit);
    std::vector<std::string> expected;
    // The frames and counts below are written out for five full lines: 5 + 600 = 605 and 605 + 600
    // = 1205. A change to kShownInFull needs new numbers there.
    for (int frame = 1; frame <= LogRepeatCollapser::kShownInFull; ++frame)
        expected.push_back("[frame " + std::to_string(frame) + " t=0.000] ERROR " + text);
    expected.push_back("--- 600 more of the same line, not shown (up to frame 605 t=0.000) ---");
    expected.push_back("--- 600 more of the same line, not shown (up to frame 1205 t=0.000) ---");
    expected.push_back("--- 295 more of the same line, not shown (up to frame 1500 t=0.000) ---");
    expected.push_back("[frame 1500 t=0.000] INFO other");
    EXPECT_EQ(shown, expected);
}

// Lines of the system's own text are shown as written: two objects writing the same line in
// one frame, or different lines, are never merged; a short run is shown whole.
TEST(LogRepeat, LinesShortOfAFloodAreShownAsWritten) {
    std::vector<std::string> shown;
    const auto emit = [&](const std::string& s) { shown.push_back(s); };
    LogRepeatCollapser collapser;
    collapser.Add({LogLevel::Info, "⚡ FUSE BOX POWER ON", 7, 0.0}, emit);
    collapser.Add({LogLevel::Info, "⚡ FUSE BOX POWER ON", 7, 0.0}, emit);
    // The same text at another level is a different line, so these three do not form a run.
    collapser.Add({LogLevel::Info, "a", 8, 0.0}, emit);
    collapser.Add({LogLevel::Error, "a", 8, 0.0}, emit);
    collapser.Add({LogLevel::Error, "b", 8, 0.0}, emit);
    // This is the longest run that is still shown whole. Flush() must not add a summary when no
    // line was hidden.
    for (int i = 0; i < LogRepeatCollapser::kShownInFull; ++i)
        collapser.Add({LogLevel::Info, "tick", 9 + i, 0.0}, emit);
    collapser.Flush(emit);
    EXPECT_EQ(
        shown,
        (std::vector<std::string>{
            "[frame 7 t=0.000] INFO ⚡ FUSE BOX POWER ON", "[frame 7 t=0.000] INFO ⚡ FUSE BOX POWER ON",
            "[frame 8 t=0.000] INFO a", "[frame 8 t=0.000] ERROR a", "[frame 8 t=0.000] ERROR b",
            "[frame 9 t=0.000] INFO tick", "[frame 10 t=0.000] INFO tick", "[frame 11 t=0.000] INFO tick",
            "[frame 12 t=0.000] INFO tick", "[frame 13 t=0.000] INFO tick"}));
}

}  // namespace
}  // namespace keyhole
