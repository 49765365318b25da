#include "playthrough/RunContext.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/author/AuthorSteps.h"

namespace keyhole {

std::unique_ptr<Step> ActivateStep::Parse(StepParser& in) {
    auto s = std::make_unique<ActivateStep>();
    s->target.object = in.Required("object");
    s->flag = in.Bool("active", true);
    return s;
}

std::string ActivateStep::Text() const {
    return std::string(flag ? "activate '" : "deactivate '") + target.object + "'";
}

bool ActivateStep::Run(RunContext& run) const {
    SceneObject* o = run.Object(target.object);
    if (!o)
        return false;
    CallInto(o, "SetActive", [&] { o->SetActive(flag); });
    return !run.Failed();
}

void ActivateStep::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".object", out);
}

const StepType& ActivateStepType() {
    static const StepType type{
        .word = "activate",
        .family = StepFamily::Author,
        .keys = {{"object", {}}, {"active", {}}},
        .parse = &ActivateStep::Parse,
    };
    return type;
}

}  // namespace keyhole
