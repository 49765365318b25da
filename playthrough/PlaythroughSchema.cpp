/*
 * Builds the schema as one ordered JSON tree. A single pass over the table of step kinds gives
 * each word its own definition, its place in the "do" or "expect" word list, and an if/then case
 * that sends a step to that definition. The general step definition comes after that pass because
 * it embeds the finished lists and cases. The settings are written out by hand, so a default
 * changed in the Playthrough struct has to be changed here as well.
 */
#include "playthrough/PlaythroughSchema.h"

#include <string>

#include "playthrough/Playthrough.h"

namespace keyhole {

using ojson = nlohmann::ordered_json;

namespace {

// The name goes into the pointer unescaped, so it must be a key of "definitions" without '/' or
// '~'; "vector" gives "#/definitions/vector".
ojson Ref(const std::string& name) {
    return {{"$ref", "#/definitions/" + name}};
}

ojson Text(const char* description) {
    return {{"type", "string"}, {"description", description}};
}

// A step's definition: its word, its note and every key it takes, with their shapes and help.
ojson StepSchema(const StepType& t) {
    const char* verb = t.IsExpectation() ? "expect" : "do";
    ojson props = ojson::object();
    props[verb] = {{"const", t.word}};
    props["note"] = Text("Shown with the step in traces and reports");
    // A key named like the verb or "note" would replace the entry set above.
    for (const StepKey& key : t.keys)
        props[key.name] = key.schema;
    // Unknown keys are refused here, but only the verb is required, so a step that leaves out
    // another key still validates.
    return {{"type", "object"},
            {"description", t.help},
            {"additionalProperties", false},
            {"required", {verb}},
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
    // The minimum length refuses an empty path, which StepTarget::IsSet counts as no target.
    defs["target"] = {{"description", "A scene object by path, or a world point [x, y, z]"},
                      {"anyOf", {{{"type", "string"}, {"minLength", 1}}, Ref("vector")}}};
    std::vector<std::string> actions, expectations;
    ojson cases = ojson::array();
    for (const StepType* t : Steps().Types()) {
        (t->IsExpectation() ? expectations : actions).push_back(t->word);
        const std::string key = t->IsExpectation() ? "expect" : "do";
        // The prefix keeps an action and an expectation with the same word apart: "feature" as an
        // action is defined as "do.feature".
        const std::string def = key + "." + t->word;
        defs[def] = StepSchema(*t);
        // "required" belongs in the condition because "properties" also holds when the property is
        // absent. Without it, every action's case would apply to a step that has only "expect".
        cases.push_back({{"if", {{"properties", {{key, {{"const", t->word}}}}}, {"required", {key}}}},
                         {"then", Ref(def)}});
    }
    // "oneOf" refuses a step with both verbs or neither, and the enums refuse words that no case
    // would match. Extra keys are left to each word's definition, since "additionalProperties"
    // here would see just these two properties and refuse the rest.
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
    schema["required"] = {"steps"};
    // "$schema" is listed because a file that names its schema would otherwise be refused as
    // having an unknown setting.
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
    schema["definitions"] = std::move(defs);
    return schema;
}

}  // namespace keyhole
