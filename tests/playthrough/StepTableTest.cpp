// The table of step kinds: what it refuses, and that the schema generated from it covers
// every key of every kind with its shape and help.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "playthrough/PlaythroughSchema.h"
#include "playthrough/Step.h"
#include "playthrough/StepKeys.h"

namespace keyhole {
namespace {

// Checks the table of step kinds from two sides: its constructor must throw on a faulty list, and
// the generated schema must match the real table. For the first, Kind makes a valid kind, a test
// spoils one part of it, and Refusal turns the exception into text. For the second, SchemaGaps
// walks the real table and lists what the schema lacks, and it is also run on a schema with parts
// removed to show that it notices.
std::unique_ptr<Step> ParseNothing(StepParser&) {
    return nullptr;
}

// Gives a kind the table accepts as it is, so whatever a test changes afterwards is the only cause
// of a refusal.
StepType Kind(std::string word, StepFamily family = StepFamily::Time) {
    return {.word = std::move(word),
            .family = family,
            .keysText = "`frames`",
            .help = "time passes",
            .keys = {IntegerKey("frames", 0, "Frames to wait")},
            .parse = &ParseNothing};
}

// The message of the table's refusal, or empty when it accepts the list.
std::string Refusal(std::vector<const StepType*> types) {
    // The table gets pointers and not copies, so the kinds must outlive it. It lives only inside
    // this block, while the kinds belong to the caller.
    try {
        StepTable table(std::move(types));
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return {};
}

TEST(StepTable, RefusesAWordListedTwiceAndAKindOrKeyWithoutHelp) {
    const StepType wait = Kind("wait");
    // Another family but still an action, so it clashes with the first "wait". The expectation
    // below does not, because actions and expectations are kept apart.
    const StepType waitAgain = Kind("wait", StepFamily::Hand);
    const StepType expectWait = Kind("wait", StepFamily::Expectation);
    StepType noHelp = Kind("nap");
    noHelp.help.clear();
    StepType noKeysText = Kind("nap");
    noKeysText.keysText.clear();
    StepType keyWithoutHelp = Kind("nap");
    // Only a name and a shape are given, so the key's help stays empty.
    keyWithoutHelp.keys.push_back({"seconds", {{"type", "number"}}});
    StepType keyTwice = Kind("nap");
    // Kind already lists "frames", so this makes the second key of that name.
    keyTwice.keys.push_back(IntegerKey("frames", 1, "Frames, again"));
    StepType noParser = Kind("nap");
    noParser.parse = nullptr;

    EXPECT_EQ(Refusal({&wait}), "");
    EXPECT_EQ(Refusal({&wait, &expectWait}), "") << "an action and an expectation may share a word";
    // A missing keysText is expected to give the same message as missing help.
    const struct {
        std::vector<const StepType*> types;
        const char* refusal;
    } cases[] = {
        {{&wait, &waitAgain}, "the action \"wait\" is listed twice"},
        {{&wait, &noHelp}, "the action \"nap\" has no help"},
        {{&noKeysText}, "the action \"nap\" has no help"},
        {{&keyWithoutHelp}, "the key \"seconds\" of the action \"nap\" has no help"},
        {{&keyTwice}, "the action \"nap\" takes the key \"frames\" twice"},
        {{&noParser}, "the action \"nap\" has no parser"},
    };
    for (const auto& c : cases)
        EXPECT_NE(Refusal(c.types).find(c.refusal), std::string::npos)
            << c.refusal << ": " << Refusal(c.types);
}

// What the schema lacks of the table: a kind without its definition, help or word, a key
// without its property or help.
std::vector<std::string> SchemaGaps(const nlohmann::ordered_json& schema) {
    std::vector<std::string> gaps;
    const auto& defs = schema["definitions"];
    for (const StepType* t : Steps().Types()) {
        const std::string verb = t->IsExpectation() ? "expect" : "do";
        // Definitions are named by verb and word, for example "do.grab" or "expect.haptic".
        const std::string def = verb + "." + t->word;
        // A kind without a definition counts as one gap. Going on would add another for each of
        // its keys.
        if (!defs.contains(def)) {
            gaps.push_back(def + ": no definition");
            continue;
        }
        const auto& d = defs[def];
        if (d.value("description", "") != t->help)
            gaps.push_back(def + ": not the kind's help");
        // The allowed words sit in the shared "step" definition, apart from the kind's own, so a
        // kind can be defined and still be missing here.
        const auto& words = defs["step"]["properties"][verb]["enum"];
        if (std::find(words.begin(), words.end(), t->word) == words.end())
            gaps.push_back(def + ": not among the words of \"" + verb + "\"");
        for (const StepKey& key : t->keys) {
            // A key gives at most one gap, as its help is looked at only when the property exists.
            if (!d["properties"].contains(key.name))
                gaps.push_back(def + "." + key.name + ": no property");
            else if (d["properties"][key.name].value("description", "").empty())
                gaps.push_back(def + "." + key.name + ": no help");
        }
    }
    return gaps;
}

TEST(StepTable, TheSchemaCoversEveryKeyOfEveryKind) {
    const nlohmann::ordered_json schema = GeneratePlaythroughSchema();
    EXPECT_EQ(SchemaGaps(schema), std::vector<std::string>{});
    size_t keys = 0;
    // A table with no keys would leave the check above nothing to find, so the total must exceed
    // the number of kinds.
    for (const StepType* t : Steps().Types())
        keys += t->keys.size();
    EXPECT_GT(keys, Steps().Types().size()) << "the table lists the kinds' keys";

    // The check finds what a schema leaves out.
    nlohmann::ordered_json broken = schema;
    // Three different losses: a key's property, a key's help and a whole definition.
    broken["definitions"]["do.grab"]["properties"].erase("fails");
    broken["definitions"]["expect.haptic"]["properties"]["amplitude"].erase("description");
    broken["definitions"].erase("do.wait");
    // Gaps come in the table's order and not in the order of the removals, which is why "do.wait"
    // stands before "expect.haptic". Reordering the kinds would change this list.
    EXPECT_EQ(SchemaGaps(broken),
              (std::vector<std::string>{"do.grab.fails: no property", "do.wait: no definition",
                                        "expect.haptic.amplitude: no help"}));
}

}  // namespace
}  // namespace keyhole
