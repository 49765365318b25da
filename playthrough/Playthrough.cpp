#include "playthrough/Playthrough.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "xr/Input.h"

namespace keyhole {

namespace {

using nlohmann::json;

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
        {"grab", {StepKind::Grab, {"hand", "object", "offset", "frames"}}},
        {"release", {StepKind::Release, {"hand"}}},
        {"put", {StepKind::Put, {"hand", "into", "offset", "frames"}}},
        {"press", {StepKind::Press, {"hand", "button", "frames"}}},
        {"hold", {StepKind::Hold, {"hand", "button"}}},
        {"lift", {StepKind::Lift, {"hand", "button"}}},
        {"teleport", {StepKind::Teleport, {"to", "offset"}}},
        {"call", {StepKind::Call, {"object", "component", "operation", "argument"}}},
        {"key", {StepKind::Key, {"key", "press", "hold", "release"}}},
        {"button", {StepKind::Button, {"name", "press", "hold", "release"}}},
        {"time", {StepKind::TimeChange, {"frameRate", "timeScale"}}},
        {"pose", {StepKind::Pose, {"frames", "head", "left", "right"}}},
    };
    return specs;
}

const std::map<std::string, StepSpec>& Expectations() {
    static const std::map<std::string, StepSpec> specs = {
        {"log", {StepKind::ExpectLog, {"line", "contains", "within"}}},
        {"noLog", {StepKind::ExpectNoLog, {"line", "contains"}}},
        {"field", {StepKind::ExpectField, {"object", "component", "field", "equals", "tolerance", "within"}}},
        {"active", {StepKind::ExpectActive, {"object", "equals", "inHierarchy", "within"}}},
        {"near", {StepKind::ExpectNear, {"object", "to", "offset", "tolerance", "within"}}},
        {"trace", {StepKind::ExpectTrace, {"kind", "object", "contains", "within"}}},
    };
    return specs;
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

class Parser {
public:
    explicit Parser(std::string file) : file_(std::move(file)) {}

    void Error(const std::string& where, const std::string& message) {
        errors.push_back(file_ + ": " + (where.empty() ? "" : where + ": ") + message);
    }

    std::optional<Playthrough> Parse(const json& root) {
        if (!root.is_object()) {
            Error("", "a playthrough is a JSON object with a \"steps\" list");
            return std::nullopt;
        }
        Playthrough p;
        static const std::set<std::string> top = {"$schema",      "name",        "description", "scene",
                                                  "frameRate",    "seed",        "maxFrames",   "within",
                                                  "settleFrames", "allowErrors", "steps"};
        for (const auto& [key, value] : root.items()) {
            if (!top.count(key))
                Error(key,
                      "unknown setting (known: name, description, scene, frameRate, seed, maxFrames, within, "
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
        if (!v.is_number_integer() || v.get<int64_t>() < minimum || v.get<int64_t>() > 100000000) {
            Error(At(where, key), "must be a whole number of at least " + std::to_string(minimum));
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
            Error(At(where, verbKey), "unknown " + std::string(isAction ? "action" : "expectation") + " \"" +
                                          verb + "\" (known: " + Choices(specs) + ")");
            return std::nullopt;
        }
        const size_t before = errors.size();
        for (const auto& [key, value] : o.items()) {
            if (key == verbKey || key == "note")
                continue;
            if (!spec->second.keys.count(key))
                Error(At(where, key), "not a setting of \"" + verb + "\"");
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
                    if (sec < 0.0)
                        Error(At(where, "seconds"), "must not be negative");
                    s.seconds = sec;
                    s.frames = static_cast<int>(std::llround(sec * p.frameRate));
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
            case StepKind::ExpectLog:
            case StepKind::ExpectNoLog:
                if (o.contains("line") == o.contains("contains")) {
                    Error(where,
                          "give exactly one of \"line\" (the whole line) and \"contains\" (a part of it)");
                } else {
                    s.contains = o.contains("contains");
                    s.line = Required(o, s.contains ? "contains" : "line", where);
                }
                if (s.kind == StepKind::ExpectLog)
                    s.within = Int(o, "within", where, -1, 0);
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
                s.within = Int(o, "within", where, 0, 0);
                break;
        }
        if (errors.size() != before)
            return std::nullopt;
        return s;
    }

    std::string file_;
};

// Line and column of a byte offset, for syntax errors.
std::string LineColumn(const std::string& text, size_t byte) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

}  // namespace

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
        case StepKind::Call:
            return "call";
        case StepKind::Key:
            return "key";
        case StepKind::Button:
            return "button";
        case StepKind::TimeChange:
            return "time";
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
            d = "grab " + who + " " + target.Describe() + over;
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
        case StepKind::Pose:
            d = "pose" + over;
            break;
        case StepKind::ExpectLog:
            d = std::string("expect log ") + (contains ? "containing " : "") + "\"" + line + "\"";
            break;
        case StepKind::ExpectNoLog:
            d = std::string("expect no log ") + (contains ? "containing " : "") + "\"" + line + "\"";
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
    }
    if (!note.empty())
        d += " — " + note;
    return d;
}

PlaythroughParse ParsePlaythrough(const std::string& text, const std::string& file) {
    PlaythroughParse out;
    json root;
    try {
        root = json::parse(text, nullptr, true, /*ignore_comments=*/true);
    } catch (const json::parse_error& e) {
        out.errors.push_back(file + ": " + LineColumn(text, e.byte > 0 ? e.byte - 1 : 0) +
                             ": not valid JSON (" + e.what() + ")");
        return out;
    }
    Parser parser(file);
    out.playthrough = parser.Parse(root);
    out.errors = std::move(parser.errors);
    if (!out.errors.empty())
        out.playthrough.reset();
    return out;
}

PlaythroughParse LoadPlaythrough(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        PlaythroughParse out;
        out.errors.push_back(path + ": cannot open the playthrough file");
        return out;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    return ParsePlaythrough(buf.str(), path);
}

}  // namespace keyhole
