/*
 * Converts between parsed JSON nodes and the engine's numbers, vectors, colours and rotations. The
 * readers return false on a wrong shape or an unusable number; numeric components all pass through
 * ReadFloat, so its range check covers them. The vector readers write straight into their output
 * and can leave it half changed on failure, while the colour and rotation readers assign it only
 * on success. The writers build on FloatJson, which keeps the numbers short.
 */
#include "engine/JsonValues.h"

#include <cfloat>
#include <charconv>
#include <cmath>

namespace keyhole {

bool ReadFloat(const JsonNode& n, float& out) {
    if (!n.IsNumber())
        return false;
    const double d = n.AsDouble();
    // Checked while still a double, because narrowing a value outside the float range is
    // undefined. NaN needs the isfinite test, since it compares false with the limit.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(FLT_MAX))
        return false;
    out = static_cast<float>(d);
    return true;
}

bool ReadVec2(const JsonNode& n, Vec2& out) {
    if (!n.IsArray() || n.items.size() != 2)
        return false;
    for (int i = 0; i < 2; ++i) {
        if (!ReadFloat(n.items[static_cast<size_t>(i)], out[i]))
            return false;
    }
    return true;
}

bool ReadVec3(const JsonNode& n, Vec3& out) {
    if (!n.IsArray() || n.items.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (!ReadFloat(n.items[static_cast<size_t>(i)], out[i]))
            return false;
    }
    return true;
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace

bool ReadColor(const JsonNode& n, Color& out) {
    if (n.IsString()) {
        const std::string& s = n.text;
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
            return false;
        float v[4] = {0, 0, 0, 1};
        // Each step takes one pair of digits. "#ff8000" gives 255, 128 and 0, so 1.0, about 0.502
        // and 0.0, and alpha keeps its default of 1.
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            const int hi = HexDigit(s[i + 1]);
            const int lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                return false;
            v[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = {v[0], v[1], v[2], v[3]};
        return true;
    }
    if (!n.IsArray() || (n.items.size() != 3 && n.items.size() != 4))
        return false;
    float v[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < n.items.size(); ++i) {
        if (!ReadFloat(n.items[i], v[i]))
            return false;
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

bool ReadRotation(const JsonNode& n, Quat& out) {
    if (n.IsArray()) {
        Vec3 e;
        if (!ReadVec3(n, e))
            return false;
        out = EulerToQuat(e);
        return true;
    }
    // Four keys, with all four names found below, leaves no room for an unknown key.
    if (!n.IsObject() || n.keys.size() != 4)
        return false;
    float v[4];
    const char* names[4] = {"x", "y", "z", "w"};
    for (int i = 0; i < 4; ++i) {
        const JsonNode* c = n.Find(names[i]);
        if (!c || !ReadFloat(*c, v[i]))
            return false;
    }
    // The glm constructor takes w first, whereas v holds x, y, z, w.
    Quat q(v[3], v[0], v[1], v[2]);
    const float len = glm::length(q);
    // Large finite components can still overflow the length: 1e30 squared does not fit a float.
    if (!(len > 1e-6f) || !std::isfinite(len))
        return false;
    out = q / len;
    return true;
}

nlohmann::ordered_json FloatJson(float v) {
    // Whole values become JSON integers, so 3.0 is written as 3. The limit also keeps infinity
    // away from the integer cast.
    if (v == std::floor(v) && std::fabs(v) < 1e9f)
        return static_cast<int64_t>(v);
    char buf[64];
    // Widening 0.1f directly would print 0.10000000149011612. Its shortest float text, parsed as a
    // double, prints 0.1.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    double d = 0.0;
    std::from_chars(buf, end, d);
    return d;
}

nlohmann::ordered_json Vec2Json(const Vec2& v) {
    return {FloatJson(v.x), FloatJson(v.y)};
}

nlohmann::ordered_json Vec3Json(const Vec3& v) {
    return {FloatJson(v.x), FloatJson(v.y), FloatJson(v.z)};
}

nlohmann::ordered_json ColorJson(const Color& c) {
    return {FloatJson(c.r), FloatJson(c.g), FloatJson(c.b), FloatJson(c.a)};
}

nlohmann::ordered_json RotationJson(const Quat& q) {
    const Vec3 e = QuatToEuler(q);
    Vec3 rounded;
    for (int i = 0; i < 3; ++i) {
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, e[i]);
        (void)ec;
        std::from_chars(buf, end, rounded[i]);
    }
    // The comparison is exact and by component, so a rotation that comes back with all signs
    // flipped, or that was not normalised, takes the four-component form.
    if (EulerToQuat(rounded) == q)
        return Vec3Json(rounded);
    nlohmann::ordered_json o;
    o["x"] = FloatJson(q.x);
    o["y"] = FloatJson(q.y);
    o["z"] = FloatJson(q.z);
    o["w"] = FloatJson(q.w);
    return o;
}

}  // namespace keyhole
