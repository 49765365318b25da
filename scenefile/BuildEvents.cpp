// The scene builder: scene event listeners and their fixed arguments.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <sstream>

#include "engine/ArgumentCodec.h"
#include "engine/JsonValues.h"
#include "scenefile/SceneBuilder.h"

namespace keyhole::scenebuild {

// Turns one JSON listener of a scene event into a PersistentListener, checking in order its shape,
// its target, its operation and its argument. The target goes through ResolveObject and
// Candidates, the operation through the type registry, and a fixed argument through the codec for
// the operation's value kind. A failed step gives false or null, having recorded a problem or,
// while speculating_ is set, perhaps just raised undecided_. ReadEvent keeps a listener only when
// ReadListener returned true.
const char* ArgText(ValueKind k) {
    return ArgumentCodecOf(k).Text();
}

// Builds one scene from parsed text. Problems are collected, never thrown.

bool Builder::ReadListener(const FieldInfo& f, const JsonNode& n, const std::string& pointer,
                           PersistentListener& out) {
    if (!n.IsObject()) {
        Add(n, pointer,
            std::string("a listener expects an object {\"target\", \"operation\"}, got ") + n.Describe());
        return false;
    }
    CheckMembers(n, pointer, {"target", "operation", "argument", "dynamic"}, "member", "a listener");
    const JsonNode* targetNode = n.Find("target");
    const JsonNode* opNode = n.Find("operation");
    const JsonNode* argNode = n.Find("argument");
    const JsonNode* dynNode = n.Find("dynamic");
    // Target and operation are both checked before giving up, so a listener lacking both gets two
    // messages.
    bool ok = true;
    if (!targetNode || !targetNode->IsString() || targetNode->text.empty()) {
        // The problem points at the member when it is there, and at the whole listener when it is
        // missing.
        Add(targetNode ? *targetNode : n, targetNode ? Child(pointer, "target") : pointer,
            "listener needs a \"target\" path");
        ok = false;
    }
    if (!opNode || !opNode->IsString() || opNode->text.empty()) {
        Add(opNode ? *opNode : n, opNode ? Child(pointer, "operation") : pointer,
            "listener needs an \"operation\" name");
        ok = false;
    }
    bool dynamic = false;
    if (dynNode) {
        if (!dynNode->IsBool()) {
            Add(*dynNode, Child(pointer, "dynamic"),
                std::string("'dynamic' expects a bool, got ") + dynNode->Describe());
            ok = false;
        } else {
            dynamic = dynNode->boolean;
        }
    }
    if (!ok)
        return false;

    std::string typePart;
    // Null needs no message here: ResolveObject has recorded the problem, or raised undecided_
    // because the object may come later in the file.
    SceneObject* o = ResolveObject(*targetNode, Child(pointer, "target"), typePart);
    if (!o)
        return false;
    const std::string& opName = opNode->text;
    EngineObject* target = nullptr;
    const OperationInfo* op = nullptr;
    std::vector<std::string> known;
    // "Room/Door:Light" names a type, so the first candidate of that type becomes the target, even
    // when the object has several.
    if (!typePart.empty()) {
        for (EngineObject* c : Candidates(*o, typePart)) {
            target = c;
            break;
        }
        if (!target) {
            Add(*targetNode, Child(pointer, "target"),
                "listener target " + Quoted(targetNode->text) + " not found: " + Quoted(PathOf(*o)) +
                    " has no " + typePart);
            return false;
        }
        if (const TypeInfo* t = registry_.TypeOf(*target)) {
            op = t->FindOperation(opName);
            for (const auto& x : t->operations)
                known.push_back(x.name);
        }
    } else {
        // An object target: the object's own operations, else the one component of it
        // that has this operation.
        if (const TypeInfo* t = registry_.Find(SceneObject::kTypeName)) {
            op = t->FindOperation(opName);
            for (const auto& x : t->operations)
                known.push_back(x.name);
        }
        target = o;
        // The object's own operation wins; components are searched only when it has none of that
        // name. Their operation names join the known list, so a suggestion can come from either.
        if (!op) {
            std::vector<std::pair<Component*, const OperationInfo*>> found;
            for (const auto& c : o->Components()) {
                const TypeInfo* t = registry_.TypeOf(*c);
                if (!t)
                    continue;
                if (const OperationInfo* x = t->FindOperation(opName))
                    found.emplace_back(c.get(), x);
                for (const auto& y : t->operations)
                    known.push_back(y.name);
            }
            // Picking one of several would make the result hang on component order, so the file
            // has to name the type.
            if (found.size() > 1) {
                Add(*opNode, Child(pointer, "operation"),
                    "listener operation " + Quoted(opName) + " is ambiguous on " + Quoted(targetNode->text) +
                        ": " + std::to_string(found.size()) + " components have it; name one as 'path:Type'");
                return false;
            }
            if (found.size() == 1) {
                target = found[0].first;
                op = found[0].second;
            }
        }
    }
    if (!op) {
        Add(*opNode, Child(pointer, "operation"),
            "unknown listener operation " + Quoted(opName) + " on " + Quoted(targetNode->text) +
                DidYouMean(opName, known));
        return false;
    }
    // The output is filled before the argument is checked. A false return further down leaves it
    // half set, and the caller must drop it.
    out.target.Reset(target);
    out.operation = op;
    out.dynamicArgument = dynamic;
    // A component of type Light on Room/Door with the operation Toggle gives
    // "Room/Door/Light.Toggle"; a target that is no component gives "Room/Door.Toggle".
    std::string desc = PathOf(*o);
    if (auto* c = dynamic_cast<Component*>(target))
        desc += std::string("/") + c->TypeName();
    out.description = desc + "." + opName;

    const std::string opText = "listener operation " + Quoted(opName);
    // The value counts here, not the presence of the member: "dynamic": false beside a fixed
    // argument is accepted.
    if (dynamic && argNode) {
        Add(*argNode, Child(pointer, "argument"),
            "a listener takes either a fixed \"argument\" or \"dynamic\": true, not both");
        return false;
    }
    if (op->arg == ValueKind::None) {
        if (argNode || dynamic) {
            // With no argNode, dynamic must be true, which it can be only if dynNode was found, so
            // there is a node to point at.
            Add(argNode ? *argNode : *dynNode, Child(pointer, argNode ? "argument" : "dynamic"),
                opText + " takes no argument");
            return false;
        }
        return true;
    }
    if (dynamic) {
        if (f.eventArg == ValueKind::None) {
            Add(*dynNode, Child(pointer, "dynamic"),
                "event " + Quoted(f.name) + " has no argument to pass on to " + opText);
            return false;
        }
        // The two kinds must be equal, since no conversion is made between what the event passes
        // and what the operation takes.
        if (f.eventArg != op->arg) {
            Add(*dynNode, Child(pointer, "dynamic"),
                opText + " takes " + ArgText(op->arg) + ", but event " + Quoted(f.name) + " passes " +
                    ArgText(f.eventArg));
            return false;
        }
        return true;
    }
    if (!argNode) {
        Add(*opNode, Child(pointer, "operation"),
            opText + " takes " + ArgText(op->arg) + ": give an \"argument\" or \"dynamic\": true");
        return false;
    }
    return ReadFixedArgument(*op, *argNode, Child(pointer, "argument"), opText, out.fixed);
}

bool Builder::ReadFixedArgument(const OperationInfo& op, const JsonNode& n, const std::string& pointer,
                                const std::string& opText, Argument& out) {
    return ArgumentCodecOf(op.arg).Read(n, pointer, op, opText, out, *this);
}

// Resolves an argument that names an object, returning the first candidate of the wanted type.
// Candidates lists the object, then its transform, then its components, so that order decides when
// several fit.
EngineObject* Builder::ResolveArgument(const JsonNode& n, const std::string& pointer, const OperationInfo& op,
                                       const std::string& opText) {
    std::string typePart;
    SceneObject* o = ResolveObject(n, pointer, typePart);
    if (!o)
        return nullptr;
    // An operation that states no argument type takes a scene object.
    const std::string want = op.argType.empty() ? std::string("SceneObject") : op.argType;
    for (EngineObject* c : Candidates(*o, typePart)) {
        if (IsOfType(c, want))
            return c;
    }
    Add(n, pointer,
        "reference of the wrong type: " + opText + " takes a " + want + ", but " + Quoted(n.text) +
            " has none");
    return nullptr;
}

}  // namespace keyhole::scenebuild
