#pragma once
// Vector math shared by every layer: GLM types plus the engine's own conventions.
//
// Axes: +X right, +Y up, +Z forward. Euler angles are degrees, applied about z, then x,
// then y (q = qy * qx * qz), and read back in [0, 360).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>

namespace keyhole {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kVecZero{0.0f, 0.0f, 0.0f};
inline constexpr Vec3 kVecOne{1.0f, 1.0f, 1.0f};
inline constexpr Vec3 kVecRight{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 kVecUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kVecForward{0.0f, 0.0f, 1.0f};
inline const Quat kQuatIdentity{1.0f, 0.0f, 0.0f, 0.0f};

/// RGBA colour of four floats, components nominally in [0, 1].
struct Color {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
    friend bool operator==(const Color&, const Color&) = default;
    static Color White() { return {1, 1, 1, 1}; }
    static Color Black() { return {0, 0, 0, 1}; }
};

/// Rotation from Euler degrees (z, then x, then y).
Quat EulerToQuat(const Vec3& eulerDegrees);
/// Euler degrees of a rotation, each component in [0, 360).
Vec3 QuatToEuler(const Quat& q);
/// Rotation whose forward (+Z) points along `forward` and whose up is as near `up` as possible.
/// A zero forward gives identity; a forward parallel to `up` picks another up.
Quat LookRotation(const Vec3& forward, const Vec3& up = kVecUp);
/// Angle in degrees (-180, 180] from `from` to `to` about `axis` (sign by right-hand rule).
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
/// Unsigned angle in degrees [0, 180] between two vectors; 0 when either is zero.
float Angle(const Vec3& from, const Vec3& to);
/// Wraps degrees to [0, 360).
float WrapDegrees360(float degrees);
/// HSV (hexcone model) to RGB with the given alpha. Hue wraps (0 and 1 are red), saturation
/// is clamped into [0, 1]; a value above 1 is kept, giving channels above 1, a negative one gives black.
Color HsvToRgb(float h, float s, float v, float a = 1.0f);
/// RGB to HSV (all in [0, 1]).
Vec3 RgbToHsv(const Color& c);
/// Linear interpolation between two colours, t clamped to [0, 1].
Color LerpColor(const Color& a, const Color& b, float t);

}  // namespace keyhole
