/*
 * Describes steps, looks up their kinds and keys, and checks the table of kinds while it is being
 * built. The constructor throws at the first problem it meets, so a finished table has at most one
 * action and one expectation for a word, and Find can stop at the first hit. The table stores
 * pointers only, so the kinds must outlive it.
 */
#include "playthrough/Step.h"

#include <algorithm>
#include <stdexcept>

namespace keyhole {

// A step whose type is not set yet counts as no expectation.
bool Step::IsExpectation() const {
    return type && type->IsExpectation();
}

std::string Step::Describe() const {
    std::string d = Text();
    if (!note.empty())
        d += " — " + note;
    return d;
}

const char* StepFamilyName(StepFamily family) {
    switch (family) {
        case StepFamily::Hand:
            return "hand";
        case StepFamily::Input:
            return "input and devices";
        case StepFamily::Author:
            return "scene author";
        case StepFamily::Time:
            return "time";
        case StepFamily::Expectation:
            return "expectation";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers
    // that check enum switches can point out a family without a name.
    return "?";
}

// The pointer leads into `keys` and is valid only as long as that vector is not changed.
const StepKey* StepType::FindKey(const std::string& name) const {
    for (const StepKey& key : keys) {
        if (key.name == name)
            return &key;
    }
    return nullptr;
}

StepTable::StepTable(std::vector<const StepType*> types) : types_(std::move(types)) {
    for (size_t i = 0; i < types_.size(); ++i) {
        const StepType& t = *types_[i];
        const std::string what =
            std::string(t.IsExpectation() ? "expectation \"" : "action \"") + t.word + "\"";
        // There is no word to quote here, so the message gives the zero-based position in the list
        // instead.
        if (t.word.empty())
            throw std::logic_error("a step kind without a word is listed at " + std::to_string(i));
        if (!t.parse)
            throw std::logic_error("the " + what + " has no parser");
        if (t.help.empty() || t.keysText.empty())
            throw std::logic_error("the " + what + " has no help (what it does and the keys it takes)");
        // Comparing with the earlier entries is enough to find every pair. The same word may
        // appear once as an action and once as an expectation, which is why Find and Words ask for
        // the side.
        for (size_t j = 0; j < i; ++j) {
            if (types_[j]->word == t.word && types_[j]->IsExpectation() == t.IsExpectation())
                throw std::logic_error("the " + what + " is listed twice");
        }
        for (size_t k = 0; k < t.keys.size(); ++k) {
            // The type test must precede the read as a string, which would throw a JSON error on
            // any other type instead of the message naming the key.
            const auto help = t.keys[k].schema.find("description");
            if (help == t.keys[k].schema.end() || !help->is_string() || help->get<std::string>().empty())
                throw std::logic_error("the key \"" + t.keys[k].name + "\" of the " + what + " has no help");
            for (size_t j = 0; j < k; ++j) {
                if (t.keys[j].name == t.keys[k].name)
                    throw std::logic_error("the " + what + " takes the key \"" + t.keys[k].name + "\" twice");
            }
        }
    }
}

const StepType* StepTable::Find(const std::string& word, bool expectation) const {
    for (const StepType* t : types_) {
        if (t->word == word && t->IsExpectation() == expectation)
            return t;
    }
    return nullptr;
}

std::vector<std::string> StepTable::Words(bool expectation) const {
    std::vector<std::string> out;
    for (const StepType* t : types_) {
        if (t->IsExpectation() == expectation)
            out.push_back(t->word);
    }
    // Sorting gives up the documentation order, which Types still has.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace keyhole
