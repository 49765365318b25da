/*
 * Parses JSON text into a tree of JsonNode that records the byte offset of each value and key, and
 * converts offsets to lines and columns. Both ParseJson overloads go through Parse, which runs
 * nlohmann's SAX parser with a TreeBuilder as its handler. The builder takes each token's offset
 * from TokenScanner, keeps the open containers on a stack and passes finished values to their
 * parent, to the root or, for one chosen list, to a callback. An exceeded limit adds a problem and
 * returns false, which ends the parse. LineMap needs only the text.
 */
#include "engine/Json.h"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>

namespace keyhole {

// A node that is not a number gives 0.0, so check `type` where that must differ from a real 0.
// Large integers may be rounded: 9007199254740993 becomes 9007199254740992.
double JsonNode::AsDouble() const {
    switch (type) {
        case Type::Integer:
            return static_cast<double>(integer);
        case Type::Unsigned:
            return static_cast<double>(unsignedInteger);
        case Type::Float:
            return number;
        default:
            return 0.0;
    }
}

// A linear search that relies on keys[i] belonging to items[i]. When a key appears twice, the
// first one wins.
const JsonNode* JsonNode::Find(std::string_view key) const {
    if (type != Type::Object)
        return nullptr;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key)
            return &items[i];
    }
    return nullptr;
}

const char* JsonNode::Describe() const {
    switch (type) {
        case Type::Null:
            return "null";
        case Type::Bool:
            return "a bool";
        case Type::Integer:
        case Type::Unsigned:
            return "an integer";
        case Type::Float:
            return "a number";
        case Type::String:
            return "a string";
        case Type::Array:
            return "a list";
        case Type::Object:
            return "an object";
    }
    // Reached only for a value outside the cases above. Having no default case lets the compiler
    // warn when a type is added.
    return "a value";
}

std::string JsonPointerToken(std::string_view token) {
    std::string out;
    out.reserve(token.size());
    // A single pass, so the '~' of an escape just written is not escaped again: "a/b~c" becomes
    // "a~1b~0c".
    for (char c : token) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// Finds where each value and key starts. nlohmann's SAX events carry no positions, but
// they arrive in document order and, once the parser has accepted the text up to an
// event, every event but end_object/end_array matches exactly one token. So the scanner
// walks the same text one token per event.
class TokenScanner {
public:
    explicit TokenScanner(std::string_view text) : text_(text) {
        // The parser skips a byte-order mark; so does the scanner, or every place would be 0.
        if (text_.size() >= 3 && text_.compare(0, 3, "\xEF\xBB\xBF") == 0)
            pos_ = 3;
    }

    // Returns the start of the next token and moves past it. For {"a": [1, 2]} the calls give 0
    // for the brace, 1 for the key, 6 for the bracket, then 7 and 10 for the numbers.
    size_t Next() {
        SkipSeparators();
        const size_t start = pos_;
        if (pos_ >= text_.size())
            return start;
        const char c = text_[pos_];
        if (c == '{' || c == '[') {
            ++pos_;
        } else if (c == '"') {
            ++pos_;
            while (pos_ < text_.size() && text_[pos_] != '"') {
                // A backslash takes the following character with it, so an escaped quote does not
                // end the string.
                pos_ += text_[pos_] == '\\' ? 2 : 1;
            }
            ++pos_;
        } else {
            while (pos_ < text_.size() && IsScalarChar(text_[pos_]))
                ++pos_;
        }
        return start;
    }

private:
    // Enough for true, false, null and numbers such as -1.5e+3; the parser has already checked the
    // spelling.
    static bool IsScalarChar(char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' ||
               c == '-' || c == '.';
    }
    // Closing brackets count as separators because the end events do not call Next. Comments are
    // skipped because Parse lets the parser ignore them too.
    void SkipSeparators() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ':' || c == ']' ||
                c == '}') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r')
                    ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
                const size_t end = text_.find("*/", pos_ + 2);
                pos_ = end == std::string_view::npos ? text_.size() : end + 2;
            } else {
                return;
            }
        }
    }
    std::string_view text_;
    size_t pos_ = 0;
};

// The handler for the parser's events. Each scalar, key and opening bracket must call
// scanner_.Next() exactly once, even if it is then refused; one call more or less would shift all
// later offsets.
class TreeBuilder {
public:
    using json = nlohmann::json;

    TreeBuilder(std::string_view text, const JsonLimits& limits, JsonNode& root,
                std::vector<JsonProblem>& problems, const JsonListStream* stream)
        : scanner_(text), text_(text), limits_(limits), root_(root), problems_(problems), stream_(stream) {}

    bool null() { return Add(Scalar(JsonNode::Type::Null)); }
    bool boolean(bool v) {
        JsonNode n = Scalar(JsonNode::Type::Bool);
        n.boolean = v;
        return Add(std::move(n));
    }
    // The parser sends only negative integers here; 5 arrives through number_unsigned and -5
    // through this one.
    bool number_integer(json::number_integer_t v) {
        JsonNode n = Scalar(JsonNode::Type::Integer);
        n.integer = v;
        return Add(std::move(n));
    }
    bool number_unsigned(json::number_unsigned_t v) {
        JsonNode n = Scalar(JsonNode::Type::Unsigned);
        n.unsignedInteger = v;
        return Add(std::move(n));
    }
    // Integers too large for 64 bits also arrive here, as floating-point values.
    bool number_float(json::number_float_t v, const json::string_t&) {
        JsonNode n = Scalar(JsonNode::Type::Float);
        n.number = v;
        return Add(std::move(n));
    }
    bool string(json::string_t& s) {
        JsonNode n = Scalar(JsonNode::Type::String);
        if (s.size() > limits_.maxStringBytes)
            return TooLong(n.offset, s.size(), CurrentPointer());
        n.text = std::move(s);
        return Add(std::move(n));
    }
    // JSON text has no binary values, but the SAX interface demands the method.
    bool binary(json::binary_t&) { return false; }
    bool start_object(std::size_t) { return Open(JsonNode::Type::Object); }
    bool start_array(std::size_t) { return Open(JsonNode::Type::Array); }
    bool key(json::string_t& k) {
        const size_t offset = scanner_.Next();
        JsonNode& obj = stack_.back();
        if (k.size() > limits_.maxStringBytes)
            return TooLong(offset, k.size(), CurrentPointer());
        // A stack of one means a member of the top-level object. Only the first member of that
        // name is streamed; a repeated one goes into the tree.
        if (stream_ && stack_.size() == 1 && !streamSeen_ && k == stream_->member) {
            streamSeen_ = true;
            streamNext_ = true;
        } else {
            streamNext_ = false;
        }
        // From here until its value is added, the object has one key more than it has items.
        obj.keys.push_back(std::move(k));
        obj.keyOffsets.push_back(offset);
        return true;
    }
    bool end_object() {
        // Popped before the checks, so that CurrentPointer gives the place of this object itself
        // and not of its last member.
        JsonNode node = std::move(stack_.back());
        stack_.pop_back();
        CheckDuplicates(node);
        Fit(node);
        return Add(std::move(node));
    }
    bool end_array() {
        // With two levels open it is the streamed list itself that ends; lists inside its elements
        // lie deeper. The flag is cleared before Add, so the list node, left without elements, is
        // stored in its parent and keys and items stay paired.
        if (streaming_ && stack_.size() == 2)
            streaming_ = false;
        JsonNode node = std::move(stack_.back());
        stack_.pop_back();
        Fit(node);
        return Add(std::move(node));
    }
    bool parse_error(std::size_t position, const std::string&, const std::exception& ex) {
        std::string message = ex.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..."
        if (const size_t col = message.find(", column "); col != std::string::npos) {
            if (const size_t colon = message.find(": ", col); colon != std::string::npos)
                message.erase(0, colon + 2);
        } else if (const size_t bracket = message.find("] "); bracket != std::string::npos) {
            message.erase(0, bracket + 2);
        }
        if (message.size() > 200)
            message = message.substr(0, 200) + "...";
        // The parser counts the characters it has read, so the last one read lies at position - 1.
        // The next line keeps the offset inside the text when the error is at its end.
        size_t offset = position > 0 ? position - 1 : 0;
        offset = std::min(offset, text_.empty() ? 0 : text_.size() - 1);
        problems_.push_back({offset, CurrentPointer(), "not valid JSON: " + message, true});
        return false;
    }

private:
    // A finished container keeps no growth slack: a scene's tree is many small containers,
    // and the slack of their doubling vectors was most of its memory.
    static void Fit(JsonNode& node) {
        node.items.shrink_to_fit();
        node.keys.shrink_to_fit();
        node.keyOffsets.shrink_to_fit();
    }
    JsonNode Scalar(JsonNode::Type t) {
        JsonNode n;
        n.type = t;
        n.offset = scanner_.Next();
        return n;
    }
    bool Open(JsonNode::Type t) {
        JsonNode n;
        n.type = t;
        n.offset = scanner_.Next();
        // With a limit of 2, [[1]] passes and the third bracket of [[[1]]] is refused.
        if (stack_.size() + 1 > limits_.maxDepth) {
            problems_.push_back({n.offset, CurrentPointer(),
                                 "nesting is deeper than " + std::to_string(limits_.maxDepth) + " levels",
                                 true});
            return false;
        }
        // The streamed list: the value of the streamed member, right in the top-level object.
        if (streamNext_ && stack_.size() == 1) {
            // Any other type under the streamed name is stored in the tree as usual.
            streaming_ = t == JsonNode::Type::Array;
            streamed_ = 0;
        }
        streamNext_ = false;
        stack_.push_back(std::move(n));
        return true;
    }
    bool Add(JsonNode n) {
        // A limit of 0 means no limit. Containers count as well, when they close, so [1, 2] makes
        // three values.
        if (limits_.maxValues > 0 && ++values_ > limits_.maxValues) {
            problems_.push_back({n.offset, CurrentPointer(),
                                 "more than " + std::to_string(limits_.maxValues) + " values in the file",
                                 true});
            return false;
        }
        streamNext_ = false;
        // Two open levels mean that `n` is a direct element of the streamed list. The callback
        // also gets the top-level object as read so far, with the members that came before the
        // list; the element is not kept in the tree.
        if (streaming_ && stack_.size() == 2) {
            stream_->element(n, streamed_++, stack_.front());
            return true;
        }
        if (stack_.empty()) {
            // The outermost value is complete. Text after it can still make the parse fail, so a
            // filled root does not prove success; the return value does.
            root_ = std::move(n);
        } else {
            stack_.back().items.push_back(std::move(n));
        }
        return true;
    }
    bool TooLong(size_t offset, size_t size, std::string pointer) {
        problems_.push_back({offset, std::move(pointer),
                             "string of " + std::to_string(size) + " bytes is longer than the limit of " +
                                 std::to_string(limits_.maxStringBytes) + " bytes",
                             true});
        return false;
    }
    // Pointer of the value about to be added.
    std::string CurrentPointer() const {
        // Each open level adds its latest key or the index of its next item: inside the third
        // element of the list "a" in the top-level object, at key "b", the result is /a/2/b.
        std::string p;
        for (size_t i = 0; i < stack_.size(); ++i) {
            const JsonNode& level = stack_[i];
            p += '/';
            if (level.type == JsonNode::Type::Object) {
                if (!level.keys.empty())
                    p += JsonPointerToken(level.keys.back());
            } else {
                // The streamed list stores no items, so its index comes from the count of elements
                // handed over.
                p += std::to_string(streaming_ && i == 1 ? streamed_ : level.items.size());
            }
        }
        return p;
    }
    void CheckDuplicates(const JsonNode& node) {
        const size_t n = node.keys.size();
        if (n < 2)
            return;
        std::vector<size_t> order(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = i;
        // Sorting indices brings equal keys together and leaves the node as it is. Being stable,
        // the sort keeps equal keys in document order, so the problem falls on the later one: keys
        // a, b, a give the order 0, 2, 1, and index 2 is reported. The parse goes on after such a
        // problem.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return node.keys[a] < node.keys[b]; });
        for (size_t i = 1; i < n; ++i) {
            if (node.keys[order[i]] != node.keys[order[i - 1]])
                continue;
            std::string pointer = CurrentPointer();
            pointer += '/';
            pointer += JsonPointerToken(node.keys[order[i]]);
            problems_.push_back({node.keyOffsets[order[i]], pointer,
                                 "member '" + node.keys[order[i]] + "' appears more than once", false});
        }
    }

    TokenScanner scanner_;
    std::string_view text_;
    const JsonLimits& limits_;
    JsonNode& root_;
    std::vector<JsonProblem>& problems_;
    // The containers still open, outermost first; a closed one moves to its parent.
    std::vector<JsonNode> stack_;
    size_t values_ = 0;
    const JsonListStream* stream_ = nullptr;
    bool streamSeen_ = false;  // the streamed member's name came
    bool streamNext_ = false;  // ... and its value is the next one
    bool streaming_ = false;   // stack_[1] is the streamed list
    size_t streamed_ = 0;      // elements handed over
};

bool Parse(std::string_view text, const JsonLimits& limits, JsonNode& root,
           std::vector<JsonProblem>& problems, const JsonListStream* stream) {
    // Checked before any parsing, so an oversized text costs no more than this comparison.
    if (text.size() > limits.maxBytes) {
        problems.push_back({0, "",
                            "file is " + std::to_string(text.size()) + " bytes, more than the limit of " +
                                std::to_string(limits.maxBytes) + " bytes",
                            true});
        return false;
    }
    root = JsonNode{};
    TreeBuilder builder(text, limits, root, problems, stream);
    // The two flags refuse text after the value and let the parser ignore comments, which
    // TokenScanner must then skip as well.
    return nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                     true, true);
}

}  // namespace

bool ParseJson(std::string_view text, const JsonLimits& limits, JsonNode& root,
               std::vector<JsonProblem>& problems) {
    return Parse(text, limits, root, problems, nullptr);
}

bool ParseJson(std::string_view text, const JsonLimits& limits, JsonNode& root,
               std::vector<JsonProblem>& problems, const JsonListStream& stream) {
    // Without a callback the list stays in the tree, as in the other overload.
    return Parse(text, limits, root, problems, stream.element ? &stream : nullptr);
}

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx. Of the two bytes C3 A9 only the first starts a
// character.
bool StartsCharacter(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

}  // namespace

// Records where each line starts and, at every kStride bytes, how many characters came before, so
// that a lookup counts through one block at most.
LineMap::LineMap(std::string_view text) : text_(text) {
    lineStarts_.push_back(text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
    charsAt_.reserve(text.size() / kStride + 1);
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i % kStride == 0)
            charsAt_.push_back(chars);
        if (StartsCharacter(text[i]))
            ++chars;
        // In "\r\n" only the '\n' starts a line, while a lone '\r' starts one too. "a\r\nb" has
        // its line starts at 0 and 3.
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            lineStarts_.push_back(i + 1);
    }
    // An empty text still needs one entry, because CharsBefore subtracts 1 from the number of
    // entries.
    if (charsAt_.empty())
        charsAt_.push_back(0);
}

size_t LineMap::CharsBefore(size_t offset) const {
    // When the text length is a multiple of kStride, its end has no block of its own and is
    // counted from the last one.
    const size_t block = std::min(offset / kStride, charsAt_.size() - 1);
    size_t chars = charsAt_[block];
    for (size_t i = block * kStride; i < offset; ++i) {
        if (StartsCharacter(text_[i]))
            ++chars;
    }
    return chars;
}

LineMap::Position LineMap::At(size_t offset) const {
    offset = std::min(offset, text_.size());
    auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
    if (it == lineStarts_.begin())
        return {1, 1};  // inside the byte-order mark
    const size_t line = static_cast<size_t>(it - lineStarts_.begin());
    const size_t start = lineStarts_[line - 1];
    return {line, CharsBefore(offset) - CharsBefore(start) + 1};
}

}  // namespace keyhole
