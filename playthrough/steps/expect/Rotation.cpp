/*
 * Checks an object's world rotation against expected Euler degrees. Run turns the expected angles
 * into a quaternion and judges by the single angle between the two rotations, so different Euler
 * triples for one rotation count as equal. Euler angles of the actual rotation are worked out just
 * for the failure text.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "playthrough/RunContext.h"
#include "playthrough/SceneQuery.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/expect/Expectations.h"

namespace keyhole {

namespace {
// Angle in degrees between two rotations.
double AngleBetween(const Quat& a, const Quat& b) {
    // For unit quaternions the dot product is the cosine of half the angle. A quaternion and its
    // negative are the same rotation, hence fabs; rounding can lift the value just above 1, where
    // acos gives NaN and the tolerance test would fail, hence min. A quarter turn from identity
    // gives 0.7071, acos makes that 45 degrees, and doubling gives 90.
    const double dot = std::min(1.0, std::fabs(static_cast<double>(glm::dot(a, b))));
    return glm::degrees(2.0 * std::acos(dot));
}
}  // namespace

std::unique_ptr<Step> RotationExpectation::Parse(StepParser& in) {
    auto s = std::make_unique<RotationExpectation>();
    s->target.object = in.Required("object");
    if (!in.Has("equals"))
        in.Error("\"equals\" (Euler degrees [x, y, z]) is required");
    else if (auto e = in.Vector("equals"))
        s->equals = {e->x, e->y, e->z};
    s->tolerance = in.Number("tolerance", 1.0);
    if (s->tolerance < 0.0)
        in.ErrorAt("tolerance", "must not be negative");
    s->within = in.Int("within", 0, 0);
    return s;
}

std::string RotationExpectation::Text() const {
    return "expect " + target.object + " rotation " + equals.dump();
}

bool RotationExpectation::Run(RunContext& run) const {
    return run.Poll(*this, within, [&](bool&) -> std::string {
        SceneObject* o = run.Object(target.object);
        if (!o)
            return "x";
        const Vec3 euler(equals[0].get<float>(), equals[1].get<float>(), equals[2].get<float>());
        const Quat actual = o->GetTransform().Rotation();
        const double angle = AngleBetween(actual, EulerToQuat(euler));
        if (angle <= tolerance)
            return {};
        // These angles may look far from the expected ones even when the rotations nearly agree,
        // so compare the angle in the message rather than the triples.
        const Vec3 e = QuatToEuler(actual) + Vec3(0.0f);  // no "-0.00"
        char buf[200];
        std::snprintf(buf, sizeof buf, "'%s' is rotated (%.2f, %.2f, %.2f), %.2f degrees from (%g, %g, %g)",
                      PathOf(*o).c_str(), e.x + 0.0, e.y + 0.0, e.z + 0.0, angle, euler.x, euler.y, euler.z);
        return buf;
    });
}

void RotationExpectation::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".object", out);
}

const StepType& RotationExpectationType() {
    static const StepType type{
        .word = "rotation",
        .family = StepFamily::Expectation,
        .keysText = "`object`, `equals` (Euler degrees `[x, y, z]`), `tolerance` (1 degree), `within` (0)",
        .help =
            "the object's world rotation is within `tolerance` degrees of the given one (the angle between "
            "the two rotations, so `[0, -270, 0]` equals `[0, 90, 0]`)",
        .keys = {ObjectKey(), VectorKey("equals", "The expected world rotation in Euler degrees [x, y, z]"),
                 NumberKey("tolerance", "Degrees it may be off (1)", 0.0), WithinKey()},
        .parse = &RotationExpectation::Parse,
    };
    return type;
}

}  // namespace keyhole
