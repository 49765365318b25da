/*
 * Builds the JSON Schema (draft-07) that describes a playthrough script, as a JSON value handed
 * back to the caller. The step vocabulary drives it: GeneratePlaythroughSchema walks
 * StepVocabulary, StepSchema turns each word into its own closed definition, and KeyShapes
 * supplies the shape of each key that word takes. The "step" definition then picks the right one
 * by the value of "do" or "expect", and the top-level "steps" array points at it. A new word
 * therefore appears here by itself, while a new key needs an entry in KeyShapes to get more than a
 * placeholder. The only shared state is that table, which stays constant once built.
 */
#include "playthrough/PlaythroughSchema.h"

#include <map>
#include <string>

#include "playthrough/Playthrough.h"

namespace keyhole {

using ojson = nlohmann::ordered_json;

namespace {

// The result holds nothing but "$ref", because draft-07 ignores keywords placed beside it; a
// description added here would have no effect. The path starts at the document root, so `name`
// must be a key of the top-level "definitions" object.
ojson Ref(const std::string& name) {
    return {{"$ref", "#/definitions/" + name}};
}

// `minimum` is inclusive and there is no upper bound: Integer(1, ...) refuses 0 and accepts 1.
ojson Integer(int minimum, const char* description) {
    return {{"type", "integer"}, {"minimum", minimum}, {"description", description}};
}

ojson Text(const char* description) {
    return {{"type", "string"}, {"description", description}};
}

ojson Flag(const char* description) {
    return {{"type", "boolean"}, {"description", description}};
}

// Despite the name this emits "anyOf", so a value that fits several forms still passes, where the
// keyword "oneOf" would refuse it. The description sits beside the list and covers all the forms
// together.
ojson OneOf(std::initializer_list<ojson> forms, const char* description) {
    ojson list = ojson::array();
    for (const ojson& f : forms)
        list.push_back(f);
    return {{"description", description}, {"anyOf", list}};
}

// The shape of each step key, by name; the same key means the same thing in every word
// that takes it (where its forms differ, both are allowed).
const std::map<std::string, ojson>& KeyShapes() {
    // Built on the first call and kept for the life of the program, so the reference returned and
    // the iterators StepSchema takes from it stay valid. Lookup is by exact key name, and an entry
    // is used only when some word lists that key.
    static const std::map<std::string, ojson> shapes = {
        {"frames", Integer(0, "Frames the step lasts (or, for noLog and noTrace, stays in force)")},
        {"seconds",
         {{"type", "number"}, {"minimum", 0}, {"description", "Seconds to wait (scaled by frameRate)"}}},
        {"hand", {{"type", "string"}, {"enum", {"left", "right"}}, {"description", "The hand that acts"}}},
        {"head", OneOf({{{"type", "boolean"}}, {{"type", "object"}}},
                       "Move the head instead of a hand (move, point), or the head's recorded state (pose)")},
        {"to", Ref("target")},
        {"at", Ref("target")},
        {"into", Ref("target")},
        {"around", Ref("target")},
        {"offset", Ref("vector")},
        {"axis", Ref("vector")},
        {"fails", Flag("The grab must not take the object")},
        {"button",
         {{"type", "string"},
          {"enum", {"grip", "trigger", "primary", "secondary"}},
          {"description", "The controller input"}}},
        {"node",
         {{"type", "string"},
          {"enum",
           {"LeftEye", "RightEye", "CenterEye", "Head", "LeftHand", "RightHand", "GameController",
            "TrackingReference", "HardwareTracker"}},
          {"description", "The tracked node"}}},
        {"connected", Flag("Whether the device is connected after the step")},
        {"object", Text("A scene object by path (\"Cabinet/Key Socket\")")},
        {"component", Text("A component type on the object")},
        {"operation", Text("A described public operation of the component")},
        {"argument", {{"description", "The operation's argument"}}},
        {"key", Text("A keyboard key by its engine name (\"E\", \"LeftControl\")")},
        {"press", OneOf({Integer(1, "Frames to keep it pressed"), {{"const", true}}}, "Press it")},
        {"hold", {{"const", true}, {"description", "Put it down and keep it down"}}},
        {"release", {{"const", true}, {"description", "Let it up"}}},
        {"name", Text("The button, input action or object name")},
        {"frameRate",
         {{"type", "number"}, {"minimum", 1}, {"maximum", 10000}, {"description", "Frames per second"}}},
        {"timeScale",
         {{"type", "number"}, {"minimum", 0}, {"maximum", 100}, {"description", "The engine's time scale"}}},
        {"through",
         {{"type", "array"},
          {"minItems", 1},
          {"description", "Waypoints: targets, or {\"to\", \"offset\", \"frames\"}"},
          {"items", OneOf({Ref("target"),
                           {{"type", "object"},
                            {"additionalProperties", false},
                            {"required", {"to"}},
                            {"properties",
                             {{"to", Ref("target")},
                              {"offset", Ref("vector")},
                              {"frames", Integer(1, "Frames of the leg")}}}}},
                          "A waypoint")}}},
        {"angle", {{"type", "number"}, {"description", "Degrees to swing"}}},
        {"turn", Flag("The hand's rotation turns with it")},
        {"option", OneOf({{{"type", "integer"}, {"minimum", 0}}, {{"type", "string"}}},
                         "An option by position or text")},
        {"value",
         {{"description",
           "The value: a number or [x, y] (action), a boolean or a number (feature), scene-file JSON "
           "(set)"}}},
        {"line", Text("The whole log line")},
        {"contains", Text("A part of the line or entry")},
        {"within", Integer(0, "Frames the expectation may wait")},
        {"level",
         {{"type", "string"}, {"enum", {"info", "error"}}, {"description", "Only lines of this level"}}},
        {"count", Integer(0, "The line appears exactly this many times")},
        {"field", Text("A described field of the component")},
        {"equals", {{"description", "The expected value"}}},
        {"tolerance", {{"type", "number"}, {"minimum", 0}, {"description", "How far off the value may be"}}},
        {"inHierarchy", Flag("Compare the active state in the hierarchy")},
        {"kind", Text("The trace entry's kind (\"sound\", \"material\", ...)")},
        {"tag", Text("The tag counted objects carry")},
    };
    return shapes;
}

// Gives one word's definition: its "do" or "expect" fixed to that word, the optional note, and the
// word's own keys. The JSON type keeps insertion order, so the properties come out in just that
// sequence, with the keys as the vocabulary lists them.
ojson StepSchema(const StepWord& w) {
    ojson props = ojson::object();
    props[w.expectation ? "expect" : "do"] = {{"const", w.word}};
    props["note"] = Text("Shown with the step in traces and reports");
    for (const std::string& key : w.keys) {
        // A key without an entry still has to be put in `props`, since the closed object below
        // would otherwise refuse it. It gets a bare description, which places no limit on its
        // value.
        const auto it = KeyShapes().find(key);
        props[key] =
            it != KeyShapes().end() ? it->second : ojson{{"description", "See docs/playthrough-format.md"}};
    }
    // Any key the word does not take is an error. Only the word itself is required, because
    // StepWord lists the keys a word takes without telling which of them it needs.
    return {{"type", "object"},
            {"additionalProperties", false},
            {"required", {w.expectation ? "expect" : "do"}},
            {"properties", props}};
}

}  // namespace

nlohmann::ordered_json GeneratePlaythroughSchema() {
    ojson defs = ojson::object();
    defs["vector"] = {{"type", "array"},
                      {"minItems", 3},
                      {"maxItems", 3},
                      {"items", {{"type", "number"}}},
                      {"description", "[x, y, z], world metres"}};
    // The two forms cannot overlap, one being a string and the other an array. The empty string is
    // refused, in line with StepTarget::IsSet, which counts an empty object path as no target.
    defs["target"] = {{"description", "A scene object by path, or a world point [x, y, z]"},
                      {"anyOf", {{{"type", "string"}, {"minLength", 1}}, Ref("vector")}}};
    std::vector<std::string> actions, expectations;
    ojson cases = ojson::array();
    // Each word is used three times: in the enum of known words, as a definition, and as a case
    // that leads to it. The prefix in the definition's name, as in "expect.noLog", keeps an action
    // and an expectation with the same word apart.
    for (const StepWord& w : StepVocabulary()) {
        (w.expectation ? expectations : actions).push_back(w.word);
        const std::string key = w.expectation ? "expect" : "do";
        const std::string def = key + "." + w.word;
        defs[def] = StepSchema(w);
        // "required" matters in the condition: "properties" alone also holds when the key is
        // absent, so an "expect" step would set off every "do" case at once. With it, a step is
        // checked against its own word's definition only.
        cases.push_back({{"if", {{"properties", {{key, {{"const", w.word}}}}}, {"required", {key}}}},
                         {"then", Ref(def)}});
    }
    // Comes after the loop because it needs the finished word lists and cases. The cases say
    // nothing about an unknown word, as none of their conditions holds, so the enums are what
    // refuse it. "oneOf" demands exactly one of "do" and "expect": a step with both fails, and so
    // does a step with neither.
    defs["step"] = {{"type", "object"},
                    {"description", "An action (\"do\") or an expectation (\"expect\")"},
                    {"properties",
                     {{"do", {{"type", "string"}, {"enum", actions}}},
                      {"expect", {{"type", "string"}, {"enum", expectations}}}}},
                    {"oneOf", {{{"required", {"do"}}}, {{"required", {"expect"}}}}},
                    {"allOf", cases}};

    ojson schema;
    schema["$schema"] = "http://json-schema.org/draft-07/schema#";
    schema["title"] = "keyhole playthrough";
    schema["description"] =
        "What the programmatic player does in a scene frame by frame, and what must happen.";
    schema["type"] = "object";
    schema["additionalProperties"] = false;
    // The braces make a one-element array, the form "required" must have in draft-07. The other
    // settings may be left out, and an empty "steps" array passes.
    schema["required"] = {"steps"};
    // "$schema" is listed because the object is closed, and a script naming its schema would
    // otherwise be refused. The defaults repeat the initial values in Playthrough (60, 1, 20000,
    // 120, 10, false) as separate literals, so a change there must be made here too. "default"
    // only informs editors and readers; validation does not fill it in.
    schema["properties"] = {{"$schema", {{"type", "string"}}},
                            {"name", Text("Shown in reports")},
                            {"description", Text("For people")},
                            {"scene", Text("The scene's logical name, or a path to its file")},
                            {"frameRate",
                             {{"type", "number"},
                              {"minimum", 1},
                              {"maximum", 10000},
                              {"default", 60},
                              {"description", "Frames per simulated second"}}},
                            {"seed",
                             {{"type", "integer"},
                              {"minimum", 0},
                              {"default", 1},
                              {"description", "Seed of the engine's random source"}}},
                            {"maxFrames",
                             {{"type", "integer"},
                              {"minimum", 1},
                              {"default", 20000},
                              {"description", "The run fails when it needs more frames"}}},
                            {"within",
                             {{"type", "integer"},
                              {"minimum", 0},
                              {"default", 120},
                              {"description", "Default frames a log expectation may wait"}}},
                            {"settleFrames",
                             {{"type", "integer"},
                              {"minimum", 0},
                              {"default", 10},
                              {"description", "Frames run after the last step"}}},
                            {"allowErrors",
                             {{"type", "boolean"},
                              {"default", false},
                              {"description", "Error lines in the log do not fail the run"}}},
                            {"steps", {{"type", "array"}, {"items", Ref("step")}}}};
    // The key must be "definitions" at the root, where the paths written by Ref lead. `defs` is
    // moved from here, so later additions to it would not reach the schema.
    schema["definitions"] = std::move(defs);
    return schema;
}

}  // namespace keyhole
