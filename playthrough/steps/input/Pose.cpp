/*
 * Puts given raw states on the head and hand devices and then lets a number of frames pass.
 * Parsing checks each device on its own and marks it as given when its entry has the required
 * shape, so running applies the marked ones and leaves the others alone. The index 0 to 2 links
 * the device names, the stored poses and the calls to the player.
 */
#include <set>

#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/input/InputSteps.h"

namespace keyhole {

namespace {
// {"position": [x, y, z], "rotation": [x, y, z, w]} and, for a hand, its analog grip and
// trigger and its primary button.
nlohmann::ordered_json DeviceShape(bool hand) {
    using ojson = nlohmann::ordered_json;
    // Builds the JSON schema of one device. The vector is a reference, so the schema this ends up
    // in has to provide that definition.
    ojson properties = {{"position", {{"$ref", "#/definitions/vector"}}},
                        {"rotation",
                         {{"type", "array"},
                          {"minItems", 4},
                          {"maxItems", 4},
                          {"items", {{"type", "number"}}},
                          {"description", "A unit quaternion [x, y, z, w] in tracking space"}}}};
    if (hand) {
        properties["grip"] = {
            {"type", "number"}, {"minimum", 0}, {"maximum", 1}, {"description", "The analog grip (0)"}};
        properties["trigger"] = {
            {"type", "number"}, {"minimum", 0}, {"maximum", 1}, {"description", "The analog trigger (0)"}};
        properties["primary"] = {{"type", "boolean"}, {"description", "The primary button (false)"}};
    }
    // Refusing other properties matches the key check in Parse; a new setting has to be added in
    // both places.
    return {{"type", "object"},
            {"additionalProperties", false},
            {"required", {"position", "rotation"}},
            {"properties", std::move(properties)}};
}
}  // namespace

// "head", "left" and "right", each {"position": [x, y, z], "rotation": [x, y, z, w]} and,
// for a hand, "grip" and "trigger" (0 to 1) and "primary" (true or false).
std::unique_ptr<Step> PoseStep::Parse(StepParser& in) {
    using nlohmann::json;
    auto s = std::make_unique<PoseStep>();
    PlaythroughReader& reader = in.Reader();
    s->frames = in.Int("frames", 1, 1);
    // The order is fixed: the position in this list is the index into `poses` and `poseGiven`, it
    // is compared with kPoseHead, and Run passes it to SetPose.
    static const char* const kDevices[3] = {"head", "left", "right"};
    bool any = false;
    for (int d = 0; d < 3; ++d) {
        if (!in.Has(kDevices[d]))
            continue;
        // Set as soon as the key is present, even if its content is wrong, so a malformed "head"
        // does not also bring the message that no device was given.
        any = true;
        const std::string at = in.At(kDevices[d]);
        const json& v = in.Value(kDevices[d]);
        if (!v.is_object()) {
            reader.Error(at, "must be an object with \"position\" and \"rotation\"");
            continue;
        }
        // The allowed keys depend on the device, so "grip" on a head is reported while on a hand
        // it is read below.
        const std::set<std::string> keys =
            d == kPoseHead ? std::set<std::string>{"position", "rotation"}
                           : std::set<std::string>{"position", "rotation", "grip", "trigger", "primary"};
        for (const auto& [key, value] : v.items()) {
            if (!keys.count(key))
                reader.Error(PlaythroughReader::At(at, key),
                             "not a setting of a " + std::string(d == kPoseHead ? "head" : "hand") + " pose");
        }
        DevicePose& pose = s->poses[d];
        // Both are needed because a device takes its whole pose at once. Skipping to the next
        // device leaves `poseGiven` false for this one and still checks the rest.
        if (!v.contains("position") || !v.contains("rotation")) {
            reader.Error(at, "\"position\" and \"rotation\" are required");
            continue;
        }
        // A vector or rotation that cannot be read leaves the default of the pose in place.
        if (auto pos = reader.Vector(v["position"], PlaythroughReader::At(at, "position")))
            pose.position = *pos;
        if (auto rotation = reader.Quaternion(v["rotation"], PlaythroughReader::At(at, "rotation")))
            pose.rotation = *rotation;
        // This runs for the head as well, where the values come out as 0 when left out. The test
        // is written as a negated range so that a NaN would fail it too; 1 passes and 1.5 is an
        // error.
        for (const char* analog : {"grip", "trigger"}) {
            const double a = reader.Number(v, analog, at, 0.0);
            if (!(a >= 0.0 && a <= 1.0))
                reader.Error(PlaythroughReader::At(at, analog), "must be between 0 and 1");
            (std::string(analog) == "grip" ? pose.grip : pose.trigger) = static_cast<float>(a);
        }
        pose.primary = reader.Bool(v, "primary", at, false);
        // Reached after the shape checks, so Run never applies a device whose entry was no object
        // or lacked a required key.
        s->poseGiven[d] = true;
    }
    if (!any)
        in.Error("a pose gives \"head\", \"left\", \"right\" or several of them");
    return s;
}

std::string PoseStep::Text() const {
    return "pose over " + FramesText(frames);
}

bool PoseStep::Run(RunContext& run) const {
    // With devices from the hook the loop ends before its first round, so no pose is set, yet the
    // frames below still pass and the timing stays the same.
    for (int d = 0; d < 3 && !run.Options().devicesFromHook; ++d) {
        if (poseGiven[d])
            run.Player().SetPose(d, poses[d]);
    }
    // Nothing is put back to rest and no extra frame is added, unlike in a "feature" step with a
    // duration. Steps of 1 frame each therefore follow one another frame by frame.
    return run.Frames(frames);
}

const StepType& PoseStepType() {
    // Head and hands use the same schema builder, and its flag adds the grip, trigger and primary
    // button for the hands.
    static const StepType type{
        .word = "pose",
        .family = StepFamily::Input,
        .keysText = "`head`, `left`, `right` (any of them), `frames` (1)",
        .help =
            "the devices take the given raw states, then `frames` frames pass with them; what `keyhole sim "
            "--record` writes",
        .keys = {AnyKey("head", "The head's raw state: {\"position\", \"rotation\"}", DeviceShape(false)),
                 AnyKey("left", "The left hand's raw state: position, rotation, grip, trigger, primary",
                        DeviceShape(true)),
                 AnyKey("right", "The right hand's raw state: position, rotation, grip, trigger, primary",
                        DeviceShape(true)),
                 IntegerKey("frames", 1, "Frames that pass with the states (1)")},
        .needs = kDrivesDevices | kReplayedByDriver,
        .parse = &PoseStep::Parse,
    };
    return type;
}

}  // namespace keyhole
