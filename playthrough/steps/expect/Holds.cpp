/*
 * Checks what a hand, or the interactors on a scene object, currently have selected. Parse accepts
 * one source, a hand or an object, and an expected path or null. Run turns either source into a
 * list of paths on each poll, so the comparison and the failure message are the same for both. A
 * path passes when it is among the held objects; null passes only when the list is empty.
 */
#include <algorithm>

#include "playthrough/RunContext.h"
#include "playthrough/SceneQuery.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/expect/Expectations.h"
#include "playthrough/steps/expect/ObjectName.h"
#include "xr/Interactable.h"
#include "xr/Interactor.h"

namespace keyhole {

namespace {
// Objects that the interactors on `o` (a socket, say) select, by path.
std::vector<std::string> HeldBy(const SceneObject& o) {
    // The selections of all interactors on the object go into one list, so the result does not
    // tell which interactor holds what.
    std::vector<std::string> out;
    for (Interactor* i : o.GetComponents<Interactor>()) {
        for (Interactable* held : i->InteractablesSelected())
            out.push_back(PathOf(held->Owner()));
    }
    return out;
}
}  // namespace

std::unique_ptr<Step> HoldsExpectation::Parse(StepParser& in) {
    auto s = std::make_unique<HoldsExpectation>();
    // The two results are equal when both keys are given or neither is, and both cases are errors.
    if (in.Has("hand") == in.Has("object"))
        in.Error("give exactly one of \"object\" (a socket or interactor) and \"hand\"");
    if (in.Has("hand")) {
        s->byHand = true;
        s->hand = in.Hand();
    } else if (in.Has("object")) {
        s->target.object = in.Required("object");
    }
    // Null is a real value here, meaning "holds nothing", so a missing key has to be told apart
    // from an explicit null.
    if (!in.Has("equals") || !(in.Value("equals").is_null() || in.Value("equals").is_string()))
        in.Error("\"equals\" (the held object's path, or null for nothing) is required");
    else
        s->equals = in.Value("equals");
    s->within = in.Int("within", 0, 0);
    return s;
}

std::string HoldsExpectation::Text() const {
    return "expect " + (byHand ? std::string(HandName(hand)) + " hand" : target.object) + " holds " +
           equals.dump();
}

bool HoldsExpectation::Run(RunContext& run) const {
    return run.Poll(*this, within, [&](bool& hard) -> std::string {
        std::vector<std::string> held;
        std::string who;
        if (byHand) {
            held = run.Player().HeldObjects(hand);
            who = std::string("the ") + HandName(hand) + " hand";
        } else {
            SceneObject* o = run.Object(target.object);
            if (!o)
                return "x";
            // Without an interactor the object would look like an empty socket, and `equals` null
            // would pass by mistake. It is reported as a hard failure instead of being waited on.
            if (o->GetComponents<Interactor>().empty()) {
                hard = true;
                return "'" + PathOf(*o) + "' has no interactor (a socket or a hand) that could hold anything";
            }
            held = HeldBy(*o);
            who = "'" + PathOf(*o) + "'";
        }
        // One match is enough: if a socket selects two objects and the second is the expected one,
        // the step holds despite the first.
        if (equals.is_null() ? held.empty()
                             : std::any_of(held.begin(), held.end(), [&](const std::string& h) {
                                   return SameObjectName(equals.get<std::string>(), h);
                               }))
            return {};
        std::string list;
        for (const auto& h : held)
            list += (list.empty() ? "'" : ", '") + h + "'";
        return who + " holds " + (list.empty() ? std::string("nothing") : list);
    });
}

void HoldsExpectation::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".object", out);
    // The expected object is a path as well, so it is listed under its own ".equals" location;
    // null names nothing and is left out.
    if (equals.is_string())
        out.push_back({equals.get<std::string>(), where + ".equals"});
}

const StepType& HoldsExpectationType() {
    static const StepType type{
        .word = "holds",
        .family = StepFamily::Expectation,
        .keysText =
            "`object` (a socket or anything with interactors) or `hand`, `equals` (a path, or `null`), "
            "`within` (0)",
        .help = "what the socket (or hand) selects includes that object, or it selects nothing",
        .keys = {ObjectKey("A socket, or anything with interactors"), HandKey("A hand, instead of an object"),
                 AnyKey("equals", "The held object's path, or null for nothing",
                        {{"type", {"string", "null"}}}),
                 WithinKey()},
        .parse = &HoldsExpectation::Parse,
    };
    return type;
}

}  // namespace keyhole
