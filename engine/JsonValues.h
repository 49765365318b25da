#pragma once
// Conversions between JSON values and the engine's value types, shared by the field codecs,
// the project file reader and the writer.
#include <nlohmann/json.hpp>
#include <string>

#include "engine/Json.h"
#include "engine/Math.h"

namespace keyhole {

/// A number that fits a float (finite, |v| <= FLT_MAX).
bool ReadFloat(const JsonNode& n, float& out);
/// [x, y] of numbers.
bool ReadVec2(const JsonNode& n, Vec2& out);
/// [x, y, z] of numbers.
bool ReadVec3(const JsonNode& n, Vec3& out);
/// [r, g, b], [r, g, b, a], "#rrggbb" or "#rrggbbaa".
bool ReadColor(const JsonNode& n, Color& out);
/// Euler degrees [x, y, z] or {"x", "y", "z", "w"} (normalised; a zero quaternion fails).
bool ReadRotation(const JsonNode& n, Quat& out);

/// The shortest decimal that reads back as the same float, as a JSON number.
nlohmann::ordered_json FloatJson(float v);
nlohmann::ordered_json Vec2Json(const Vec2& v);
nlohmann::ordered_json Vec3Json(const Vec3& v);
nlohmann::ordered_json ColorJson(const Color& c);
/// Euler degrees when they give back exactly this rotation, else {"x", "y", "z", "w"}.
nlohmann::ordered_json RotationJson(const Quat& q);

}  // namespace keyhole
