#include "playthrough/Playthrough.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "engine/ClosestName.h"
#include "engine/FileRead.h"
#include "engine/Json.h"
#include "engine/Reflection.h"
#include "scenefile/SceneFile.h"
#include "xr/InputSystem.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"

namespace keyhole {

namespace {

using nlohmann::json;

// Tracked nodes by number, as scene data and the input layer name them.
const char* const kDeviceNodes[] = {"LeftEye",        "RightEye",          "CenterEye",
                                    "Head",           "LeftHand",          "RightHand",
                                    "GameController", "TrackingReference", "HardwareTracker"};

// Features a "feature" step can set, by name, as the input layer reads them.
const std::map<std::string, DeviceFeatureKind>& DeviceFeatures() {
    static const std::map<std::string, DeviceFeatureKind> features = {
        {"PrimaryButton", DeviceFeatureKind::Boolean},
        {"SecondaryButton", DeviceFeatureKind::Boolean},
        {"MenuButton", DeviceFeatureKind::Boolean},
        {"Primary2DAxisClick", DeviceFeatureKind::Boolean},
        {"TriggerButton", DeviceFeatureKind::Boolean},
        {"GripButton", DeviceFeatureKind::Boolean},
        {"IsTracked", DeviceFeatureKind::Boolean},
        {"Trigger", DeviceFeatureKind::Axis},
        {"Grip", DeviceFeatureKind::Axis},
        {"Primary2DAxis", DeviceFeatureKind::TwoAxis},
    };
    return features;
}

std::string Vec3Text(const Vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
    return buf;
}

struct StepSpec {
    StepKind kind;
    std::set<std::string> keys;  // besides "do"/"expect" and "note"
};

const std::map<std::string, StepSpec>& Actions() {
    static const std::map<std::string, StepSpec> specs = {
        {"wait", {StepKind::Wait, {"frames", "seconds"}}},
        {"move", {StepKind::Move, {"hand", "head", "to", "offset", "frames"}}},
        {"point", {StepKind::Point, {"hand", "at", "offset", "frames"}}},
        {"click", {StepKind::Click, {"hand", "at", "offset", "frames"}}},
        {"grab", {StepKind::Grab, {"hand", "object", "offset", "frames", "fails"}}},
        {"release", {StepKind::Release, {"hand"}}},
        {"put", {StepKind::Put, {"hand", "into", "offset", "frames"}}},
        {"press", {StepKind::Press, {"hand", "button", "frames"}}},
        {"hold", {StepKind::Hold, {"hand", "button"}}},
        {"lift", {StepKind::Lift, {"hand", "button"}}},
        {"teleport", {StepKind::Teleport, {"to", "offset"}}},
        {"device", {StepKind::Device, {"node", "connected"}}},
        {"call", {StepKind::Call, {"object", "component", "operation", "argument"}}},
        {"key", {StepKind::Key, {"key", "press", "hold", "release"}}},
        {"button", {StepKind::Button, {"name", "press", "hold", "release"}}},
        {"time", {StepKind::TimeChange, {"frameRate", "timeScale"}}},

        {"path", {StepKind::Path, {"hand", "through", "offset", "frames"}}},
        {"orbit", {StepKind::Orbit, {"hand", "around", "offset", "axis", "angle", "frames", "turn"}}},
        {"select", {StepKind::Select, {"object", "option"}}},
        {"pose", {StepKind::Pose, {"frames", "head", "left", "right"}}},
        {"action",
         {StepKind::Action,
          {"name", "object", "component", "field", "press", "hold", "release", "value", "frames"}}},

        {"feature", {StepKind::Feature, {"node", "feature", "value", "frames"}}},
        {"enable", {StepKind::Enable, {"object", "component", "enabled"}}},
        {"activate", {StepKind::Activate, {"object", "active"}}},
        {"set", {StepKind::SetField, {"object", "component", "field", "value"}}},
        {"destroy", {StepKind::Destroy, {"object", "component"}}},
    };
    return specs;
}

const std::map<std::string, StepSpec>& Expectations() {
    static const std::map<std::string, StepSpec> specs = {
        {"log", {StepKind::ExpectLog, {"line", "contains", "within", "level", "count"}}},
        {"noLog", {StepKind::ExpectNoLog, {"line", "contains", "level", "frames"}}},
        {"field", {StepKind::ExpectField, {"object", "component", "field", "equals", "tolerance", "within"}}},
        {"active", {StepKind::ExpectActive, {"object", "equals", "inHierarchy", "within"}}},
        {"near", {StepKind::ExpectNear, {"object", "to", "offset", "tolerance", "within"}}},
        {"trace", {StepKind::ExpectTrace, {"kind", "object", "contains", "within"}}},
        {"noTrace", {StepKind::ExpectNoTrace, {"kind", "object", "contains", "frames"}}},
        {"rotation", {StepKind::ExpectRotation, {"object", "equals", "tolerance", "within"}}},
        {"parent", {StepKind::ExpectParent, {"object", "equals", "within"}}},
        {"exists", {StepKind::ExpectExists, {"object", "equals", "within"}}},
        {"holds", {StepKind::ExpectHolds, {"object", "hand", "equals", "within"}}},
        {"grabbable", {StepKind::ExpectGrabbable, {"object", "hand", "equals", "within"}}},
        {"traceCount", {StepKind::ExpectTraceCount, {"kind", "object", "contains", "equals"}}},
        {"count", {StepKind::ExpectCount, {"name", "tag", "equals", "within"}}},
        {"haptic", {StepKind::ExpectHaptic, {"hand", "amplitude", "duration", "tolerance", "within"}}},
    };
    return specs;
}

const std::set<std::string>& TopSettings() {
    static const std::set<std::string> top = {"$schema",      "name",        "description", "scene",
                                              "frameRate",    "seed",        "maxFrames",   "within",
                                              "settleFrames", "allowErrors", "steps"};
    return top;
}

std::string Choices(const std::map<std::string, StepSpec>& specs) {
    std::string out;
    for (const auto& [name, spec] : specs) {
        if (!out.empty())
            out += ", ";
        out += "\"" + name + "\"";
    }
    return out;
}

// The offset of the value at `where` (or of the deepest part of it that exists); a member
// that exists points at its name, so that "unknown setting" shows the key itself.
size_t OffsetOf(const JsonNode& root, const std::string& where) {
    const JsonNode* node = &root;
    size_t offset = root.offset;
    for (const std::string& t : PlaceTokens(where)) {
        if (node->IsObject()) {
            size_t i = 0;
            while (i < node->keys.size() && node->keys[i] != t)
                ++i;
            if (i == node->keys.size())
                break;
            offset = node->keyOffsets[i];
            node = &node->items[i];
        } else if (node->IsArray()) {
            const size_t index = static_cast<size_t>(std::strtoull(t.c_str(), nullptr, 10));
            if (index >= node->items.size())
                break;
            node = &node->items[index];
            offset = node->offset;
        } else {
            break;
        }
    }
    return offset;
}

// "/steps/3/hand" -> "steps[3].hand", the form every other message uses.
std::string WhereOf(const std::string& pointer) {
    std::string out;
    size_t start = 1;
    while (start <= pointer.size() && !pointer.empty()) {
        const size_t slash = pointer.find('/', start);
        std::string token =
            pointer.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        for (size_t at; (at = token.find("~1")) != std::string::npos;)
            token.replace(at, 2, "/");
        for (size_t at; (at = token.find("~0")) != std::string::npos;)
            token.replace(at, 2, "~");
        const bool index = !token.empty() && token.find_first_not_of("0123456789") == std::string::npos;
        out += index ? "[" + token + "]" : (out.empty() ? "" : ".") + token;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return out;
}

// The JSON reader's syntax messages in the words of the rest of the file's problems:
// "syntax error while parsing object - unexpected string literal; expected '}'" becomes
// "not valid JSON: a text where '}' was expected, in an object (is a ',' missing?)".
std::string SyntaxInWords(std::string message) {
    const std::string prefix = "not valid JSON: ";
    if (message.rfind(prefix, 0) == 0)
        message.erase(0, prefix.size());
    static const std::pair<const char*, const char*> words[] = {{"string literal", "a text"},
                                                                {"number literal", "a number"},
                                                                {"end of input", "the end of the file"},
                                                                {"object key", "a member name"},
                                                                {"object separator", "':'"},
                                                                {"'['", "'['"},
                                                                {"literal", "a word"},
                                                                {"value separator", "','"},
                                                                {"begin of object", "'{'"},
                                                                {"end of object", "'}'"},
                                                                {"begin of array", "'['"},
                                                                {"end of array", "']'"},
                                                                {"name separator", "':'"}};
    auto say = [&](std::string text) {
        for (const auto& [from, to] : words) {
            if (text == from)
                return std::string(to);
        }
        return text;
    };
    const std::string lead = "syntax error while parsing ";
    if (message.rfind(lead, 0) != 0)
        return prefix + message;
    const size_t dash = message.find(" - ");
    std::string context =
        message.substr(lead.size(), dash == std::string::npos ? std::string::npos : dash - lead.size());
    std::string rest = dash == std::string::npos ? "" : message.substr(dash + 3);
    if (context == "object" || context == "object key" || context == "object separator")
        context = "an object";
    else if (context == "array")
        context = "a list";
    else
        context = "a " + context;
    const std::string unexpected = "unexpected ";
    if (rest.rfind(unexpected, 0) == 0) {
        const size_t semi = rest.find("; expected ");
        const std::string found = say(rest.substr(
            unexpected.size(), semi == std::string::npos ? std::string::npos : semi - unexpected.size()));
        if (semi == std::string::npos)
            return prefix + found + " is out of place in " + context;
        const std::string expected = rest.substr(semi + 11);
        const bool missingComma =
            (expected.find('}') != std::string::npos || expected.find(']') != std::string::npos) &&
            found != "the end of the file";
        return prefix + found + " where " + say(expected) + " was expected, in " + context +
               (missingComma ? " (is a ',' missing?)" : "");
    }
    return prefix + rest + " (in " + context + ")";
}

std::string DidYouMean(const std::string& given, const std::vector<std::string>& names) {
    const std::string near = ClosestName(given, names);
    return near.empty() || near == given ? std::string() : " (did you mean \"" + near + "\"?)";
}

template <class Map>
std::vector<std::string> KeysOf(const Map& map) {
    std::vector<std::string> out;
    for (const auto& entry : map)
        out.push_back(entry.first);
    return out;
}

class Parser {
public:
    Parser(std::string file, const JsonNode* tree, const LineMap* lines)
        : file_(std::move(file)), tree_(tree), lines_(lines) {}

    void Error(const std::string& where, const std::string& message) {
        std::string place = file_;
        if (tree_ && lines_) {
            const LineMap::Position at = lines_->At(OffsetOf(*tree_, where));
            place += ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
        }
        errors.push_back(place + ": " + (where.empty() ? "" : where + ": ") + message);
    }

    std::optional<Playthrough> Parse(const json& root) {
        if (!root.is_object()) {
            Error("", "a playthrough is a JSON object with a \"steps\" list");
            return std::nullopt;
        }
        Playthrough p;
        const std::set<std::string>& top = TopSettings();
        for (const auto& [key, value] : root.items()) {
            if (!top.count(key))
                Error(key, "unknown setting" +
                               DidYouMean(key, std::vector<std::string>(top.begin(), top.end())) +
                               " (known: name, description, scene, frameRate, seed, maxFrames, within, "
                               "settleFrames, allowErrors, steps)");
        }
        p.name = String(root, "name", "", "");
        p.description = String(root, "description", "", "");
        p.scene = String(root, "scene", "", "");
        p.frameRate = Number(root, "frameRate", "", p.frameRate);
        if (!(p.frameRate >= 1.0 && p.frameRate <= 10000.0))
            Error("frameRate", "must be between 1 and 10000 frames per second");
        if (root.contains("seed")) {
            const json& s = root["seed"];
            if (!s.is_number_unsigned())
                Error("seed", "must be a whole number of at least 0");
            else
                p.seed = s.get<uint64_t>();
        }
        p.maxFrames = Int(root, "maxFrames", "", p.maxFrames, 1);
        p.within = Int(root, "within", "", p.within, 0);
        p.settleFrames = Int(root, "settleFrames", "", p.settleFrames, 0);
        p.allowErrors = Bool(root, "allowErrors", "", p.allowErrors);
        if (!root.contains("steps") || !root["steps"].is_array()) {
            Error("steps", "a list of steps is required");
            return std::nullopt;
        }
        const json& steps = root["steps"];
        for (size_t i = 0; i < steps.size(); ++i) {
            const std::string where = "steps[" + std::to_string(i) + "]";
            if (auto s = Step(steps[i], where, p))
                p.steps.push_back(std::move(*s));
        }
        if (!errors.empty())
            return std::nullopt;
        return p;
    }

    std::vector<std::string> errors;

private:
    static std::string At(const std::string& where, const std::string& key) {
        return where.empty() ? key : where + "." + key;
    }

    std::string String(const json& o, const std::string& key, const std::string& where,
                       std::string fallback) {
        if (!o.contains(key))
            return fallback;
        if (!o[key].is_string()) {
            Error(At(where, key), "must be a text");
            return fallback;
        }
        return o[key].get<std::string>();
    }
    double Number(const json& o, const std::string& key, const std::string& where, double fallback) {
        if (!o.contains(key))
            return fallback;
        if (!o[key].is_number()) {
            Error(At(where, key), "must be a number");
            return fallback;
        }
        return o[key].get<double>();
    }
    int Int(const json& o, const std::string& key, const std::string& where, int fallback, int minimum) {
        if (!o.contains(key))
            return fallback;
        const json& v = o[key];
        constexpr int64_t kMost = 100000000;
        if (!v.is_number_integer() || v.get<int64_t>() < minimum) {
            Error(At(where, key), "must be a whole number of at least " + std::to_string(minimum));
            return fallback;
        }
        if (v.is_number_unsigned() ? v.get<uint64_t>() > static_cast<uint64_t>(kMost)
                                   : v.get<int64_t>() > kMost) {
            Error(At(where, key), "must be a whole number of at most " + std::to_string(kMost));
            return fallback;
        }
        return static_cast<int>(v.get<int64_t>());
    }
    bool Bool(const json& o, const std::string& key, const std::string& where, bool fallback) {
        if (!o.contains(key))
            return fallback;
        if (!o[key].is_boolean()) {
            Error(At(where, key), "must be true or false");
            return fallback;
        }
        return o[key].get<bool>();
    }
    std::optional<Vec3> Vector(const json& v, const std::string& where) {
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
            Error(where, "must be a list of three numbers [x, y, z]");
            return std::nullopt;
        }
        return Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
    }
    std::string Required(const json& o, const std::string& key, const std::string& where) {
        if (!o.contains(key)) {
            Error(where, "\"" + key + "\" is required");
            return {};
        }
        std::string s = String(o, key, where, "");
        if (s.empty() && o[key].is_string())
            Error(At(where, key), "must not be empty");
        return s;
    }

    StepTarget Target(const json& o, const std::string& key, const std::string& where, bool objectOnly) {
        StepTarget t;
        if (!o.contains(key)) {
            Error(where, "\"" + key + "\" is required");
            return t;
        }
        const json& v = o[key];
        if (v.is_string() && !v.get<std::string>().empty()) {
            t.object = v.get<std::string>();
        } else if (!objectOnly && v.is_array()) {
            t.point = Vector(v, At(where, key));
        } else {
            Error(At(where, key), objectOnly
                                      ? "must name a scene object by its path"
                                      : "must name a scene object by its path or be a point [x, y, z]");
        }
        if (o.contains("offset")) {
            if (auto off = Vector(o["offset"], At(where, "offset")))
                t.offset = *off;
        }
        return t;
    }

    void HandOf(const json& o, const std::string& where, PlaythroughStep& s) {
        if (!o.contains("hand")) {
            Error(where, "\"hand\" is required (\"left\" or \"right\")");
            return;
        }
        const std::string h = o["hand"].is_string() ? o["hand"].get<std::string>() : "";
        if (h == "left")
            s.hand = PlayerHand::Left;
        else if (h == "right")
            s.hand = PlayerHand::Right;
        else
            Error(At(where, "hand"), "must be \"left\" or \"right\"");
    }

    void InputOf(const json& o, const std::string& where, PlaythroughStep& s) {
        static const std::map<std::string, ControllerInput> inputs = {
            {"grip", ControllerInput::Grip},
            {"trigger", ControllerInput::Trigger},
            {"primary", ControllerInput::Primary},
            {"secondary", ControllerInput::Secondary}};
        if (!o.contains("button")) {
            Error(where, "\"button\" is required (\"grip\", \"trigger\", \"primary\" or \"secondary\")");
            return;
        }
        const std::string b = o["button"].is_string() ? o["button"].get<std::string>() : "";
        auto it = inputs.find(b);
        if (it == inputs.end())
            Error(At(where, "button"), "must be \"grip\", \"trigger\", \"primary\" or \"secondary\"");
        else
            s.input = it->second;
    }

    // "pose": "head", "left" and "right", each {"position": [x, y, z], "rotation": [x, y, z, w]}
    // and, for a hand, "grip" and "trigger" (0 to 1) and "primary" (true or false).
    void PoseOf(const json& o, const std::string& where, PlaythroughStep& s) {
        static const char* const kDevices[3] = {"head", "left", "right"};
        bool any = false;
        for (int d = 0; d < 3; ++d) {
            if (!o.contains(kDevices[d]))
                continue;
            any = true;
            const std::string at = At(where, kDevices[d]);
            const json& v = o[kDevices[d]];
            if (!v.is_object()) {
                Error(at, "must be an object with \"position\" and \"rotation\"");
                continue;
            }
            const std::set<std::string> keys =
                d == kPoseHead ? std::set<std::string>{"position", "rotation"}
                               : std::set<std::string>{"position", "rotation", "grip", "trigger", "primary"};
            for (const auto& [key, value] : v.items()) {
                if (!keys.count(key))
                    Error(At(at, key),
                          "not a setting of a " + std::string(d == kPoseHead ? "head" : "hand") + " pose");
            }
            DevicePose& pose = s.poses[d];
            if (!v.contains("position") || !v.contains("rotation")) {
                Error(at, "\"position\" and \"rotation\" are required");
                continue;
            }
            if (auto pos = Vector(v["position"], At(at, "position")))
                pose.position = *pos;
            const json& r = v["rotation"];
            if (!r.is_array() || r.size() != 4 || !r[0].is_number() || !r[1].is_number() ||
                !r[2].is_number() || !r[3].is_number()) {
                Error(At(at, "rotation"), "must be a quaternion of four numbers [x, y, z, w]");
            } else {
                pose.rotation =
                    Quat(r[3].get<float>(), r[0].get<float>(), r[1].get<float>(), r[2].get<float>());
                const float len = glm::length(pose.rotation);
                if (!(len > 0.5f && len < 1.5f))
                    Error(At(at, "rotation"), "must be a unit quaternion");
                else
                    pose.rotation = glm::normalize(pose.rotation);
            }
            for (const char* analog : {"grip", "trigger"}) {
                const double a = Number(v, analog, at, 0.0);
                if (!(a >= 0.0 && a <= 1.0))
                    Error(At(at, analog), "must be between 0 and 1");
                (std::string(analog) == "grip" ? pose.grip : pose.trigger) = static_cast<float>(a);
            }
            pose.primary = Bool(v, "primary", at, false);
            s.poseGiven[d] = true;
        }
        if (!any)
            Error(where, "a pose gives \"head\", \"left\", \"right\" or several of them");
    }

    // "press": frames (1 when none of the three is given), "hold": true or "release": true.
    void KeyActionOf(const json& o, const std::string& where, PlaythroughStep& s) {
        const int given = static_cast<int>(o.contains("press")) + static_cast<int>(o.contains("hold")) +
                          static_cast<int>(o.contains("release"));
        if (given > 1) {
            Error(where, "give at most one of \"press\" (frames), \"hold\": true and \"release\": true");
            return;
        }
        s.frames = 1;
        if (o.contains("press")) {
            s.frames = Int(o, "press", where, 1, 1);
        } else if (o.contains("hold") || o.contains("release")) {
            const std::string key = o.contains("hold") ? "hold" : "release";
            if (!o[key].is_boolean() || !o[key].get<bool>())
                Error(At(where, key), "must be true");
            s.keyAction =
                key == "hold" ? PlaythroughStep::KeyAction::Hold : PlaythroughStep::KeyAction::Release;
        }
    }

    void LevelOf(const json& o, const std::string& where, PlaythroughStep& s) {
        if (!o.contains("level"))
            return;
        const std::string l = o["level"].is_string() ? o["level"].get<std::string>() : "";
        if (l == "info")
            s.level = LogLevel::Info;
        else if (l == "error")
            s.level = LogLevel::Error;
        else
            Error(At(where, "level"), "must be \"info\" or \"error\"");
    }

    // "device": "node" names a tracked node ("LeftHand", ...), "connected" (true) what it becomes.
    void DeviceStep(const json& o, const std::string& where, PlaythroughStep& s) {
        const std::string node = Required(o, "node", where);
        std::vector<std::string> names(std::begin(kDeviceNodes), std::end(kDeviceNodes));
        const auto it = std::find(names.begin(), names.end(), node);
        if (it == names.end()) {
            const std::string near = ClosestName(node, names);
            if (!node.empty())
                Error(At(where, "node"),
                      "names no tracked node" +
                          (near.empty() ? std::string() : " (did you mean '" + near + "'?)"));
            return;
        }
        s.deviceNode = static_cast<int>(it - names.begin());
        s.deviceConnected = Bool(o, "connected", where, true);
    }

    // "path": a hand moves through waypoints. Each waypoint is a target (a path or a point)
    // or {"to": target, "offset": [x, y, z], "frames": n}; the step's "offset" shifts every
    // one, and its "frames" (10) is the default length of each leg.
    void PathStep(const json& o, const std::string& where, PlaythroughStep& s) {
        HandOf(o, where, s);
        const int frames = Int(o, "frames", where, 10, 1);
        Vec3 shift{0.0f};
        if (o.contains("offset")) {
            if (auto off = Vector(o["offset"], At(where, "offset")))
                shift = *off;
        }
        if (!o.contains("through") || !o["through"].is_array() || o["through"].empty()) {
            Error(where, "\"through\" is required: a list of at least one waypoint");
            return;
        }
        const json& list = o["through"];
        if (list.size() > 10000) {
            Error(At(where, "through"), "must list at most 10000 waypoints");
            return;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = At(where, "through") + "[" + std::to_string(i) + "]";
            const json& w = list[i];
            StepTarget t;
            int legFrames = frames;
            if (w.is_object()) {
                for (const auto& [key, value] : w.items()) {
                    if (key != "to" && key != "offset" && key != "frames")
                        Error(At(at, key), "not a setting of a waypoint (known: to, offset, frames)");
                }
                t = Target(w, "to", at, false);
                legFrames = Int(w, "frames", at, frames, 1);
            } else {
                json holder = json::object();
                holder["to"] = w;
                t = Target(holder, "to", at, false);
            }
            t.offset += shift;
            s.waypoints.push_back(std::move(t));
            s.waypointFrames.push_back(legFrames);
        }
    }

    // "orbit": a hand swings by "angle" degrees about "axis" (world, [0, 1, 0] by default)
    // through "around" (a target; the hand itself when left out) over "frames" (30); with
    // "turn" (true) the hand's rotation turns with it.
    void OrbitStep(const json& o, const std::string& where, PlaythroughStep& s) {
        HandOf(o, where, s);
        if (o.contains("around"))
            s.target = Target(o, "around", where, false);
        else if (o.contains("offset"))
            Error(At(where, "offset"), "shifts \"around\", which is not given");
        if (o.contains("axis")) {
            if (auto a = Vector(o["axis"], At(where, "axis"))) {
                if (glm::length(*a) < 1e-6f)
                    Error(At(where, "axis"), "must not be the zero vector");
                else
                    s.axis = *a;
            }
        }
        if (!o.contains("angle"))
            Error(where, "\"angle\" (degrees) is required");
        s.angle = Number(o, "angle", where, 0.0);
        if (!(std::abs(s.angle) <= 36000.0))
            Error(At(where, "angle"), "must be between -36000 and 36000 degrees");
        s.frames = Int(o, "frames", where, 30, 1);
        s.turn = Bool(o, "turn", where, true);
    }

    // {"do": "action", "name": "Fire", "press": true, "frames": 3} and its variants; the action
    // is named, or it is the one a component's field holds ("object", "component", "field").
    void ActionOf(const json& o, const std::string& where, PlaythroughStep& s) {
        if (o.contains("name") && (o.contains("object") || o.contains("component") || o.contains("field"))) {
            Error(where,
                  "an action step names the action (\"name\") or the component that owns it (\"object\", "
                  "\"component\", \"field\"), not both");
            return;
        }
        if (o.contains("object") || o.contains("component") || o.contains("field")) {
            s.target.object = Required(o, "object", where);
            s.component = Required(o, "component", where);
            s.field = String(o, "field", where, "");
        } else if (!o.contains("name")) {
            Error(where,
                  "\"name\" is required (or \"object\" and \"component\": the action a component's field "
                  "holds)");
            return;
        } else {
            s.actionName = Required(o, "name", where);
        }
        int modes = 0;
        for (const char* mode : {"press", "hold", "release", "value"}) {
            if (o.contains(mode)) {
                ++modes;
                s.actionMode = mode;
            }
        }
        if (modes != 1) {
            Error(where,
                  "an action step gives exactly one of \"press\", \"hold\", \"release\" and \"value\"");
            return;
        }
        if (s.actionMode == "value") {
            const json& v = o["value"];
            const bool pair = v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number();
            if (!v.is_number() && !pair)
                Error(At(where, "value"), "must be a number or a list of two numbers [x, y]");
            s.actionValue = v;
            s.frames = Int(o, "frames", where, 0, 1);
        } else {
            if (!o[s.actionMode].is_boolean() || !o[s.actionMode].get<bool>())
                Error(At(where, s.actionMode), "must be true");
            if (s.actionMode == "press") {
                s.frames = Int(o, "frames", where, 1, 1);
            } else if (o.contains("frames")) {
                Error(At(where, "frames"), "goes with \"press\" or \"value\" only");
            }
        }
    }

    // "feature": a feature of the device at a tracked node takes a value, for "frames" frames
    // (then back to rest) or until it is set again.
    void FeatureStep(const json& o, const std::string& where, PlaythroughStep& s) {
        const std::string node = Required(o, "node", where);
        std::vector<std::string> nodes(std::begin(kDeviceNodes), std::end(kDeviceNodes));
        const auto it = std::find(nodes.begin(), nodes.end(), node);
        if (it != nodes.end()) {
            s.deviceNode = static_cast<int>(it - nodes.begin());
        } else if (!node.empty()) {
            const std::string near = ClosestName(node, nodes);
            Error(At(where, "node"), "names no tracked node" +
                                         (near.empty() ? std::string() : " (did you mean '" + near + "'?)"));
        }
        s.feature = Required(o, "feature", where);
        const DeviceFeatureKind kind = DeviceFeatureKindOf(s.feature);
        if (kind == DeviceFeatureKind::Unknown && !s.feature.empty()) {
            std::vector<std::string> names;
            for (const auto& [name, k] : DeviceFeatures())
                names.push_back(name);
            Error(At(where, "feature"), "\"" + s.feature + "\" is not a device feature" +
                                            DidYouMean(s.feature, names) + " (known: " + JoinNames(names) +
                                            ")");
        }
        if (!o.contains("value")) {
            Error(where, "\"value\" is required");
        } else {
            const json& v = o["value"];
            s.value = v;
            if (kind == DeviceFeatureKind::Boolean && !v.is_boolean())
                Error(At(where, "value"), "must be true or false for the button \"" + s.feature + "\"");
            else if (kind == DeviceFeatureKind::Axis &&
                     !(v.is_number() && v.get<double>() >= 0.0 && v.get<double>() <= 1.0))
                Error(At(where, "value"), "must be a number from 0 to 1 for the axis \"" + s.feature + "\"");
            else if (kind == DeviceFeatureKind::TwoAxis &&
                     !(v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number() &&
                       std::abs(v[0].get<double>()) <= 1.0 && std::abs(v[1].get<double>()) <= 1.0))
                Error(At(where, "value"),
                      "must be a list of two numbers [x, y], each from -1 to 1, for \"" + s.feature + "\"");
        }
        s.frames = Int(o, "frames", where, 0, 1);
    }

    // "enable", "activate", "set" and "destroy": what a scene author does in the editor.
    void AuthorStep(const json& o, const std::string& where, PlaythroughStep& s) {
        s.target.object = Required(o, "object", where);
        switch (s.kind) {
            case StepKind::Enable:
                s.component = Required(o, "component", where);
                s.flag = Bool(o, "enabled", where, true);
                break;
            case StepKind::Activate:
                s.flag = Bool(o, "active", where, true);
                break;
            case StepKind::SetField:
                s.component = Required(o, "component", where);
                s.field = Required(o, "field", where);
                if (!o.contains("value"))
                    Error(where, "\"value\" is required (JSON as in a scene file)");
                else
                    s.value = o["value"];
                break;
            case StepKind::Destroy:
                s.component = String(o, "component", where, "");
                if (o.contains("component") && s.component.empty())
                    Error(At(where, "component"), "must name a component type");
                break;
            default:
                break;
        }
    }

    // "haptic": an impulse a hand's controller received, matched within "tolerance".
    void HapticExpectation(const json& o, const std::string& where, PlaythroughStep& s) {
        HandOf(o, where, s);
        if (o.contains("amplitude")) {
            s.amplitude = Number(o, "amplitude", where, 0.0);
            if (!(*s.amplitude >= 0.0 && *s.amplitude <= 1.0))
                Error(At(where, "amplitude"), "must be from 0 to 1");
        }
        if (o.contains("duration")) {
            s.duration = Number(o, "duration", where, 0.0);
            if (!(*s.duration >= 0.0 && *s.duration <= 1e6))
                Error(At(where, "duration"), "must be a number of seconds of at least 0");
        }
        s.tolerance = Number(o, "tolerance", where, 0.01);
        if (!(s.tolerance >= 0.0))
            Error(At(where, "tolerance"), "must not be negative");
        s.within = Int(o, "within", where, -1, 0);
    }

    std::optional<PlaythroughStep> Step(const json& o, const std::string& where, const Playthrough& p) {
        if (!o.is_object()) {
            Error(where, "a step is an object with \"do\" (an action) or \"expect\" (an expectation)");
            return std::nullopt;
        }
        const bool isAction = o.contains("do");
        if (isAction == o.contains("expect")) {
            Error(where, "a step has exactly one of \"do\" (an action) and \"expect\" (an expectation)");
            return std::nullopt;
        }
        const std::string verbKey = isAction ? "do" : "expect";
        const auto& specs = isAction ? Actions() : Expectations();
        const std::string verb = o[verbKey].is_string() ? o[verbKey].get<std::string>() : "";
        auto spec = specs.find(verb);
        if (spec == specs.end()) {
            std::string hint = DidYouMean(verb, KeysOf(specs));
            // An expectation given as an action (or the other way round) is named as such.
            const auto& others = isAction ? Expectations() : Actions();
            if (hint.empty() && others.count(verb))
                hint = std::string(" (\"") + verb + "\" is " +
                       (isAction ? "an expectation: use \"expect\"" : "an action: use \"do\"") + ")";
            Error(At(where, verbKey), "unknown " + std::string(isAction ? "action" : "expectation") + " \"" +
                                          verb + "\"" + hint + " (known: " + Choices(specs) + ")");
            return std::nullopt;
        }
        const size_t before = errors.size();
        for (const auto& [key, value] : o.items()) {
            if (key == verbKey || key == "note")
                continue;
            if (!spec->second.keys.count(key)) {
                std::vector<std::string> known(spec->second.keys.begin(), spec->second.keys.end());
                known.push_back("note");
                Error(At(where, key), "not a setting of \"" + verb + "\"" + DidYouMean(key, known));
            }
        }
        PlaythroughStep s;
        s.kind = spec->second.kind;
        s.where = where;
        s.note = String(o, "note", where, "");
        switch (s.kind) {
            case StepKind::Wait:
                if (o.contains("frames") == o.contains("seconds")) {
                    Error(where, "a wait gives exactly one of \"frames\" and \"seconds\"");
                } else if (o.contains("frames")) {
                    s.frames = Int(o, "frames", where, 0, 0);
                } else {
                    const double sec = Number(o, "seconds", where, 0.0);
                    // Bounded like a wait in frames, so the frame count cannot overflow.
                    const double most = 100000000.0 / p.frameRate;
                    if (sec < 0.0) {
                        Error(At(where, "seconds"), "must not be negative");
                    } else if (!(sec * p.frameRate <= 100000000.0)) {
                        char text[96];
                        std::snprintf(text, sizeof text, "must be at most %.6g seconds (100000000 frames)",
                                      most);
                        Error(At(where, "seconds"), text);
                    } else {
                        s.seconds = sec;
                        s.frames = static_cast<int>(std::llround(sec * p.frameRate));
                    }
                }
                break;
            case StepKind::Move:
                if (o.contains("head")) {
                    s.head = Bool(o, "head", where, false);
                    if (o.contains("hand"))
                        Error(where, "a move names either \"hand\" or \"head\": true");
                    if (!s.head)
                        HandOf(o, where, s);
                } else {
                    HandOf(o, where, s);
                }
                s.target = Target(o, "to", where, false);
                s.frames = Int(o, "frames", where, 10, 1);
                break;
            case StepKind::Point:
            case StepKind::Click:
                HandOf(o, where, s);
                s.target = Target(o, "at", where, false);
                s.frames = Int(o, "frames", where, 1, 1);
                break;
            case StepKind::Grab:
                HandOf(o, where, s);
                s.target = Target(o, "object", where, true);
                s.frames = Int(o, "frames", where, 10, 1);
                s.expectFailure = Bool(o, "fails", where, false);
                break;
            case StepKind::Release:
                HandOf(o, where, s);
                break;
            case StepKind::Put:
                HandOf(o, where, s);
                s.target = Target(o, "into", where, false);
                s.frames = Int(o, "frames", where, 10, 1);
                break;
            case StepKind::Press:
                HandOf(o, where, s);
                InputOf(o, where, s);
                s.frames = Int(o, "frames", where, 1, 1);
                break;
            case StepKind::Hold:
            case StepKind::Lift:
                HandOf(o, where, s);
                InputOf(o, where, s);
                break;
            case StepKind::Teleport:
                s.target = Target(o, "to", where, false);
                break;
            case StepKind::Device:
                DeviceStep(o, where, s);
                break;
            case StepKind::Call:
                s.target.object = Required(o, "object", where);
                s.component = Required(o, "component", where);
                s.operation = Required(o, "operation", where);
                if (o.contains("argument"))
                    s.argument = o["argument"];
                break;
            case StepKind::Key:
                s.inputName = Required(o, "key", where);
                if (!s.inputName.empty() && KeyCodeFromExactName(s.inputName) == KeyCode::None) {
                    const KeyCode near = KeyCodeFromName(s.inputName);
                    Error(At(where, "key"),
                          "\"" + s.inputName + "\" is not a key name" +
                              (near != KeyCode::None
                                   ? std::string(" (did you mean \"") + KeyCodeName(near) + "\"?)"
                                   : std::string(" (names such as \"E\", "
                                                 "\"Space\", \"Alpha1\", "
                                                 "\"LeftControl\", \"Mouse0\")")));
                }
                KeyActionOf(o, where, s);
                break;
            case StepKind::Button:
                s.inputName = Required(o, "name", where);
                KeyActionOf(o, where, s);
                break;
            case StepKind::Pose:
                s.frames = Int(o, "frames", where, 1, 1);
                PoseOf(o, where, s);
                break;
            case StepKind::TimeChange:
                if (!o.contains("frameRate") && !o.contains("timeScale"))
                    Error(where, "a time step gives \"frameRate\", \"timeScale\" or both");
                if (o.contains("frameRate")) {
                    s.newFrameRate = Number(o, "frameRate", where, p.frameRate);
                    if (!(*s.newFrameRate >= 1.0 && *s.newFrameRate <= 10000.0))
                        Error(At(where, "frameRate"), "must be between 1 and 10000 frames per second");
                }
                if (o.contains("timeScale")) {
                    s.newTimeScale = Number(o, "timeScale", where, 1.0);
                    if (!(*s.newTimeScale >= 0.0 && *s.newTimeScale <= 100.0))
                        Error(At(where, "timeScale"), "must be between 0 and 100");
                }
                break;
            case StepKind::Select:
                s.target.object = Required(o, "object", where);
                if (!o.contains("option") ||
                    !((o["option"].is_number_integer() && o["option"].get<int64_t>() >= 0) ||
                      (o["option"].is_string() && !o["option"].get<std::string>().empty())))
                    Error(where, "\"option\" (a position of at least 0, or an option's text) is required");
                else
                    s.option = o["option"];
                break;
            case StepKind::ExpectCount:
                s.target.object = String(o, "name", where, "");
                s.tag = String(o, "tag", where, "");
                if (s.target.object.empty() && s.tag.empty())
                    Error(where, "give \"name\", \"tag\" or both");
                if (!o.contains("equals") || !o["equals"].is_number_integer() ||
                    o["equals"].get<int64_t>() < 0)
                    Error(where, "\"equals\" (a whole number of at least 0) is required");
                else
                    s.equals = o["equals"];
                s.within = Int(o, "within", where, 0, 0);
                break;
            case StepKind::Action:
                ActionOf(o, where, s);
                break;
            case StepKind::ExpectLog:
            case StepKind::ExpectNoLog:
                if (o.contains("line") == o.contains("contains")) {
                    Error(where,
                          "give exactly one of \"line\" (the whole line) and \"contains\" (a part of it)");
                } else {
                    s.contains = o.contains("contains");
                    s.line = Required(o, s.contains ? "contains" : "line", where);
                }
                if (s.kind == StepKind::ExpectLog) {
                    s.within = Int(o, "within", where, -1, 0);
                    s.count = Int(o, "count", where, -1, 0);
                } else {
                    s.forFrames = Int(o, "frames", where, -1, 1);
                }
                LevelOf(o, where, s);
                break;
            case StepKind::ExpectField:
                s.target.object = Required(o, "object", where);
                s.component = Required(o, "component", where);
                s.field = Required(o, "field", where);
                if (!o.contains("equals"))
                    Error(where, "\"equals\" is required");
                else
                    s.equals = o["equals"];
                s.tolerance = Number(o, "tolerance", where, s.tolerance);
                s.within = Int(o, "within", where, 0, 0);
                break;
            case StepKind::ExpectActive:
                s.target.object = Required(o, "object", where);
                if (!o.contains("equals") || !o["equals"].is_boolean())
                    Error(where, "\"equals\" (true or false) is required");
                else
                    s.equals = o["equals"];
                s.inHierarchy = Bool(o, "inHierarchy", where, false);
                s.within = Int(o, "within", where, 0, 0);
                break;
            case StepKind::ExpectTrace:
                s.traceKind = Required(o, "kind", where);
                s.target.object = String(o, "object", where, "");
                s.contains = true;
                s.line = String(o, "contains", where, "");
                s.within = Int(o, "within", where, -1, 0);
                break;
            case StepKind::ExpectNoTrace:
                s.traceKind = Required(o, "kind", where);
                s.target.object = String(o, "object", where, "");
                s.contains = true;
                s.line = String(o, "contains", where, "");
                s.forFrames = Int(o, "frames", where, -1, 1);
                break;
            case StepKind::ExpectRotation:
                s.target.object = Required(o, "object", where);
                if (!o.contains("equals"))
                    Error(where, "\"equals\" (Euler degrees [x, y, z]) is required");
                else if (auto e = Vector(o["equals"], At(where, "equals")))
                    s.equals = {e->x, e->y, e->z};
                s.tolerance = Number(o, "tolerance", where, 1.0);
                if (s.tolerance < 0.0)
                    Error(At(where, "tolerance"), "must not be negative");
                s.within = Int(o, "within", where, 0, 0);
                break;
            case StepKind::ExpectParent:
                s.target.object = Required(o, "object", where);
                if (!o.contains("equals") || !(o["equals"].is_null() || o["equals"].is_string()))
                    Error(where, "\"equals\" (the parent's path, or null for a root object) is required");
                else
                    s.equals = o["equals"];
                s.within = Int(o, "within", where, 0, 0);
                break;
            case StepKind::ExpectExists:
                s.target.object = Required(o, "object", where);
                s.equals = Bool(o, "equals", where, true);
                s.within = Int(o, "within", where, 0, 0);
                break;
            case StepKind::ExpectHolds:
            case StepKind::ExpectGrabbable:
                if (s.kind == StepKind::ExpectHolds && o.contains("hand") == o.contains("object"))
                    Error(where, "give exactly one of \"object\" (a socket or interactor) and \"hand\"");
                if (s.kind == StepKind::ExpectHolds) {
                    if (o.contains("hand")) {
                        s.byHand = true;
                        HandOf(o, where, s);
                    } else if (o.contains("object")) {
                        s.target.object = Required(o, "object", where);
                    }
                    if (!o.contains("equals") || !(o["equals"].is_null() || o["equals"].is_string()))
                        Error(where, "\"equals\" (the held object's path, or null for nothing) is required");
                    else
                        s.equals = o["equals"];
                } else {
                    s.target.object = Required(o, "object", where);
                    if (o.contains("hand")) {
                        s.byHand = true;
                        HandOf(o, where, s);
                    }
                    if (!o.contains("equals") || !o["equals"].is_boolean())
                        Error(where, "\"equals\" (true or false) is required");
                    else
                        s.equals = o["equals"];
                }
                s.within = Int(o, "within", where, 0, 0);
                break;
            case StepKind::Path:
                PathStep(o, where, s);
                break;
            case StepKind::Orbit:
                OrbitStep(o, where, s);
                break;
            case StepKind::ExpectTraceCount:
                s.traceKind = Required(o, "kind", where);
                s.target.object = String(o, "object", where, "");
                s.contains = true;
                s.line = String(o, "contains", where, "");
                if (!o.contains("equals") || !o["equals"].is_number_integer() ||
                    o["equals"].get<int64_t>() < 0)
                    Error(where,
                          "\"equals\" is required: the number of entries, a whole number of at least 0");
                else
                    s.equals = o["equals"];
                break;
            case StepKind::Feature:
                FeatureStep(o, where, s);
                break;
            case StepKind::Enable:
            case StepKind::Activate:
            case StepKind::SetField:
            case StepKind::Destroy:
                AuthorStep(o, where, s);
                break;
            case StepKind::ExpectHaptic:
                HapticExpectation(o, where, s);
                break;
            case StepKind::ExpectNear:
                if (!o.contains("object"))
                    Error(where, "\"object\" is required");
                else
                    s.target.object = Required(o, "object", where);
                {
                    StepTarget to = Target(o, "to", where, false);
                    s.equals = json::object();
                    if (to.point)
                        s.equals["point"] = {to.point->x, to.point->y, to.point->z};
                    else
                        s.equals["object"] = to.object;
                    s.equals["offset"] = {to.offset.x, to.offset.y, to.offset.z};
                }
                s.tolerance = Number(o, "tolerance", where, 0.01);
                if (s.tolerance < 0.0)
                    Error(At(where, "tolerance"), "must not be negative");
                s.within = Int(o, "within", where, 0, 0);
                break;
        }
        if (errors.size() != before)
            return std::nullopt;
        return s;
    }

    std::string file_;
    const JsonNode* tree_;
    const LineMap* lines_;
};

}  // namespace

DeviceFeatureKind DeviceFeatureKindOf(const std::string& name) {
    const auto it = DeviceFeatures().find(name);
    return it == DeviceFeatures().end() ? DeviceFeatureKind::Unknown : it->second;
}

const char* HandName(PlayerHand hand) {
    return hand == PlayerHand::Left ? "left" : "right";
}

const char* InputName(ControllerInput input) {
    switch (input) {
        case ControllerInput::Grip:
            return "grip";
        case ControllerInput::Trigger:
            return "trigger";
        case ControllerInput::Primary:
            return "primary";
        case ControllerInput::Secondary:
            return "secondary";
    }
    return "?";
}

const char* StepKindName(StepKind kind) {
    switch (kind) {
        case StepKind::Wait:
            return "wait";
        case StepKind::Move:
            return "move";
        case StepKind::Point:
            return "point";
        case StepKind::Click:
            return "click";
        case StepKind::Grab:
            return "grab";
        case StepKind::Release:
            return "release";
        case StepKind::Put:
            return "put";
        case StepKind::Press:
            return "press";
        case StepKind::Hold:
            return "hold";
        case StepKind::Lift:
            return "lift";
        case StepKind::Teleport:
            return "teleport";
        case StepKind::Device:
            return "device";
        case StepKind::Call:
            return "call";
        case StepKind::Key:
            return "key";
        case StepKind::Button:
            return "button";
        case StepKind::TimeChange:
            return "time";
        case StepKind::Select:
            return "select";
        case StepKind::ExpectCount:
            return "expect count";
        case StepKind::Action:
            return "action";
        case StepKind::Pose:
            return "pose";
        case StepKind::ExpectLog:
            return "expect log";
        case StepKind::ExpectNoLog:
            return "expect noLog";
        case StepKind::ExpectField:
            return "expect field";
        case StepKind::ExpectActive:
            return "expect active";
        case StepKind::ExpectNear:
            return "expect near";
        case StepKind::ExpectTrace:
            return "expect trace";
        case StepKind::ExpectNoTrace:
            return "expect noTrace";
        case StepKind::ExpectRotation:
            return "expect rotation";
        case StepKind::ExpectParent:
            return "expect parent";
        case StepKind::ExpectExists:
            return "expect exists";
        case StepKind::ExpectHolds:
            return "expect holds";
        case StepKind::ExpectGrabbable:
            return "expect grabbable";

        case StepKind::Path:
            return "path";
        case StepKind::Orbit:
            return "orbit";
        case StepKind::ExpectTraceCount:
            return "expect traceCount";
        case StepKind::Feature:
            return "feature";
        case StepKind::Enable:
            return "enable";
        case StepKind::Activate:
            return "activate";
        case StepKind::SetField:
            return "set";
        case StepKind::Destroy:
            return "destroy";
        case StepKind::ExpectHaptic:
            return "expect haptic";
    }
    return "?";
}

std::string StepTarget::Describe() const {
    std::string out = point ? Vec3Text(*point) : "'" + object + "'";
    if (offset != Vec3(0.0f))
        out += " + " + Vec3Text(offset);
    return out;
}

std::string PlaythroughStep::Describe() const {
    const std::string who = head ? "head" : std::string(HandName(hand));
    const std::string over = " over " + std::to_string(frames) + (frames == 1 ? " frame" : " frames");
    std::string d;
    switch (kind) {
        case StepKind::Wait:
            if (seconds) {
                char buf[48];
                std::snprintf(buf, sizeof buf, "wait %.3g s (%d frames)", *seconds, frames);
                d = buf;
            } else {
                d = "wait " + std::to_string(frames) + (frames == 1 ? " frame" : " frames");
            }
            break;
        case StepKind::Move:
            d = "move " + who + " to " + target.Describe() + over;
            break;
        case StepKind::Point:
            d = "point " + who + " at " + target.Describe() + over;
            break;
        case StepKind::Click:
            d = "click " + who + " at " + target.Describe();
            break;
        case StepKind::Grab:
            d = "grab " + who + " " + target.Describe() + over + (expectFailure ? ", expected to fail" : "");
            break;
        case StepKind::Release:
            d = "release " + who;
            break;
        case StepKind::Put:
            d = "put " + who + " into " + target.Describe() + over;
            break;
        case StepKind::Press:
            d = "press " + who + " " + InputName(input) + " for " + std::to_string(frames) +
                (frames == 1 ? " frame" : " frames");
            break;
        case StepKind::Hold:
            d = "hold " + who + " " + InputName(input);
            break;
        case StepKind::Lift:
            d = "lift " + who + " " + InputName(input);
            break;
        case StepKind::Teleport:
            d = "teleport to " + target.Describe();
            break;
        case StepKind::Device:
            d = std::string(deviceConnected ? "connect" : "disconnect") + " the device at " +
                kDeviceNodes[deviceNode];
            break;
        case StepKind::Call:
            d = "call " + target.object + "/" + component + "." + operation;
            break;
        case StepKind::Key:
        case StepKind::Button: {
            const std::string what =
                std::string(kind == StepKind::Key ? "key" : "button") + " '" + inputName + "'";
            if (keyAction == KeyAction::Hold)
                d = "hold " + what;
            else if (keyAction == KeyAction::Release)
                d = "release " + what;
            else
                d = "press " + what + " for " + std::to_string(frames) + (frames == 1 ? " frame" : " frames");
            break;
        }
        case StepKind::TimeChange: {
            char buf[96] = "time";
            if (newFrameRate)
                std::snprintf(buf + 4, sizeof buf - 4, " frameRate %g", *newFrameRate);
            if (newTimeScale) {
                const size_t used = std::strlen(buf);
                std::snprintf(buf + used, sizeof buf - used, " timeScale %g", *newTimeScale);
            }
            d = buf;
            break;
        }
        case StepKind::Select:
            d = "select option " + option.dump() + " of '" + target.object + "'";
            break;
        case StepKind::ExpectCount:
            d = "expect " + equals.dump() + " objects" +
                (target.object.empty() ? "" : " named '" + target.object + "'") +
                (tag.empty() ? "" : " tagged '" + tag + "'");
            break;
        case StepKind::Action:
            d = (actionName.empty() ? "action of " + target.object + "/" + component +
                                          (field.empty() ? "" : "." + field) + " "
                                    : "action '" + actionName + "' ") +
                actionMode;
            if (actionMode == "value")
                d += " " + actionValue.dump();
            if (frames > 0 && actionMode != "hold" && actionMode != "release")
                d += " for " + std::to_string(frames) + (frames == 1 ? " frame" : " frames");
            break;
        case StepKind::Pose:
            d = "pose" + over;
            break;
        case StepKind::ExpectLog:
            d = std::string("expect ") + (level ? (*level == LogLevel::Error ? "error " : "info ") : "") +
                "log " + (contains ? "containing " : "") + "\"" + line + "\"" +
                (count >= 0 ? " " + std::to_string(count) + (count == 1 ? " time" : " times") : "");
            break;
        case StepKind::ExpectNoLog:
            d = std::string("expect no ") + (level ? (*level == LogLevel::Error ? "error " : "info ") : "") +
                "log " + (contains ? "containing " : "") + "\"" + line + "\"" +
                (forFrames >= 0 ? " for " + std::to_string(forFrames) + " frames" : "");
            break;
        case StepKind::ExpectField:
            d = "expect " + target.object + "/" + component + "." + field + " == " + equals.dump();
            break;
        case StepKind::ExpectActive:
            d = "expect " + target.object + (inHierarchy ? " active in hierarchy == " : " active == ") +
                equals.dump();
            break;
        case StepKind::ExpectNear:
            d = "expect " + target.object + " near " + equals.dump();
            break;
        case StepKind::ExpectTrace:
            d = "expect trace " + traceKind + (target.object.empty() ? "" : " on '" + target.object + "'") +
                (line.empty() ? "" : " containing \"" + line + "\"");
            break;
        case StepKind::ExpectNoTrace:
            d = "expect no trace " + traceKind +
                (target.object.empty() ? "" : " on '" + target.object + "'") +
                (line.empty() ? "" : " containing \"" + line + "\"");
            break;
        case StepKind::ExpectRotation:
            d = "expect " + target.object + " rotation " + equals.dump();
            break;
        case StepKind::ExpectParent:
            d = "expect " + target.object + " parent == " + equals.dump();
            break;
        case StepKind::ExpectExists:
            d = "expect " + target.object + (equals == json(true) ? " exists" : " does not exist");
            break;
        case StepKind::ExpectHolds:
            d = "expect " + (byHand ? std::string(HandName(hand)) + " hand" : target.object) + " holds " +
                equals.dump();
            break;
        case StepKind::ExpectGrabbable:
            d = "expect " + target.object + (equals == json(true) ? " grabbable" : " not grabbable") +
                (byHand ? std::string(" by the ") + HandName(hand) + " hand" : "");
            break;

        case StepKind::Path: {
            int total = 0;
            for (int f : waypointFrames)
                total += f;
            d = "path " + who + " through";
            for (size_t i = 0; i < waypoints.size(); ++i)
                d += (i == 0 ? " " : ", ") + waypoints[i].Describe();
            d += " over " + std::to_string(total) + (total == 1 ? " frame" : " frames");
            break;
        }
        case StepKind::Orbit: {
            char buf[64];
            std::snprintf(buf, sizeof buf, " by %g degrees about ", angle);
            d = "orbit " + who + " around " + (target.IsSet() ? target.Describe() : std::string("itself")) +
                buf + Vec3Text(axis) + (turn ? "" : " keeping its rotation") + over;
            break;
        }
        case StepKind::Feature:
            d = "feature " + feature + " of the device at " + kDeviceNodes[deviceNode] + " = " +
                value.dump() +
                (frames > 0 ? " for " + std::to_string(frames) + (frames == 1 ? " frame" : " frames") : "");
            break;
        case StepKind::Enable:
            d = std::string(flag ? "enable " : "disable ") + target.object + "/" + component;
            break;
        case StepKind::Activate:
            d = std::string(flag ? "activate '" : "deactivate '") + target.object + "'";
            break;
        case StepKind::SetField:
            d = "set " + target.object + "/" + component + "." + field + " = " + value.dump();
            break;
        case StepKind::Destroy:
            d = "destroy " +
                (component.empty() ? "'" + target.object + "'" : target.object + "/" + component);
            break;
        case StepKind::ExpectHaptic: {
            char buf[96] = "";
            if (amplitude)
                std::snprintf(buf, sizeof buf, " amplitude %g", *amplitude);
            if (duration) {
                const size_t used = std::strlen(buf);
                std::snprintf(buf + used, sizeof buf - used, " duration %g", *duration);
            }
            d = std::string("expect haptic impulse on the ") + HandName(hand) + " hand" + buf;
            break;
        }
        case StepKind::ExpectTraceCount:
            d = "expect " + equals.dump() + " trace " + traceKind + " entries" +
                (target.object.empty() ? "" : " on '" + target.object + "'") +
                (line.empty() ? "" : " containing \"" + line + "\"");
            break;
    }
    if (!note.empty())
        d += " — " + note;
    return d;
}

std::vector<std::string> PlaceTokens(const std::string& where) {
    std::vector<std::string> tokens;
    std::string token;
    for (char c : where) {
        if (c == '.' || c == '[' || c == ']') {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty())
        tokens.push_back(token);
    return tokens;
}

PlaythroughParse ParsePlaythrough(const std::string& text, const std::string& file) {
    PlaythroughParse out;
    // The project's own reader checks the syntax and the limits first and keeps the place
    // of every value; nlohmann reads the checked text into the tree the parser walks.
    JsonNode tree;
    std::vector<JsonProblem> syntax;
    const JsonLimits limits{kMaxSceneFileBytes, kMaxSceneNestingDepth, kMaxSceneStringBytes, kMaxSceneValues};
    const LineMap lines(text);
    const bool readable = ParseJson(text, limits, tree, syntax);
    for (const JsonProblem& problem : syntax) {
        const LineMap::Position at = lines.At(problem.offset);
        const std::string where = WhereOf(problem.pointer);
        out.errors.push_back(file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
                             (where.empty() ? "" : where + ": ") + SyntaxInWords(problem.message));
    }
    if (!readable || !out.errors.empty())
        return out;
    json root;
    try {
        root = json::parse(text, nullptr, true, /*ignore_comments=*/true);
    } catch (const std::exception&) {
        out.errors.push_back(file + ": not valid JSON");
        return out;
    }
    Parser parser(file, &tree, &lines);
    out.playthrough = parser.Parse(root);
    out.errors = std::move(parser.errors);
    if (!out.errors.empty())
        out.playthrough.reset();
    return out;
}

PlaythroughParse LoadPlaythrough(const std::string& path) {
    FileReadResult read = ReadFileBounded(path, {.maxBytes = kMaxSceneFileBytes});
    if (!read.Ok()) {
        PlaythroughParse out;
        const std::string why = read.error == FileReadError::Missing ? "no such file" : read.problem;
        out.errors.push_back(path + ": cannot open the playthrough file (" + why + ")");
        return out;
    }
    return ParsePlaythrough(read.text, path);
}

std::vector<StepWord> StepVocabulary() {
    std::vector<StepWord> out;
    for (const auto* specs : {&Actions(), &Expectations()}) {
        for (const auto& [word, spec] : *specs)
            out.push_back({word, specs == &Expectations(), {spec.keys.begin(), spec.keys.end()}});
    }
    return out;
}

std::vector<std::string> PlaythroughSettings() {
    return {TopSettings().begin(), TopSettings().end()};
}

}  // namespace keyhole
