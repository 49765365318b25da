/*
 * Decides which log lines and trace entries a step is about, and words that choice for messages.
 * The log and trace expectations hold these filters, fill them through Parse and ask Matches about
 * one line or entry at a time. A log filter is complete only once its step has also set `level`,
 * which Parse here merely checks for.
 */
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/expect/Expectations.h"

namespace keyhole {

// The level is tested before `any`, so a filter with only a level still rejects lines of the other
// level.
bool LogFilter::Matches(const LogLine& l) const {
    if (level && *level != l.level)
        return false;
    if (any)
        return true;
    return contains ? l.text.find(line) != std::string::npos : l.text == line;
}

void LogFilter::Parse(StepParser& in) {
    if (!in.Has("line") && !in.Has("contains") && in.Has("level")) {
        // The key's presence alone selects this case. Otherwise the two `Has` results must differ:
        // they are equal when both keys are given and when neither is.
        any = true;
    } else if (in.Has("line") == in.Has("contains")) {
        in.Error(
            "give exactly one of \"line\" (the whole line) and \"contains\" (a part of it), or only a "
            "\"level\" for any line of that level");
    } else {
        contains = in.Has("contains");
        line = in.Required(contains ? "contains" : "line");
    }
}

std::string LogFilter::Text() const {
    if (any)
        return std::string(level && *level == LogLevel::Error ? "error" : "info") + " log (any line)";
    return std::string(level ? (*level == LogLevel::Error ? "error " : "info ") : "") + "log " +
           (contains ? "containing " : "") + "\"" + line + "\"";
}

bool TraceFilter::Matches(const TraceEntry& e) const {
    if (e.kind != traceKind)
        return false;
    if (!object.empty() && e.object != object)
        return false;
    // An empty `line` is found at position 0 of any text, so leaving out "contains" accepts every
    // entry that passed the tests above.
    return e.text.find(line) != std::string::npos;
}

void TraceFilter::Parse(StepParser& in) {
    traceKind = in.Required("kind");
    object = in.String("object");
    line = in.String("contains");
}

std::string TraceFilter::Where() const {
    return (object.empty() ? "" : " on '" + object + "'") +
           (line.empty() ? "" : " containing \"" + line + "\"");
}

StepKey TraceKindKey() {
    return TextKey(
        "kind",
        "The trace entry's kind (\"sound\", \"material\", \"light\", \"active\", \"ui\", \"haptic\", ...)");
}

StepKey TraceObjectKey() {
    return TextKey("object", "What the entry is about, by name (any when left out)");
}

StepKey TraceContainsKey() {
    return TextKey("contains", "A part of the entry's text");
}

}  // namespace keyhole
