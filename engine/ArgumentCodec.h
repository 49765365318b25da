#pragma once
// Argument codecs: each kind of operation argument (ValueKind) has one codec that reads a
// fixed argument from a scene file or a playthrough `call` step, writes it back and shows
// it in the wiring graph, so scene events, the writer, the graph and the playthrough runner
// agree on what an argument may be.
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/Value.h"

namespace keyhole {

struct JsonNode;
struct OperationInfo;
class EngineObject;

/// What an argument codec needs from the reader: problems and object lookup.
class ArgumentReadContext {
public:
    virtual ~ArgumentReadContext() = default;
    virtual void Problem(const JsonNode& at, const std::string& pointer, std::string message) = 0;
    /// The object (or component) a reference text names that `op` accepts as its argument;
    /// reports the problem and returns nullptr when there is none.
    virtual EngineObject* ResolveArgument(const JsonNode& n, const std::string& pointer,
                                          const OperationInfo& op, const std::string& opText) = 0;
};

/// Names an object for the writer (a reference text) or the graph (a path).
using ObjectText = std::function<nlohmann::ordered_json(const EngineObject*)>;

class ArgumentCodec {
public:
    virtual ~ArgumentCodec() = default;
    /// "a bool", "an object", "no argument": what an operation takes, for messages.
    virtual const char* Text() const = 0;
    /// Reads a fixed argument of `op`; false (with the problem reported) on bad input.
    /// `opText` names the operation in messages ("listener operation 'SetVolume'").
    virtual bool Read(const JsonNode& n, const std::string& pointer, const OperationInfo& op,
                      const std::string& opText, Argument& out, ArgumentReadContext& context) const = 0;
    /// The argument as a file holds it.
    virtual nlohmann::ordered_json Write(const Argument& a, const ObjectText& objects) const = 0;
    /// The argument as the wiring graph shows it, without parentheses ("true", "0.5").
    virtual std::string Format(const Argument& a, const ObjectText& objects) const = 0;
};

/// The codec of an argument kind.
const ArgumentCodec& ArgumentCodecOf(ValueKind kind);

}  // namespace keyhole
