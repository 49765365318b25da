/*
 * Turns additions to a parsed JSON text into byte-range replacements and carries them out. The
 * append functions combine node offsets with a scan of the raw text to find where a value ends,
 * then queue patches, and ApplyPatches rewrites a copy. Every offset refers to the unpatched text,
 * so the tree must come from that exact text, and patches gathered from it belong in one
 * ApplyPatches call.
 */
#include "scenefile/JsonTextPatch.h"

#include <algorithm>

namespace keyhole::textpatch {

bool SameLine(std::string_view t, size_t a, size_t b) {
    if (a > b)
        std::swap(a, b);
    // The byte at the later offset is not examined, so a line break exactly there still counts as
    // the same line.
    return t.substr(a, b - a).find_first_of("\r\n") == std::string_view::npos;
}

std::string_view LineEndingOf(std::string_view text) {
    const size_t at = text.find_first_of("\r\n");
    if (at == std::string_view::npos || text[at] == '\n')
        return "\n";
    return at + 1 < text.size() && text[at + 1] == '\n' ? "\r\n" : "\r";
}

size_t SkipSpaceAndComments(std::string_view t, size_t i) {
    while (i < t.size()) {
        const char c = t[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
            while (i < t.size() && t[i] != '\n' && t[i] != '\r')
                ++i;
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            const size_t end = t.find("*/", i + 2);
            // An unterminated block comment runs to the end of the text.
            i = end == std::string_view::npos ? t.size() : end + 2;
        } else {
            break;
        }
    }
    return i;
}

size_t ValueEnd(std::string_view t, size_t i) {
    if (i >= t.size())
        return t.size();
    if (t[i] == '"') {
        for (++i; i < t.size(); ++i) {
            // Steps over the escaped character too, so the \" in "a\"b" does not end the string.
            if (t[i] == '\\')
                ++i;
            else if (t[i] == '"')
                return i + 1;
        }
        return t.size();
    }
    if (t[i] == '{' || t[i] == '[') {
        int depth = 0;
        while (i < t.size()) {
            const char c = t[i];
            if (c == '"') {
                // Strings and comments are skipped whole because brackets inside them must not
                // change the depth: in [1, "]"] the quoted bracket is passed over and the result
                // is 8.
                i = ValueEnd(t, i);
                continue;
            }
            if (c == '/' && i + 1 < t.size() && (t[i + 1] == '/' || t[i + 1] == '*')) {
                i = SkipSpaceAndComments(t, i);
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return i + 1;
            }
            ++i;
        }
        return t.size();
    }
    // A number or literal has no closing mark, so it ends at a delimiter, white space or the slash
    // that opens a comment.
    while (i < t.size() && std::string_view(",}] \t\r\n/").find(t[i]) == std::string_view::npos)
        ++i;
    return i;
}

std::string IndentAt(std::string_view t, size_t offset) {
    // At offset 0 the subtraction would wrap round and search the whole text, so that case is
    // taken as the first line.
    size_t start = offset == 0 ? std::string_view::npos : t.find_last_of("\r\n", offset - 1);
    start = start == std::string_view::npos ? 0 : start + 1;
    size_t end = start;
    while (end < t.size() && (t[end] == ' ' || t[end] == '\t'))
        ++end;
    return std::string(t.substr(start, end - start));
}

std::string Format(const ojson& value, const std::string& indent) {
    // The dump escapes line breaks inside strings, so each '\n' found below is layout and can
    // safely take the indent. The first line gets none, since it follows a key or an indent
    // already written.
    std::string text = value.dump(2);
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\n')
            out += indent;
    }
    return out;
}

std::string ApplyPatches(std::string_view text, std::vector<Patch> patches) {
    // Working from the end backwards keeps the smaller offsets valid. At equal offsets the higher
    // order goes in first and is pushed right by the next: ", a" (order 0) and ", b" (order 1) end
    // up as ", a, b".
    std::sort(patches.begin(), patches.end(), [](const Patch& a, const Patch& b) {
        return a.offset != b.offset ? a.offset > b.offset : a.order > b.order;
    });
    const std::string_view eol = LineEndingOf(text);
    std::string out(text);
    for (const Patch& p : patches) {
        if (eol == "\n") {
            out.replace(p.offset, p.length, p.text);
            continue;
        }
        // Patch texts must hold bare "\n" only; a "\r\n" in one would come out as "\r\r\n" in a
        // file that uses "\r\n".
        std::string converted;
        for (const char c : p.text) {
            if (c == '\n')
                converted += eol;
            else
                converted += c;
        }
        out.replace(p.offset, p.length, converted);
    }
    return out;
}

void AppendMembers(std::string_view t, const JsonNode& object, const std::vector<std::string>& members,
                   std::vector<Patch>& patches, size_t& order) {
    if (members.empty())
        return;
    const size_t close = ValueEnd(t, object.offset) - 1;
    if (object.items.empty()) {
        const std::string outer = IndentAt(t, object.offset);
        std::string text = "\n";
        for (size_t i = 0; i < members.size(); ++i)
            text += outer + "  " + members[i] + (i + 1 < members.size() ? ",\n" : "\n");
        // Replaces everything between the braces, so the members for an empty object must all come
        // in one call: a second call would put no comma between the two groups.
        patches.push_back({object.offset + 1, close - object.offset - 1, text + outer, order++});
        return;
    }
    const size_t after = ValueEnd(t, object.items.back().offset);
    // Measured to the last key rather than the closing brace, so a value that itself spans lines
    // does not make the object count as multi-line.
    const bool multiLine = !SameLine(t, object.offset, object.keyOffsets.back());
    const std::string indent = IndentAt(t, object.keyOffsets.back());
    std::string text;
    for (const std::string& m : members)
        text += multiLine ? ",\n" + indent + m : ", " + m;
    // Repeated appends to one object share this offset, so callers must pass the same counter each
    // time to keep them in call order.
    patches.push_back({after, 0, text, order++});
}

ElementLayout DefaultLayout() {
    // The lambda captures nothing, which lets it convert to the plain function pointer
    // ElementLayout holds.
    return {Format, [](const ojson& value) { return value.dump(); }};
}

// Takes values rather than finished text because the layout depends on the array: 3 appended to
// [1, 2] gives [1, 2, 3], while an empty array is always opened onto separate lines.
void AppendElements(std::string_view t, const JsonNode& array, const std::vector<ojson>& elements,
                    std::vector<Patch>& patches, size_t& order, const ElementLayout& layout) {
    if (elements.empty())
        return;
    const size_t close = ValueEnd(t, array.offset) - 1;
    if (array.items.empty()) {
        const std::string outer = IndentAt(t, array.offset);
        std::string text = "\n";
        for (size_t i = 0; i < elements.size(); ++i)
            text += outer + "  " + layout.lines(elements[i], outer + "  ") +
                    (i + 1 < elements.size() ? ",\n" : "\n");
        patches.push_back({array.offset + 1, close - array.offset - 1, text + outer, order++});
        return;
    }
    const size_t after = ValueEnd(t, array.items.back().offset);
    const bool multiLine = !SameLine(t, array.offset, array.items.back().offset);
    const std::string indent = IndentAt(t, array.items.back().offset);
    std::string text;
    for (const ojson& e : elements)
        text += multiLine ? ",\n" + indent + layout.lines(e, indent) : ", " + layout.oneLine(e);
    patches.push_back({after, 0, text, order++});
}

std::string MemberText(const std::string& name, const ojson& value, const std::string& indent) {
    // Dumping the name adds its quotes and escapes. The indent should be the one AppendMembers
    // will use, as only the value's later lines receive it here.
    return ojson(name).dump() + ": " + Format(value, indent);
}

}  // namespace keyhole::textpatch
