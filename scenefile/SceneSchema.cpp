/*
 * Generates a JSON schema for scene files from the registered types and the project settings, and
 * checks JSON documents against a schema. Generation works from the inside out: each field's codec
 * gives its form, fields make up a component's definition, and the definitions refer to each other
 * by name, which lets an object contain objects. The checker shares no state with the generator;
 * it walks document and schema together, looks references up in the root schema and gathers
 * violations, each with the JSON pointer of its value.
 */
#include "scenefile/SceneSchema.h"

#include <algorithm>
#include <regex>
#include <set>

#include "engine/AssetCodec.h"
#include "engine/FieldCodec.h"
#include "engine/FieldInfo.h"
#include "engine/Json.h"
#include "engine/OperationInfo.h"
#include "engine/ProjectSettings.h"
#include "engine/TypeInfo.h"
#include "engine/TypeRegistry.h"
#include "scenefile/TypeDocs.h"

namespace keyhole {

using ojson = nlohmann::ordered_json;

namespace {

// The name must be a key of the "definitions" member that GenerateSceneSchema fills. References
// are plain text, so a definition can be referred to before it exists, or from within itself.
ojson SchemaRef(const std::string& name) {
    return {{"$ref", "#/definitions/" + name}};
}

// Uses the codec of vector fields with a blank field, so a transform's position and scale take the
// same form as a component's vector field without hints.
ojson Vector() {
    return BuiltinCodec(FieldKind::Vec3).Schema(FieldInfo{});
}

ojson Rotation() {
    return BuiltinCodec(FieldKind::Quat).Schema(FieldInfo{});
}

ojson Names(const std::vector<std::string>& names) {
    return {{"type", "string"}, {"enum", names}};
}

// Editor hints stay within standard keywords (title, description, default, $comment), so
// validators in strict mode accept the schema.
ojson FieldSchema(const TypeInfo& type, const FieldInfo& f, TypeDefaults& defaults) {
    const FieldCodec& codec = CodecOf(f);
    ojson s = codec.Schema(f);
    // Draft-07 validators ignore what stands beside a "$ref". Wrapping the reference in "allOf"
    // keeps the description, comment and default added below in force.
    if (s.contains("$ref"))
        s = {{"allOf", {s}}};
    std::string description = FieldDescription(f);
    if (!f.group.empty())
        description += " Group: " + f.group + ".";
    s["description"] = description;
    s["$comment"] = "kind: " + FieldKindText(f);
    ojson def = defaults.Of(type, f);
    // For these three kinds null is a default worth writing. For the other kinds a null means that
    // there is no default to show, so the keyword is left out.
    if (!def.is_null() || f.kind == FieldKind::Ref || f.kind == FieldKind::Asset ||
        f.kind == FieldKind::Value)
        s["default"] = std::move(def);
    return s;
}

ojson ComponentSchema(const TypeInfo& type, TypeDefaults& defaults) {
    ojson props = ojson::object();
    ojson nested = ojson::object();
    props["type"] = {{"const", type.name}};
    for (const FieldInfo& f : type.fields) {
        // Read-only fields get no entry, and since additional members are refused, a file that
        // sets one fails validation.
        if (f.readOnly)
            continue;
        ojson fs = FieldSchema(type, f, defaults);
        // The copy for "fields" has to be made first, because the line below may move the schema
        // away.
        nested[f.name] = fs;
        // At the top level "type" names the component and "fields" holds the nested object, so a
        // field with either name can only be written inside "fields".
        if (f.name != "type" && f.name != "fields")
            props[f.name] = std::move(fs);
    }
    props["fields"] = {
        {"type", "object"},
        {"description", "Fields whose names clash with \"type\" or \"fields\" (any field may go here)"},
        {"additionalProperties", false},
        {"properties", nested}};
    std::string description = type.purpose;
    if (!type.operations.empty()) {
        description += " Operations:";
        // The separator depends on the index: operations A and B give " Operations: A, B." at the
        // end of the purpose.
        for (size_t i = 0; i < type.operations.size(); ++i)
            description += (i ? ", " : " ") + OperationText(type.operations[i]);
        description += ".";
    }
    if (!type.callbacks.empty()) {
        description += " Code callbacks:";
        for (size_t i = 0; i < type.callbacks.size(); ++i)
            description += (i ? ", " : " ") + type.callbacks[i].name;
        description += ".";
    }
    ojson s = {{"title", type.name},
               {"description", description},
               {"type", "object"},
               {"additionalProperties", false},
               {"required", ojson::array({"type"})},
               {"properties", props}};
    return s;
}

}  // namespace

nlohmann::ordered_json GenerateSceneSchema(const TypeRegistry& registry, const ProjectSettings& settings) {
    std::vector<std::string> layers;
    // Layers without a name can't be written by name, so they are left out of the allowed names.
    // An object's "layer" can still give their number.
    for (const auto& l : settings.layerNames) {
        if (!l.empty())
            layers.push_back(l);
    }
    std::vector<std::string> componentTypes;
    // The set drops duplicates, since several types may have an operation of the same name, and it
    // sorts the names, so this list doesn't depend on the order of registration.
    std::set<std::string> operations;
    for (const TypeInfo* t : registry.Types()) {
        if (t->isComponent)
            componentTypes.push_back(t->name);
        // Operations are taken from every registered type, not just from components.
        for (const auto& op : t->operations)
            operations.insert(op.name);
    }

    ojson defs = ojson::object();
    // A mask is a list of layer names, a number or one of two words. The maximum is 2^32 - 1,
    // which has all 32 bits set, one for each of the layers 0 to 31; a double holds it exactly.
    defs["layerMask"] = {{"anyOf",
                          {{{"type", "array"}, {"items", Names(layers)}},
                           {{"type", "integer"}, {"minimum", 0}, {"maximum", 4294967295.0}},
                           Names({"Everything", "Nothing"})}}};
    defs["tag"] = Names(settings.tags);
    // The operation is checked against the names of all types, so one that the target's type lacks
    // still passes here. The argument may have any JSON type except object, and its kind isn't
    // compared with the operation's.
    defs["listener"] = {
        {"type", "object"},
        {"required", {"target", "operation"}},
        {"additionalProperties", false},
        {"properties",
         {{"target",
           {{"type", "string"}, {"description", "Path of the object, or 'path:Type' for a component"}}},
          {"operation",
           {{"type", "string"}, {"enum", std::vector<std::string>(operations.begin(), operations.end())}}},
          {"argument",
           {{"description", "A fixed argument of the operation's kind"},
            {"anyOf",
             {{{"type", "boolean"}},
              {{"type", "number"}},
              {{"type", "string"}},
              {{"type", "array"}},
              {{"type", "null"}}}}}},
          {"dynamic", {{"type", "boolean"}, {"description", "Pass the event's own argument"}}}}}};
    // No member is required, so a transform may give just the ones it sets.
    defs["transform"] = {
        {"type", "object"},
        {"additionalProperties", false},
        {"properties", {{"position", Vector()}, {"rotation", Rotation()}, {"scale", Vector()}}}};

    ojson cases = ojson::array();
    // One TypeDefaults serves every component type in the loop below.
    TypeDefaults defaults(registry, settings);
    for (const TypeInfo* t : registry.Types()) {
        if (!t->isComponent)
            continue;
        defs["component." + t->name] = ComponentSchema(*t, defaults);
        // The "if" must require "type" too, because "properties" says nothing about a missing
        // member. Without that, a component lacking "type" would meet every condition and be
        // checked against the definition of every type at once.
        cases.push_back(
            {{"if", {{"properties", {{"type", {{"const", t->name}}}}}, {"required", ojson::array({"type"})}}},
             {"then", SchemaRef("component." + t->name)}});
    }
    // The enum is what refuses an unknown type: such a component meets none of the conditions in
    // "allOf", and those alone would let it pass.
    defs["component"] = {{"type", "object"},
                         {"required", ojson::array({"type"})},
                         {"properties", {{"type", {{"type", "string"}, {"enum", componentTypes}}}}},
                         {"allOf", cases}};
    // An object needs a name unless it instances another file's object, whose name it keeps.
    defs["object"] = {
        {"type", "object"},
        {"if", {{"required", ojson::array({"instance"})}}},
        {"else", {{"required", ojson::array({"name"})}}},
        {"additionalProperties", false},
        {"properties",
         {{"instance",
           {{"type", "string"},
            {"minLength", 1},
            {"description",
             "Instances the object tree of this file (a prefab file, or a scene file with \"object\"), "
             "relative to the scene's folder; the object's other members change the copy"}}},
          {"object",
           {{"type", "string"},
            {"minLength", 1},
            {"description", "With \"instance\": the path of the object to instance in that file"}}},
          {"rename",
           {{"type", "string"},
            {"minLength", 1},
            {"description", "In an instance: renames the instanced child named by \"name\""}}},
          {"name", {{"type", "string"}, {"minLength", 1}}},
          {"id", {{"type", "string"}, {"pattern", "^[^:/]+$"}}},
          {"tag", Names(settings.tags)},
          {"layer", {{"anyOf", {Names(layers), {{"type", "integer"}, {"minimum", 0}, {"maximum", 31}}}}}},
          {"active", {{"type", "boolean"}}},
          {"transform", SchemaRef("transform")},
          {"components", {{"type", "array"}, {"items", SchemaRef("component")}}},
          {"children", {{"type", "array"}, {"items", SchemaRef("object")}}}}}};

    // Builds the entry schema of one asset kind: an id that can't be empty, an optional name and
    // the members the kind adds.
    auto asset = [](ojson extra) {
        ojson props = {{"id", {{"type", "string"}, {"minLength", 1}}}, {"name", {{"type", "string"}}}};
        // The kind's members go in last, so one called "id" or "name" replaces the general form.
        for (auto& [k, v] : extra.items())
            props[k] = v;
        return ojson{{"type", "object"},
                     {"required", ojson::array({"id"})},
                     {"additionalProperties", false},
                     {"properties", props}};
    };
    ojson sections = ojson::object();
    // Sections come from the registered kinds alone, so a section that no kind claims is refused
    // by the "additionalProperties" below.
    for (const auto& kind : registry.AssetKinds())
        sections[kind->Section()] = {{"type", "array"}, {"items", asset(kind->MemberSchemas())}};
    defs["assets"] = {{"type", "object"}, {"additionalProperties", false}, {"properties", sections}};
    // Only the name is required. Bindings are checked to be strings, but what they say isn't
    // checked here.
    defs["inputAction"] = {{"type", "object"},
                           {"required", ojson::array({"name"})},
                           {"additionalProperties", false},
                           {"properties",
                            {{"name", {{"type", "string"}, {"minLength", 1}}},
                             {"type", Names({"Button", "Value", "PassThrough"})},
                             {"bindings", {{"type", "array"}, {"items", {{"type", "string"}}}}}}}};

    ojson schema;
    // The definitions rely on "if", "then" and "else", which came with draft-07, so an older draft
    // can't be named here.
    schema["$schema"] = "http://json-schema.org/draft-07/schema#";
    schema["title"] = "keyhole scene file";
    schema["type"] = "object";
    schema["additionalProperties"] = false;
    // Other members are refused at the root, so "$schema" has to be listed for a scene file to
    // name its schema. Nothing is required, and the schema doesn't stop a file from having both
    // "object" and "objects".
    schema["properties"] = {{"$schema", {{"type", "string"}}},
                            {"name", {{"type", "string"}}},
                            {"assets", SchemaRef("assets")},
                            {"objects", {{"type", "array"}, {"items", SchemaRef("object")}}},
                            {"object", SchemaRef("object")},
                            {"templates", {{"type", "array"}, {"items", SchemaRef("object")}}},
                            {"inputActions", {{"type", "array"}, {"items", SchemaRef("inputAction")}}}};
    schema["definitions"] = std::move(defs);
    return schema;
}

namespace {

// Interprets the keywords that Check looks for and passes over others, such as "title" and
// "$comment". It keeps a reference to the root schema for lookups, so that schema must outlive it.
class Validator {
public:
    explicit Validator(const nlohmann::json& root) : root_(root) {}

    // Adds to `out` and clears nothing, so the caller can tell a match only by starting with an
    // empty list, as the trial checks below do. Apart from a wrong type, a violation doesn't end
    // the check, so one value can have several.
    void Check(const nlohmann::json& doc, const nlohmann::json& schema, const std::string& pointer,
               std::vector<SchemaViolation>& out, int depth = 0) {
        // Ends references that go round in circles, such as a definition that refers to itself.
        // Real nesting counts as well: each level of child objects takes three steps (list, item,
        // reference), so object level n is at depth 3n, and level 67 would be at 201 and is
        // refused.
        if (depth > 200) {
            out.push_back({pointer, "schema references nest too deeply"});
            return;
        }
        // A schema may be a plain boolean: true accepts any value, false accepts none.
        if (schema.is_boolean()) {
            if (!schema.get<bool>())
                out.push_back({pointer, "no value is allowed here"});
            return;
        }
        if (!schema.is_object())
            return;
        // Keywords beside the reference are still checked after it, unlike in draft-07, so wrapped
        // and unwrapped references both work here.
        if (auto it = schema.find("$ref"); it != schema.end() && it->is_string()) {
            const std::string ref = it->get<std::string>();
            // Only references within the same schema can be followed; one to another document is
            // reported.
            if (ref.rfind('#', 0) != 0) {
                out.push_back({pointer, "cannot follow the reference " + ref});
            } else {
                try {
                    // Dropping the '#' leaves a JSON pointer: "#/definitions/object" becomes
                    // "/definitions/object". Both a malformed pointer and a missing target throw,
                    // hence the handler.
                    Check(doc, root_.at(nlohmann::json::json_pointer(ref.substr(1))), pointer, out,
                          depth + 1);
                } catch (const std::exception&) {
                    out.push_back({pointer, "schema reference " + ref + " does not exist"});
                }
            }
        }
        if (auto it = schema.find("type"); it != schema.end()) {
            bool ok = false;
            if (it->is_string()) {
                ok = IsType(doc, it->get<std::string>());
            } else if (it->is_array()) {
                // With a list of types, one match is enough.
                for (const auto& t : *it)
                    ok = ok || (t.is_string() && IsType(doc, t.get<std::string>()));
            }
            if (!ok) {
                out.push_back(
                    {pointer, "expected type " + it->dump() + ", got " + std::string(doc.type_name())});
                // With the wrong type the remaining keywords would only add follow-up violations
                // for the same mistake, so the check ends here.
                return;
            }
        }
        if (auto it = schema.find("enum"); it != schema.end() && it->is_array()) {
            // Compares whole JSON values, and numbers by value, so 1 and 1.0 are equal here.
            if (std::find(it->begin(), it->end(), doc) == it->end())
                out.push_back({pointer, doc.dump() + " is not one of the allowed values"});
        }
        if (auto it = schema.find("const"); it != schema.end() && doc != *it) {
            out.push_back({pointer, "expected " + it->dump() + ", got " + doc.dump()});
        }
        if (doc.is_number()) {
            const double v = doc.get<double>();
            if (auto it = schema.find("minimum");
                it != schema.end() && it->is_number() && v < it->get<double>())
                out.push_back({pointer, doc.dump() + " is less than the minimum " + it->dump()});
            if (auto it = schema.find("maximum");
                it != schema.end() && it->is_number() && v > it->get<double>())
                out.push_back({pointer, doc.dump() + " is more than the maximum " + it->dump()});
        }
        if (doc.is_string()) {
            const std::string& s = doc.get_ref<const std::string&>();
            if (auto it = schema.find("pattern"); it != schema.end() && it->is_string()) {
                // A search finds the pattern anywhere in the string, so a pattern that has to
                // cover all of it needs anchors. The object id's "^[^:/]+$" has them: "door"
                // passes and "a/b" doesn't.
                if (!std::regex_search(s, std::regex(it->get<std::string>(), std::regex::ECMAScript)))
                    out.push_back({pointer, doc.dump() + " does not match " + it->get<std::string>()});
            }
            if (auto it = schema.find("minLength");
                it != schema.end() && it->is_number_unsigned() && s.size() < it->get<size_t>())
                out.push_back({pointer, doc.dump() + " is too short"});
        }
        if (doc.is_array()) {
            if (auto it = schema.find("minItems"); it != schema.end() && doc.size() < it->get<size_t>())
                out.push_back({pointer, "list has fewer than " + it->dump() + " items"});
            if (auto it = schema.find("maxItems"); it != schema.end() && doc.size() > it->get<size_t>())
                out.push_back({pointer, "list has more than " + it->dump() + " items"});
            // One schema applies to every item, and the index goes into the pointer: item 2 of
            // /objects is reported at /objects/2.
            if (auto it = schema.find("items"); it != schema.end()) {
                for (size_t i = 0; i < doc.size(); ++i)
                    Check(doc[i], *it, pointer + "/" + std::to_string(i), out, depth + 1);
            }
        }
        if (doc.is_object()) {
            const auto props = schema.find("properties");
            if (auto it = schema.find("required"); it != schema.end() && it->is_array()) {
                for (const auto& r : *it) {
                    if (r.is_string() && !doc.contains(r.get<std::string>()))
                        out.push_back({pointer, "missing required member '" + r.get<std::string>() + "'"});
                }
            }
            const auto extra = schema.find("additionalProperties");
            for (auto& [k, v] : doc.items()) {
                // A key may itself contain '/', which separates the parts of a pointer, so it has
                // to be turned into a token first.
                const std::string p = pointer + "/" + JsonPointerToken(k);
                // A listed member is checked by its own schema. Others fall to
                // "additionalProperties": false refuses them, an object is applied to their value,
                // and without the keyword they pass unchecked.
                if (props != schema.end() && props->contains(k)) {
                    Check(v, (*props)[k], p, out, depth + 1);
                } else if (extra != schema.end()) {
                    if (extra->is_boolean() && !extra->get<bool>()) {
                        out.push_back({p, "member '" + k + "' is not allowed here"});
                    } else if (extra->is_object()) {
                        Check(v, *extra, p, out, depth + 1);
                    }
                }
            }
        }
        // All parts must hold, so their violations go straight into the result and show the exact
        // cause.
        if (auto it = schema.find("allOf"); it != schema.end() && it->is_array()) {
            for (const auto& s : *it)
                Check(doc, s, pointer, out, depth + 1);
        }
        if (auto it = schema.find("anyOf"); it != schema.end() && it->is_array()) {
            bool any = false;
            for (const auto& s : *it) {
                // Each form is tried with a list of its own, so the violations of a form that
                // doesn't fit stay out of the result. If none fits, one general violation stands
                // for them all.
                std::vector<SchemaViolation> tmp;
                Check(doc, s, pointer, tmp, depth + 1);
                if (tmp.empty()) {
                    any = true;
                    break;
                }
            }
            if (!any)
                out.push_back({pointer, doc.dump() + " matches none of the allowed forms"});
        }
        if (auto it = schema.find("oneOf"); it != schema.end() && it->is_array()) {
            int matches = 0;
            // Unlike "anyOf", this can't stop at the first match, since a second one makes the
            // value wrong.
            for (const auto& s : *it) {
                std::vector<SchemaViolation> tmp;
                Check(doc, s, pointer, tmp, depth + 1);
                matches += tmp.empty() ? 1 : 0;
            }
            if (matches != 1)
                out.push_back({pointer, "value must match exactly one of the allowed forms"});
        }
        if (auto it = schema.find("if"); it != schema.end()) {
            // The condition's violations only choose the branch and are never reported. An object
            // without "instance" fails the condition, so "else" applies and reports a missing
            // "name". If the chosen branch is absent, nothing more is checked.
            std::vector<SchemaViolation> tmp;
            Check(doc, *it, pointer, tmp, depth + 1);
            const char* branch = tmp.empty() ? "then" : "else";
            if (auto b = schema.find(branch); b != schema.end())
                Check(doc, *b, pointer, out, depth + 1);
        }
    }

private:
    static bool IsType(const nlohmann::json& doc, const std::string& t) {
        if (t == "object")
            return doc.is_object();
        if (t == "array")
            return doc.is_array();
        if (t == "string")
            return doc.is_string();
        if (t == "boolean")
            return doc.is_boolean();
        if (t == "null")
            return doc.is_null();
        // This goes by how the number is stored: 3 is parsed as an integer and passes, 3.0 is
        // parsed as floating point and doesn't.
        if (t == "integer")
            return doc.is_number_integer();
        if (t == "number")
            return doc.is_number();
        // A type name that isn't known matches no value.
        return false;
    }
    const nlohmann::json& root_;
};

}  // namespace

// The schema serves both as the starting point and as the root for its references, so pass a whole
// schema, not a part cut out of one. An empty result means that the document is valid; violations
// of the document as a whole have an empty pointer.
std::vector<SchemaViolation> ValidateAgainstSchema(const nlohmann::json& document,
                                                   const nlohmann::json& schema) {
    std::vector<SchemaViolation> out;
    Validator(schema).Check(document, schema, "", out);
    return out;
}

}  // namespace keyhole
