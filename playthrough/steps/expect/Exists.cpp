/*
 * Checks that a path in the scene names an object, or that it names none. Parse fills the step
 * from the script, and Run looks the path up on each poll for up to `within` frames. The polled
 * callback returns an empty text when the expectation holds and otherwise the reason it does not.
 * Run reads `equals` as a boolean, so a step must come through Parse, which sets it to true when
 * the key is left out.
 */
#include "playthrough/RunContext.h"
#include "playthrough/SceneQuery.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/expect/Expectations.h"

namespace keyhole {

std::unique_ptr<Step> ExistsExpectation::Parse(StepParser& in) {
    auto s = std::make_unique<ExistsExpectation>();
    s->target.object = in.Required("object");
    s->equals = in.Bool("equals", true);
    s->within = in.Int("within", 0, 0);
    return s;
}

std::string ExistsExpectation::Text() const {
    return "expect " + target.object + (equals == nlohmann::json(true) ? " exists" : " does not exist");
}

// Looking the object up does not fail the run: not finding it may be what is expected.
bool ExistsExpectation::Run(RunContext& run) const {
    const bool wanted = equals.get<bool>();
    return run.Poll(*this, within, [&](bool& hard) -> std::string {
        std::string error;
        // A lookup that returns nothing but complains that "objects are named" so still counts as
        // existing; with `equals` false it keeps the step from passing.
        const bool exists = FindByPath(run.engine.GetScene(), target.object, &error) != nullptr ||
                            error.find("objects are named") != std::string::npos;
        if (exists == wanted)
            return {};
        if (!wanted)
            return "'" + target.object + "' still exists";
        // Set only when the object is wanted: an error about "no object path" is not worth waiting
        // out, while other lookup errors may clear once the object is made.
        hard = error.find("no object path") != std::string::npos;
        return "'" + target.object + "' does not exist: " + error;
    });
}

const StepType& ExistsExpectationType() {
    static const StepType type{
        .word = "exists",
        .family = StepFamily::Expectation,
        .keysText = "`object`, `equals` (true), `within` (0)",
        .help =
            "an object is at that path (`true`), or none is (`false`: a destroyed or never-made object; "
            "looking it up does not fail the run)",
        .keys = {ObjectKey("The object path that must (or must not) name an object"),
                 FlagKey("equals", "Whether it exists (true)"), WithinKey()},
        .parse = &ExistsExpectation::Parse,
    };
    return type;
}

}  // namespace keyhole
