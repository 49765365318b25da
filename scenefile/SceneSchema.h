#pragma once
// The JSON Schema of scene files, generated from the type registry, and a validator for
// the part of JSON Schema (draft-07) that the generated schema uses.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace keyhole {

class TypeRegistry;
struct ProjectSettings;

/// A draft-07 JSON Schema for scene files: every component type with its fields (kind,
/// enum names, ranges as minimum/maximum, tooltips as descriptions, groups as "x-group"),
/// and the project's tags and layer names.
nlohmann::ordered_json GenerateSceneSchema(const TypeRegistry& registry, const ProjectSettings& settings);

/// One place where a document breaks its schema.
struct SchemaViolation {
    std::string pointer;
    std::string message;
};

/// Checks `document` against `schema`. Understands type, enum, const, properties, required,
/// additionalProperties, items, minItems, maxItems, minimum, maximum, pattern, allOf,
/// anyOf, oneOf, if/then/else and local "$ref"s ("#/definitions/..."); ignores the rest.
std::vector<SchemaViolation> ValidateAgainstSchema(const nlohmann::json& document,
                                                   const nlohmann::json& schema);

}  // namespace keyhole
