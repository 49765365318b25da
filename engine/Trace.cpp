/*
 * Keeps events in memory in the order they were recorded and answers queries by scanning them.
 * Each entry is stamped with the frame and time last given to SetClock, so the clock must be set
 * before recording. Text is stored raw and escaped only by Format, so searches see the original
 * characters.
 */
#include "engine/Trace.h"

#include <algorithm>
#include <cstdio>

#include "engine/TextEscape.h"

namespace keyhole {

void Trace::Record(std::string_view kind, std::string_view object, std::string text) {
    entries_.push_back({frame_, time_, std::string(kind), std::string(object), std::move(text)});
}

std::vector<TraceEntry> Trace::OfKind(std::string_view kind) const {
    std::vector<TraceEntry> out;
    for (const auto& e : entries_) {
        if (e.kind == kind)
            out.push_back(e);
    }
    return out;
}

// An empty textContains counts every entry of the kind.
size_t Trace::Count(std::string_view kind, std::string_view textContains) const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const TraceEntry& e) {
        return e.kind == kind && (textContains.empty() || e.text.find(textContains) != std::string::npos);
    }));
}

std::string Trace::Format(const TraceEntry& e) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[frame %lld t=%.3f] ", static_cast<long long>(e.frame), e.time);
    return std::string(stamp) + e.kind + " " + EscapeText(e.object) + ": " + EscapeText(e.text);
}

}  // namespace keyhole
