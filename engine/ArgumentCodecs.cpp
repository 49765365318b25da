// The argument codecs, one class per argument kind, listed once in ArgumentCodecOf.
#include <climits>
#include <nlohmann/json.hpp>

#include "engine/ArgumentCodec.h"
#include "engine/Json.h"
#include "engine/JsonValues.h"
#include "engine/Reflection.h"

namespace keyhole {

using ojson = nlohmann::ordered_json;

namespace {

// Reports a value of the wrong kind and returns false, so a codec's Read can report and fail in
// one statement. The message joins the operation and the codec's own text, as in "listener
// operation 'SetVolume' takes a number, got ...".
bool Wrong(const ArgumentCodec& codec, const JsonNode& n, const std::string& pointer,
           const std::string& opText, ArgumentReadContext& cx) {
    cx.Problem(n, pointer, opText + " takes " + codec.Text() + ", got " + n.Describe());
    return false;
}

// Formats through the same JSON conversion that Write uses, so the graph shows a number just as a
// file would hold it.
std::string Number(float v) {
    return FloatJson(v).dump();
}

class NoneCodec final : public ArgumentCodec {
public:
    const char* Text() const override { return "no argument"; }
    bool Read(const JsonNode&, const std::string&, const OperationInfo&, const std::string&, Argument&,
              ArgumentReadContext&) const override {
        // Any node is accepted and the output argument is left as the caller passed it, so a value
        // given to an operation without an argument has no effect here.
        return true;
    }
    ojson Write(const Argument&, const ObjectText&) const override { return nullptr; }
    std::string Format(const Argument&, const ObjectText&) const override { return ""; }
};

class BoolCodec final : public ArgumentCodec {
public:
    const char* Text() const override { return "a bool"; }
    bool Read(const JsonNode& n, const std::string& pointer, const OperationInfo&, const std::string& opText,
              Argument& out, ArgumentReadContext& cx) const override {
        // Nothing is converted: the number 1 or the text "true" is reported as the wrong kind.
        if (!n.IsBool())
            return Wrong(*this, n, pointer, opText, cx);
        out = Argument::Bool(n.boolean);
        return true;
    }
    ojson Write(const Argument& a, const ObjectText&) const override { return a.b; }
    std::string Format(const Argument& a, const ObjectText&) const override { return a.b ? "true" : "false"; }
};

class IntCodec final : public ArgumentCodec {
public:
    const char* Text() const override { return "an integer"; }
    bool Read(const JsonNode& n, const std::string& pointer, const OperationInfo&, const std::string& opText,
              Argument& out, ArgumentReadContext& cx) const override {
        if (!n.IsIntegral())
            return Wrong(*this, n, pointer, opText, cx);
        // The range is tested on the double before the cast, because casting a value that doesn't
        // fit an int is undefined. Both limits are exact as doubles: 2147483647 passes and
        // 2147483648 is refused with its own message.
        if (n.AsDouble() < INT_MIN || n.AsDouble() > INT_MAX) {
            cx.Problem(n, pointer, "the argument of " + opText + " does not fit an integer");
            return false;
        }
        out = Argument::Int(static_cast<int>(n.AsDouble()));
        return true;
    }
    ojson Write(const Argument& a, const ObjectText&) const override { return a.i; }
    std::string Format(const Argument& a, const ObjectText&) const override { return std::to_string(a.i); }
};

class FloatCodec final : public ArgumentCodec {
public:
    const char* Text() const override { return "a number"; }
    bool Read(const JsonNode& n, const std::string& pointer, const OperationInfo&, const std::string& opText,
              Argument& out, ArgumentReadContext& cx) const override {
        float v;
        // The kind is tested first so that the two failures get different messages: text "takes a
        // number", while a number that ReadFloat refuses "is too large". The local value has no
        // initial value and is used only after ReadFloat succeeds.
        if (!n.IsNumber())
            return Wrong(*this, n, pointer, opText, cx);
        if (!ReadFloat(n, v)) {
            cx.Problem(n, pointer, "the argument of " + opText + " is too large");
            return false;
        }
        out = Argument::Float(v);
        return true;
    }
    ojson Write(const Argument& a, const ObjectText&) const override { return FloatJson(a.f); }
    std::string Format(const Argument& a, const ObjectText&) const override { return Number(a.f); }
};

class StringCodec final : public ArgumentCodec {
public:
    const char* Text() const override { return "a string"; }
    bool Read(const JsonNode& n, const std::string& pointer, const OperationInfo&, const std::string& opText,
              Argument& out, ArgumentReadContext& cx) const override {
        if (!n.IsString())
            return Wrong(*this, n, pointer, opText, cx);
        out = Argument::String(n.text);
        return true;
    }
    ojson Write(const Argument& a, const ObjectText&) const override { return a.s; }
    // The text goes between the quotes unchanged, since this is for display. In Write the plain
    // string is handed to the JSON library, which does the escaping when the file is written.
    std::string Format(const Argument& a, const ObjectText&) const override { return "\"" + a.s + "\""; }
};

class VectorCodec final : public ArgumentCodec {
public:
    const char* Text() const override { return "a vector"; }
    bool Read(const JsonNode& n, const std::string& pointer, const OperationInfo&, const std::string& opText,
              Argument& out, ArgumentReadContext& cx) const override {
        Vec3 v;
        // Whatever makes ReadVec3 fail, the message is the same, "takes a vector", and the output
        // argument is left alone.
        if (!ReadVec3(n, v))
            return Wrong(*this, n, pointer, opText, cx);
        out = Argument::Vector(v);
        return true;
    }
    ojson Write(const Argument& a, const ObjectText&) const override { return Vec3Json(a.v); }
    std::string Format(const Argument& a, const ObjectText&) const override {
        // The components are joined without brackets, so 0.5, 1.5 and 2.5 show as "0.5, 1.5, 2.5".
        return Number(a.v.x) + ", " + Number(a.v.y) + ", " + Number(a.v.z);
    }
};

class ColourCodec final : public ArgumentCodec {
public:
    const char* Text() const override { return "a colour"; }
    bool Read(const JsonNode& n, const std::string& pointer, const OperationInfo&, const std::string& opText,
              Argument& out, ArgumentReadContext& cx) const override {
        Color c;
        if (!ReadColor(n, c))
            return Wrong(*this, n, pointer, opText, cx);
        out = Argument::Colour(c);
        return true;
    }
    ojson Write(const Argument& a, const ObjectText&) const override { return ColorJson(a.c); }
    // The graph shows just this word whatever the colour is; the actual components come out
    // through Write.
    std::string Format(const Argument&, const ObjectText&) const override { return "colour"; }
};

class ObjectCodec final : public ArgumentCodec {
public:
    const char* Text() const override { return "an object"; }
    bool Read(const JsonNode& n, const std::string& pointer, const OperationInfo& op,
              const std::string& opText, Argument& out, ArgumentReadContext& cx) const override {
        // Null is a valid argument meaning no object. It is tested before the string test, which
        // would refuse it, and it never reaches the lookup.
        if (n.IsNull()) {
            out = Argument::Object(nullptr);
            return true;
        }
        if (!n.IsString())
            return Wrong(*this, n, pointer, opText, cx);
        // The context does the lookup and reports its own problem when it finds nothing, so a null
        // result only has to return false; calling Wrong here would report the same mistake twice.
        // The argument keeps the bare pointer and does not own the object.
        EngineObject* o = cx.ResolveArgument(n, pointer, op, opText);
        if (!o)
            return false;
        out = Argument::Object(o);
        return true;
    }
    ojson Write(const Argument& a, const ObjectText& objects) const override {
        // No object is written as JSON null, which Read turns back into no object. Both branches
        // must have the same type, hence the explicit ojson around nullptr.
        return a.object ? objects(a.object) : ojson(nullptr);
    }
    std::string Format(const Argument& a, const ObjectText& objects) const override {
        // The callback may return any JSON value, so the text is taken only when it is a string. A
        // null object and a callback result that isn't a string both show as "none".
        const ojson text = a.object ? objects(a.object) : ojson(nullptr);
        return text.is_string() ? text.get<std::string>() : "none";
    }
};

// Covers arguments that exist only while an event is being raised and have no form in a file. Read
// therefore refuses every node, even null, and tells the author of the scene to pass the event's
// own value instead; Write and Format have nothing to give.
class OpaqueCodec final : public ArgumentCodec {
public:
    const char* Text() const override { return "a record"; }
    bool Read(const JsonNode& n, const std::string& pointer, const OperationInfo&, const std::string& opText,
              Argument&, ArgumentReadContext& cx) const override {
        cx.Problem(n, pointer,
                   opText + " takes a record that only the event can pass: use \"dynamic\": true");
        return false;
    }
    ojson Write(const Argument&, const ObjectText&) const override { return nullptr; }
    std::string Format(const Argument&, const ObjectText&) const override { return ""; }
};

}  // namespace

// The codecs hold no data, so one constant instance of each serves every caller, and the returned
// reference stays valid for the rest of the program. A new kind needs a codec class, an instance
// and a case here. The switch has no default, which lets compilers warn about a kind that was left
// out.
const ArgumentCodec& ArgumentCodecOf(ValueKind kind) {
    static const NoneCodec kNone;
    static const BoolCodec kBool;
    static const IntCodec kInt;
    static const FloatCodec kFloat;
    static const StringCodec kString;
    static const VectorCodec kVector;
    static const ColourCodec kColour;
    static const ObjectCodec kObject;
    static const OpaqueCodec kOpaque;
    switch (kind) {
        case ValueKind::None:
            return kNone;
        case ValueKind::Bool:
            return kBool;
        case ValueKind::Int:
            return kInt;
        case ValueKind::Float:
            return kFloat;
        case ValueKind::String:
            return kString;
        case ValueKind::Vec3:
            return kVector;
        case ValueKind::Color:
            return kColour;
        case ValueKind::Object:
            return kObject;
        case ValueKind::Opaque:
            return kOpaque;
    }
    // Reached only by a value that no case lists. It then behaves as a kind without an argument,
    // so reading accepts anything and stores nothing.
    return kNone;
}

}  // namespace keyhole
