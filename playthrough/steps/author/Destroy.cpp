/*
 * Destroys an object or one of its components and then runs the frame in which that takes effect.
 * Parse settles which of the two is meant, Run hands the target to the scene's Destroy and ends
 * with Frame, whose result is the step's result.
 */
#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/author/AuthorSteps.h"

namespace keyhole {

std::unique_ptr<Step> DestroyStep::Parse(StepParser& in) {
    auto s = std::make_unique<DestroyStep>();
    s->target.object = in.Required("object");
    s->component = in.String("component");
    // An empty component means the whole object to Run and Text. A key that is present but empty
    // is therefore an error, or "component": "" would destroy the object itself.
    if (in.Has("component") && s->component.empty())
        in.ErrorAt("component", "must name a component type");
    return s;
}

std::string DestroyStep::Text() const {
    return "destroy " + (component.empty() ? "'" + target.object + "'" : target.object + "/" + component);
}

// Destroyed like a component's Destroy: at the end of the frame, which is run here.
bool DestroyStep::Run(RunContext& run) const {
    SceneObject* o = run.Object(target.object);
    if (!o)
        return false;
    if (component.empty()) {
        run.engine.GetScene().Destroy(*o);
    } else {
        Component* c = run.ComponentOf(*o, component);
        // A missing component ends the step before anything is handed to the scene and before a
        // frame runs.
        if (!c)
            return false;
        run.engine.GetScene().Destroy(*c);
    }
    return run.Frame();
}

void DestroyStep::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".object", out);
}

const StepType& DestroyStepType() {
    static const StepType type{
        .word = "destroy",
        .family = StepFamily::Author,
        .keysText = "`object`, `component` (optional)",
        .help =
            "the object (with its children), or its first component of that type, is destroyed at the end of "
            "the frame, as the engine's `Destroy` does it; that frame runs, so it is gone when the next step "
            "begins",
        .keys = {ObjectKey("The object to destroy (or whose component to destroy)"),
                 TextKey("component", "A component type to destroy instead of the object")},
        .parse = &DestroyStep::Parse,
    };
    return type;
}

}  // namespace keyhole
