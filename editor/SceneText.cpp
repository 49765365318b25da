/*
 * Works out edits to a JSON text as patches, each an offset, a length to replace and the new text,
 * and leaves the text itself alone until Apply builds the result. The positions come from the
 * offsets stored in the JsonNode tree, so the tree must have been parsed from the very text passed
 * in, and after Apply those offsets no longer fit the new text. Adding a member or element follows
 * the layout already there: one-line containers stay on one line, others get a new line at the
 * last entry's indent. MemberIndent and ElementIndent tell a caller that indent beforehand, so
 * that multi-line values can be laid out for it.
 */
#include "editor/SceneText.h"

#include <algorithm>

namespace keyhole::scenetext {

using ojson = nlohmann::ordered_json;
using textpatch::IndentAt;
using textpatch::SameLine;
using textpatch::ValueEnd;

std::string_view ValueText(std::string_view text, const JsonNode& value) {
    return text.substr(value.offset, ValueEnd(text, value.offset) - value.offset);
}

std::string Format(const ojson& value, const std::string& indent) {
    // An empty array passes this test too and comes out as "[]".
    if (value.is_array() &&
        std::all_of(value.begin(), value.end(), [](const ojson& e) { return e.is_primitive(); })) {
        std::string text = "[";
        for (const ojson& e : value)
            text += (text.size() > 1 ? ", " : "") + e.dump();
        return text + "]";
    }
    return textpatch::Format(value, indent);
}

namespace {

// Adds `text` (which starts on a line of its own) after the value that ends at `end`, the
// comma right after the value: a comment that ends the value's line stays on that line.
Patch AddAfterValue(std::string_view t, size_t end, const std::string& text) {
    const size_t lineEnd = t.find_first_of("\r\n", end);
    // True only when nothing but space and comments follows the value on its line. With a closing
    // brace there, as in `1 }`, the rest of the line must not be carried ahead of the new text.
    if (lineEnd != std::string_view::npos && textpatch::SkipSpaceAndComments(t, end) > lineEnd) {
        const std::string_view rest = t.substr(end, lineEnd - end);
        // A line comment is rewritten behind the comma: `1 // note` becomes `1, // note` and then
        // the new line. A block comment might run on past the line end, and text put there would
        // land inside it, so that case inserts directly after the value.
        if (rest.find("/*") == std::string_view::npos)
            return {end, rest.size(), "," + std::string(rest) + text};
    }
    return {end, 0, "," + text};
}

}  // namespace

std::string MemberIndent(std::string_view text, const JsonNode& object) {
    return object.keyOffsets.empty() ? IndentAt(text, object.offset) + "  "
                                     : IndentAt(text, object.keyOffsets.back());
}

Patch SetMemberText(std::string_view t, const JsonNode& object, const std::string& key,
                    const std::string& valueText) {
    for (size_t i = 0; i < object.keys.size(); ++i) {
        if (object.keys[i] == key) {
            const size_t at = object.items[i].offset;
            return {at, ValueEnd(t, at) - at, valueText};
        }
    }
    const std::string member = ojson(key).dump() + ": " + valueText;
    // There is no member to copy a layout from, so whatever stands between the braces is replaced
    // and the object is opened over three lines, the member one step in and the closing brace back
    // at the object's own indent.
    if (object.items.empty()) {
        const size_t close = ValueEnd(t, object.offset) - 1;
        const std::string outer = IndentAt(t, object.offset);
        return {object.offset + 1, close - object.offset - 1, "\n" + outer + "  " + member + "\n" + outer};
    }
    const size_t after = ValueEnd(t, object.items.back().offset);
    if (SameLine(t, object.offset, object.keyOffsets.back()))
        return {after, 0, ", " + member};
    return AddAfterValue(t, after, "\n" + IndentAt(t, object.keyOffsets.back()) + member);
}

Patch SetMemberTextAfter(std::string_view t, const JsonNode& object, const std::string& key,
                         const std::string& valueText, const std::vector<std::string>& before) {
    if (object.Find(key) || object.items.empty())
        return SetMemberText(t, object, key, valueText);
    // The key count serves as "none found", since no index can equal it. The object's order
    // decides, not that of `before`: with keys name, tag, position and `before` holding tag and
    // name, `after` ends as 1 and the new member goes between tag and position.
    size_t after = object.keys.size();  // the member the new one follows; none yet
    for (size_t i = 0; i < object.keys.size(); ++i) {
        if (std::find(before.begin(), before.end(), object.keys[i]) != before.end())
            after = i;
    }
    // Following the last member is a plain append, which also has to supply the comma that the
    // last member lacks.
    if (after + 1 == object.keys.size())
        return SetMemberText(t, object, key, valueText);
    const std::string member = ojson(key).dump() + ": " + valueText;
    if (after == object.keys.size()) {
        // First: before the first member's name, and on a line of its own when that is.
        const bool ownLine = !SameLine(t, object.offset, object.keyOffsets[0]);
        return {object.keyOffsets[0], 0,
                member + (ownLine ? ",\n" + IndentAt(t, object.keyOffsets[0]) : std::string(", "))};
    }
    // A member follows here, so the comma after the earlier value already exists and the new
    // member brings its own trailing one.
    const size_t next = after + 1;
    const size_t end = ValueEnd(t, object.items[after].offset);
    const size_t lineEnd = t.find_first_of("\r\n", end);
    // Before the next member's name when it is on the same line (or a block comment that
    // goes on past the line is in the way).
    if (SameLine(t, end, object.keyOffsets[next]) ||
        t.substr(end, lineEnd - end).find("/*") != std::string_view::npos)
        return {object.keyOffsets[next], 0,
                member + (SameLine(t, end, object.keyOffsets[next])
                              ? std::string(", ")
                              : ",\n" + IndentAt(t, object.keyOffsets[next]))};
    // On a line of its own after the earlier member's line (and the comment that may end it).
    return {lineEnd, 0, "\n" + IndentAt(t, object.keyOffsets[next]) + member + ","};
}

Patch SetMember(std::string_view t, const JsonNode& object, const std::string& key, const ojson& value) {
    return SetMemberText(t, object, key, Format(value, MemberIndent(t, object)));
}

std::string ElementIndent(std::string_view t, const JsonNode& object, const std::string& key) {
    const JsonNode* list = object.Find(key);
    // Must pick the same indent as AppendElementText, which inserts the element texts as given.
    if (list && list->IsArray() && !list->items.empty())
        return IndentAt(t, list->items.back().offset);
    return (list ? IndentAt(t, list->offset) : MemberIndent(t, object)) + "  ";
}

Patch AppendElementText(std::string_view t, const JsonNode& object, const std::string& key,
                        const std::vector<std::string>& elements) {
    auto joined = [&](const std::string& separator) {
        std::string out;
        for (size_t i = 0; i < elements.size(); ++i)
            out += (i ? separator : "") + elements[i];
        return out;
    };
    const JsonNode* list = object.Find(key);
    if (list && list->IsArray() && !list->items.empty()) {
        const size_t after = ValueEnd(t, list->items.back().offset);
        if (SameLine(t, list->offset, list->items.back().offset))
            return {after, 0, ", " + joined(", ")};
        const std::string lineStart = "\n" + IndentAt(t, list->items.back().offset);
        return AddAfterValue(t, after, lineStart + joined("," + lineStart));
    }
    // A list that is absent, empty or not an array is written whole, one element per line,
    // replacing any value the key had.
    const std::string outer = list ? IndentAt(t, list->offset) : MemberIndent(t, object);
    return SetMemberText(t, object, key,
                         "[\n" + outer + "  " + joined(",\n" + outer + "  ") + "\n" + outer + "]");
}

Patch RemoveElement(std::string_view t, const JsonNode& list, size_t index) {
    const JsonNode& e = list.items[index];
    // Cutting up to the next element's start takes the comma and any comment between the two, and
    // leaves the next element in the removed one's place.
    if (index + 1 < list.items.size())
        return {e.offset, list.items[index + 1].offset - e.offset, ""};
    // The last element has no comma of its own, so the cut starts at the end of the previous
    // value; otherwise `[1, 2]` would be left as `[1, ]`.
    if (index > 0) {
        const size_t from = ValueEnd(t, list.items[index - 1].offset);
        return {from, ValueEnd(t, e.offset) - from, ""};
    }
    const size_t close = ValueEnd(t, list.offset) - 1;
    return {list.offset + 1, close - list.offset - 1, ""};
}

std::string Reindent(std::string_view valueText, const std::string& from, const std::string& to) {
    std::string out;
    size_t start = 0;
    while (true) {
        const size_t end = valueText.find_first_of("\r\n", start);
        std::string_view line = valueText.substr(start, end == std::string_view::npos ? end : end - start);
        // The first line is copied untouched, because it continues whatever line the value is
        // placed on.
        if (start > 0) {
            out += '\n';
            // A line that does not start with `from`, such as a blank one, keeps its text as it
            // is. With `from` at four spaces and `to` at two, a line indented by six ends up at
            // four, so nesting inside the value survives.
            if (line.substr(0, from.size()) == from) {
                line.remove_prefix(from.size());
                out += to;
            }
        }
        out += line;
        if (end == std::string_view::npos)
            break;
        // A "\r\n" pair counts as one break; stepping by one would yield an extra empty line.
        start = end + (valueText.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return out;
}

std::string Apply(std::string_view text, std::vector<Patch> patches) {
    return textpatch::ApplyPatches(text, std::move(patches));
}

}  // namespace keyhole::scenetext
