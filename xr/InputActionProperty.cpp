/*
 * Reads, writes and describes input actions as JSON, both as shared assets and as values of a
 * component field. InputActionKind handles the assets and PropertyCodec the fields; both pass the
 * type and bindings through the same helpers, so the two forms stay alike. A field either refers
 * to an asset or owns its action, with useReference telling which. At run time Enable and Disable
 * register a user on the chosen action and remember it in enabled_.
 */
#include "xr/InputActionProperty.h"

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/AssetCodec.h"
#include "engine/Json.h"

namespace keyhole {

using ojson = nlohmann::ordered_json;
using json = nlohmann::json;

namespace {

// Makes a separate action, so changing the copy's bindings leaves the source alone. The path is
// set afterwards because MakeInputAction is not given it; null stays null.
InputActionRef CopyOf(const InputActionRef& a) {
    if (!a)
        return nullptr;
    auto copy = MakeInputAction(a->name, a->type, a->bindings);
    copy->path = a->path;
    return copy;
}

// Names accepted on input, used for error texts, suggestions and the schema. Keep it in step with
// InputActionTypeFromName.
const std::vector<std::string>& TypeNames() {
    static const std::vector<std::string> names{"Button", "Value", "PassThrough", "TwoAxis"};
    return names;
}

using Report = std::function<void(const JsonNode&, const std::string&, std::string)>;

// "type" and "bindings" of an action entry, shared by the asset kind and own actions.
void ReadTypeAndBindings(const JsonNode& n, const std::string& pointer, InputAction& out,
                         const Report& report) {
    if (const JsonNode* t = n.Find("type")) {
        // An unknown name leaves out.type as it was, and reading goes on to the bindings.
        if (!t->IsString() || !InputActionTypeFromName(t->text, out.type)) {
            report(*t, PointerChild(pointer, "type"),
                   "input action type expects one of " + JoinNames(TypeNames()) +
                       (t->IsString() ? DidYouMean(t->text, TypeNames()) : std::string()));
        }
    }
    if (const JsonNode* b = n.Find("bindings")) {
        // All or nothing: a list with one number among its strings is reported and adds no
        // bindings at all.
        bool ok = b->IsArray();
        for (size_t j = 0; ok && j < b->items.size(); ++j)
            ok = b->items[j].IsString();
        if (ok) {
            for (const JsonNode& path : b->items)
                out.bindings.push_back(path.text);
        } else {
            report(*b, PointerChild(pointer, "bindings"), "'bindings' expects a list of binding paths");
        }
    }
}

// Button and an empty binding list are left out, so an action with both writes no members here.
void WriteTypeAndBindings(const InputAction& a, ojson& out) {
    if (a.type != InputAction::Type::Button)
        out["type"] = InputActionTypeName(a.type);
    if (!a.bindings.empty())
        out["bindings"] = a.bindings;
}

ojson TypeAndBindingsSchemas() {
    return {{"type", {{"type", "string"}, {"enum", TypeNames()}}},
            {"bindings", {{"type", "array"}, {"items", {{"type", "string"}}}}}};
}

class InputActionKind final : public AssetCodec {
public:
    const char* TypeName() const override { return InputAction::kTypeName; }
    const char* Section() const override { return "inputActions"; }
    const char* Article() const override { return "an input action"; }
    std::vector<std::string> Members() const override { return {"type", "bindings"}; }
    std::shared_ptr<Asset> Read(const JsonNode& n, const std::string& pointer,
                                AssetReadContext& cx) const override {
        auto a = std::make_shared<InputAction>();
        ReadTypeAndBindings(n, pointer, *a, [&](const JsonNode& at, const std::string& p, std::string m) {
            cx.Problem(at, p, std::move(m));
        });
        return a;
    }
    void Write(const Asset& asset, ojson& out, AssetWriteContext&) const override {
        WriteTypeAndBindings(static_cast<const InputAction&>(asset), out);
    }
    ojson MemberSchemas() const override { return TypeAndBindingsSchemas(); }
};

// Accepts three forms: null or an empty string clears the field, other strings name an asset, and
// an object defines an action of the field's own.
class PropertyCodec final : public FieldCodec {
public:
    const char* Name() const override { return "input action"; }
    std::string Expected(const FieldInfo&) const override {
        return "an input action id or an action {\"type\", \"bindings\"}";
    }
    void Read(const FieldInfo& f, void* slot, const JsonNode& n, const std::string& pointer,
              const std::string& what, FieldReadContext& cx) const override {
        auto& p = *static_cast<InputActionProperty*>(slot);
        if (n.IsNull() || (n.IsString() && n.text.empty())) {
            p = InputActionProperty();
            return;
        }
        if (n.IsString()) {
            std::shared_ptr<Asset> asset = cx.FindAsset(n, pointer, what);
            // The early returns leave the slot with its previous value, here and on the errors
            // below.
            if (!asset)
                return;
            auto action = std::dynamic_pointer_cast<InputAction>(asset);
            if (!action) {
                cx.Problem(n, pointer,
                           "asset " + Quoted(n.text) + " is a " + asset->TypeName() + ", but " + what +
                               " takes a " + InputAction::kTypeName);
                return;
            }
            // The flag and both pointers change together, so the field never holds a reference and
            // an own action at once after a read.
            p.useReference = true;
            p.reference = std::move(action);
            p.action.reset();
            return;
        }
        if (!n.IsObject()) {
            cx.Problem(n, pointer, what + " expects " + Expected(f) + ", got " + n.Describe());
            return;
        }
        // Unknown members are reported one by one but do not stop the read; the known ones still
        // take effect.
        static const std::vector<std::string> kMembers{"name", "type", "bindings"};
        for (size_t i = 0; i < n.keys.size(); ++i) {
            if (std::find(kMembers.begin(), kMembers.end(), n.keys[i]) == kMembers.end()) {
                cx.Problem(n.items[i], PointerChild(pointer, n.keys[i]),
                           "unknown member " + Quoted(n.keys[i]) + " in the input action of " + what +
                               DidYouMean(n.keys[i], kMembers));
            }
        }
        auto action = std::make_shared<InputAction>();
        // The field's name is the default, kept when "name" is absent or not a non-empty string.
        action->name = f.name;
        if (const JsonNode* name = n.Find("name")) {
            if (name->IsString() && !name->text.empty()) {
                action->name = name->text;
            } else {
                cx.Problem(*name, PointerChild(pointer, "name"),
                           std::string("'name' expects a non-empty string, got ") + name->Describe());
            }
        }
        ReadTypeAndBindings(n, pointer, *action,
                            [&](const JsonNode& at, const std::string& ptr, std::string m) {
                                cx.Problem(at, ptr, std::move(m));
                            });
        // Reached even when members were reported, so the slot then holds an action built from the
        // parts that could be read.
        p.useReference = false;
        p.reference.reset();
        p.action = std::move(action);
    }
    ojson Write(const FieldInfo& f, const void* slot, FieldWriteContext& cx) const override {
        const auto& p = *static_cast<const InputActionProperty*>(slot);
        // A reference is written as its asset id, and an empty one as null, which Read turns back
        // into a cleared field.
        if (p.useReference)
            return p.reference ? ojson(cx.AssetId(p.reference)) : ojson(nullptr);
        if (!p.action)
            return nullptr;
        ojson out = ojson::object();
        // Mirrors the default in Read: in a field called "grip", an action named "grip" is written
        // without a name, while one named "hold" keeps it.
        if (p.action->name != f.name)
            out["name"] = p.action->name;
        WriteTypeAndBindings(*p.action, out);
        return out;
    }
    ojson Schema(const FieldInfo&) const override {
        ojson own = {
            {"type", "object"}, {"additionalProperties", false}, {"properties", TypeAndBindingsSchemas()}};
        // Must be listed because additional properties are refused, and the shared schemas hold
        // just the type and bindings.
        own["properties"]["name"] = {{"type", "string"}, {"minLength", 1}};
        return {{"anyOf", {{{"type", {"string", "null"}}, {"$comment", "asset id of InputAction"}}, own}}};
    }
    json Inspect(const FieldInfo&, const void* slot) const override {
        const auto& p = *static_cast<const InputActionProperty*>(slot);
        const InputAction* a = p.Action();
        if (!a)
            return nullptr;
        // A referenced action shows as its name alone; an own action shows its contents, including
        // values that Write would leave out.
        if (p.useReference)
            return a->name;
        return {{"name", a->name}, {"type", InputActionTypeName(a->type)}, {"bindings", a->bindings}};
    }
};

}  // namespace

// The reference is shared but the own action is duplicated. enabled_ is not copied, so the new
// property holds no user count that it would have to give back.
InputActionProperty::InputActionProperty(const InputActionProperty& other)
    : useReference(other.useReference), reference(other.reference), action(CopyOf(other.action)) {}

// Leaves this object's enabled_ alone, so a later Disable still releases the action that Enable
// registered, even though the fields now point elsewhere.
InputActionProperty& InputActionProperty::operator=(const InputActionProperty& other) {
    if (this != &other) {
        useReference = other.useReference;
        reference = other.reference;
        action = CopyOf(other.action);
    }
    return *this;
}

// Repeated calls add one user. With no action set, enabled_ stays null, so a later call can try
// again once there is one.
void InputActionProperty::Enable(InputSystem* system) {
    if (enabled_)
        return;
    enabled_ = useReference ? reference : action;
    if (enabled_)
        enabled_->AddUser(system);
}

void InputActionProperty::Disable() {
    if (!enabled_)
        return;
    // Goes through the remembered action, not the current fields, so each AddUser is matched on
    // the same object even if useReference changed in between.
    enabled_->RemoveUser();
    enabled_.reset();
}

const FieldCodec& FieldCodecFor<InputActionProperty>::Get() {
    // One codec for the whole program, built on the first call; it has no state, so fields can
    // share it.
    static const PropertyCodec codec;
    return codec;
}

// Matching is exact and case-sensitive, and out is written just on success. "PassThrough" becomes
// Value, so such an action is written back as "Value".
bool InputActionTypeFromName(std::string_view name, InputAction::Type& out) {
    if (name == "Button")
        out = InputAction::Type::Button;
    else if (name == "Value" || name == "PassThrough")
        out = InputAction::Type::Value;
    else if (name == "TwoAxis")
        out = InputAction::Type::TwoAxis;
    else
        return false;
    return true;
}

const char* InputActionTypeName(InputAction::Type type) {
    switch (type) {
        case InputAction::Type::Button:
            return "Button";
        case InputAction::Type::Value:
            return "Value";
        case InputAction::Type::TwoAxis:
            return "TwoAxis";
    }
    // Reached for a number outside the enum; the result is still a name that can be read back.
    return "Button";
}

// Hands ownership of the codec to the registry, which needs this call before it can know the kind.
void RegisterInputActionKind(TypeRegistry& registry) {
    registry.RegisterAssetKind(std::make_unique<InputActionKind>());
}

}  // namespace keyhole
