/*
 * Builds the name and JSON Schema of the keys that steps take. Every builder ends in AnyKey, the
 * one place that writes the help into the schema, and the shared keys at the end only fix a name
 * and pass on to a general builder. What the schema allows should agree with what
 * PlaythroughReader accepts, since the two are written separately.
 */
#include "playthrough/StepKeys.h"

#include "playthrough/StepParser.h"

namespace keyhole {

using ojson = nlohmann::ordered_json;

namespace {
// Ref("target") gives {"$ref": "#/definitions/target"}, so the schema that includes the key must
// define that name.
ojson Ref(const char* name) {
    return {{"$ref", std::string("#/definitions/") + name}};
}
}  // namespace

// The shape is a copy, so adding the help leaves the caller's value alone; a "description" already
// in it is replaced.
StepKey AnyKey(std::string name, std::string help, ojson shape) {
    shape["description"] = std::move(help);
    return {std::move(name), std::move(shape)};
}

// The minimum itself is allowed. The schema gives no upper limit, though PlaythroughReader::Int
// refuses anything above 100000000.
StepKey IntegerKey(std::string name, int minimum, std::string help) {
    return AnyKey(std::move(name), std::move(help), {{"type", "integer"}, {"minimum", minimum}});
}

StepKey NumberKey(std::string name, std::string help, std::optional<double> minimum,
                  std::optional<double> maximum) {
    ojson shape = {{"type", "number"}};
    // The tests ask whether a bound was given, not what it is, so a minimum of 0 is written too.
    if (minimum)
        shape["minimum"] = *minimum;
    if (maximum)
        shape["maximum"] = *maximum;
    return AnyKey(std::move(name), std::move(help), std::move(shape));
}

StepKey TextKey(std::string name, std::string help) {
    return AnyKey(std::move(name), std::move(help), {{"type", "string"}});
}

StepKey FlagKey(std::string name, std::string help) {
    return AnyKey(std::move(name), std::move(help), {{"type", "boolean"}});
}

// The schema refuses `false` as well as other types; StepParser::RequireTrue applies the same rule
// when a step is read.
StepKey TrueKey(std::string name, std::string help) {
    return AnyKey(std::move(name), std::move(help), {{"const", true}});
}

StepKey ChoiceKey(std::string name, std::vector<std::string> values, std::string help) {
    return AnyKey(std::move(name), std::move(help), {{"type", "string"}, {"enum", std::move(values)}});
}

// A description beside "$ref" is ignored by draft-07 validators, so the reference goes in allOf.
StepKey TargetKey(std::string name, std::string help) {
    return AnyKey(std::move(name), std::move(help), {{"allOf", ojson::array({Ref("target")})}});
}

// Wrapped in allOf for the same reason as TargetKey: the help would be lost beside a bare "$ref".
StepKey VectorKey(std::string name, std::string help) {
    return AnyKey(std::move(name), std::move(help), {{"allOf", ojson::array({Ref("vector")})}});
}

StepKey HandKey(std::string help) {
    return ChoiceKey("hand", {"left", "right"}, std::move(help));
}

StepKey ObjectKey(std::string help) {
    return TextKey("object", std::move(help));
}

StepKey ComponentKey(std::string help) {
    return TextKey("component", std::move(help));
}

StepKey OffsetKey(std::string help) {
    return VectorKey("offset", std::move(help));
}

StepKey WithinKey(std::string help) {
    return IntegerKey("within", 0, std::move(help));
}

// The choices come from the list that PlaythroughReader::Node searches, so schema and reader
// accept the same names.
StepKey NodeKey(std::string help) {
    return ChoiceKey("node", TrackedNodeNames(), std::move(help));
}

// These four names are repeated in the map of PlaythroughReader::Input; a new button has to be
// added to both.
StepKey ButtonKey(std::string help) {
    return ChoiceKey("button", {"grip", "trigger", "primary", "secondary"}, std::move(help));
}

}  // namespace keyhole
