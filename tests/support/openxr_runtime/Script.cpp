/*
 * Turns a JSON script into start settings and a flat list of ops meant to be applied in order.
 * LoadScript reads the bytes and hands them to ParseScript, which checks the nesting, parses the
 * JSON and walks it through Parse. The helpers check values before converting them and throw a
 * Failure naming the place, which ParseScript turns into an error text. Time passes in the list
 * only through Hold ops, so one step can become several ops. RestDevices and ApplyFeature set and
 * change the device state, while RestOf, which Parse also uses, builds the op that undoes a
 * feature.
 */
#include "Script.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>

namespace keyhole::xrrt {

namespace {

using json = nlohmann::json;

// The index is the Node value, so the order must match the enum: NodeOf returns the position it
// finds here.
constexpr const char* kNodeNames[kNodeCount] = {"Head", "LeftHand", "RightHand"};
// The tracked nodes a playthrough may name; the runtime has devices at the first three only.
constexpr const char* kPlaythroughNodes[] = {"LeftEye",        "RightEye",          "CenterEye",
                                             "Head",           "LeftHand",          "RightHand",
                                             "GameController", "TrackingReference", "HardwareTracker"};

// Pairs a script's spelling with the enum value; FeatureOp compares names exactly, case included.
struct FeatureName {
    const char* name;
    Feature feature;
};
constexpr FeatureName kFeatures[] = {
    {"PrimaryButton", Feature::Primary},
    {"SecondaryButton", Feature::Secondary},
    {"MenuButton", Feature::Menu},
    {"Primary2DAxisClick", Feature::AxisClick},
    {"TriggerButton", Feature::TriggerButton},
    {"GripButton", Feature::GripButton},
    {"IsTracked", Feature::IsTracked},
    {"Trigger", Feature::Trigger},
    {"Grip", Feature::Grip},
    {"Primary2DAxis", Feature::Axis},
};

// Text for error messages only. RuntimeStep compares the step names itself, so a new step has to
// be added both there and here.
constexpr const char* kRuntimeSteps = "focus, visible, tracking, profile, exit, lost, recenter, stage, wait";

// Thrown by the checks at any depth and caught in ParseScript. It does not derive from
// std::exception, so a handler for that type would miss it. An empty `where` stands for the root
// of the script.
struct Failure {
    std::string where;
    std::string what;
};

// Extends a JSON path for messages: "steps[3]" and "node" give "steps[3].node", while at the root
// the key stands alone, without a leading dot.
std::string At(const std::string& where, const std::string& key) {
    return where.empty() ? key : where + "." + key;
}

// Callers carry on after a check as if the value were good, so this must not return. NodeOf even
// ends on this call without a return of its own.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw Failure{where, what};
}

// A JSON text of deeply nested lists would take the parser's and the destructor's stacks
// down with it; scripts never nest deeper than a few levels.
bool NestsTooDeep(const std::string& text, size_t limit) {
    // One pass with a counter, no recursion, so the check itself uses constant stack. With a limit
    // of 2, [[1]] passes and [[[1]]] stops at the third bracket.
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string and brackets after it stay uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth test above keeps the unsigned count from wrapping on a stray closing
            // bracket; unbalanced text is left for the parser to report.
            --depth;
        }
    }
    return false;
}

// Only a missing key gives the fallback, which is not checked against the range. A null counts as
// present and fails. Both bounds are allowed values.
double Number(const json& o, const char* key, const std::string& where, double fallback, double lo,
              double hi) {
    // This has to come before the lookup: operator[] on a const json object is undefined for a
    // missing key.
    if (!o.contains(key))
        return fallback;
    const json& v = o[key];
    if (!v.is_number())
        Fail(At(where, key), "must be a number");
    const double d = v.get<double>();
    // Written as a negated "inside" test so that a NaN, which compares false with everything,
    // would be rejected as well.
    if (!(d >= lo && d <= hi)) {
        std::ostringstream s;
        s << "must be between " << lo << " and " << hi;
        Fail(At(where, key), s.str());
    }
    return d;
}

// Same rule as Number for a missing key. Nothing is converted, so 1 or "true" in quotes is an
// error.
bool Bool(const json& o, const char* key, const std::string& where, bool fallback) {
    if (!o.contains(key))
        return fallback;
    if (!o[key].is_boolean())
        Fail(At(where, key), "must be true or false");
    return o[key].get<bool>();
}

// An explicit 0 is an error even where the caller's fallback is 0, so "no frames" can only be said
// by leaving the key out.
int64_t Frames(const json& o, const std::string& where, int64_t fallback) {
    if (!o.contains("frames"))
        return fallback;
    const json& v = o["frames"];
    // 5.0 is stored as floating point and fails the first test. An unsigned value beyond int64_t
    // converts to a negative one, so the lower bound rejects it.
    if (!v.is_number_integer() || v.get<int64_t>() < 1 || v.get<int64_t>() > 100000000)
        Fail(At(where, "frames"), "must be a whole number of frames from 1 to 100000000");
    return v.get<int64_t>();
}

// Returns the Node index, or -1 for a name that playthroughs know but the runtime has no device
// for. The -1 comes only when `anyPlaythroughNode` is set, and such callers must test for it
// before indexing with the result.
int NodeOf(const json& o, const std::string& where, bool anyPlaythroughNode) {
    if (!o.contains("node") || !o["node"].is_string())
        Fail(where, "\"node\" (Head, LeftHand or RightHand) is required");
    const std::string n = o["node"].get<std::string>();
    for (int i = 0; i < kNodeCount; ++i) {
        if (n == kNodeNames[i])
            return i;
    }
    if (anyPlaythroughNode) {
        for (const char* p : kPlaythroughNodes) {
            if (n == p)
                return -1;
        }
    }
    Fail(At(where, "node"), "\"" + n + "\" is not a node of the runtime (Head, LeftHand, RightHand)");
}

// The size is tested before the elements, so the indexing stays inside the list.
glm::vec3 Vector3(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
        Fail(where, "must be a list of three numbers [x, y, z]");
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// As the playthrough reader takes a pose: both keys required, the rotation normalised the
// same way, so that the floats the application gets are those `keyhole play` would use.
void PoseOf(const json& o, const std::string& where, Op& op) {
    // Indexed by Node like kNodeNames, so "left" fills op.pose[kLeftHand].
    static const char* const kKeys[kNodeCount] = {"head", "left", "right"};
    bool any = false;
    for (int d = 0; d < kNodeCount; ++d) {
        if (!o.contains(kKeys[d]))
            continue;
        any = true;
        const std::string at = At(where, kKeys[d]);
        const json& v = o[kKeys[d]];
        if (!v.is_object() || !v.contains("position") || !v.contains("rotation"))
            Fail(at, "must be an object with \"position\" and \"rotation\"");
        // Unknown keys are errors, so a misspelt "trigger" cannot quietly become the default 0.
        // The head takes no hand inputs.
        for (const auto& [key, value] : v.items()) {
            const bool known = key == "position" || key == "rotation" ||
                               (d != kHead && (key == "grip" || key == "trigger" || key == "primary"));
            if (!known)
                Fail(At(at, key),
                     std::string("not a setting of a ") + (d == kHead ? "head" : "hand") + " pose");
        }
        // Filled in place, so a failure further down leaves `op` half written; Parse adds it to
        // the list only after this method returns.
        Device& dev = op.pose[d];
        dev.position = Vector3(v["position"], At(at, "position"));
        const json& r = v["rotation"];
        if (!r.is_array() || r.size() != 4 || !r[0].is_number() || !r[1].is_number() || !r[2].is_number() ||
            !r[3].is_number())
            Fail(At(at, "rotation"), "must be a quaternion of four numbers [x, y, z, w]");
        // The script lists x, y, z, w, but this glm constructor takes w first, so r[3] leads.
        dev.rotation = glm::quat(r[3].get<float>(), r[0].get<float>(), r[1].get<float>(), r[2].get<float>());
        const float len = glm::length(dev.rotation);
        // Allows for rounding but not for a wrong value: [0, 0, 0, 0.9] passes and is normalised
        // to w = 1, while all zeros or a length of 2 fails.
        if (!(len > 0.5f && len < 1.5f))
            Fail(At(at, "rotation"), "must be a unit quaternion");
        dev.rotation = glm::normalize(dev.rotation);
        if (d != kHead) {
            // Inputs left out become 0 and false in the op. Nothing records that they were
            // missing, so a pose cannot say "leave the trigger as it is".
            dev.grip = static_cast<float>(Number(v, "grip", at, 0.0, 0.0, 1.0));
            dev.trigger = static_cast<float>(Number(v, "trigger", at, 0.0, 0.0, 1.0));
            dev.primary = Bool(v, "primary", at, false);
        }
        // Marks which entries of `pose` count; the others still hold a default Device at the
        // origin and must not be taken for poses.
        op.given[d] = true;
    }
    if (!any)
        Fail(where, "a pose gives \"head\", \"left\", \"right\" or several of them");
}

// Checks the feature and its value and returns the op without adding it to a list, so that Parse
// can validate a step and still drop it.
Op FeatureOp(const json& o, const std::string& where, int node) {
    Op op;
    op.kind = OpKind::Feature;
    op.node = node;
    if (!o.contains("feature") || !o["feature"].is_string())
        Fail(where, "\"feature\" is required");
    const std::string name = o["feature"].get<std::string>();
    bool found = false;
    for (const FeatureName& f : kFeatures) {
        if (name == f.name) {
            op.feature = f.feature;
            found = true;
        }
    }
    if (!found)
        Fail(At(where, "feature"), "\"" + name + "\" is not a device feature");
    if (!o.contains("value"))
        Fail(where, "\"value\" is required");
    const json& v = o["value"];
    // The feature decides whether `number`, `vec2` or `flag` is filled. ApplyFeature reads the
    // field by the same division, so the two switches must change together.
    switch (op.feature) {
        case Feature::Trigger:
        case Feature::Grip:
            if (!v.is_number() || !(v.get<double>() >= 0.0 && v.get<double>() <= 1.0))
                Fail(At(where, "value"), "must be a number from 0 to 1 for \"" + name + "\"");
            op.number = v.get<float>();
            break;
        case Feature::Axis:
            // Each axis is limited on its own, so [1, 1] is accepted although its length is about
            // 1.41.
            if (!(v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number() &&
                  std::abs(v[0].get<double>()) <= 1.0 && std::abs(v[1].get<double>()) <= 1.0))
                Fail(At(where, "value"), "must be a list of two numbers [x, y], each from -1 to 1");
            op.vec2 = {v[0].get<float>(), v[1].get<float>()};
            break;
        default:
            if (!v.is_boolean())
                Fail(At(where, "value"), "must be true or false for \"" + name + "\"");
            op.flag = v.get<bool>();
            break;
    }
    return op;
}

// Appends exactly one op, and only at the end, so a step that fails adds nothing. The caller has
// made sure that "runtime" is present.
void RuntimeStep(const json& o, const std::string& where, std::vector<Op>& ops) {
    const json& kind = o["runtime"];
    if (!kind.is_string())
        Fail(At(where, "runtime"), std::string("must name a runtime step (") + kRuntimeSteps + ")");
    const std::string k = kind.get<std::string>();
    // Each branch calls this first with its own settings. "runtime" and the free "note" are
    // accepted for every step; another key fails by name.
    auto onlyKeys = [&](std::initializer_list<const char*> keys) {
        for (const auto& [key, value] : o.items()) {
            bool ok = key == "runtime" || key == "note";
            for (const char* allowed : keys)
                ok = ok || key == allowed;
            if (!ok)
                Fail(At(where, key), "not a setting of the runtime step \"" + k + "\"");
        }
    };
    auto flag = [&]() {
        if (!o.contains("value") || !o["value"].is_boolean())
            Fail(where, "\"value\" (true or false) is required");
        return o["value"].get<bool>();
    };
    Op op;
    if (k == "focus" || k == "visible") {
        onlyKeys({"value"});
        op.kind = k == "focus" ? OpKind::Focus : OpKind::Visible;
        op.flag = flag();
    } else if (k == "tracking") {
        onlyKeys({"node", "value"});
        op.kind = OpKind::Tracking;
        // Passing false makes a node without a device an error here, unlike in the playthrough
        // steps, so `node` is a valid index.
        op.node = NodeOf(o, where, false);
        op.flag = flag();
    } else if (k == "profile") {
        onlyKeys({"value", "hand"});
        op.kind = OpKind::Profile;
        if (!o.contains("value") || !(o["value"].is_string() || o["value"].is_null()))
            Fail(where, "\"value\" (an interaction profile path, or null for none) is required");
        // Null becomes empty text, which Op uses for "no profile"; a missing "value" has already
        // failed above.
        op.text = o["value"].is_null() ? "" : o["value"].get<std::string>();
        if (o.contains("hand")) {
            const json& h = o["hand"];
            // A json value of another type simply compares unequal, so a number ends in the error
            // below. Without "hand" the op keeps -1, both hands.
            if (h == "left")
                op.hand = 0;
            else if (h == "right")
                op.hand = 1;
            else
                Fail(At(where, "hand"), "must be \"left\" or \"right\" (both hands when left out)");
        }
    } else if (k == "exit" || k == "lost" || k == "recenter") {
        onlyKeys({});
        op.kind = k == "exit" ? OpKind::Exit : k == "lost" ? OpKind::Lost : OpKind::Recenter;
    } else if (k == "stage") {
        onlyKeys({"bounds"});
        op.kind = OpKind::Stage;
        if (o.contains("bounds")) {
            const json& b = o["bounds"];
            if (!b.is_array() || b.size() != 2 || !b[0].is_number() || !b[1].is_number() ||
                !(b[0].get<double>() >= 0.0 && b[0].get<double>() <= 1000.0) ||
                !(b[1].get<double>() >= 0.0 && b[1].get<double>() <= 1000.0))
                Fail(At(where, "bounds"), "must be [width, depth] in metres, each from 0 to 1000");
            // Without "bounds" this stays false, which tells a stage change that keeps its size
            // from one that sets 0 by 0.
            op.hasBounds = true;
            op.bounds[0] = b[0].get<float>();
            op.bounds[1] = b[1].get<float>();
        }
    } else if (k == "wait") {
        onlyKeys({"frames"});
        // Tested here because Frames would otherwise take its fallback and a bare wait would pass
        // as one frame.
        if (!o.contains("frames"))
            Fail(where, "\"frames\" is required");
        op.kind = OpKind::Hold;
        op.frames = Frames(o, where, 1);
    } else {
        Fail(At(where, "runtime"), "unknown runtime step \"" + k + "\" (known: " + kRuntimeSteps + ")");
    }
    ops.push_back(op);
}

// Goes through the keys that are present, so a setting left out keeps its ScriptSettings default
// and an unknown one fails. The fallbacks passed to Bool and Number below are therefore not
// reached.
void Settings(const json& r, ScriptSettings& s) {
    if (!r.is_object())
        Fail("runtime", "must be an object of settings");
    for (const auto& [key, value] : r.items()) {
        if (key == "profile") {
            if (!value.is_string() && !value.is_null())
                Fail("runtime.profile", "must be an interaction profile path or null");
            s.profile = value.is_null() ? "" : value.get<std::string>();
        } else if (key == "stage") {
            s.stage = Bool(r, "stage", "runtime", true);
        } else if (key == "exitAtEnd") {
            s.exitAtEnd = Bool(r, "exitAtEnd", "runtime", false);
        } else if (key == "focused") {
            s.focused = Bool(r, "focused", "runtime", true);
        } else if (key == "ipd") {
            s.ipd = static_cast<float>(Number(r, "ipd", "runtime", 0.064, 0.0, 1.0));
        } else if (key == "localHeight") {
            s.localHeight = static_cast<float>(Number(r, "localHeight", "runtime", 1.6, -100.0, 100.0));
        } else if (key == "bounds" || key == "eyeSize") {
            // The two pairs share one check and differ in range: a side of the bounds may be 0,
            // but an eye image needs at least one pixel each way.
            const bool eye = key == "eyeSize";
            const double hi = eye ? 2048.0 : 1000.0;
            if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number() ||
                !(value[0].get<double>() >= (eye ? 1.0 : 0.0) && value[0].get<double>() <= hi) ||
                !(value[1].get<double>() >= (eye ? 1.0 : 0.0) && value[1].get<double>() <= hi))
                Fail("runtime." + key, eye ? "must be [width, height] in pixels, each from 1 to 2048"
                                           : "must be [width, depth] in metres, each from 0 to 1000");
            if (eye) {
                // The range check above comes first, so the conversion cannot overflow. A fraction
                // is cut off: 512.7 gives 512.
                s.eyeWidth = value[0].get<int>();
                s.eyeHeight = value[1].get<int>();
            } else {
                s.bounds[0] = value[0].get<float>();
                s.bounds[1] = value[1].get<float>();
            }
        } else {
            Fail(
                "runtime." + key,
                "not a runtime setting (known: profile, stage, exitAtEnd, focused, ipd, localHeight, bounds, "
                "eyeSize)");
        }
    }
}

// Fills `script` as it goes and throws Failure at the first bad step, leaving the ops of the steps
// before it in the list.
void Parse(const json& root, Script& script) {
    if (!root.is_object())
        Fail("", "a script is a JSON object with \"steps\"");
    // A script is a playthrough: without its own rate it runs at the playthroughs' 60, as
    // `keyhole play` runs it. (Without any script the headset runs at 72.)
    script.settings.frameRate = Number(root, "frameRate", "", 60.0, 1.0, 10000.0);
    if (root.contains("runtime"))
        Settings(root["runtime"], script.settings);
    // A script without steps is valid: it carries settings and an empty op list.
    if (!root.contains("steps"))
        return;
    const json& steps = root["steps"];
    if (!steps.is_array())
        Fail("steps", "must be a list of steps");
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::string where = "steps[" + std::to_string(i) + "]";
        const json& o = steps[i];
        if (!o.is_object())
            Fail(where, "a step is an object");
        if (o.contains("runtime")) {
            if (o.contains("do") || o.contains("expect"))
                Fail(where, "a runtime step has no \"do\" or \"expect\"");
            RuntimeStep(o, where, script.ops);
            continue;
        }
        if (!o.contains("do") || !o["do"].is_string())
            continue;  // expectations and malformed steps are the application's to judge
        const std::string act = o["do"].get<std::string>();
        if (act == "pose") {
            Op op;
            op.kind = OpKind::Pose;
            PoseOf(o, where, op);
            script.ops.push_back(op);
            Op hold;
            // A default Op is already a Hold, so only the frames are set. A pose without "frames"
            // lasts one frame.
            hold.frames = Frames(o, where, 1);
            script.ops.push_back(hold);
        } else if (act == "feature") {
            // May be -1 here. The step is then still checked in full and its frames still pass, so
            // the timing matches a playthrough that names such a node.
            const int node = NodeOf(o, where, true);
            // The 0 only stands in for -1 while the value is checked; the op is not added in that
            // case.
            Op op = FeatureOp(o, where, node < 0 ? 0 : node);
            const int64_t frames = Frames(o, where, 0);
            if (node >= 0)
                script.ops.push_back(op);
            // A feature with "frames" is a press and release. Trigger 0.5 for 10 frames gives the
            // feature, a hold of 10, the feature at rest and a hold of 1, 11 frames in all.
            // Without "frames" the value stays and no time passes.
            if (frames > 0) {
                Op hold;
                hold.frames = frames;
                script.ops.push_back(hold);
                if (node >= 0)
                    script.ops.push_back(RestOf(op.feature, node));
                // The extra frame gives the rest value a frame of its own before the next step can
                // change the feature again.
                hold.frames = 1;
                script.ops.push_back(hold);
            }
        } else if (act == "device") {
            const int node = NodeOf(o, where, true);
            // Skipped before "connected" is looked at, so that value is not checked for a node the
            // runtime lacks.
            if (node < 0)
                continue;
            Op op;
            op.kind = OpKind::Connect;
            op.node = node;
            op.flag = Bool(o, "connected", where, true);
            // No Hold follows, so the change falls in the same frame as the next op that takes
            // time.
            script.ops.push_back(op);
        }
    }
}

}  // namespace

// Resets every field first, so buttons, tracking and connection return to their defaults too, then
// places the head at 1.6 and the hands lower, to each side and forward.
void RestDevices(Device (&devices)[kNodeCount]) {
    for (Device& d : devices)
        d = Device{};
    devices[kHead].position = {0.0f, 1.6f, 0.0f};
    devices[kLeftHand].position = {-0.2f, 1.2f, 0.3f};
    devices[kRightHand].position = {0.2f, 1.2f, 0.3f};
}

// Changes one field and leaves the rest of the device alone. It does not look at `op.node`; the
// caller picks the device.
void ApplyFeature(Device& d, const Op& op) {
    switch (op.feature) {
        case Feature::Primary:
            d.primary = op.flag;
            break;
        case Feature::Secondary:
            d.secondary = op.flag;
            break;
        case Feature::Menu:
            d.menu = op.flag;
            break;
        case Feature::AxisClick:
            d.axisClick = op.flag;
            break;
        case Feature::TriggerButton:
            // The button has no state of its own: it drives the analog value to an end, so a later
            // Trigger op overwrites it and the other way round.
            d.trigger = op.flag ? 1.0f : 0.0f;
            break;
        case Feature::GripButton:
            d.grip = op.flag ? 1.0f : 0.0f;
            break;
        case Feature::IsTracked:
            d.tracked = op.flag;
            break;
        case Feature::Trigger:
            d.trigger = op.number;
            break;
        case Feature::Grip:
            d.grip = op.number;
            break;
        case Feature::Axis:
            d.axis = op.vec2;
            break;
    }
}

// `number` and `vec2` keep their zero defaults, so analog features return to 0 without a case of
// their own.
Op RestOf(Feature feature, int node) {
    Op op;
    op.kind = OpKind::Feature;
    op.node = node;
    op.feature = feature;
    // Tracking is the one feature whose rest value is true; false would leave the device untracked
    // after the step.
    op.flag = feature == Feature::IsTracked;
    return op;
}

// `script` is cleared first and may be partly filled when this returns false, so use it only on
// true.
bool ParseScript(const std::string& text, const std::string& name, Script& script, std::string& error) {
    script = Script{};
    // Must run before json::parse, since the parser is what deep nesting would harm.
    if (NestsTooDeep(text, 64)) {
        error = name + ": lists and objects nest deeper than 64 levels";
        return false;
    }
    json root;
    try {
        root = json::parse(text, nullptr, true, true);
    } catch (const json::parse_error& e) {
        error = name + ": not JSON: " + e.what();
        return false;
    }
    try {
        Parse(root, script);
    } catch (const Failure& f) {
        // Joins file, place and reason; an empty place is left out together with its colon.
        error = name + ": " + (f.where.empty() ? "" : f.where + ": ") + f.what;
        return false;
    } catch (const json::exception& e) {
        error = name + ": " + e.what();
        return false;
    }
    return true;
}

// Only reads the bytes; ParseScript does all checks of the content, with the path as the name in
// messages.
bool LoadScript(const std::string& path, Script& script, std::string& error) {
    // Binary mode keeps the size and the bytes read equal. Where text mode translates line ends,
    // the read below would come up short and fail.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read the script";
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // Tested before the buffer is allocated. tellg gives -1 when it fails, which ends here too and
    // must not reach the cast to size_t.
    if (size < 0 || size > (std::streamoff{256} << 20)) {
        error = path + ": larger than 256 MiB";
        return false;
    }
    in.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), size);
    // A read shorter than `size` sets the fail state, so a file that shrank meanwhile is an error.
    // An empty file passes here and is then reported as not JSON.
    if (!in) {
        error = path + ": cannot read the script";
        return false;
    }
    return ParseScript(text, path, script, error);
}

}  // namespace keyhole::xrrt
