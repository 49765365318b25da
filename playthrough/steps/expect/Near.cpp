/*
 * Checks that an object stands close enough to a point or to another object. Parse folds the
 * target into the JSON value `equals`, Run rebuilds a StepTarget from it and measures the
 * distance, and Text and ObjectPaths read the same value. The check handed to Poll answers with an
 * empty string once it is satisfied, and otherwise with a non-empty text.
 */
#include <cstdio>

#include "playthrough/RunContext.h"
#include "playthrough/SceneQuery.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/expect/Expectations.h"

namespace keyhole {

std::unique_ptr<Step> NearExpectation::Parse(StepParser& in) {
    auto s = std::make_unique<NearExpectation>();
    if (!in.Has("object"))
        in.Error("\"object\" is required");
    else
        s->target.object = in.Required("object");
    const StepTarget to = in.Target("to", false);
    s->equals = nlohmann::json::object();
    // `equals` gets either "point" or "object", not both; Run and ObjectPaths tell the two kinds
    // of target apart by which key is there.
    if (to.point)
        s->equals["point"] = {to.point->x, to.point->y, to.point->z};
    else
        s->equals["object"] = to.object;
    s->equals["offset"] = {to.offset.x, to.offset.y, to.offset.z};
    s->tolerance = in.Number("tolerance", 0.01);
    if (s->tolerance < 0.0)
        in.ErrorAt("tolerance", "must not be negative");
    s->within = in.Int("within", 0, 0);
    return s;
}

std::string NearExpectation::Text() const {
    return "expect " + target.object + " near " + equals.dump();
}

bool NearExpectation::Run(RunContext& run) const {
    return run.Poll(*this, within, [&](bool&) -> std::string {
        SceneObject* o = run.Object(target.object);
        if (!o)
            return "x";
        StepTarget t;
        if (equals.contains("point")) {
            const nlohmann::json& pt = equals["point"];
            t.point = Vec3(pt[0].get<float>(), pt[1].get<float>(), pt[2].get<float>());
        } else {
            t.object = equals["object"].get<std::string>();
        }
        // `equals` is const here, so [] cannot add a missing key: this read relies on Parse having
        // written "offset" for both kinds of target.
        const nlohmann::json& off = equals["offset"];
        t.offset = Vec3(off[0].get<float>(), off[1].get<float>(), off[2].get<float>());
        Vec3 to{0.0f};
        if (!run.Resolve(t, to))
            return "x";
        const Vec3 at = o->GetTransform().Position();
        // Straight-line distance, not a limit per axis: with the default 0.01, an object 0.003 off
        // in x and 0.004 off in z is 0.005 away and passes, while 0.02 off in x alone fails.
        const float d = glm::length(at - to);
        if (d <= tolerance)
            return {};
        char buf[160];
        std::snprintf(buf, sizeof buf, "'%s' stands at (%.3f, %.3f, %.3f), %.3f m from (%.3f, %.3f, %.3f)",
                      PathOf(*o).c_str(), at.x, at.y, at.z, d, to.x, to.y, to.z);
        return buf;
    });
}

void NearExpectation::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".object", out);
    // A point target names no object, and an empty name is left out of the list.
    if (equals.is_object() && equals.contains("object") && equals["object"].is_string() &&
        !equals["object"].get<std::string>().empty())
        out.push_back({equals["object"].get<std::string>(), where + ".to"});
}

const StepType& NearExpectationType() {
    static const StepType type{
        .word = "near",
        .family = StepFamily::Expectation,
        .keysText = "`object`, `to`, `offset`, `tolerance` (0.01), `within` (0)",
        .help = "the object's world position is within `tolerance` metres of the target",
        .keys = {ObjectKey(), TargetKey("to", "Where it must stand"), OffsetKey(),
                 NumberKey("tolerance", "Metres it may be off (0.01)", 0.0), WithinKey()},
        .parse = &NearExpectation::Parse,
    };
    return type;
}

}  // namespace keyhole
