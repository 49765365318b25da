/*
 * Switches one component on or off: Parse reads the object, the component and the flag, Run finds
 * the component and calls SetEnabled through CallInto, and EnableStepType describes the step and
 * points to its parser.
 */
#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/author/AuthorSteps.h"

namespace keyhole {

std::unique_ptr<Step> EnableStep::Parse(StepParser& in) {
    auto s = std::make_unique<EnableStep>();
    s->target.object = in.Required("object");
    // Unlike in the call and destroy steps the component is required, because there is no
    // object-wide meaning to fall back on.
    s->component = in.Required("component");
    s->flag = in.Bool("enabled", true);
    return s;
}

std::string EnableStep::Text() const {
    return std::string(flag ? "enable " : "disable ") + target.object + "/" + component;
}

// As an inspector's check box: the component's OnEnabled or OnDisabled runs.
bool EnableStep::Run(RunContext& run) const {
    Component* c = run.ComponentAt(target.object, component);
    if (!c)
        return false;
    CallInto(c, "SetEnabled", [&] { c->SetEnabled(flag); });
    // SetEnabled runs inside CallInto, so whatever went wrong there is read from run, not from a
    // return value.
    return !run.Failed();
}

void EnableStep::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".object", out);
}

const StepType& EnableStepType() {
    static const StepType type{
        .word = "enable",
        .family = StepFamily::Author,
        .keysText = "`object`, `component`, `enabled` (true)",
        .help =
            "the component is enabled or disabled (its `OnEnabled`/`OnDisabled` run as the engine runs "
            "them); no frame passes",
        .keys = {ObjectKey(), ComponentKey("The component type to enable or disable"),
                 FlagKey("enabled", "Its new enabled flag (true)")},
        .parse = &EnableStep::Parse,
    };
    return type;
}

}  // namespace keyhole
