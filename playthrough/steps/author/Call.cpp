/*
 * Calls an operation by name with an argument given as JSON. Run first lets FindOperation settle
 * the receiver, the operation's description and the name used in messages, then builds an Argument
 * in a way chosen by the described argument kind, and finally invokes the operation through
 * CallInto. Objects, assets and collision records are handled in Run and CollisionArgument; the
 * remaining kinds go through CallArguments to the codecs. Failures with a message of their own
 * return early, while a plain mismatch leaves ok false and meets one shared message at the end.
 */
#include <string_view>

#include "engine/ArgumentCodec.h"
#include "engine/AssetCodec.h"
#include "engine/Assets.h"
#include "engine/ClosestName.h"
#include "engine/FieldCodec.h"
#include "engine/Json.h"
#include "engine/Reflection.h"
#include "engine/physics/Collision.h"
#include "playthrough/RunContext.h"
#include "playthrough/SceneQuery.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/author/AuthorSteps.h"

namespace keyhole {

namespace {

using nlohmann::json;

// The only records operations take are collision records: {"object": path, "contacts":
// [{"point": [x, y, z], "normal": [x, y, z]}, ...]}, every member optional.
bool CollisionArgument(RunContext& run, const json& a, Collision& out) {
    // The target is written only once all three members are known to be numbers, so [1, 2, "x"] is
    // refused and leaves it as it was. Whole numbers pass too and become floats.
    auto vec = [](const json& v, Vec3& to) {
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
            return false;
        to = Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
        return true;
    };
    // An empty object {} passes and gives a default Collision, while null is refused here.
    if (!a.is_object())
        return false;
    for (const auto& [key, value] : a.items()) {
        if (key == "object" && value.is_string()) {
            SceneObject* other = run.Object(value.get<std::string>());
            // The same false is returned for a missed path and for a wrong shape; Run tells them
            // apart by run.Failed().
            if (!other)
                return false;
            out.object = other;
        } else if (key == "contacts" && value.is_array()) {
            for (const json& c : value) {
                ContactPoint point;
                if (!c.is_object())
                    return false;
                for (const auto& [ck, cv] : c.items()) {
                    // A key other than these two, or a malformed vector, refuses the whole record,
                    // so a misspelt "norml" is not silently dropped.
                    if (!((ck == "point" && vec(cv, point.point)) ||
                          (ck == "normal" && vec(cv, point.normal))))
                        return false;
                }
                out.contacts.push_back(point);
            }
        } else {
            return false;
        }
    }
    return true;
}

// "a sound clip", as the asset kind names itself.
std::string AssetArticle(const RunContext& run, const std::string& typeName) {
    const AssetCodec* kind = run.engine.Registry()->FindAssetKind(typeName);
    // A kind the registry does not know is named by its bare type name.
    return kind ? kind->Article() : typeName;
}

// Reads a `call` step's argument through the argument codecs; objects are named by path.
class CallArguments final : public ArgumentReadContext {
public:
    explicit CallArguments(RunContext& run) : run_(run) {}
    bool Read(const OperationInfo& op, const json& value, Argument& out) {
        // The codecs read JsonNode, not nlohmann's json, so the value is written out as text and
        // parsed again under these limits.
        constexpr JsonLimits kLimits{1u << 20, 64, 1u << 20};
        JsonNode node;
        std::vector<JsonProblem> problems;
        if (!ParseJson(value.dump(), kLimits, node, problems))
            return false;
        // The codec's result counts only if no problem was reported on the way. The counter is not
        // reset, so an instance serves a single read.
        return ArgumentCodecOf(op.arg).Read(node, "", op, op.name, out, *this) && problems_ == 0;
    }
    // Problems are only counted and their text is dropped, because Run words its own message from
    // the operation and the value.
    void Problem(const JsonNode&, const std::string&, std::string) override { ++problems_; }
    EngineObject* ResolveArgument(const JsonNode& n, const std::string&, const OperationInfo&,
                                  const std::string&) override {
        return run_.Object(n.text);
    }

private:
    RunContext& run_;
    int problems_ = 0;
};

}  // namespace

std::unique_ptr<Step> CallStep::Parse(StepParser& in) {
    auto s = std::make_unique<CallStep>();
    s->target.object = in.Required("object");
    // Left out, the component stays empty, which makes FindOperation search the object and its
    // components.
    if (in.Has("component"))
        s->component = in.Required("component");
    s->operation = in.Required("operation");
    // Left out, the argument stays JSON null. Run then takes it as no argument, no object or no
    // asset, depending on the operation's kind.
    if (in.Has("argument"))
        s->argument = in.Value("argument");
    return s;
}

std::string CallStep::Text() const {
    return "call " + target.object + (component.empty() ? "" : "/" + component) + "." + operation;
}

// Without a component the operation is the object's own (SetActive), else that of the one
// component of the object that has it, as a scene file's listener on an object finds it.
bool CallStep::FindOperation(RunContext& run, EngineObject*& target, const OperationInfo*& op,
                             std::string& name) const {
    // A named component narrows the lookup to that component: neither the object's own operations
    // nor those of its other components are tried.
    if (!component.empty()) {
        Component* c = run.ComponentAt(this->target.object, component);
        if (!c)
            return false;
        const TypeInfo* type = run.engine.Registry()->TypeOf(*c);
        op = type ? type->FindOperation(operation) : nullptr;
        if (!op) {
            run.Fail(this, component + " has no public operation " + DoubleQuoted(operation));
            return false;
        }
        target = c;
        name = component + "." + operation;
        return true;
    }
    SceneObject* o = run.Object(this->target.object);
    if (!o)
        return false;
    const TypeRegistry& registry = *run.engine.Registry();
    std::vector<std::string> known;
    // If the registry has no entry for the object's type, op keeps the value it came in with, so
    // the caller must pass it as null.
    if (const TypeInfo* own = registry.Find(SceneObject::kTypeName)) {
        op = own->FindOperation(operation);
        for (const OperationInfo& x : own->operations)
            known.push_back(x.name);
    }
    target = o;
    name = operation;
    // The object's own operation wins before the components are looked at. A component's operation
    // of the same name is reached only by naming the component.
    if (op)
        return true;
    std::string having;
    for (const auto& c : o->Components()) {
        const TypeInfo* type = registry.TypeOf(*c);
        if (!type)
            continue;
        for (const OperationInfo& x : type->operations)
            known.push_back(x.name);
        const OperationInfo* found = type->FindOperation(operation);
        if (!found)
            continue;
        // The search goes on after the first hit just to notice a second one. If two components
        // both have Play, the first sets op and the second fails the step, even when both are of
        // the same type.
        if (op) {
            run.Fail(this, "operation " + DoubleQuoted(operation) + " is ambiguous on '" + PathOf(*o) +
                               "': " + having + " and " + c->TypeName() + " have it; name the \"component\"");
            return false;
        }
        op = found;
        target = c.get();
        having = c->TypeName();
        name = having + "." + operation;
    }
    // By now the list holds the operation names of the object and of its components, so the
    // suggestion can come from either.
    if (!op) {
        run.Fail(this, "'" + PathOf(*o) + "' and its components have no public operation " +
                           DoubleQuoted(operation) + DidYouMean(operation, known));
        return false;
    }
    return true;
}

bool CallStep::Run(RunContext& run) const {
    EngineObject* c = nullptr;
    const OperationInfo* op = nullptr;
    std::string name;
    if (!FindOperation(run, c, op, name))
        return false;
    Argument arg;
    // The collision and the asset are declared outside the switch because arg.opaque points at one
    // of them until the invocation below has returned.
    Collision collision;
    std::shared_ptr<Asset> asset;
    arg.kind = op->arg;
    const json& a = argument;
    bool ok = true;
    switch (op->arg) {
        case ValueKind::Object: {
            // null passes no object; "path" or "path:Type" passes the scene object, or, for
            // an operation that takes a component, the first fitting component on it.
            if (a.is_null()) {
                arg.SetObject(nullptr);
                break;
            }
            ok = a.is_string();
            if (ok) {
                std::string path = a.get<std::string>();
                std::string type;
                // The last colon splits: "Room/Lamp:Light" gives the path "Room/Lamp" and the type
                // "Light". "Lamp:" leaves the type empty, which counts as no type.
                if (const size_t colon = path.rfind(':'); colon != std::string::npos) {
                    type = path.substr(colon + 1);
                    path.resize(colon);
                }
                SceneObject* t = run.Object(path);
                if (!t)
                    return false;
                EngineObject* passed = t;
                // An operation without an argument type takes the scene object. The fallback also
                // keeps this string from being empty, as the message below reads its first letter.
                const std::string want =
                    op->argType.empty() ? std::string(SceneObject::kTypeName) : op->argType;
                // The transform comes from its own accessor instead of the search through
                // Components().
                if (want == Transform::kTypeName && type.empty()) {
                    passed = &t->GetTransform();
                } else if (want != SceneObject::kTypeName || !type.empty()) {
                    passed = nullptr;
                    for (const auto& comp : t->Components()) {
                        const bool fits = want == Component::kTypeName ||
                                          run.engine.Registry()->IsA(comp->TypeName(), want);
                        // A component must suit both the operation and the type after the colon,
                        // if one was given. With several that do, the first in component order is
                        // passed.
                        if (fits && (type.empty() || run.engine.Registry()->IsA(comp->TypeName(), type))) {
                            passed = comp.get();
                            break;
                        }
                    }
                    if (!passed) {
                        // Picks the article by the first letter, so Image reads "takes an Image"
                        // and Light "takes a Light".
                        const bool vowel = std::string_view("AEIOU").find(want[0]) != std::string_view::npos;
                        run.Fail(this, name + (vowel ? " takes an " : " takes a ") + want + ", but '" +
                                           a.get<std::string>() + "' has none");
                        return false;
                    }
                }
                arg.SetObject(passed);
            }
            break;
        }
        case ValueKind::Opaque:
            if (op->argAsset) {
                // An asset of the scene file by its id (null passes none).
                ok = a.is_null() || a.is_string();
                if (ok && a.is_string()) {
                    std::string problem;
                    asset = run.SceneAsset(a.get<std::string>(), name, problem);
                    if (!asset) {
                        run.Fail(this, problem);
                        return false;
                    }
                    // The type names must be equal; being related to the expected type is not
                    // enough.
                    if (asset->TypeName() != op->argType) {
                        run.Fail(this, "asset " + Quoted(a.get<std::string>()) + " is " +
                                           AssetArticle(run, asset->TypeName()) + ", but " + name +
                                           " takes " + AssetArticle(run, op->argType));
                        return false;
                    }
                }
                // The operation receives the address of the shared_ptr, not of the asset, and the
                // typeid says so. For a null argument that pointer is there but empty.
                arg.opaque = &asset;
                arg.opaqueType = &typeid(std::shared_ptr<Asset>);
                break;
            }
            ok = CollisionArgument(run, a, collision);
            // This comes before ok is looked at: a failed object lookup is to end the step without
            // the general message about the argument's kind.
            if (run.Failed())
                return false;
            arg.opaque = &collision;
            arg.opaqueType = &typeid(Collision);
            break;
        default:
            // This result stands only for operations without an argument, which accept nothing but
            // null. For other kinds the codec's verdict replaces it, also when the value is null.
            ok = a.is_null();
            if (op->arg != ValueKind::None) {
                CallArguments arguments(run);
                ok = arguments.Read(*op, a, arg);
                if (run.Failed())
                    return false;
            }
            break;
    }
    if (!ok) {
        // An argument of 5 for an operation Play that takes none gives "Play takes no argument,
        // not 5".
        run.Fail(this, name + " takes " +
                           (op->arg == ValueKind::None ? std::string("no argument")
                            : op->argAsset ? "the id of " + AssetArticle(run, op->argType) + " (or null)"
                                           : std::string("a ") + ValueKindName(op->arg) + " argument") +
                           ", not " + a.dump());
        return false;
    }
    // The receiver and op must come from the same FindOperation call, since op describes an
    // operation of that receiver's type.
    CallInto(c, operation.c_str(), [&] { op->invoke(c, arg); });
    return !run.Failed();
}

void CallStep::ObjectPaths(std::vector<NamedPath>& out) const {
    target.NamePath(where + ".object", out);
}

const StepType& CallStepType() {
    static const StepType type{
        .word = "call",
        .family = StepFamily::Author,
        .keysText = "`object`, `component` (optional), `operation`, `argument`",
        .help =
            "calls a described public operation through the type registry, as a scene event would: the "
            "component's, or without `component` the object's own (`SetActive`), else that of the one "
            "component of the object that has it",
        .keys = {ObjectKey("The object that is called, or whose component is"),
                 ComponentKey("A component type on the object (left out: the object's own operation, else "
                              "the one component that has it)"),
                 TextKey("operation", "A described public operation of the component or the object"),
                 AnyKey("argument",
                        "The operation's argument, JSON of its kind (an object by path, an asset "
                        "by its id in the scene file)")},
        .parse = &CallStep::Parse,
    };
    return type;
}

}  // namespace keyhole
