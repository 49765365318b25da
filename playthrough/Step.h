#pragma once
// One step of a playthrough and the description of its kind. Every kind of step is a unit
// of its own under playthrough/steps/: its fields, its word and keys with their help, how
// it is read from JSON, how it is described and run, and the object paths it names. One
// table (playthrough/steps/Table.cpp) lists every kind in the order the documentation shows
// them; the parser, the schema, the vocabulary of the docs and `keyhole check` read it.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace keyhole {

class RunContext;
class StepParser;
struct StepType;

/// An object path a step names, with the place in the file that names it ("steps[4].object").
struct NamedPath {
    std::string path;
    std::string where;
};

/// One step of a playthrough, as parsed. A kind's unit derives from it, adding its fields.
class Step {
public:
    virtual ~Step() = default;

    /// The description of the step's kind (its word, keys, help); never null once parsed.
    const StepType* type = nullptr;
    /// Position in the file for messages: "steps[12]".
    std::string where;
    /// Optional text shown with the step in traces and reports.
    std::string note;

    bool IsExpectation() const;
    /// One line describing the step, the note appended: "grab right 'Key A' over 20 frames".
    std::string Describe() const;
    /// The step as `Describe` shows it, without the note.
    virtual std::string Text() const = 0;
    /// Runs the step: frames pass as it needs (through the context). False when the run
    /// failed (the context holds the report).
    virtual bool Run(RunContext& run) const = 0;
    /// The object paths the step names, checked against the scene before the run starts.
    /// Paths that may come and go under any name (`exists`) are left out.
    virtual void ObjectPaths(std::vector<NamedPath>& out) const { (void)out; }

    /// The step as its concrete kind, for tests and tools that read its fields.
    template <class T>
    const T& As() const {
        return dynamic_cast<const T&>(*this);
    }
};

using StepPtr = std::shared_ptr<const Step>;

/// The families of steps, in documentation order.
enum class StepFamily {
    Hand,         ///< what the player does with hands and head
    Input,        ///< keyboard, buttons, input actions and the devices at the tracked nodes
    Author,       ///< what a scene author does in the editor while the scene runs
    Time,         ///< time passing and its rate
    Expectation,  ///< what must hold
};
/// "hand", "input and devices", "scene author", "time", "expectation".
const char* StepFamilyName(StepFamily family);

/// What a kind of step needs from the runner beyond the run context's lookups.
enum StepNeeds : unsigned {
    kNeedsNothing = 0,
    /// Reads the log from the log cursor on: lines after the cursor are kept while such a
    /// step is still to come.
    kNeedsLogCursor = 1u << 0,
    /// Reads trace entries already shown: the trace is kept for the whole run.
    kNeedsPastTrace = 1u << 1,
    /// Its failure report shows the log itself (the runner adds no "log since then").
    kReportsOwnLog = 1u << 2,
    /// Drives the player's hands, head or devices (a driver whose device state comes from
    /// elsewhere, a headset, leaves such steps out).
    kDrivesDevices = 1u << 3,
    /// Writes device state as a recording holds it (pose, feature, device): a driver whose
    /// devices come from elsewhere plays such steps from its own copy of the script (a scripted
    /// runtime does), so under it the step only lets its frames pass.
    kReplayedByDriver = 1u << 4,
};

/// One key a step takes besides "do"/"expect" and "note": its name and its JSON Schema
/// (whose "description" is the key's help).
struct StepKey {
    std::string name;
    nlohmann::ordered_json schema;
};

/// A kind of step: everything the parser, the schema, the docs and the runner know of it.
struct StepType {
    /// The step's word: "grab" in {"do": "grab"}, "log" in {"expect": "log"}.
    std::string word;
    StepFamily family = StepFamily::Hand;
    /// The keys as the docs table lists them: "`hand`, `object`, `frames` (10)".
    std::string keysText;
    /// What happens (an action) or when it holds (an expectation), for the docs and the schema.
    std::string help;
    /// Every key the step takes, in the order the docs name them.
    std::vector<StepKey> keys;
    unsigned needs = kNeedsNothing;
    /// Reads the step from its JSON object; null when a problem was reported.
    std::unique_ptr<Step> (*parse)(StepParser& in) = nullptr;

    bool IsExpectation() const { return family == StepFamily::Expectation; }
    const StepKey* FindKey(const std::string& name) const;
};

/// The table of step kinds: built from an explicit list, refusing a word given twice (as
/// an action or as an expectation), a key given twice, a kind without help or keys text,
/// a key without help (a "description" in its schema), or a kind without a parser.
class StepTable {
public:
    /// Throws std::logic_error naming the first problem.
    explicit StepTable(std::vector<const StepType*> types);
    /// In documentation order.
    const std::vector<const StepType*>& Types() const { return types_; }
    /// The action (`expectation` false) or expectation with that word, or null.
    const StepType* Find(const std::string& word, bool expectation) const;
    /// The words of the actions (or expectations), sorted.
    std::vector<std::string> Words(bool expectation) const;

private:
    std::vector<const StepType*> types_;
};

/// Every step kind of the playthrough format (playthrough/steps/Table.cpp).
const StepTable& Steps();

}  // namespace keyhole
