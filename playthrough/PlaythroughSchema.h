#pragma once
// The JSON Schema of playthrough files (`keyhole schema --playthrough`), generated from the
// table of step kinds (playthrough/steps/Table.cpp): every action and expectation with its
// keys, each key's shape and help as its unit gives them.
#include <nlohmann/json.hpp>

namespace keyhole {

/// A draft-07 JSON Schema for playthrough files: the settings, and each step as `"do"` or
/// `"expect"` with the keys of its word, in the table's order.
nlohmann::ordered_json GeneratePlaythroughSchema();

}  // namespace keyhole
