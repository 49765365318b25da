#pragma once
// Changing a JSON text (with the comments scene files may hold) by patches at byte offsets,
// so that everything outside the changed values keeps its comments, formatting and line
// endings. The offsets come from a JsonNode tree parsed from the same text.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Json.h"

namespace keyhole::textpatch {

using ojson = nlohmann::ordered_json;

/// One replacement: `length` bytes at `offset` become `text`, whose line breaks are written
/// as "\n" (ApplyPatches writes them as the file's own). Patches at the same offset apply in
/// `order`.
struct Patch {
    size_t offset = 0;
    size_t length = 0;
    std::string text;
    size_t order = 0;
};

/// The file's line ending: that of its first line break ("\r\n", "\r" or "\n"; "\n" when
/// it has none).
std::string_view LineEndingOf(std::string_view text);

/// The offset of the first character after `i` that is neither white space nor inside a
/// comment ("//" to the end of the line, whatever its ending, or "/* */").
size_t SkipSpaceAndComments(std::string_view t, size_t i);
/// One past the end of the JSON value that starts at `i` (in a text that parsed cleanly).
size_t ValueEnd(std::string_view t, size_t i);
/// Whether no line break lies between the offsets `a` and `b`.
bool SameLine(std::string_view t, size_t a, size_t b);
/// The leading white space of the line holding `offset`.
std::string IndentAt(std::string_view t, size_t offset);

/// A value as the scene files are written (two-space indents), its later lines at `indent`.
std::string Format(const ojson& value, const std::string& indent);
/// "\"name\": value", formatted for a member at `indent`.
std::string MemberText(const std::string& name, const ojson& value, const std::string& indent);

/// Appends `members` (MemberText texts) to `object`, on lines of their own when the object
/// spans lines.
void AppendMembers(std::string_view t, const JsonNode& object, const std::vector<std::string>& members,
                   std::vector<Patch>& patches, size_t& order);
/// How an appended element is written: on lines of its own (its later lines at `indent`),
/// or in a list written on one line.
struct ElementLayout {
    std::string (*lines)(const ojson& value, const std::string& indent);
    std::string (*oneLine)(const ojson& value);
};
/// Format, and the compact dump.
ElementLayout DefaultLayout();

/// Appends `elements` to `array`, laid out as its elements are.
void AppendElements(std::string_view t, const JsonNode& array, const std::vector<ojson>& elements,
                    std::vector<Patch>& patches, size_t& order,
                    const ElementLayout& layout = DefaultLayout());

/// `text` with every patch applied and the patches' line breaks in the text's own ending.
std::string ApplyPatches(std::string_view text, std::vector<Patch> patches);

}  // namespace keyhole::textpatch
