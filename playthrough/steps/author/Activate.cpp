/*
 * Switches a scene object on or off as one step: Parse reads the object and the flag, Run looks
 * the object up and calls SetActive through CallInto, and ActivateStepType ties the step's word to
 * its parser.
 */
#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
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
    // The call hands nothing back here, so success is read from run afterwards. Unlike the destroy
    // step, this one asks for no frame.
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
        .keysText = "`object`, `active` (true)",
        .help = "the object is activated or deactivated, with its children; no frame passes",
        .keys = {ObjectKey("The object to activate or deactivate"),
                 FlagKey("active", "Its new active flag (true)")},
        .parse = &ActivateStep::Parse,
    };
    return type;
}

}  // namespace keyhole
