#pragma once
// The structural edits of a scene file's text that an editor makes (setting a member,
// appending to a list, removing an element, moving an element's text), built on the text
// patch that check --fix writes with (scenefile/JsonTextPatch.h), so that everything
// outside the edited values keeps its comments, layout and line endings.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Json.h"
#include "scenefile/JsonTextPatch.h"

namespace keyhole::scenetext {

using textpatch::Patch;

/// The value's own text.
std::string_view ValueText(std::string_view text, const JsonNode& value);
/// A value as scene files write it: lists of plain values (vectors, colours) on one line,
/// anything else as textpatch::Format lays it out at `indent`.
std::string Format(const nlohmann::ordered_json& value, const std::string& indent);

/// Sets member `key` of `object` to the text `valueText` (laid out for the member's indent,
/// see MemberIndent): replaces its value, or appends the member.
Patch SetMemberText(std::string_view text, const JsonNode& object, const std::string& key,
                    const std::string& valueText);
/// SetMemberText, but a member that is added goes after the last of the members `before`
/// that the object has (first when it has none of them), on a line of its own when the
/// object spans lines, so that members keep their usual order.
Patch SetMemberTextAfter(std::string_view text, const JsonNode& object, const std::string& key,
                         const std::string& valueText, const std::vector<std::string>& before);
/// SetMemberText with a formatted value.
Patch SetMember(std::string_view text, const JsonNode& object, const std::string& key,
                const nlohmann::ordered_json& value);
/// The indent of `object`'s members (its last member's, or one step in from the object).
std::string MemberIndent(std::string_view text, const JsonNode& object);
/// Appends elements (their texts laid out for the list's indent) to list `key` of
/// `object`, making the list when there is none.
Patch AppendElementText(std::string_view text, const JsonNode& object, const std::string& key,
                        const std::vector<std::string>& elements);
/// The indent of `key`'s elements in `object` (where an appended element goes).
std::string ElementIndent(std::string_view text, const JsonNode& object, const std::string& key);
/// Removes element `index` of `list` with its separator.
Patch RemoveElement(std::string_view text, const JsonNode& list, size_t index);
/// `valueText` with its later lines moved from the indent `from` to the indent `to`, and
/// its line breaks as "\n" (ApplyPatches writes them in the file's own ending).
std::string Reindent(std::string_view valueText, const std::string& from, const std::string& to);

/// The text with the patches applied (they must not overlap).
std::string Apply(std::string_view text, std::vector<Patch> patches);

}  // namespace keyhole::scenetext
