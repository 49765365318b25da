#include "editor/SceneText.h"

#include <algorithm>

namespace keyhole::scenetext {

using ojson = nlohmann::ordered_json;

namespace {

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
            i = end == std::string_view::npos ? t.size() : end + 2;
        } else {
            break;
        }
    }
    return i;
}

bool SameLine(std::string_view t, size_t a, size_t b) {
    if (a > b)
        std::swap(a, b);
    return t.substr(a, b - a).find('\n') == std::string_view::npos;
}

}  // namespace

size_t ValueEnd(std::string_view t, size_t i) {
    if (i >= t.size())
        return t.size();
    if (t[i] == '"') {
        for (++i; i < t.size(); ++i) {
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
                i = ValueEnd(t, i);
                continue;
            }
            if (c == '/' && i + 1 < t.size() && (t[i + 1] == '/' || t[i + 1] == '*')) {
                i = SkipSpaceAndComments(t, i);
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return i + 1;
            ++i;
        }
        return t.size();
    }
    while (i < t.size() && std::string_view(",}] \t\r\n/").find(t[i]) == std::string_view::npos)
        ++i;
    return i;
}

std::string_view ValueText(std::string_view text, const JsonNode& value) {
    return text.substr(value.offset, ValueEnd(text, value.offset) - value.offset);
}

std::string IndentAt(std::string_view t, size_t offset) {
    size_t start = t.rfind('\n', offset == 0 ? 0 : offset - 1);
    start = start == std::string_view::npos ? 0 : start + 1;
    size_t end = start;
    while (end < t.size() && (t[end] == ' ' || t[end] == '\t'))
        ++end;
    return std::string(t.substr(start, end - start));
}

std::string Format(const ojson& value, const std::string& indent) {
    // Short lists of numbers stay on one line, as the scene files write vectors.
    std::string text;
    if (value.is_array() &&
        std::all_of(value.begin(), value.end(), [](const ojson& e) { return e.is_primitive(); })) {
        text = "[";
        for (const ojson& e : value)
            text += (text.size() > 1 ? ", " : "") + e.dump();
        return text + "]";
    }
    text = value.dump(2);
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\n')
            out += indent;
    }
    return out;
}

Edit Replace(std::string_view text, const JsonNode& at, const ojson& value) {
    return {at.offset, ValueEnd(text, at.offset) - at.offset, Format(value, IndentAt(text, at.offset))};
}

std::string MemberIndent(std::string_view text, const JsonNode& object) {
    return object.keyOffsets.empty() ? IndentAt(text, object.offset) + "  "
                                     : IndentAt(text, object.keyOffsets.back());
}

Edit SetMemberText(std::string_view t, const JsonNode& object, const std::string& key,
                   const std::string& valueText) {
    for (size_t i = 0; i < object.keys.size(); ++i) {
        if (object.keys[i] == key) {
            const size_t at = object.items[i].offset;
            return {at, ValueEnd(t, at) - at, valueText};
        }
    }
    const std::string member = ojson(key).dump() + ": " + valueText;
    if (object.items.empty()) {
        const size_t close = ValueEnd(t, object.offset) - 1;
        const std::string outer = IndentAt(t, object.offset);
        return {object.offset + 1, close - object.offset - 1, "\n" + outer + "  " + member + "\n" + outer};
    }
    const size_t after = ValueEnd(t, object.items.back().offset);
    const bool multiLine = !SameLine(t, object.offset, object.keyOffsets.back());
    return {after, 0, multiLine ? ",\n" + IndentAt(t, object.keyOffsets.back()) + member : ", " + member};
}

Edit SetMember(std::string_view t, const JsonNode& object, const std::string& key, const ojson& value) {
    return SetMemberText(t, object, key, Format(value, MemberIndent(t, object)));
}

std::string ElementIndent(std::string_view t, const JsonNode& object, const std::string& key) {
    const JsonNode* list = object.Find(key);
    if (list && list->IsArray() && !list->items.empty())
        return IndentAt(t, list->items.back().offset);
    return (list ? IndentAt(t, list->offset) : MemberIndent(t, object)) + "  ";
}

Edit AppendElementText(std::string_view t, const JsonNode& object, const std::string& key,
                       const std::vector<std::string>& elements) {
    const JsonNode* list = object.Find(key);
    auto joined = [&](const std::string& separator) {
        std::string out;
        for (const std::string& e : elements)
            out += separator + e;
        return out;
    };
    if (list && list->IsArray() && !list->items.empty()) {
        const size_t after = ValueEnd(t, list->items.back().offset);
        const bool multiLine = !SameLine(t, list->offset, list->items.back().offset);
        return {after, 0,
                joined(multiLine ? ",\n" + IndentAt(t, list->items.back().offset) : std::string(", "))};
    }
    const std::string outer = list ? IndentAt(t, list->offset) : MemberIndent(t, object);
    const std::string listText =
        "[\n" + outer + "  " + joined(",\n" + outer + "  ").substr(2 + outer.size() + 2) + "\n" + outer + "]";
    return SetMemberText(t, object, key, listText);
}

Edit RemoveElement(std::string_view t, const JsonNode& list, size_t index) {
    const JsonNode& e = list.items[index];
    if (index + 1 < list.items.size())
        return {e.offset, list.items[index + 1].offset - e.offset, ""};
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
    bool first = true;
    while (start <= valueText.size()) {
        size_t end = valueText.find('\n', start);
        std::string_view line = valueText.substr(start, end == std::string_view::npos ? end : end - start);
        if (!first) {
            out += '\n';
            if (line.substr(0, from.size()) == from)
                line.remove_prefix(from.size()), out += to;
        }
        out += line;
        first = false;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return out;
}

std::string Apply(std::string_view text, std::vector<Edit> edits) {
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit& a, const Edit& b) { return a.offset > b.offset; });
    std::string out(text);
    for (const Edit& e : edits)
        out.replace(e.offset, e.length, e.text);
    return out;
}

}  // namespace keyhole::scenetext
