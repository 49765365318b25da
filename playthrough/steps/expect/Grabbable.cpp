/*
 * Checks whether the player could grab an object at this moment, with one given hand or with
 * either. Parse notes in `byHand` whether a hand was named; without it the value of `hand` means
 * nothing. Run asks the player's CanGrab on each poll and compares the answer with `equals`, so
 * the step can also wait for an object to stop being grabbable.
 */
#include "playthrough/RunContext.h"
#include "playthrough/SceneQuery.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/expect/Expectations.h"

namespace keyhole {

std::unique_ptr<Step> GrabbableExpectation::Parse(StepParser& in) {
    auto s = std::make_unique<GrabbableExpectation>();
    s->target.object = in.Required("object");
    if (in.Has("hand")) {
        s->byHand = true;
        s->hand = in.Hand();
    }
    // Only a boolean is stored, because Run converts `equals` with get<bool>(), which throws on
    // other JSON types.
    if (!in.Has("equals") || !in.Value("equals").is_boolean())
        in.Error("\"equals\" (true or false) is required");
    else
        s->equals = in.Value("equals");
    s->within = in.Int("within", 0, 0);
    return s;
}

std::string GrabbableExpectation::Text() const {
    return "expect " + target.object + (equals == nlohmann::json(true) ? " grabbable" : " not grabbable") +
           (byHand ? std::string(" by the ") + HandName(hand) + " hand" : "");
}

bool GrabbableExpectation::Run(RunContext& run) const {
    return run.Poll(*this, within, [&](bool&) -> std::string {
        SceneObject* o = run.Object(target.object);
        if (!o)
            return "x";
        std::string why;
        bool can = false;
        if (byHand) {
            can = run.Player().CanGrab(hand, *o, &why);
        } else {
            std::string left, right;
            // The right hand is asked only when the left one cannot grab, so `right` stays empty
            // if the left hand succeeds.
            can = run.Player().CanGrab(PlayerHand::Left, *o, &left) ||
                  run.Player().CanGrab(PlayerHand::Right, *o, &right);
            // When both hands fail, the right hand's reason is shown if it gave one, else the
            // left's. The reason reaches the message only when the object cannot be grabbed.
            why = right.empty() ? left : right;
        }
        if (can == equals.get<bool>())
            return {};
        return "'" + PathOf(*o) + "' " + (can ? "can be grabbed" : "cannot be grabbed: " + why);
    });
}

void GrabbableExpectation::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".object", out);
}

const StepType& GrabbableExpectationType() {
    static const StepType type{
        .word = "grabbable",
        .family = StepFamily::Expectation,
        .keysText = "`object`, `hand` (optional), `equals`, `within` (0)",
        .help =
            "whether a hand's direct interactor could take the object now: an interactable on it is enabled "
            "and active, and the hand's interaction layers meet it (without `hand`: either hand)",
        .keys = {ObjectKey("The object to grab"), HandKey("Only this hand (either when left out)"),
                 FlagKey("equals", "Whether it can be grabbed"), WithinKey()},
        .parse = &GrabbableExpectation::Parse,
    };
    return type;
}

}  // namespace keyhole
