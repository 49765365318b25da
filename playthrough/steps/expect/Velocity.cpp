/*
 * Checks how an object's RigidBody moves, by exact velocity, by speed limits or by both. The three
 * conditions are optional values: Parse fills those the script gives and asks for at least one,
 * Text prints those that are set, and Run requires all of them to hold in the same check. The
 * first one that does not hold supplies the failure text.
 */
#include <cmath>
#include <cstdio>

#include "engine/physics/RigidBody.h"
#include "playthrough/RunContext.h"
#include "playthrough/SceneQuery.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/expect/Expectations.h"

namespace keyhole {

std::unique_ptr<Step> VelocityExpectation::Parse(StepParser& in) {
    auto s = std::make_unique<VelocityExpectation>();
    s->target.object = in.Required("object");
    if (in.Has("equals"))
        s->equals = in.Vector("equals");
    // The Has test keeps a missing key apart from a given 0: without it the default would become a
    // real limit, and a `speedAtMost` of 0 would demand a standstill.
    if (in.Has("speedAtLeast"))
        s->speedAtLeast = in.Number("speedAtLeast", 0.0);
    if (in.Has("speedAtMost"))
        s->speedAtMost = in.Number("speedAtMost", 0.0);
    // Asks whether the "equals" key is there, not whether a vector came out of it, so an
    // unreadable vector is not reported here as missing.
    if (!in.Has("equals") && !s->speedAtLeast && !s->speedAtMost)
        in.Error(
            "give \"equals\" (a velocity [x, y, z]) or \"speedAtLeast\"/\"speedAtMost\" (metres per second)");
    s->tolerance = in.Number("tolerance", 0.01);
    if (s->tolerance < 0.0)
        in.ErrorAt("tolerance", "must not be negative");
    s->within = in.Int("within", 0, 0);
    return s;
}

std::string VelocityExpectation::Text() const {
    std::string t = "expect " + target.object + " moving";
    // One buffer serves all three parts, so each part must be added to `t` before the next is
    // printed. A lone lower limit of 2 on "Crate" reads "expect Crate moving at least 2 m/s".
    char buf[96];
    if (equals) {
        std::snprintf(buf, sizeof buf, " at (%g, %g, %g) m/s", equals->x, equals->y, equals->z);
        t += buf;
    }
    if (speedAtLeast) {
        std::snprintf(buf, sizeof buf, " at least %g m/s", *speedAtLeast);
        t += buf;
    }
    if (speedAtMost) {
        std::snprintf(buf, sizeof buf, " at most %g m/s", *speedAtMost);
        t += buf;
    }
    return t;
}

bool VelocityExpectation::Run(RunContext& run) const {
    return run.Poll(*this, within, [&](bool&) -> std::string {
        SceneObject* o = run.Object(target.object);
        if (!o)
            return "x";
        const RigidBody* body = o->GetComponent<RigidBody>();
        // A missing body counts as a condition not met, with its own text, and must be caught
        // before Velocity() is called.
        if (!body)
            return "'" + PathOf(*o) + "' has no RigidBody";
        const Vec3 v = body->Velocity();
        const float speed = glm::length(v);
        char buf[200];
        // Printed before the tests because each failure text below begins with it.
        std::snprintf(buf, sizeof buf, "'%s' moves at (%.3f, %.3f, %.3f) m/s, %.3f m/s", PathOf(*o).c_str(),
                      v.x, v.y, v.z, speed);
        if (equals) {
            // Length of the difference, so direction counts: (2, 0, 0) against (-2, 0, 0) is 4 m/s
            // off although both speeds are 2.
            const float off = glm::length(v - *equals);
            if (off > tolerance) {
                char more[96];
                std::snprintf(more, sizeof more, ", %.3f m/s off (%.3f, %.3f, %.3f)", off, equals->x,
                              equals->y, equals->z);
                return buf + std::string(more);
            }
        }
        char bound[64];
        // Both limits are inclusive and ignore `tolerance`, which belongs to `equals`. A velocity
        // of (3, 4, 0) has speed 5 and meets a lower limit of 5 as well as an upper limit of 5.
        if (speedAtLeast && speed < *speedAtLeast) {
            std::snprintf(bound, sizeof bound, ", slower than %g m/s", *speedAtLeast);
            return buf + std::string(bound);
        }
        if (speedAtMost && speed > *speedAtMost) {
            std::snprintf(bound, sizeof bound, ", faster than %g m/s", *speedAtMost);
            return buf + std::string(bound);
        }
        return {};
    });
}

void VelocityExpectation::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".object", out);
}

const StepType& VelocityExpectationType() {
    static const StepType type{
        .word = "velocity",
        .family = StepFamily::Expectation,
        .keysText = "`object`, `equals` or `speedAtLeast`/`speedAtMost`, `tolerance` (0.01), `within` (0)",
        .help =
            "the object's `RigidBody` moves at the velocity `equals` (metres per second, world frame, "
            "within `tolerance`), or at a speed of at least `speedAtLeast` and at most `speedAtMost`",
        .keys = {ObjectKey(), VectorKey("equals", "The velocity [x, y, z] in metres per second, world frame"),
                 NumberKey("speedAtLeast", "The least speed, in metres per second", 0.0),
                 NumberKey("speedAtMost", "The greatest speed, in metres per second", 0.0),
                 NumberKey("tolerance", "Metres per second the velocity may be off (0.01)", 0.0),
                 WithinKey()},
        .parse = &VelocityExpectation::Parse,
    };
    return type;
}

}  // namespace keyhole
