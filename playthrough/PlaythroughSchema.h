#pragma once
// The JSON Schema of playthrough files (`keyhole schema --playthrough`), generated from the
// step vocabulary the parser knows: every action and expectation with its keys.
#include <nlohmann/json.hpp>

namespace keyhole {

/// A draft-07 JSON Schema for playthrough files: the settings, and each step as `"do"` or
/// `"expect"` with the keys of its word. Keys the schema has no shape for are allowed with
/// any value; the parser checks them.
nlohmann::ordered_json GeneratePlaythroughSchema();

}  // namespace keyhole
