// The built-in field codecs, one class per kind, listed once in BuiltinCodec.
#include <climits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/Assets.h"
#include "engine/CallInto.h"
#include "engine/ClosestName.h"
#include "engine/Connection.h"
#include "engine/Engine.h"
#include "engine/FieldCodec.h"
#include "engine/Json.h"
#include "engine/JsonValues.h"
#include "engine/LayerMask.h"
#include "engine/Reflection.h"
#include "engine/SceneEvent.h"
#include "engine/SceneObject.h"
#include "engine/Signal.h"
#include "engine/Tag.h"
#include "engine/Transform.h"

namespace keyhole {

using ojson = nlohmann::ordered_json;
using json = nlohmann::json;

// Wraps text in single quotes for messages; quotes inside the text are not escaped, so the result
// is for people to read and not for parsing back.
std::string Quoted(std::string_view s) {
    return "'" + std::string(s) + "'";
}

// The separator goes before every name but the first, so one name comes back bare, an empty list
// gives an empty string, and {"A", "B"} gives "A, B".
std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i)
            out += ", ";
        out += names[i];
    }
    return out;
}

// Extends a JSON pointer by one object key. The key goes through JsonPointerToken because a slash
// or a tilde inside it would otherwise be read as pointer syntax.
std::string PointerChild(const std::string& pointer, std::string_view token) {
    return pointer + "/" + JsonPointerToken(token);
}

// Extends a JSON pointer by an array index: "/items" and 2 give "/items/2". Digits need no
// escaping, so this overload skips JsonPointerToken.
std::string PointerChild(const std::string& pointer, size_t index) {
    return pointer + "/" + std::to_string(index);
}

// The default for codecs whose values hold no references: the visitor is never called. RefCodec
// reports its own slot and ListCodec passes the call on to its elements; a new codec that stores a
// reference has to override this too, or its references stay invisible to visitors.
void FieldCodec::VisitReferences(const FieldInfo&, const void*, const std::string&,
                                 const ReferenceVisitor&) const {}

namespace {

// The accessors in FieldInfo take a non-const pointer even when they only look at the value.
// Write, Inspect and VisitReferences get a const slot and use this to call them, so they must not
// change anything through the result.
void* Mutable(const void* slot) {
    return const_cast<void*>(slot);
}

// Builds the common wrong-type message from the codec's own Expected text, such as "field 'speed'
// expects a number, got ...". It returns void so that a Read can report and leave in one return
// statement.
void Mismatch(const FieldCodec& codec, const FieldInfo& f, const JsonNode& n, const std::string& pointer,
              const std::string& what, FieldReadContext& cx) {
    cx.Problem(n, pointer, what + " expects " + codec.Expected(f) + ", got " + n.Describe());
}

// Returns true when the value may be stored, which includes every field without a range. Both
// bounds are inclusive: with a range of 0 to 1, the value 1 passes, while 1.5 is reported as "must
// be between 0 and 1, got 1.5". The caller has to stop on false, since only the report is made
// here.
bool CheckRange(const FieldInfo& f, double v, const JsonNode& n, const std::string& pointer,
                const std::string& what, FieldReadContext& cx) {
    if (!f.range || (v >= f.range->first && v <= f.range->second))
        return true;
    std::ostringstream s;
    s << what << " must be between " << f.range->first << " and " << f.range->second << ", got " << v;
    cx.Problem(n, pointer, s.str());
    return false;
}

// Schema for an array of plain numbers with lo to hi entries; equal bounds fix the length. The
// nested braces matter: nlohmann::json turns a list made up only of pairs that start with a string
// into an object, and other lists into arrays.
ojson NumberArray(size_t lo, size_t hi) {
    return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", lo}, {"maxItems", hi}};
}

// Schema for one number. Only f.range becomes minimum and maximum, the same inclusive limits that
// CheckRange applies on load, so the two have to change together.
ojson NumberRange(const char* type, const FieldInfo& f) {
    ojson s = {{"type", type}};
    if (f.range) {
        s["minimum"] = f.range->first;
        s["maximum"] = f.range->second;
    }
    // An authoring range is no limit of the file: the schema names it in the field's
    // "$comment" only, so that validators take any value.
    return s;
}

// Builds the path from the object up to its root by putting each parent's name in front, so a Hand
// under Arm under Body gives "Body/Arm/Hand". Names are joined as they are, so a slash inside a
// name looks like another level.
std::string ObjectPath(const SceneObject& o) {
    std::string path = o.Name();
    for (const Transform* t = o.GetTransform().Parent(); t; t = t->Parent())
        path = t->Owner().Name() + "/" + path;
    return path;
}

// The simplest case of the contract the codecs here share: slot points at the field's value inside
// its owner, and the codec casts it without any check, so the FieldInfo must describe exactly that
// type. Read returns nothing; it either stores a value or reports through the context, and here a
// node of the wrong type leaves the slot as it was.
class BoolCodec final : public FieldCodec {
public:
    const char* Name() const override { return "bool"; }
    std::string Expected(const FieldInfo&) const override { return "a bool"; }
    void Read(const FieldInfo& f, void* slot, const JsonNode& n, const std::string& pointer,
              const std::string& what, FieldReadContext& cx) const override {
        if (!n.IsBool())
            return Mismatch(*this, f, n, pointer, what, cx);
        *static_cast<bool*>(slot) = n.boolean;
    }
    ojson Write(const FieldInfo&, const void* slot, FieldWriteContext&) const override {
        return *static_cast<const bool*>(slot);
    }
    ojson Schema(const FieldInfo&) const override { return {{"type", "boolean"}}; }
    json Inspect(const FieldInfo&, const void* slot) const override {
        return *static_cast<const bool*>(slot);
    }
};

// Serves integer fields of different widths: it never casts the slot itself but goes through
// f.numberSet and f.numberGet, and takes the limits of the real type from f.intMin and f.intMax.
class IntCodec final : public FieldCodec {
public:
    const char* Name() const override { return "integer"; }
    std::string Expected(const FieldInfo&) const override { return "an integer"; }
    void Read(const FieldInfo& f, void* slot, const JsonNode& n, const std::string& pointer,
              const std::string& what, FieldReadContext& cx) const override {
        if (!n.IsIntegral())
            return Mismatch(*this, f, n, pointer, what, cx);
        const double v = n.AsDouble();
        // The type's own limits are tested before the field's range and before the store, so
        // numberSet is never handed a value the type cannot hold. With limits of -128 to 127, the
        // number 200 is refused here even if the range would allow it.
        if (v < f.intMin || v > f.intMax) {
            std::ostringstream s;
            s << what << " does not fit its type (" << f.intMin << " to " << f.intMax << ")";
            return cx.Problem(n, pointer, s.str());
        }
        if (!CheckRange(f, v, n, pointer, what, cx))
            return;
        f.numberSet(slot, v);
    }
    ojson Write(const FieldInfo& f, const void* slot, FieldWriteContext&) const override {
        return static_cast<int64_t>(f.numberGet(Mutable(slot)));
    }
    ojson Schema(const FieldInfo& f) const override { return NumberRange("integer", f); }
    json Inspect(const FieldInfo& f, const void* slot) const override {
        // A field without a getter shows as null instead of calling an empty function.
        return f.numberGet ? json(f.numberGet(Mutable(slot))) : json();
    }
};

// Like IntCodec, this leaves the slot's type to f.numberSet and f.numberGet, but the value passes
// through a float on both reading and writing, so no more than float precision survives.
class FloatCodec final : public FieldCodec {
public:
    const char* Name() const override { return "number"; }
    std::string Expected(const FieldInfo&) const override { return "a number"; }
    void Read(const FieldInfo& f, void* slot, const JsonNode& n, const std::string& pointer,
              const std::string& what, FieldReadContext& cx) const override {
        float v;
        if (!n.IsNumber())
            return Mismatch(*this, f, n, pointer, what, cx);
        // The node is already known to be a number at this point, which is why a failure of
        // ReadFloat can be reported as a matter of size and not of type.
        if (!ReadFloat(n, v))
            return cx.Problem(n, pointer, what + " is too large for a number field");
        if (!CheckRange(f, v, n, pointer, what, cx))
            return;
        f.numberSet(slot, v);
    }
    ojson Write(const FieldInfo& f, const void* slot, FieldWriteContext&) const override {
        return FloatJson(static_cast<float>(f.numberGet(Mutable(slot))));
    }
    ojson Schema(const FieldInfo& f) const override { return NumberRange("number", f); }
    json Inspect(const FieldInfo& f, const void* slot) const override {
        return f.numberGet ? json(f.numberGet(Mutable(slot))) : json();
    }
};

class StringCodec final : public FieldCodec {
public:
    const char* Name() const override { return "string"; }
    std::string Expected(const FieldInfo&) const override { return "a string"; }
    void Read(const FieldInfo& f, void* slot, const JsonNode& n, const std::string& pointer,
              const std::string& what, FieldReadContext& cx) const override {
        if (!n.IsString())
            return Mismatch(*this, f, n, pointer, what, cx);
        *static_cast<std::string*>(slot) = n.text;
    }
    ojson Write(const FieldInfo&, const void* slot, FieldWriteContext&) const override {
        return *static_cast<const std::string*>(slot);
    }
    ojson Schema(const FieldInfo&) const override { return {{"type", "string"}}; }
    json Inspect(const FieldInfo&, const void* slot) const override {
        return *static_cast<const std::string*>(slot);
    }
};

class Vec2Codec final : public FieldCodec {
public:
    const char* Name() const override { return "vector2"; }
    std::string Expected(const FieldInfo&) const override { return "a vector [x, y]"; }
    void Read(const FieldInfo& f, void* slot, const JsonNode& n, const std::string& pointer,
              const std::string& what, FieldReadContext& cx) const override {
        if (!ReadVec2(n, *static_cast<Vec2*>(slot)))
            Mismatch(*this, f, n, pointer, what, cx);
    }
    ojson Write(const FieldInfo&, const void* slot, FieldWriteContext&) const override {
        return Vec2Json(*static_cast<const Vec2*>(slot));
    }
    ojson Schema(const FieldInfo&) const override { return NumberArray(2, 2); }
    json Inspect(const FieldInfo&, const void* slot) const override {
        const Vec2& v = *static_cast<const Vec2*>(slot);
        return json::array({v.x, v.y});
    }
};

class Vec3Codec final : public FieldCodec {
public:
    const char* Name() const override { return "vector"; }
    std::string Expected(const FieldInfo&) const override { return "a vector [x, y, z]"; }
    void Read(const FieldInfo& f, void* slot, const JsonNode& n, const std::string& pointer,
              const std::string& what, FieldReadContext& cx) const override {
        // Read into a local first, because the range check below can still refuse a vector that
        // parsed well; the slot is written only once all three components have passed.
        Vec3 v;
        if (!ReadVec3(n, v))
            return Mismatch(*this, f, n, pointer, what, cx);
        // A range bounds each component (a collider's edge lengths).
        const float parts[3] = {v.x, v.y, v.z};
        // Stops at the first component out of range and points at that element, not at the whole
        // vector. With a range of 0.01 to 100, [1, 0, 2] is reported at "/1" under the field's
        // pointer as "element 1 must be between 0.01 and 100, got 0". The check uses n.items, so a
        // node that ReadVec3 accepts has to be an array of three.
        for (size_t i = 0; i < 3; ++i) {
            if (!CheckRange(f, parts[i], n.items[i], pointer + "/" + std::to_string(i),
                            what + " element " + std::to_string(i), cx))
                return;
        }
        *static_cast<Vec3*>(slot) = v;
    }
    ojson Write(const FieldInfo&, const void* slot, FieldWriteContext&) const override {
        return Vec3Json(*static_cast<const Vec3*>(slot));
    }
    ojson Schema(const FieldInfo& f) const override {
        ojson s = NumberArray(3, 3);
        // Replaces the plain number items with bounded ones, so the schema limits each component
        // just as Read does.
        if (f.range)
            s["items"] = NumberRange("number", f);
        return s;
    }
    json Inspect(const FieldInfo&, const void* slot) const override {
        const Vec3& v = *static_cast<const Vec3*>(slot);
        return json::array({v.x, v.y, v.z});
    }
};

class QuatCodec final : public FieldCodec {
public:
    const char* Name() const override { return "rotation"; }
    std::string Expected(const FieldInfo&) const override {
        return "a rotation (Euler degrees [x, y, z] or {\"x\", \"y\", \"z\", \"w\"})";
    }
    void Read(const FieldInfo& f, void* slot, const JsonNode& n, const std::string& pointer,
              const std::string& what, FieldReadContext& cx) const override {
        if (!ReadRotation(n, *static_cast<Quat*>(slot)))
            Mismatch(*this, f, n, pointer, what, cx);
    }
    ojson Write(const FieldInfo&, const void* slot, FieldWriteContext&) const override {
        return RotationJson(*static_cast<const Quat*>(slot));
    }
    ojson Schema(const FieldInfo&) const override {
        // All four components are required and no other key is allowed, so a partly written
        // quaternion does not validate.
        ojson quat = {{"type", "object"},
                      {"required", {"x", "y", "z", "w"}},
                      {"additionalProperties", false},
                      {"properties",
                       {{"x", {{"type", "number"}}},
                        {"y", {{"type", "number"}}},
                        {"z", {{"type", "number"}}},
                        {"w", {{"type", "number"}}}}}};
        return {{"anyOf", {NumberArray(3, 3), quat}}};
    }
    json Inspect(const FieldInfo&, const void* slot) const override {
        const Quat& q = *static_cast<const Quat*>(slot);
        // Four numbers with w first. This is for display and differs from the three-number array
        // in the schema, which holds Euler degrees; do not take one for the other.
        return json::array({q.w, q.x, q.y, q.z});
    }
};

class ColorCodec final : public FieldCodec {
public:
    const char* Name() const override { return "colour"; }
    std::string Expected(const FieldInfo&) const override { return "a colour ([r, g, b, a] or \"#rrggbb\")"; }
    void Read(const FieldInfo& f, void* slot, const JsonNode& n, const std::string& pointer,
              const std::string& what, FieldReadContext& cx) const override {
        if (!ReadColor(n, *static_cast<Color*>(slot)))
            Mismatch(*this, f, n, pointer, what, cx);
    }
    ojson Write(const FieldInfo&, const void* slot, FieldWriteContext&) const override {
        return ColorJson(*static_cast<const Color*>(slot));
    }
    // Alpha is optional in both forms: three or four numbers, or a # followed by six or eight hex
    // digits.
    ojson Schema(const FieldInfo&) const override {
        return {
            {"anyOf",
             {NumberArray(3, 4), {{"type", "string"}, {"pattern", "^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"}}}}};
    }
    json Inspect(const FieldInfo&, const void* slot) const override {
        const Color& c = *static_cast<const Color*>(slot);
        return json::array({c.r, c.g, c.b, c.a});
    }
};

// Enums are stored as numbers but named in files. A name's position in f.enumNames is its numeric
// value, so the list must follow the C++ enum from 0 upwards without gaps; reordering it changes
// the meaning of values in memory.
class EnumCodec final : public FieldCodec {
public:
    const char* Name() const override { return "enum"; }
    std::string Expected(const FieldInfo&) const override { return "an enum name"; }
    void Read(const FieldInfo& f, void* slot, const JsonNode& n, const std::string& pointer,
              const std::string& what, FieldReadContext& cx) const override {
        // Without names the field is read as a plain number from 0 to INT_MAX. The upper bound is
        // tested while the value is still a double, because converting a larger one to int would
        // be undefined. Errors borrow the integer codec's wording, as "an enum name" would mislead
        // here.
        if (f.enumNames.empty()) {
            if (!n.IsIntegral() || n.AsDouble() < 0 || n.AsDouble() > INT_MAX)
                return Mismatch(BuiltinCodec(FieldKind::Int), f, n, pointer, what, cx);
            f.enumSet(slot, static_cast<int>(n.AsDouble()));
            return;
        }
        if (!n.IsString()) {
            return cx.Problem(n, pointer,
                              what + " expects one of " + JoinNames(f.enumNames) + ", got " + n.Describe());
        }
        // The match is exact, including case. With names {"Low", "High"}, "High" is found at
        // position 1 and stored as 1, while "high" is reported along with the list of valid names.
        auto it = std::find(f.enumNames.begin(), f.enumNames.end(), n.text);
        if (it == f.enumNames.end()) {
            return cx.Problem(n, pointer,
                              "unknown enum name " + Quoted(n.text) + " for " + what + " (one of " +
                                  JoinNames(f.enumNames) + ")" + DidYouMean(n.text, f.enumNames));
        }
        f.enumSet(slot, static_cast<int>(it - f.enumNames.begin()));
    }
    ojson Write(const FieldInfo& f, const void* slot, FieldWriteContext&) const override {
        const int v = f.enumGet(Mutable(slot));
        // The sign is tested before the cast to size_t, since a negative value would turn into a
        // huge index. A value with no name is written as its number: 7 in an enum of three names
        // gives 7. Enums without names always take that path, and Read accepts the number for
        // them.
        if (v >= 0 && static_cast<size_t>(v) < f.enumNames.size())
            return f.enumNames[static_cast<size_t>(v)];
        return v;
    }
    ojson Schema(const FieldInfo& f) const override {
        if (f.enumNames.empty())
            return {{"type", "integer"}, {"minimum", 0}};
        return {{"type", "string"}, {"enum", f.enumNames}};
    }
    json Inspect(const FieldInfo& f, const void* slot) const override {
        const int v = f.enumGet(Mutable(slot));
        if (v >= 0 && static_cast<size_t>(v) < f.enumNames.size())
            return f.enumNames[static_cast<size_t>(v)];
        return v;
    }
};

class LayerMaskCodec final : public FieldCodec {
public:
    const char* Name() const override { return "layer mask"; }
    std::string Expected(const FieldInfo&) const override { return "a list of layer names"; }
    void Read(const FieldInfo&, void* slot, const JsonNode& n, const std::string& pointer,
              const std::string& what, FieldReadContext& cx) const override {
        // The two words stand for whole masks. "Everything" sets all 32 bits, including those of
        // layers that have no name in the project.
        if (n.IsString() && (n.text == "Everything" || n.text == "Nothing")) {
            static_cast<LayerMask*>(slot)->bits = n.text == "Everything" ? 0xffffffffu : 0u;
            return;
        }
        // A raw mask is accepted because Write falls back to one when a layer has no name. The
        // limits are tested on the double, so the conversion to uint32_t is always in range.
        if (n.IsIntegral() && n.AsDouble() >= 0 && n.AsDouble() <= 4294967295.0) {
            static_cast<LayerMask*>(slot)->bits = static_cast<uint32_t>(n.AsDouble());
            return;
        }
        if (!n.IsArray()) {
            return cx.Problem(n, pointer,
                              what + " expects a list of layer names (or \"Everything\", \"Nothing\"), got " +
                                  n.Describe());
        }
        const ProjectSettings& settings = cx.Settings();
        // Every bad entry is reported in one pass, but a single one keeps the whole mask from
        // being stored, so the slot never holds part of a list.
        bool ok = true;
        uint32_t bits = 0;
        for (size_t i = 0; i < n.items.size(); ++i) {
            const JsonNode& e = n.items[i];
            // A negative number covers both an entry that is not a string and a name the project
            // does not know; the branches below tell them apart for the message.
            const int l = e.IsString() ? settings.LayerByName(e.text) : -1;
            if (l >= 0) {
                // Layer l is bit l, so names on layers 0 and 3 give 1 | 8 = 9. Repeating a name
                // changes nothing, and an empty list gives 0, the same as "Nothing".
                bits |= 1u << l;
            } else if (e.IsString()) {
                // Unused layers have empty names in the settings. They are left out so that
                // DidYouMean chooses among real names only.
                std::vector<std::string> names;
                for (const auto& name : settings.layerNames) {
                    if (!name.empty())
                        names.push_back(name);
                }
                cx.Problem(e, PointerChild(pointer, i),
                           "unknown layer " + Quoted(e.text) + " in " + what + DidYouMean(e.text, names));
                ok = false;
            } else {
                cx.Problem(e, PointerChild(pointer, i),
                           "element " + std::to_string(i) + " of " + what + " expects a layer name, got " +
                               e.Describe());
                ok = false;
            }
        }
        if (ok)
            static_cast<LayerMask*>(slot)->bits = bits;
    }
    ojson Write(const FieldInfo&, const void* slot, FieldWriteContext& cx) const override {
        const uint32_t bits = static_cast<const LayerMask*>(slot)->bits;
        if (bits == 0xffffffffu)
            return "Everything";
        if (bits == 0)
            return "Nothing";
        ojson names = ojson::array();
        // Walks the bits from lowest to highest, so names come out in layer order whatever order
        // the file had. It indexes layerNames by bit number, which means the settings need an
        // entry, possibly empty, for each layer that can be set.
        for (int i = 0; i < 32; ++i) {
            if (!((bits >> i) & 1u))
                continue;
            const std::string& n = cx.Settings().layerNames[i];
            // One unnamed layer turns the whole result into a number, because a list of the other
            // names would silently lose that bit. A mask of 9 with no name for layer 3 is written
            // as 9, not as a list holding layer 0 alone.
            if (n.empty())
                return bits;
            names.push_back(n);
        }
        return names;
    }
    // The layer names come from the project: the schema defines them once.
    ojson Schema(const FieldInfo&) const override { return {{"$ref", "#/definitions/layerMask"}}; }
    json Inspect(const FieldInfo&, const void* slot) const override {
        return static_cast<const LayerMask*>(slot)->bits;
    }
};

class RefCodec final : public FieldCodec {
public:
    const char* Name() const override { return "reference"; }
    std::string Expected(const FieldInfo&) const override { return "a reference path"; }
    void Read(const FieldInfo& f, void* slot, const JsonNode& n, const std::string& pointer,
              const std::string& what, FieldReadContext& cx) const override {
        // Null and the empty string both mean "no target" and clear the reference; neither counts
        // as a problem.
        if (n.IsNull() || (n.IsString() && n.text.empty())) {
            static_cast<RefBase*>(slot)->Reset();
            return;
        }
        if (!n.IsString())
            return Mismatch(*this, f, n, pointer, what, cx);
        // With no target the slot keeps its earlier reference, and nothing is reported here:
        // explaining the failure is up to the context. The context also gets f, which carries the
        // type the field wants.
        if (EngineObject* target = cx.ResolveReference(n, pointer, what, f))
            static_cast<RefBase*>(slot)->Reset(target);
    }
    ojson Write(const FieldInfo& f, const void* slot, FieldWriteContext& cx) const override {
        return cx.Reference(f, *static_cast<const RefBase*>(slot));
    }
    ojson Schema(const FieldInfo& f) const override {
        // Validators ignore "$comment", so the target type is only a hint for readers of the
        // schema; a path to the wrong kind of object still validates.
        return {{"type", {"string", "null"}}, {"$comment", "reference to " + f.targetType}};
    }
    json Inspect(const FieldInfo&, const void* slot) const override {
        // Every Ref<T> is a RefBase with no state of its own.
        EngineObject* target = static_cast<const RefBase*>(slot)->TryGetBase();
        if (!target)
            return nullptr;
        // An object, its transform and its components are all shown by the object's path, so
        // references to two components of one object look the same here. Targets of other kinds
        // show their display name.
        if (auto* o = dynamic_cast<SceneObject*>(target))
            return ObjectPath(*o);
        if (auto* t = dynamic_cast<Transform*>(target))
            return ObjectPath(t->Owner());
        if (auto* c = dynamic_cast<Component*>(target))
            return ObjectPath(c->Owner());
        return target->DisplayName();
    }
    void VisitReferences(const FieldInfo&, const void* slot, const std::string& label,
                         const ReferenceVisitor& visit) const override {
        // The visitor is called for an empty reference as well, so it has to cope with one that
        // has no target.
        visit(*static_cast<const RefBase*>(slot), label);
    }
};

class AssetRefCodec final : public FieldCodec {
public:
    const char* Name() const override { return "asset"; }
    std::string Expected(const FieldInfo&) const override { return "an asset id"; }
    void Read(const FieldInfo& f, void* slot, const JsonNode& n, const std::string& pointer,
              const std::string& what, FieldReadContext& cx) const override {
        if (n.IsNull() || (n.IsString() && n.text.empty())) {
            f.assetAssign(slot, nullptr);
            return;
        }
        if (!n.IsString())
            return Mismatch(*this, f, n, pointer, what, cx);
        std::shared_ptr<Asset> asset = cx.FindAsset(n, pointer, what);
        // The codec does not know the asset class the field wants. assetAssign makes that decision
        // and returns false on a mismatch, which is reported with both type names. When no asset
        // was found, the slot is left alone and no second message is added.
        if (asset && !f.assetAssign(slot, asset)) {
            cx.Problem(n, pointer,
                       "asset " + Quoted(n.text) + " is a " + asset->TypeName() + ", but " + what +
                           " takes a " + f.targetType);
        }
    }
    ojson Write(const FieldInfo& f, const void* slot, FieldWriteContext& cx) const override {
        auto a = f.assetGet(Mutable(slot));
        // An empty field is written as null, which Read takes as a request to clear, so emptiness
        // survives a save and a load.
        if (!a)
            return nullptr;
        return cx.AssetId(a);
    }
    ojson Schema(const FieldInfo& f) const override {
        return {{"type", {"string", "null"}}, {"$comment", "asset id of " + f.targetType}};
    }
    json Inspect(const FieldInfo& f, const void* slot) const override {
        std::shared_ptr<Asset> a = f.assetGet(Mutable(slot));
        // Shows the asset's name, whereas Write stores its id; the two are not interchangeable.
        return a ? json(a->name) : json();
    }
};

// Passes each element to the element codec along with the list's own FieldInfo, so a range, enum
// names or a target type set on the list apply to every element. For the same reason elementKind
// must not be List: the inner ListCodec would look up the same FieldInfo and choose itself again
// without end.
class ListCodec final : public FieldCodec {
public:
    const char* Name() const override { return "list"; }
    std::string Expected(const FieldInfo&) const override { return "a list"; }
    void Read(const FieldInfo& f, void* slot, const JsonNode& n, const std::string& pointer,
              const std::string& what, FieldReadContext& cx) const override {
        const FieldCodec& element = ElementCodecOf(f);
        if (!n.IsArray()) {
            return cx.Problem(
                n, pointer, what + " expects a list (each " + element.Expected(f) + "), got " + n.Describe());
        }
        // The list takes the file's length before any element is read, since listElement needs the
        // places to exist; an empty array empties the list. A bad element does not stop the
        // others: for [1, "x", 3] in a list of integers, elements 0 and 2 are stored, a problem is
        // reported at "/1", and the length stays 3.
        f.listResize(slot, n.items.size());
        for (size_t i = 0; i < n.items.size(); ++i) {
            element.Read(f, f.listElement(slot, i), n.items[i], PointerChild(pointer, i),
                         "element " + std::to_string(i) + " of " + what, cx);
        }
    }
    ojson Write(const FieldInfo& f, const void* slot, FieldWriteContext& cx) const override {
        const FieldCodec& element = ElementCodecOf(f);
        ojson list = ojson::array();
        const size_t n = f.listSize(Mutable(slot));
        for (size_t i = 0; i < n; ++i)
            list.push_back(element.Write(f, f.listElement(Mutable(slot), i), cx));
        return list;
    }
    ojson Schema(const FieldInfo& f) const override {
        return {{"type", "array"}, {"items", ElementCodecOf(f).Schema(f)}};
    }
    json Inspect(const FieldInfo& f, const void* slot) const override {
        const FieldCodec& element = ElementCodecOf(f);
        json out = json::array();
        const size_t n = f.listSize(Mutable(slot));
        for (size_t i = 0; i < n; ++i)
            out.push_back(element.Inspect(f, f.listElement(Mutable(slot), i)));
        return out;
    }
    void VisitReferences(const FieldInfo& f, const void* slot, const std::string& label,
                         const ReferenceVisitor& visit) const override {
        const FieldCodec& element = ElementCodecOf(f);
        const size_t n = f.listSize(Mutable(slot));
        // Adds the index to the label, so a visitor sees "targets[2]" for the third entry. For
        // element types without references, each call ends in the empty default of FieldCodec.
        for (size_t i = 0; i < n; ++i)
            element.VisitReferences(f, f.listElement(Mutable(slot), i), label + "[" + std::to_string(i) + "]",
                                    visit);
    }
};

class TagCodec final : public FieldCodec {
public:
    const char* Name() const override { return "tag"; }
    std::string Expected(const FieldInfo&) const override { return "a string"; }
    void Read(const FieldInfo& f, void* slot, const JsonNode& n, const std::string& pointer,
              const std::string& what, FieldReadContext& cx) const override {
        if (!n.IsString())
            return Mismatch(*this, f, n, pointer, what, cx);
        const ProjectSettings& settings = cx.Settings();
        // Only tags listed in the project settings are accepted, and an unknown one leaves the
        // slot unchanged. The check is made on reading alone; Write puts out whatever name the tag
        // holds.
        if (!settings.HasTag(n.text)) {
            return cx.Problem(n, pointer,
                              "unknown tag " + Quoted(n.text) + DidYouMean(n.text, settings.tags) +
                                  " (tags are listed in the project settings)");
        }
        static_cast<Tag*>(slot)->name = n.text;
    }
    ojson Write(const FieldInfo&, const void* slot, FieldWriteContext&) const override {
        return static_cast<const Tag*>(slot)->name;
    }
    // The tag names come from the project: the schema defines them once.
    ojson Schema(const FieldInfo&) const override { return {{"$ref", "#/definitions/tag"}}; }
    json Inspect(const FieldInfo&, const void* slot) const override {
        return static_cast<const Tag*>(slot)->name;
    }
};

class EventCodec final : public FieldCodec {
public:
    const char* Name() const override { return "event"; }
    std::string Expected(const FieldInfo&) const override { return "a list of listeners"; }
    void Read(const FieldInfo& f, void* slot, const JsonNode& n, const std::string& pointer,
              const std::string&, FieldReadContext& cx) const override {
        // Only the outer shape is checked here; the entries are left to the context's ReadEvent.
        // The message names the event by f.name, so the description passed in goes unused.
        if (!n.IsArray()) {
            return cx.Problem(
                n, pointer, "event " + Quoted(f.name) + " expects a list of listeners, got " + n.Describe());
        }
        cx.ReadEvent(f, slot, n, pointer);
    }
    ojson Write(const FieldInfo& f, const void* slot, FieldWriteContext& cx) const override {
        return cx.Event(f, slot);
    }
    ojson Schema(const FieldInfo& f) const override {
        // The reference is resolved against the document that contains this fragment, so that
        // schema must define "listener". The argument type appears only in the comment, which
        // validators ignore.
        return {{"type", "array"},
                {"items", {{"$ref", "#/definitions/listener"}}},
                {"$comment", std::string("scene event passing ") + ValueKindName(f.eventArg)}};
    }
    /// The number of persistent listeners.
    json Inspect(const FieldInfo&, const void* slot) const override {
        return static_cast<const SceneEventBase*>(slot)->PersistentListeners().size();
    }
};

}  // namespace

// Each codec is created on the first call, which C++ makes thread-safe, and lives until the
// program ends, so callers may keep the reference. One instance can serve all fields of its kind
// because the codecs hold no data of their own. A new kind needs both a static here and a case
// below.
const FieldCodec& BuiltinCodec(FieldKind kind) {
    static const BoolCodec kBool;
    static const IntCodec kInt;
    static const FloatCodec kFloat;
    static const StringCodec kString;
    static const Vec2Codec kVec2;
    static const Vec3Codec kVec3;
    static const QuatCodec kQuat;
    static const ColorCodec kColor;
    static const EnumCodec kEnum;
    static const LayerMaskCodec kLayerMask;
    static const RefCodec kRef;
    static const AssetRefCodec kAsset;
    static const ListCodec kList;
    static const EventCodec kEvent;
    switch (kind) {
        case FieldKind::Bool:
            return kBool;
        case FieldKind::Int:
            return kInt;
        case FieldKind::Float:
            return kFloat;
        case FieldKind::String:
            return kString;
        case FieldKind::Vec2:
            return kVec2;
        case FieldKind::Vec3:
            return kVec3;
        case FieldKind::Quat:
            return kQuat;
        case FieldKind::Color:
            return kColor;
        case FieldKind::Enum:
            return kEnum;
        case FieldKind::LayerMask:
            return kLayerMask;
        case FieldKind::Ref:
            return kRef;
        case FieldKind::Asset:
            return kAsset;
        case FieldKind::List:
            return kList;
        case FieldKind::Event:
            return kEvent;
        case FieldKind::Value:
            break;
    }
    return kBool;
}

// Tag has no FieldKind of its own, so its codec is found by C++ type through this specialisation
// and does not appear in BuiltinCodec.
const FieldCodec& FieldCodecFor<Tag>::Get() {
    static const TagCodec codec;
    return codec;
}

// A codec set on the field takes precedence over its kind. Go through here instead of calling
// BuiltinCodec directly, or fields with their own codec will be handled as the wrong type.
const FieldCodec& CodecOf(const FieldInfo& field) {
    return field.codec ? *field.codec : BuiltinCodec(field.kind);
}

// For a field that is not a list this gives the field's own codec, so callers need not test the
// kind first. For a list, the element's own codec takes precedence over elementKind, as in
// CodecOf.
const FieldCodec& ElementCodecOf(const FieldInfo& field) {
    if (field.kind != FieldKind::List)
        return CodecOf(field);
    return field.elementCodec ? *field.elementCodec : BuiltinCodec(field.elementKind);
}

// Uses Inspect and not Write, so the text is meant for display: a reference shows as a scene path
// and an event as its number of listeners. Feeding it back to ParseField does not work for every
// kind.
std::string FormatField(const FieldInfo& field, const void* slot) {
    return CodecOf(field).Inspect(field, slot).dump();
}

// The text has to be JSON, so a string value needs its double quotes. A false result does not
// promise an untouched slot: a list may already have been resized and partly filled when one of
// its elements was refused.
bool ParseField(const FieldInfo& field, void* slot, std::string_view text, FieldReadContext& context) {
    constexpr JsonLimits kLimits{64u * 1024u, 32, 64u * 1024u};
    JsonNode node;
    std::vector<JsonProblem> problems;
    // Text that does not parse never reaches a codec, so the slot stays as it was. The parser's
    // problems are handed on with their own pointers; the node is passed only because Problem
    // requires one.
    if (!ParseJson(text, kLimits, node, problems)) {
        for (const JsonProblem& p : problems)
            context.Problem(node, p.pointer, p.message);
        return false;
    }
    // Problems are counted through a wrapper so that the caller's context sees them all.
    class Counting final : public FieldReadContext {
    public:
        explicit Counting(FieldReadContext& inner) : inner_(inner) {}
        void Problem(const JsonNode& at, const std::string& pointer, std::string message) override {
            // Counts first and then forwards the problem with its text unchanged, so the caller's
            // context receives it just as if the codec had called it directly.
            ++count;
            inner_.Problem(at, pointer, std::move(message));
        }
        EngineObject* ResolveReference(const JsonNode& n, const std::string& pointer, const std::string& what,
                                       const FieldInfo& f) override {
            return inner_.ResolveReference(n, pointer, what, f);
        }
        std::shared_ptr<Asset> FindAsset(const JsonNode& n, const std::string& pointer,
                                         const std::string& what) override {
            return inner_.FindAsset(n, pointer, what);
        }
        void ReadEvent(const FieldInfo& f, void* s, const JsonNode& n, const std::string& pointer) override {
            inner_.ReadEvent(f, s, n, pointer);
        }
        const ProjectSettings& Settings() const override { return inner_.Settings(); }
        size_t count = 0;

    private:
        FieldReadContext& inner_;
    } counting(context);
    // The empty string is the JSON pointer to the whole document, so a problem in a list element
    // appears at "/0", "/1" and so on. For a field called speed, messages start with "field
    // 'speed'".
    CodecOf(field).Read(field, slot, node, "", "field " + Quoted(field.name), counting);
    // Read returns nothing, so the number of problems reported through the wrapper decides the
    // result. The wrapper is new for each call, so earlier failures in the same context do not
    // count.
    return counting.count == 0;
}

}  // namespace keyhole
