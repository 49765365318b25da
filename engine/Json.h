#pragma once
// A JSON reader for scene and project files: comments allowed, limits enforced while
// parsing, and the byte offset of every value and key kept so that problems can name
// their line and column.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace keyhole {

/// One parsed JSON value with the byte offset where it starts in the text.
struct JsonNode {
    enum class Type { Null, Bool, Integer, Unsigned, Float, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    /// The number, by type (a scene's tree holds many nodes: they share one slot).
    union {
        int64_t integer = 0;       ///< Integer
        uint64_t unsignedInteger;  ///< Unsigned
        double number;             ///< Float
    };
    /// String value (String only).
    std::string text;
    /// Array elements, or the values of an object's members in file order.
    std::vector<JsonNode> items;
    /// Member names of an object, parallel to `items`.
    std::vector<std::string> keys;
    /// Byte offsets of the member names, parallel to `keys`.
    std::vector<size_t> keyOffsets;
    /// Byte offset of the value's first character.
    size_t offset = 0;

    bool IsObject() const { return type == Type::Object; }
    bool IsArray() const { return type == Type::Array; }
    bool IsString() const { return type == Type::String; }
    bool IsBool() const { return type == Type::Bool; }
    bool IsNull() const { return type == Type::Null; }
    /// Integer or Unsigned.
    bool IsIntegral() const { return type == Type::Integer || type == Type::Unsigned; }
    /// Any number.
    bool IsNumber() const { return IsIntegral() || type == Type::Float; }
    /// The number as a double (0 for non-numbers).
    double AsDouble() const;
    /// First member with this name, or nullptr (objects only).
    const JsonNode* Find(std::string_view key) const;
    /// "a string", "an integer", "an object", ... for messages.
    const char* Describe() const;
};

/// Bounds applied while parsing; input exactly at a bound is accepted.
struct JsonLimits {
    size_t maxBytes = 0;
    size_t maxDepth = 0;
    size_t maxStringBytes = 0;
    /// Most values (scalars, lists and objects) in the whole text; 0: no bound beyond the
    /// size. Each costs a node while parsing, so this bounds the parser's memory.
    size_t maxValues = 0;
};

/// A problem found while parsing. `fatal` problems leave no usable tree.
struct JsonProblem {
    size_t offset = 0;
    std::string pointer;
    std::string message;
    bool fatal = true;
};

/// Parses `text` into `root`. Returns false when the text is not usable JSON (a fatal
/// problem); non-fatal problems (duplicate member names) are added to `problems` too.
bool ParseJson(std::string_view text, const JsonLimits& limits, JsonNode& root,
               std::vector<JsonProblem>& problems);

/// Hands over the elements of one list in the top-level object as each is parsed, so that
/// a reader can use each and let it go while the rest of the text is still being read.
struct JsonListStream {
    /// The top-level member whose list is streamed; only its first occurrence, and only
    /// when its value is a list.
    std::string_view member;
    /// Called with each element (the reader may move from it), its index in the list, and
    /// the top-level object as read so far (the members before this one).
    std::function<void(JsonNode& element, size_t index, const JsonNode& topSoFar)> element;
};

/// ParseJson, with the elements of `stream.member`'s list handed to `stream.element`
/// instead of kept: in `root` that list stays empty. Limits, problems and their places
/// are the same as without streaming; elements handed over before a fatal problem have
/// been handed over all the same.
bool ParseJson(std::string_view text, const JsonLimits& limits, JsonNode& root,
               std::vector<JsonProblem>& problems, const JsonListStream& stream);

/// Escapes one JSON pointer token ("~" to "~0", "/" to "~1").
std::string JsonPointerToken(std::string_view token);

/// Maps byte offsets to 1-based lines and columns (columns count characters, not bytes).
/// Lines end at "\n", "\r\n" or a lone "\r"; a byte-order mark at the start takes no column.
/// Building it and each look-up cost time linear in the file and in a fixed stretch of it.
class LineMap {
public:
    explicit LineMap(std::string_view text);
    struct Position {
        size_t line = 1;
        size_t column = 1;
    };
    Position At(size_t offset) const;

private:
    /// Characters (bytes that start a UTF-8 sequence) in text_[0, offset).
    size_t CharsBefore(size_t offset) const;

    std::string_view text_;
    std::vector<size_t> lineStarts_;
    /// charsAt_[i]: characters before byte i * kStride.
    std::vector<size_t> charsAt_;
    static constexpr size_t kStride = 256;
};

}  // namespace keyhole
