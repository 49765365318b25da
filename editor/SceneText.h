#pragma once
// Edits of a scene file's text at the places a JsonNode tree (parsed from the same text)
// gives, so that everything outside the edited values keeps its comments and layout.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Json.h"

namespace keyhole::scenetext {

/// `length` bytes at `offset` become `text`.
struct Edit {
    size_t offset = 0;
    size_t length = 0;
    std::string text;
};

/// One past the end of the value that starts at `offset`.
size_t ValueEnd(std::string_view text, size_t offset);
/// The value's own text.
std::string_view ValueText(std::string_view text, const JsonNode& value);
/// A value as scene files are written (two-space indents), its later lines at `indent`.
std::string Format(const nlohmann::ordered_json& value, const std::string& indent);

/// Replaces a value with `value`.
Edit Replace(std::string_view text, const JsonNode& at, const nlohmann::ordered_json& value);
/// Sets member `key` of `object` to the text `valueText` (already laid out for the member's
/// indent, see MemberIndent): replaces its value, or appends the member.
Edit SetMemberText(std::string_view text, const JsonNode& object, const std::string& key,
                   const std::string& valueText);
/// SetMemberText with a formatted value.
Edit SetMember(std::string_view text, const JsonNode& object, const std::string& key,
               const nlohmann::ordered_json& value);
/// The indent of `object`'s members (its last member's, or one step in from the object).
std::string MemberIndent(std::string_view text, const JsonNode& object);
/// Appends elements (their texts laid out for the list's indent) to list `key` of
/// `object`, making the list when there is none.
Edit AppendElementText(std::string_view text, const JsonNode& object, const std::string& key,
                       const std::vector<std::string>& elements);
/// The indent of `key`'s elements in `object` (where an appended element goes).
std::string ElementIndent(std::string_view text, const JsonNode& object, const std::string& key);
/// Removes element `index` of `list` with its separator.
Edit RemoveElement(std::string_view text, const JsonNode& list, size_t index);
/// `valueText`'s later lines moved from the indent `from` to the indent `to`.
std::string Reindent(std::string_view valueText, const std::string& from, const std::string& to);
/// The leading white space of the line holding `offset`.
std::string IndentAt(std::string_view text, size_t offset);

/// The text with the edits applied (they must not overlap).
std::string Apply(std::string_view text, std::vector<Edit> edits);

}  // namespace keyhole::scenetext
