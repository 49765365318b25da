/*
 * Turns the text of a playthrough script into a Playthrough, or into a list of messages that say
 * where each problem is. ParsePlaythrough reads the text twice: first for syntax, limits and the
 * place of each value, then into the tree that ParseScript walks. ParseScript reads the settings
 * before the steps, and ParseStep hands each step to the parser of its kind from the Steps()
 * table. Problems gather in the reader instead of stopping at the first, and a single one is
 * enough for no playthrough to be returned.
 */
#include "playthrough/Playthrough.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "engine/ClosestName.h"
#include "engine/FileRead.h"
#include "engine/Json.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "scenefile/SceneFile.h"

namespace keyhole {

namespace {

using nlohmann::json;

// Built on the first call and shared from then on. "$schema" is accepted here so that it is not
// reported as unknown, but ParseScript does not read it.
const std::set<std::string>& TopSettings() {
    static const std::set<std::string> top = {"$schema",      "name",        "description", "scene",
                                              "frameRate",    "seed",        "maxFrames",   "within",
                                              "settleFrames", "allowErrors", "steps"};
    return top;
}

// Quotes each word and puts commas between them: the words grip and trigger become "grip",
// "trigger". An empty list gives an empty text.
std::string Choices(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) {
        if (!out.empty())
            out += ", ";
        out += "\"" + word + "\"";
    }
    return out;
}

// "/steps/3/hand" -> "steps[3].hand", the form every other message uses.
std::string WhereOf(const std::string& pointer) {
    std::string out;
    // Starts behind the leading slash. An empty pointer, which stands for the whole document,
    // skips the loop and gives an empty place.
    size_t start = 1;
    while (start <= pointer.size() && !pointer.empty()) {
        const size_t slash = pointer.find('/', start);
        std::string token =
            pointer.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // JSON pointers write "/" as "~1" and "~" as "~0". "~1" has to be handled first: the name
        // "~1" arrives as "~01", and undoing "~0" first would turn it into "~1" and then wrongly
        // into "/".
        for (size_t at; (at = token.find("~1")) != std::string::npos;)
            token.replace(at, 2, "/");
        for (size_t at; (at = token.find("~0")) != std::string::npos;)
            token.replace(at, 2, "~");
        // A token of digits only is shown as a list index, so a member whose name is all digits
        // also appears in brackets.
        const bool index = !token.empty() && token.find_first_not_of("0123456789") == std::string::npos;
        out += index ? "[" + token + "]" : (out.empty() ? "" : ".") + token;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return out;
}

// The JSON reader's syntax messages in the words of the rest of the file's problems:
// "syntax error while parsing object - unexpected string literal; expected '}'" becomes
// "not valid JSON: a text where '}' was expected, in an object (is a ',' missing?)".
std::string SyntaxInWords(std::string message) {
    // Removed here if present, because each return below puts it in front again; otherwise it
    // would appear twice.
    const std::string prefix = "not valid JSON: ";
    if (message.rfind(prefix, 0) == 0)
        message.erase(0, prefix.size());
    static const std::pair<const char*, const char*> words[] = {{"string literal", "a text"},
                                                                {"number literal", "a number"},
                                                                {"end of input", "the end of the file"},
                                                                {"object key", "a member name"},
                                                                {"object separator", "':'"},
                                                                {"'['", "'['"},
                                                                {"literal", "a word"},
                                                                {"value separator", "','"},
                                                                {"begin of object", "'{'"},
                                                                {"end of object", "'}'"},
                                                                {"begin of array", "'['"},
                                                                {"end of array", "']'"},
                                                                {"name separator", "':'"}};
    // Replaces only a text that equals a table entry as a whole; anything else, such as '}' in
    // quotes, passes through unchanged.
    auto say = [&](std::string text) {
        for (const auto& [from, to] : words) {
            if (text == from)
                return std::string(to);
        }
        return text;
    };
    const std::string lead = "syntax error while parsing ";
    // A message of another shape, such as one about a limit, is passed on without rewording.
    if (message.rfind(lead, 0) != 0)
        return prefix + message;
    // Splits the message at the first " - ": the part before it names what was being read, the
    // part after it says what went wrong.
    const size_t dash = message.find(" - ");
    std::string context =
        message.substr(lead.size(), dash == std::string::npos ? std::string::npos : dash - lead.size());
    std::string rest = dash == std::string::npos ? "" : message.substr(dash + 3);
    if (context == "object" || context == "object key" || context == "object separator")
        context = "an object";
    else if (context == "array")
        context = "a list";
    else
        context = "a " + context;
    const std::string unexpected = "unexpected ";
    if (rest.rfind(unexpected, 0) == 0) {
        const size_t semi = rest.find("; expected ");
        const std::string found = say(rest.substr(
            unexpected.size(), semi == std::string::npos ? std::string::npos : semi - unexpected.size()));
        if (semi == std::string::npos)
            return prefix + found + " is out of place in " + context;
        // 11 is the length of "; expected ", so this keeps only what follows it.
        const std::string expected = rest.substr(semi + 11);
        // A closing bracket expected where another value stands usually means that the comma
        // between two entries was left out. At the end of the file the bracket itself is what is
        // absent, so no comma is suggested there.
        const bool missingComma =
            (expected.find('}') != std::string::npos || expected.find(']') != std::string::npos) &&
            found != "the end of the file";
        return prefix + found + " where " + say(expected) + " was expected, in " + context +
               (missingComma ? " (is a ',' missing?)" : "");
    }
    return prefix + rest + " (in " + context + ")";
}

// One step: its word found in the table of step kinds, its keys checked against the
// kind's, then read by the kind's own parser.
StepPtr ParseStep(PlaythroughReader& reader, const json& o, const std::string& where, const Playthrough& p) {
    if (!o.is_object()) {
        reader.Error(where, "a step is an object with \"do\" (an action) or \"expect\" (an expectation)");
        return nullptr;
    }
    const bool isAction = o.contains("do");
    // Equal values mean that both keys are there or neither is, so one comparison catches both
    // mistakes.
    if (isAction == o.contains("expect")) {
        reader.Error(where, "a step has exactly one of \"do\" (an action) and \"expect\" (an expectation)");
        return nullptr;
    }
    const std::string verbKey = isAction ? "do" : "expect";
    const std::string verb = o[verbKey].is_string() ? o[verbKey].get<std::string>() : "";
    // The second argument of Find and Words selects expectations (true) or actions (false), hence
    // the negation.
    const StepType* type = Steps().Find(verb, !isAction);
    if (!type) {
        const std::vector<std::string> words = Steps().Words(!isAction);
        // A similar word of the right kind is suggested first; the other kind is looked at only
        // when there is no such suggestion.
        std::string hint = DidYouMean(verb, words);
        // An expectation given as an action (or the other way round) is named as such.
        if (hint.empty() && Steps().Find(verb, isAction))
            hint = std::string(" (\"") + verb + "\" is " +
                   (isAction ? "an expectation: use \"expect\"" : "an action: use \"do\"") + ")";
        reader.Error(PlaythroughReader::At(where, verbKey),
                     "unknown " + std::string(isAction ? "action" : "expectation") + " \"" + verb + "\"" +
                         hint + " (known: " + Choices(words) + ")");
        return nullptr;
    }
    // Errors are counted from here so that this step is dropped for its own problems only, not for
    // those of earlier steps.
    const size_t before = reader.ErrorCount();
    // Used only to suggest a similar name for an unknown key; whether a key is allowed is decided
    // by FindKey.
    std::vector<std::string> known;
    for (const StepKey& key : type->keys)
        known.push_back(key.name);
    std::sort(known.begin(), known.end());
    known.push_back("note");
    for (const auto& [key, value] : o.items()) {
        // The verb key and "note" belong to steps of every kind, so they are not looked up among
        // the keys of this one.
        if (key == verbKey || key == "note")
            continue;
        if (!type->FindKey(key))
            reader.Error(PlaythroughReader::At(where, key),
                         "not a setting of \"" + verb + "\"" + DidYouMean(key, known));
    }
    const std::string note = reader.String(o, "note", where, "");
    StepParser in(reader, o, where, p);
    // The kind's parser runs even after unknown keys were reported, so that mistakes in the values
    // show up in the same run.
    std::unique_ptr<Step> step = type->parse(in);
    // A step built despite errors is thrown away, so a step that is returned had none.
    if (!step || reader.ErrorCount() != before)
        return nullptr;
    step->type = type;
    step->where = where;
    step->note = note;
    return step;
}

// Goes on after most errors so that one run reports as many as possible. Only a root that is not
// an object, or a missing list of steps, ends it early.
std::optional<Playthrough> ParseScript(PlaythroughReader& reader, const json& root) {
    if (!root.is_object()) {
        reader.Error("", "a playthrough is a JSON object with a \"steps\" list");
        return std::nullopt;
    }
    Playthrough p;
    const std::set<std::string>& top = TopSettings();
    for (const auto& [key, value] : root.items()) {
        if (!top.count(key))
            reader.Error(key, "unknown setting" +
                                  DidYouMean(key, std::vector<std::string>(top.begin(), top.end())) +
                                  " (known: name, description, scene, frameRate, seed, maxFrames, within, "
                                  "settleFrames, allowErrors, steps)");
    }
    // Settings are read before the steps because ParseStep passes `p` on to each kind's parser,
    // which must see their final values.
    p.name = reader.String(root, "name", "", "");
    p.description = reader.String(root, "description", "", "");
    p.scene = reader.String(root, "scene", "", "");
    // The value already in `p` is passed as the fallback, so the defaults are those of a fresh
    // Playthrough.
    p.frameRate = reader.Number(root, "frameRate", "", p.frameRate);
    // Written as a negated range so that a NaN is refused too, since every comparison with it is
    // false.
    if (!(p.frameRate >= 1.0 && p.frameRate <= 10000.0))
        reader.Error("frameRate", "must be between 1 and 10000 frames per second");
    if (root.contains("seed")) {
        const json& s = root["seed"];
        // nlohmann keeps whole numbers without a sign as unsigned, so 7 passes while -1 and 7.0
        // are refused. A number too large for 64 bits is kept as a floating-point value and is
        // refused as well.
        if (!s.is_number_unsigned())
            reader.Error("seed", "must be a whole number of at least 0");
        else
            p.seed = s.get<uint64_t>();
    }
    p.maxFrames = reader.Int(root, "maxFrames", "", p.maxFrames, 1);
    p.within = reader.Int(root, "within", "", p.within, 0);
    p.settleFrames = reader.Int(root, "settleFrames", "", p.settleFrames, 0);
    p.allowErrors = reader.Bool(root, "allowErrors", "", p.allowErrors);
    if (!root.contains("steps") || !root["steps"].is_array()) {
        reader.Error("steps", "a list of steps is required");
        return std::nullopt;
    }
    const json& steps = root["steps"];
    for (size_t i = 0; i < steps.size(); ++i) {
        // Places use the index in the script, not in p.steps, so a step after a rejected one keeps
        // its own number in messages.
        const std::string where = "steps[" + std::to_string(i) + "]";
        if (StepPtr s = ParseStep(reader, steps[i], where, p))
            p.steps.push_back(std::move(s));
    }
    if (reader.ErrorCount() != 0)
        return std::nullopt;
    return p;
}

}  // namespace

const char* HandName(PlayerHand hand) {
    return hand == PlayerHand::Left ? "left" : "right";
}

const char* InputName(ControllerInput input) {
    switch (input) {
        case ControllerInput::Grip:
            return "grip";
        case ControllerInput::Trigger:
            return "trigger";
        case ControllerInput::Primary:
            return "primary";
        case ControllerInput::Secondary:
            return "secondary";
    }
    // Reached only by a value that no case names.
    return "?";
}

// A point takes precedence over the object name. The offset is left out only when it is exactly
// zero.
std::string StepTarget::Describe() const {
    std::string out = point ? Vec3Text(*point) : "'" + object + "'";
    if (offset != Vec3(0.0f))
        out += " + " + Vec3Text(offset);
    return out;
}

std::vector<std::string> PlaceTokens(const std::string& where) {
    std::vector<std::string> tokens;
    std::string token;
    for (char c : where) {
        // Each of the three marks ends a token, and empty tokens are dropped. In "steps[3].hand"
        // the "[" ends "steps", the "]" ends "3", and the "." finds nothing to add; "hand" is
        // added after the loop.
        if (c == '.' || c == '[' || c == ']') {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty())
        tokens.push_back(token);
    return tokens;
}

PlaythroughParse ParsePlaythrough(const std::string& text, const std::string& file) {
    PlaythroughParse out;
    // The project's own reader checks the syntax and the limits first and keeps the place
    // of every value; nlohmann reads the checked text into the tree the parser walks.
    JsonNode tree;
    std::vector<JsonProblem> syntax;
    const JsonLimits limits{kMaxSceneFileBytes, kMaxSceneNestingDepth, kMaxSceneStringBytes, kMaxSceneValues};
    const LineMap lines(text);
    const bool readable = ParseJson(text, limits, tree, syntax);
    for (const JsonProblem& problem : syntax) {
        // Problems carry an offset into the text; the line map turns it into the line and column
        // that the message shows.
        const LineMap::Position at = lines.At(problem.offset);
        const std::string where = WhereOf(problem.pointer);
        out.errors.push_back(file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
                             (where.empty() ? "" : where + ": ") + SyntaxInWords(problem.message));
    }
    // Also stops when the text was readable but problems were listed, so the later steps work only
    // on text without reported problems.
    if (!readable || !out.errors.empty())
        return out;
    json root;
    try {
        // The third argument makes nlohmann throw on bad syntax, which the handler turns into an
        // error message; the fourth lets it skip comments.
        root = json::parse(text, nullptr, true, /*ignore_comments=*/true);
    } catch (const std::exception&) {
        out.errors.push_back(file + ": not valid JSON");
        return out;
    }
    // The reader is given pointers to `tree` and `lines`, so both have to stay alive as long as it
    // is used.
    PlaythroughReader reader(file, &tree, &lines);
    out.playthrough = ParseScript(reader, root);
    // Replaces out.errors without losing anything, since the function has already returned if the
    // list held a message.
    out.errors = std::move(reader.errors);
    if (!out.errors.empty())
        out.playthrough.reset();
    return out;
}

PlaythroughParse LoadPlaythrough(const std::string& path) {
    // Uses the same byte limit as the syntax check, so an oversized file is turned away before it
    // is parsed.
    FileReadResult read = ReadFileBounded(path, {.maxBytes = kMaxSceneFileBytes});
    if (!read.Ok()) {
        PlaythroughParse out;
        const std::string why = read.error == FileReadError::Missing ? "no such file" : read.problem;
        out.errors.push_back(path + ": cannot open the playthrough file (" + why + ")");
        return out;
    }
    return ParsePlaythrough(read.text, path);
}

std::vector<StepWord> StepVocabulary() {
    std::vector<StepWord> out;
    // Lists the actions first, then the expectations.
    for (const bool expectation : {false, true}) {
        for (const std::string& word : Steps().Words(expectation)) {
            StepWord w{word, expectation, {}};
            // The result of Find is used without a null check, which relies on each word from
            // Words being found again with the same flag.
            for (const StepKey& key : Steps().Find(word, expectation)->keys)
                w.keys.push_back(key.name);
            // Sorted for a stable listing. The general "note" key appears only if a kind lists it
            // itself.
            std::sort(w.keys.begin(), w.keys.end());
            out.push_back(std::move(w));
        }
    }
    return out;
}

// A copy in the set's byte order, so "$schema" comes first and the rest follow alphabetically.
std::vector<std::string> PlaythroughSettings() {
    return {TopSettings().begin(), TopSettings().end()};
}

}  // namespace keyhole
