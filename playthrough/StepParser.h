#pragma once
// The parse primitives of playthrough files, in one place: numbers, texts, flags, vectors,
// targets, hands, controller inputs, tracked nodes and log levels; the names that come close
// are suggested in the program's one wording (DidYouMean, engine/ClosestName.h). Problems are sentences with
// the file, the line and column, and the place
// ("demo.json:4:12: steps[2].frames: must be a whole number of at least 1").
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ClosestName.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "playthrough/Playthrough.h"

namespace keyhole {

/// Reads values out of a playthrough's JSON and collects the problems, each located in
/// the file through the checked tree of the text.
class PlaythroughReader {
public:
    using json = nlohmann::json;
    /// `tree` and `lines` locate problems in the text; without them problems name the file only.
    PlaythroughReader(std::string file, const JsonNode* tree, const LineMap* lines);

    /// A problem at `where` ("steps[3].hand"; empty: the file as a whole).
    void Error(const std::string& where, const std::string& message);
    /// "steps[3]" + "hand" -> "steps[3].hand".
    static std::string At(const std::string& where, const std::string& key);

    std::string String(const json& o, const std::string& key, const std::string& where, std::string fallback);
    double Number(const json& o, const std::string& key, const std::string& where, double fallback);
    /// A whole number from `minimum` to 100000000.
    int Int(const json& o, const std::string& key, const std::string& where, int fallback, int minimum);
    bool Bool(const json& o, const std::string& key, const std::string& where, bool fallback);
    /// [x, y, z].
    std::optional<Vec3> Vector(const json& v, const std::string& where);
    /// A unit quaternion [x, y, z, w] (normalised).
    std::optional<Quat> Quaternion(const json& v, const std::string& where);
    /// A rotation: Euler degrees [x, y, z] (applied about z, then x, then y, as scene files
    /// and the rotation expectation give them) or a quaternion [x, y, z, w] (as poses give it).
    std::optional<Quat> Rotation(const json& v, const std::string& where);
    /// A text that must be given and not be empty.
    std::string Required(const json& o, const std::string& key, const std::string& where);
    /// An object path, or (unless `objectOnly`) a point [x, y, z]; "offset" of `o` shifts it.
    StepTarget Target(const json& o, const std::string& key, const std::string& where, bool objectOnly);
    /// "hand": "left" or "right" (required; right when it is wrong).
    PlayerHand Hand(const json& o, const std::string& where);
    /// "button": "grip", "trigger", "primary" or "secondary" (required; trigger when it is wrong).
    ControllerInput Input(const json& o, const std::string& where);
    /// "level": "info" or "error", when given.
    std::optional<LogLevel> Level(const json& o, const std::string& where);
    /// `key` names a tracked node ("LeftHand"): its number, or -1 (reported) when it names none.
    int Node(const json& o, const std::string& key, const std::string& where);

    size_t ErrorCount() const { return errors.size(); }
    std::vector<std::string> errors;

private:
    std::string file_;
    const JsonNode* tree_;
    const LineMap* lines_;
};

/// The tracked nodes by number, as scene data and the input layer name them ("LeftHand").
const std::vector<std::string>& TrackedNodeNames();

/// One step's JSON object as its kind's parser reads it: the reader's primitives with the
/// step's object and place filled in.
class StepParser {
public:
    using json = nlohmann::json;
    StepParser(PlaythroughReader& reader, const json& object, std::string where, const Playthrough& script)
        : reader_(reader), o_(object), where_(std::move(where)), script_(script) {}

    const json& Json() const { return o_; }
    const std::string& Where() const { return where_; }
    /// The script being read (its settings are read before the steps).
    const Playthrough& Script() const { return script_; }
    PlaythroughReader& Reader() { return reader_; }

    bool Has(const std::string& key) const { return o_.contains(key); }
    const json& Value(const std::string& key) const { return o_[key]; }
    /// "steps[3].key".
    std::string At(const std::string& key) const { return PlaythroughReader::At(where_, key); }
    /// A problem of the step as a whole.
    void Error(const std::string& message) { reader_.Error(where_, message); }
    /// A problem of one key.
    void ErrorAt(const std::string& key, const std::string& message) { reader_.Error(At(key), message); }

    std::string String(const std::string& key, std::string fallback = {}) {
        return reader_.String(o_, key, where_, std::move(fallback));
    }
    double Number(const std::string& key, double fallback) {
        return reader_.Number(o_, key, where_, fallback);
    }
    int Int(const std::string& key, int fallback, int minimum) {
        return reader_.Int(o_, key, where_, fallback, minimum);
    }
    bool Bool(const std::string& key, bool fallback) { return reader_.Bool(o_, key, where_, fallback); }
    std::optional<Vec3> Vector(const std::string& key) { return reader_.Vector(o_[key], At(key)); }
    std::optional<Quat> Rotation(const std::string& key) { return reader_.Rotation(o_[key], At(key)); }
    std::string Required(const std::string& key) { return reader_.Required(o_, key, where_); }
    StepTarget Target(const std::string& key, bool objectOnly) {
        return reader_.Target(o_, key, where_, objectOnly);
    }
    PlayerHand Hand() { return reader_.Hand(o_, where_); }
    ControllerInput Input() { return reader_.Input(o_, where_); }
    std::optional<LogLevel> Level() { return reader_.Level(o_, where_); }
    int Node(const std::string& key) { return reader_.Node(o_, key, where_); }
    /// `key` is given and holds the boolean true (else reported "must be true").
    void RequireTrue(const std::string& key);

private:
    PlaythroughReader& reader_;
    const json& o_;
    std::string where_;
    const Playthrough& script_;
};

}  // namespace keyhole
