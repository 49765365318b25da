/*
 * Builds and takes apart rotations in the engine's Euler order, measures angles and converts
 * colours. Angles cross the interface in degrees and become radians only around the trigonometric
 * calls. EulerToQuat and QuatToEuler depend on the same axis order, so a change to one needs the
 * matching change in the other.
 */
#include "engine/Math.h"

#include <algorithm>
#include <cmath>

namespace keyhole {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;
}  // namespace

float WrapDegrees360(float degrees) {
    // fmod keeps the sign of its input: -390 gives -30, which the next step turns into 330.
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f)
        d += 360.0f;
    if (d >= 360.0f)
        d -= 360.0f;
    // Values a hair below zero can round up to 360 after the addition above.
    if (d >= 360.0f)
        d = 0.0f;
    return d;
}

Quat EulerToQuat(const Vec3& e) {
    const Quat qx = glm::angleAxis(e.x * kDegToRad, kVecRight);
    const Quat qy = glm::angleAxis(e.y * kDegToRad, kVecUp);
    const Quat qz = glm::angleAxis(e.z * kDegToRad, kVecForward);
    return glm::normalize(qy * qx * qz);
}

Vec3 QuatToEuler(const Quat& qIn) {
    // R = Ry * Rx * Rz. With c = cos, s = sin:
    //   m[2][1] (row 1, col 2) = -sin(x)
    //   row1: (cx*sz, cx*cz, -sx); col2: (cx*sy, -sx, cx*cy)
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // glm is column-major: m[col][row].
    const float r12 = m[2][1];  // -sin(x)
    float x, y, z;
    // Rounding can push the sine just past 1, where asin would return NaN.
    const float sx = std::clamp(-r12, -1.0f, 1.0f);
    x = std::asin(sx);
    // The limit is reached at about 89.74 degrees of pitch. Beyond it cos(x) is nearly 0, and both
    // arguments of each atan2 below would vanish with it.
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the whole yaw/roll into y.
        z = 0.0f;
        // With z taken as 0, the first column is (cos y, 0, -sin y), which gives y directly.
        y = std::atan2(-m[0][2], m[0][0]);
    }
    return {WrapDegrees360(x * kRadToDeg), WrapDegrees360(y * kRadToDeg), WrapDegrees360(z * kRadToDeg)};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    const float len = glm::length(forward);
    if (len < 1e-9f)
        return kQuatIdentity;
    const Vec3 z = forward / len;
    Vec3 x = glm::cross(up, z);
    if (glm::length(x) < 1e-6f) {
        // Forward parallel to up: choose any perpendicular up.
        const Vec3 alt = std::abs(z.y) < 0.9f ? kVecUp : kVecForward;
        x = glm::cross(alt, z);
    }
    x = glm::normalize(x);
    // Already of unit length, because z and x are unit vectors at right angles.
    const Vec3 y = glm::cross(z, x);
    glm::mat3 m;
    m[0] = x;
    m[1] = y;
    m[2] = z;
    return glm::normalize(glm::quat_cast(m));
}

float Angle(const Vec3& from, const Vec3& to) {
    const float d = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (d < 1e-15f)
        return 0.0f;
    // Parallel vectors can give a cosine slightly above 1 through rounding, and acos would then
    // return NaN.
    const float c = std::clamp(glm::dot(from, to) / d, -1.0f, 1.0f);
    return std::acos(c) * kRadToDeg;
}

float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    const float a = Angle(from, to);
    // From +Z to +X about +Y is +90. A zero product counts as positive, so opposite vectors give
    // 180 and not -180.
    const float sign = glm::dot(axis, glm::cross(from, to)) < 0.0f ? -1.0f : 1.0f;
    return a * sign;
}

Color HsvToRgb(float h, float s, float v, float a) {
    h = h - std::floor(h);
    s = std::clamp(s, 0.0f, 1.0f);
    v = std::max(v, 0.0f);  // a value above 1 gives channels above 1 (bright colours)
    if (s <= 0.0f)
        return {v, v, v, a};
    const float hh = h * 6.0f;
    // A tiny negative hue can round to exactly 1 above, making hh 6; the remainder brings it back
    // to sector 0, red. For a hue of 0.5 at full saturation and value, the sector is 3 and f is 0,
    // giving (0, 1, 1).
    const int i = static_cast<int>(std::floor(hh)) % 6;
    const float f = hh - std::floor(hh);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (i) {
        case 0:
            return {v, t, p, a};
        case 1:
            return {q, v, p, a};
        case 2:
            return {p, v, t, a};
        case 3:
            return {p, q, v, a};
        case 4:
            return {t, p, v, a};
        default:
            return {v, p, q, a};
    }
}

Vec3 RgbToHsv(const Color& c) {
    const float mx = std::max({c.r, c.g, c.b});
    const float mn = std::min({c.r, c.g, c.b});
    const float d = mx - mn;
    float h = 0.0f;
    if (d > 0.0f) {
        if (mx == c.r) {
            h = std::fmod((c.g - c.b) / d, 6.0f);
        } else if (mx == c.g) {
            h = (c.b - c.r) / d + 2.0f;
        } else {
            h = (c.r - c.g) / d + 4.0f;
        }
        h /= 6.0f;
        // Only the red branch goes negative: (1, 0, 1) gives -1, then -1/6, and wraps to about
        // 0.833.
        if (h < 0.0f)
            h += 1.0f;
    }
    const float s = mx > 0.0f ? d / mx : 0.0f;
    return {h, s, mx};
}

Color LerpColor(const Color& a, const Color& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace keyhole
