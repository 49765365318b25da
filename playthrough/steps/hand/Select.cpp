/*
 * An option of a dropdown is chosen by calling the control directly, with no hand or ray involved.
 * Parsing keeps the option as JSON, either a position or a text; running finds the object and its
 * Dropdown, turns the option into an index, makes the choice and lets one frame pass. Each stage
 * that cannot go on fails the run with a message of its own.
 */
#include <algorithm>

#include "engine/Dropdown.h"
#include "playthrough/RunContext.h"
#include "playthrough/SceneQuery.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/hand/HandSteps.h"

namespace keyhole {

std::unique_ptr<Step> SelectStep::Parse(StepParser& in) {
    auto s = std::make_unique<SelectStep>();
    s->target.object = in.Required("object");
    const nlohmann::json* option = in.Has("option") ? &in.Value("option") : nullptr;
    // The type tests come first because get would throw on a value of another type. A position
    // such as 2.0 is refused, since JSON holds it as a floating-point number; so are -1 and an
    // empty text.
    if (!option || !((option->is_number_integer() && option->get<int64_t>() >= 0) ||
                     (option->is_string() && !option->get<std::string>().empty())))
        in.Error("\"option\" (a position of at least 0, or an option's text) is required");
    else
        s->option = *option;
    return s;
}

std::string SelectStep::Text() const {
    // The JSON dump keeps the two kinds apart in the text: a position shows as 2, an option's text
    // as "2" in quotes.
    return "select option " + option.dump() + " of '" + target.object + "'";
}

// Chosen as from the control's open list: the selection changes and its listeners run.
bool SelectStep::Run(RunContext& run) const {
    SceneObject* o = run.Object(target.object);
    if (!o)
        return false;
    auto* dropdown = o->GetComponent<Dropdown>();
    if (!dropdown) {
        run.Fail(this, "'" + PathOf(*o) + "' has no Dropdown");
        return false;
    }
    const auto& options = dropdown->Options();
    int index = -1;
    if (option.is_string()) {
        // The text must match exactly, capitals and spaces included. Where several options have
        // the same text, the first is taken; the others can be reached by position.
        const auto it = std::find(options.begin(), options.end(), option.get<std::string>());
        if (it != options.end())
            index = static_cast<int>(it - options.begin());
    } else if (option.get<int64_t>() < static_cast<int64_t>(options.size())) {
        // The range is compared in 64 bits before the value is narrowed, so a huge position cannot
        // wrap round to a valid index. With 3 options, 2 is accepted, while 3 leaves the index at
        // -1 and leads to the failure below.
        index = static_cast<int>(option.get<int64_t>());
    }
    if (index < 0) {
        std::string list;
        for (const auto& text : options)
            list += (list.empty() ? "\"" : ", \"") + text + "\"";
        run.Fail(this, "'" + PathOf(*o) + "' has no option " + option.dump() +
                           " (its options: " + (list.empty() ? "none" : list) + ")");
        return false;
    }
    bool chosen = false;
    CallInto(dropdown, "Choose", [&] { chosen = dropdown->Choose(index); });
    // Checked before the result, so that a failure already recorded during the call is the one
    // reported and not the message about an unusable control.
    if (run.Failed())
        return false;
    if (!chosen) {
        run.Fail(this,
                 "'" + PathOf(*o) + "' cannot be used now (disabled, inactive, not interactable or hidden)");
        return false;
    }
    return run.Frame();
}

void SelectStep::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".object", out);
}

const StepType& SelectStepType() {
    static const StepType type{
        .word = "select",
        .family = StepFamily::Hand,
        .keysText = "`object`, `option`",
        .help =
            "the player chooses an option of the object's `Dropdown`, by position (`2`) or by its text "
            "(`\"Sphere\"`), as from its open list: the selection changes and `onValueChanged` fires; the "
            "step fails when there is no such option or the control cannot be used (disabled, inactive, not "
            "interactable, behind a hidden canvas group); one frame passes",
        .keys = {ObjectKey("The object with the Dropdown"),
                 AnyKey("option", "An option by position (0 is the first) or by its text",
                        {{"anyOf",
                          {{{"type", "integer"}, {"minimum", 0}}, {{"type", "string"}, {"minLength", 1}}}}})},
        .parse = &SelectStep::Parse,
    };
    return type;
}

}  // namespace keyhole
