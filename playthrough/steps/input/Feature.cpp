/*
 * Sets one button, axis or thumbstick value in the raw state of a tracked device. A table built
 * from the XR feature list gives each name its kind, which decides the values that parsing
 * accepts. Running writes the value and, if a duration is given, lets the frames pass, writes the
 * rest state and passes one more frame. When the devices come from the hook, nothing is written
 * and just the same number of frames passes.
 */
#include <cmath>
#include <map>

#include "engine/FieldCodec.h"
#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/input/InputSteps.h"
#include "xr/InputSystem.h"
#include "xr/XRDeviceState.h"
#include "xr/XRFeatures.h"
#include "xr/XRNode.h"

namespace keyhole {

namespace {

// Features a "feature" step can set, by name, as the input layer reads them.
const std::map<std::string, DeviceFeatureKind>& DeviceFeatures() {
    // The lambda runs once, on the first call. Features of any other kind are left out, so their
    // names count as unknown. The map is sorted by name, and so are the lists made from it for
    // messages and for the step's keys.
    static const std::map<std::string, DeviceFeatureKind> features = [] {
        std::map<std::string, DeviceFeatureKind> settable;
        for (const XRFeatureInfo& f : kXRFeatureList) {
            if (f.kind == XRFeatureKind::Boolean)
                settable[f.name] = DeviceFeatureKind::Boolean;
            else if (f.kind == XRFeatureKind::Axis)
                settable[f.name] = DeviceFeatureKind::Axis;
            else if (f.kind == XRFeatureKind::TwoAxis)
                settable[f.name] = DeviceFeatureKind::TwoAxis;
        }
        return settable;
    }();
    return features;
}

std::vector<std::string> FeatureNames() {
    std::vector<std::string> names;
    for (const auto& [name, kind] : DeviceFeatures())
        names.push_back(name);
    return names;
}

}  // namespace

// Gives Unknown for a name that is not in the table, including an empty one, so callers need no
// separate lookup.
DeviceFeatureKind DeviceFeatureKindOf(const std::string& name) {
    const auto it = DeviceFeatures().find(name);
    return it == DeviceFeatures().end() ? DeviceFeatureKind::Unknown : it->second;
}

// A feature of the device at a tracked node takes a value, for "frames" frames (then back
// to rest) or until it is set again.
std::unique_ptr<Step> FeatureStep::Parse(StepParser& in) {
    auto s = std::make_unique<FeatureStep>();
    // A bad node keeps the default and parsing goes on, so the feature and value are still checked
    // in the same pass.
    const int node = in.Node("node");
    if (node >= 0)
        s->deviceNode = node;
    s->feature = in.Required("feature");
    const DeviceFeatureKind kind = DeviceFeatureKindOf(s->feature);
    // An empty name is skipped, so that a missing feature is not also reported as an unknown one.
    if (kind == DeviceFeatureKind::Unknown && !s->feature.empty()) {
        const std::vector<std::string> names = FeatureNames();
        in.ErrorAt("feature", "\"" + s->feature + "\" is not a device feature" +
                                  DidYouMean(s->feature, names) + " (known: " + JoinNames(names) + ")");
    }
    if (!in.Has("value")) {
        in.Error("\"value\" is required");
    } else {
        // The check depends on the kind: an axis takes 0.4 but not 1.2 or true, and a thumbstick
        // takes [0.5, -1] but not [0.5]. With an unknown kind none of the checks applies, as the
        // name has been dealt with above. Run converts the value without checking its range or
        // length again.
        const nlohmann::json& v = in.Value("value");
        s->value = v;
        if (kind == DeviceFeatureKind::Boolean && !v.is_boolean())
            in.ErrorAt("value", "must be true or false for the button \"" + s->feature + "\"");
        else if (kind == DeviceFeatureKind::Axis &&
                 !(v.is_number() && v.get<double>() >= 0.0 && v.get<double>() <= 1.0))
            in.ErrorAt("value", "must be a number from 0 to 1 for the axis \"" + s->feature + "\"");
        else if (kind == DeviceFeatureKind::TwoAxis &&
                 !(v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number() &&
                   std::abs(v[0].get<double>()) <= 1.0 && std::abs(v[1].get<double>()) <= 1.0))
            in.ErrorAt("value",
                       "must be a list of two numbers [x, y], each from -1 to 1, for \"" + s->feature + "\"");
    }
    // Left out, this is 0, which Run takes as "until it is set again".
    s->frames = in.Int("frames", 0, 1);
    return s;
}

std::string FeatureStep::Text() const {
    return "feature " + feature + " of the device at " + TrackedNodeNames()[static_cast<size_t>(deviceNode)] +
           " = " + value.dump() + (frames > 0 ? " for " + FramesText(frames) : "");
}

// The step's value goes into the raw state (latched at the next input update), for
// `frames` frames and then back to rest, or until set again.
bool FeatureStep::Run(RunContext& run) const {
    // The extra frame matches the one that follows the return to rest below, so a step takes
    // equally long either way: "frames" 5 passes 6 frames in both. With 0 no frame passes.
    if (run.Options().devicesFromHook)  // the driver's devices take the value and let it go
        return frames == 0 || run.Frames(frames + 1);
    InputSystem& input = InputSystem::Of(run.engine);
    XRDeviceState& device = input.RawDevice(static_cast<XRNode>(deviceNode));
    // This comes before anything is written, so a failed step leaves the raw state as it was.
    if (!device.connected) {
        run.Fail(this, "no device is connected at the node (a \"device\" step connects one)");
        return false;
    }
    const nlohmann::json& v = value;
    // Writes the feature once, either with the step's value or at rest. Rest means buttons up,
    // analog values 0 and the stick centred, but tracking on, so a device made untracked for 5
    // frames is tracked again afterwards. The trigger and grip buttons share their field with the
    // analog value: after an analog 0.4, pressing the button gives 1 and rest gives 0, not 0.4. A
    // new settable feature needs a branch here too, or its step would change nothing.
    auto apply = [&](bool rest) {
        const bool on = !rest && v.is_boolean() && v.get<bool>();
        const float amount = rest || !v.is_number() ? 0.0f : v.get<float>();
        const std::string& f = feature;
        if (f == XRFeatures::kPrimaryButton)
            device.primaryButton = on;
        else if (f == XRFeatures::kSecondaryButton)
            device.secondaryButton = on;
        else if (f == XRFeatures::kMenuButton)
            device.menuButton = on;
        else if (f == XRFeatures::kPrimary2DAxisClick)
            device.primary2DAxisClick = on;
        else if (f == XRFeatures::kTriggerButton)  // the button follows the analog value
            device.trigger = on ? 1.0f : 0.0f;
        else if (f == XRFeatures::kGripButton)
            device.grip = on ? 1.0f : 0.0f;
        else if (f == XRFeatures::kIsTracked)
            device.tracked = rest || on;
        else if (f == XRFeatures::kTrigger)
            device.trigger = amount;
        else if (f == XRFeatures::kGrip)
            device.grip = amount;
        else if (f == XRFeatures::kPrimary2DAxis)
            device.primary2DAxis = rest ? Vec2(0.0f) : Vec2(v[0].get<float>(), v[1].get<float>());
    };
    // The value has to be in the raw state before the frames run, because it is picked up at an
    // input update.
    apply(false);
    if (frames == 0)
        return true;
    if (!run.Frames(frames))
        return false;
    // Without this last frame the next step would begin before an input update had seen the rest
    // state.
    apply(true);
    return run.Frame();
}

const StepType& FeatureStepType() {
    // The choices for "feature" come from the same table that Parse checks against, so the two
    // cannot drift apart.
    static const StepType type{
        .word = "feature",
        .family = StepFamily::Input,
        .keysText = "`node`, `feature`, `value`, `frames`",
        .help =
            "a feature of the device at the node reads `value`: for `frames` frames, then back at rest (one "
            "more frame), or, without `frames`, until it is set again (no frame passes); see below",
        .keys = {NodeKey("The tracked node whose device it is"),
                 ChoiceKey("feature", FeatureNames(), "A button, an axis or the thumbstick"),
                 AnyKey("value",
                        "true or false (a button), 0 to 1 (an axis), [x, y] from -1 to 1 (the thumbstick)",
                        {{"anyOf",
                          {{{"type", "boolean"}},
                           {{"type", "number"}, {"minimum", 0}, {"maximum", 1}},
                           {{"type", "array"},
                            {"minItems", 2},
                            {"maxItems", 2},
                            {"items", {{"type", "number"}, {"minimum", -1}, {"maximum", 1}}}}}}}),
                 IntegerKey("frames", 1,
                            "Frames it lasts before going back to rest (left out: until it is set again)")},
        .needs = kDrivesDevices | kReplayedByDriver,
        .parse = &FeatureStep::Parse,
    };
    return type;
}

}  // namespace keyhole
