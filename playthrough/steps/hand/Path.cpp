/*
 * A hand is led through a list of waypoints, each reached by its own straight leg. Parsing turns
 * every list entry into a target and a frame count, kept in two vectors that share an index.
 * Running resolves all the targets, hands the finished legs to the player driver, and then passes
 * as many frames as the legs add up to. The schema above the parser describes the same two
 * waypoint forms that the parser accepts, so the two must change together.
 */
#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/hand/HandSteps.h"

namespace keyhole {

namespace {
// A waypoint: a target, or {"to": target, "offset": [x, y, z], "frames": n}.
nlohmann::ordered_json ThroughShape() {
    using ojson = nlohmann::ordered_json;
    const ojson target = {{"$ref", "#/definitions/target"}};
    const ojson waypoint = {
        {"type", "object"},
        {"additionalProperties", false},
        {"required", {"to"}},
        {"properties",
         {{"to", target},
          {"offset", {{"$ref", "#/definitions/vector"}}},
          {"frames", {{"type", "integer"}, {"minimum", 1}, {"description", "Frames of the leg"}}}}}};
    return {{"type", "array"},
            {"minItems", 1},
            {"maxItems", 10000},
            {"items", {{"description", "A waypoint"}, {"anyOf", ojson::array({target, waypoint})}}}};
}
}  // namespace

// Each waypoint is a target (a path or a point) or {"to": target, "offset": [x, y, z],
// "frames": n}; the step's "offset" shifts every one, and its "frames" (10) is the default
// length of each leg.
std::unique_ptr<Step> PathStep::Parse(StepParser& in) {
    using nlohmann::json;
    auto s = std::make_unique<PathStep>();
    PlaythroughReader& reader = in.Reader();
    s->hand = in.Hand();
    // The default leg length and the shift are read before the loop, because each waypoint below
    // falls back on the one and adds the other.
    const int frames = in.Int("frames", 10, 1);
    Vec3 shift{0.0f};
    if (in.Has("offset")) {
        if (auto off = in.Vector("offset"))
            shift = *off;
    }
    // The early return matters: the code below takes the value as an array and would otherwise go
    // on with one that is absent or of another kind.
    if (!in.Has("through") || !in.Value("through").is_array() || in.Value("through").empty()) {
        in.Error("\"through\" is required: a list of at least one waypoint");
        return s;
    }
    const json& list = in.Value("through");
    if (list.size() > 10000) {
        in.ErrorAt("through", "must list at most 10000 waypoints");
        return s;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        // The position in the list becomes part of the place named in errors, so the third
        // waypoint is reported with [2] after the "through" key.
        const std::string at = in.At("through") + "[" + std::to_string(i) + "]";
        const json& w = list[i];
        StepTarget t;
        int legFrames = frames;
        if (w.is_object()) {
            for (const auto& [key, value] : w.items()) {
                if (key != "to" && key != "offset" && key != "frames")
                    reader.Error(PlaythroughReader::At(at, key),
                                 "not a setting of a waypoint (known: to, offset, frames)");
            }
            t = reader.Target(w, "to", at, false);
            legFrames = reader.Int(w, "frames", at, frames, 1);
        } else {
            // A bare path or point is wrapped as {"to": ...} so that the same target reader serves
            // both forms. Such a waypoint has no offset of its own and takes the default frames.
            json holder = json::object();
            holder["to"] = w;
            t = reader.Target(holder, "to", at, false);
        }
        // The step's shift adds to the waypoint's own offset and does not replace it: 0.1 up on
        // the waypoint and 0.2 up on the step make 0.3.
        t.offset += shift;
        s->waypoints.push_back(std::move(t));
        // Pushed together with the target above, since Run pairs the two vectors by index.
        s->waypointFrames.push_back(legFrames);
    }
    return s;
}

std::string PathStep::Text() const {
    int total = 0;
    for (int f : waypointFrames)
        total += f;
    std::string d = "path " + std::string(HandName(hand)) + " through";
    for (size_t i = 0; i < waypoints.size(); ++i)
        d += (i == 0 ? " " : ", ") + waypoints[i].Describe();
    return d + " over " + FramesText(total);
}

// Waypoints are resolved when the step begins; the player walks the legs frame by frame.
bool PathStep::Run(RunContext& run) const {
    std::vector<std::pair<Vec3, int>> legs;
    int total = 0;
    // Every target is resolved before the hand is told to move, so a waypoint that cannot be found
    // fails the step with no leg begun. Objects that move later do not shift the legs.
    for (size_t i = 0; i < waypoints.size(); ++i) {
        Vec3 at{0.0f};
        if (!run.Resolve(waypoints[i], at))
            return false;
        legs.emplace_back(at, waypointFrames[i]);
        total += waypointFrames[i];
    }
    run.Player().MoveHandAlong(hand, std::move(legs));
    // The frame count must match the legs handed over: two legs of 10 and one of 25 need 45
    // frames, and with fewer the step would end before the last waypoint.
    return run.Frames(total);
}

const StepType& PathStepType() {
    static const StepType type{
        .word = "path",
        .family = StepFamily::Hand,
        .keysText = "`hand`, `through`, `offset`, `frames` (10)",
        .help =
            "the hand moves through the waypoints one straight leg after another, reaching each at the last "
            "frame of its leg; see below",
        .keys = {HandKey("The hand that moves"),
                 AnyKey("through", "Waypoints: targets, or {\"to\", \"offset\", \"frames\"}", ThroughShape()),
                 OffsetKey("Shifts every waypoint by [x, y, z] world metres"),
                 IntegerKey("frames", 1, "Frames of each leg that gives none (10)")},
        .needs = kDrivesDevices,
        .parse = &PathStep::Parse,
    };
    return type;
}

}  // namespace keyhole
