/*
 * Keeps the points of a trail behind a moving object and reports setting changes to the trace.
 * Points and their times sit in two parallel vectors; the late tick first drops expired points
 * from the front, then may append the current position. Enabling the component empties both, so
 * points from before a hidden spell are not joined to new ones.
 */
#include "engine/TrailRenderer.h"

#include <cstdio>

#include "engine/Engine.h"
#include "engine/Reflection.h"

namespace keyhole {

namespace {
std::string ColorText(const Color& c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
    return buf;
}
}  // namespace

void TrailRenderer::Describe(TypeBuilder<TrailRenderer>& type) {
    type.Purpose("Draws a fading ribbon through the positions its object passed.");
    type.Field("time", &TrailRenderer::time).Tooltip("Seconds a point stays in the trail");
    type.Field("minVertexDistance", &TrailRenderer::minVertexDistance)
        .Tooltip("Distance the object moves before a new point is added");
    type.Field("widthMultiplier", &TrailRenderer::widthMultiplier_).Tooltip("Width of the trail in metres");
    type.Field("startColor", &TrailRenderer::startColor_).Tooltip("Colour at the newest point");
    type.Field("endColor", &TrailRenderer::endColor_).Tooltip("Colour at the oldest point");
    type.Field("emitting", &TrailRenderer::emitting_).Tooltip("New points are added while the object moves");
    // Reads a stored count, so code that adds or removes points must refresh positionCount_ as
    // well, as Clear and the late tick do.
    type.Field("positionCount", &TrailRenderer::positionCount_).ReadOnly();
    type.Operation("SetWidthMultiplier", &TrailRenderer::SetWidthMultiplier);
    type.Operation("SetStartColor", &TrailRenderer::SetStartColor);
    type.Operation("SetEndColor", &TrailRenderer::SetEndColor);
    type.Operation("SetEmitting", &TrailRenderer::SetEmitting);
    type.Operation("Clear", &TrailRenderer::Clear);
}

void TrailRenderer::TraceSetting(std::string text) {
    GetEngine().trace.Record("trail", Owner().Name(), std::move(text));
}

void TrailRenderer::SetWidthMultiplier(float width) {
    // Setting the same width every frame adds no trace entries. The comparison is exact, so a
    // change from 1 to 1.0001 is still recorded, as "width 1.000".
    if (width == widthMultiplier_)
        return;
    widthMultiplier_ = width;
    char buf[48];
    std::snprintf(buf, sizeof buf, "width %.3f", width);
    TraceSetting(buf);
}

void TrailRenderer::SetStartColor(const Color& c) {
    if (c == startColor_)
        return;
    startColor_ = c;
    TraceSetting("start color " + ColorText(c));
}

void TrailRenderer::SetEndColor(const Color& c) {
    if (c == endColor_)
        return;
    endColor_ = c;
    TraceSetting("end color " + ColorText(c));
}

void TrailRenderer::SetEmitting(bool emitting) {
    if (emitting == emitting_)
        return;
    emitting_ = emitting;
    TraceSetting(emitting ? "emitting" : "not emitting");
}

void TrailRenderer::Clear() {
    positions_.clear();
    times_.clear();
    positionCount_ = 0;
}

void TrailRenderer::OnEnabled() {
    Clear();
    TraceSetting("shown");
}

void TrailRenderer::OnDisabled() {
    TraceSetting("hidden");
}

void TrailRenderer::OnLateTick() {
    const double now = GetTime().time;
    size_t expired = 0;
    // Times are appended in order, so the scan can stop at the first point still alive. With time
    // = 5 and now = 12, a point stamped 6.5 is dropped, while one stamped 7 stays because 12 - 7
    // is not greater than 5.
    while (expired < times_.size() && now - times_[expired] > static_cast<double>(time))
        ++expired;
    if (expired > 0) {
        positions_.erase(positions_.begin(), positions_.begin() + static_cast<std::ptrdiff_t>(expired));
        times_.erase(times_.begin(), times_.begin() + static_cast<std::ptrdiff_t>(expired));
    }
    if (emitting_) {
        const Vec3 p = GetTransform().Position();
        // Distance is measured from the last stored point, not from the last tick, so slow
        // movement adds up: at 0.04 per tick with a minimum of 0.1, the third tick reaches 0.12
        // and adds a point. Because expiry ran first, an object at rest gets a fresh point once
        // its last one is gone.
        if (positions_.empty() || glm::length(p - positions_.back()) >= minVertexDistance) {
            positions_.push_back(p);
            times_.push_back(now);
        }
    }
    positionCount_ = static_cast<int>(positions_.size());
}

}  // namespace keyhole
