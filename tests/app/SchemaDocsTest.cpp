// The schema and the component reference: every type says what it is for, every field its
// default; the committed copies are current; the schemas suit the common validators; the
// playthrough schema follows the parser's vocabulary.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Commands.h"
#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "playthrough/Playthrough.h"
#include "playthrough/PlaythroughDocs.h"
#include "playthrough/PlaythroughSchema.h"
#include "runtime/Runtime.h"
#include "scenefile/SceneFile.h"
#include "scenefile/SceneSchema.h"
#include "scenefile/TypeDocs.h"

#include "tests/support/Files.h"

namespace keyhole {
namespace {

namespace fs = std::filesystem;
const fs::path kSource = KEYHOLE_SOURCE_DIR;

using keyhole::testing::ReadText;

// Gives each test a filled registry, an engine with the bundled project's settings, and a scratch
// folder. The documentation generators take the first two; the folder holds plain copies and logs,
// and serves as a place outside any project.
class SchemaDocsTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildTypeRegistry(registry);
        engine = MakeRuntime({.registry = &registry});
        std::ostringstream err;
        ASSERT_TRUE(SetUpProject(*engine, kSource / "scenes/project.json", {}, err)) << err.str();
        dir = testing::MakeScratchFolder("keyhole-schemadocs-");
    }
    // gtest runs this after a failed assertion too, so the folder is removed either way. With the
    // error code, a failed removal does not throw.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Every bundled file of a kind as plain JSON (comments dropped) in the scratch folder.
    std::vector<fs::path> PlainCopies(const fs::path& folder, const std::string& suffix) {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            // The schemas are left out because a wide suffix such as .json would otherwise take
            // them for documents to validate.
            if (!name.ends_with(suffix) || name.ends_with(".schema.json"))
                continue;
            // Copies go into one folder under their own names, so files from different source
            // folders must not share a name, or the later would replace the earlier.
            const fs::path copy = dir / name;
            // The last argument lets the parser skip comments, and the dump writes none. The
            // outside validators need this, as standard JSON has no comments.
            std::ofstream(copy, std::ios::binary)
                << nlohmann::json::parse(ReadText(e.path()), nullptr, true, true).dump();
            out.push_back(copy);
        }
        // A directory is listed in no particular order; sorting gives the validators the same
        // command line on each run.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Comes before the engine, which points to it, so that it is destroyed later.
    TypeRegistry registry;
    std::unique_ptr<Engine> engine;
    fs::path dir;
};

TEST_F(SchemaDocsTest, EveryTypeSaysWhatItIsForInOneSentence) {
    size_t types = 0;
    for (const TypeInfo* t : registry.Types()) {
        SCOPED_TRACE(t->name);
        ++types;
        // Fatal, because taking the last character of an empty string below is undefined.
        ASSERT_FALSE(t->purpose.empty()) << "give it type.Purpose(\"...\") in Describe";
        EXPECT_EQ(t->purpose.back(), '.');
        EXPECT_EQ(t->purpose.find('\n'), std::string::npos);
        EXPECT_LE(t->purpose.size(), 160u) << "keep it to one plain sentence";
        // The closing full stop has no space after it and passes. Any full stop followed by a
        // space fails, even one in an abbreviation, so purposes have to avoid those.
        EXPECT_EQ(t->purpose.find(". "), std::string::npos) << "one sentence";
    }
    // A lower bound, so that a registry that came out empty or half filled cannot pass just
    // because the loop had little to look at.
    EXPECT_GT(types, 90u);
    // A type described without one is caught.
    TypeInfo bare;
    EXPECT_TRUE(bare.purpose.empty());
}

// Every vector and rotation field (run-time state too) says which frame it is in and, for
// vectors, in which units: its help text with `.Units(...)`, as the component reference shows.
TEST_F(SchemaDocsTest, EveryVectorFieldSaysItsFrameAndUnits) {
    // Returns true for a field that needs no frame or already states what it must. It is a
    // function of the field alone, so the hand-made fields at the end can prove that it does
    // refuse.
    auto says = [](const FieldInfo& f) {
        // A list is judged by its elements, so a list of vectors must name frame and units as
        // well.
        const FieldKind k = f.kind == FieldKind::List ? f.elementKind : f.kind;
        if (k != FieldKind::Vec3 && k != FieldKind::Vec2 && k != FieldKind::Quat)
            return true;
        // Either text may supply either fact: the frame can be in the tooltip and the units in the
        // units. The words are matched as plain substrings, with case.
        const std::string text = f.tooltip + " " + f.units;
        auto any = [&](std::initializer_list<const char*> words) {
            for (const char* w : words) {
                if (text.find(w) != std::string::npos)
                    return true;
            }
            return false;
        };
        const bool frame = any({"world", "local", "frame", "axis", "axes"});
        // A rotation needs a frame only. Factors and the range from -1 to 1 count as units, for
        // vectors that are not lengths or angles.
        const bool units = k == FieldKind::Quat || any({"metres", "degrees", "factor", "from -1 to 1"});
        return frame && units;
    };
    size_t vectors = 0;
    for (const TypeInfo* t : registry.Types()) {
        for (const FieldInfo& f : t->fields) {
            SCOPED_TRACE(t->name + "." + f.name);
            EXPECT_TRUE(says(f)) << "say the frame and units with .Units(...): \"" << f.units << "\"";
            // Counts single Vec3 fields only, not lists or Vec2. It is enough to show below that
            // the loop met real vectors.
            vectors += f.kind == FieldKind::Vec3 ? 1 : 0;
        }
    }
    EXPECT_GT(vectors, 0u);
    FieldInfo bare;
    bare.kind = FieldKind::Vec3;
    EXPECT_FALSE(says(bare));
    bare.tooltip = "Centre of the shape in the object's frame";
    EXPECT_FALSE(says(bare)) << "a frame without units";
    bare.units = "metres";
    EXPECT_TRUE(says(bare));
}

TEST_F(SchemaDocsTest, EveryFieldHasADescriptionAndADefaultThatLoads) {
    // Writing the schema out and parsing it again gives a plain JSON value, which can be indexed
    // here and passed to the validator.
    const nlohmann::json schema =
        nlohmann::json::parse(GenerateSceneSchema(registry, engine->settings).dump());
    // One object per component type, every field written as its default.
    nlohmann::json objects = nlohmann::json::array();
    for (const TypeInfo* t : registry.Types()) {
        if (!t->isComponent)
            continue;
        SCOPED_TRACE(t->name);
        const auto& def = schema["definitions"]["component." + t->name];
        // Searching backwards from position 0 can match at the start alone, so this asks that the
        // description begin with the type's purpose; more text may follow.
        EXPECT_EQ(def["description"].get<std::string>().rfind(t->purpose, 0), 0u);
        nlohmann::json component = {{"type", t->name}, {"fields", nlohmann::json::object()}};
        for (const FieldInfo& f : t->fields) {
            // Read-only fields are neither checked nor written into the object.
            if (f.readOnly)
                continue;
            // Inside this loop the name fs is the field's schema and hides the namespace alias.
            const auto& fs = def["properties"]["fields"]["properties"][f.name];
            ASSERT_TRUE(fs.contains("description")) << f.name;
            EXPECT_FALSE(fs["description"].get<std::string>().empty()) << f.name;
            // An event field may lack a default; it is then left out of the object, and any other
            // field without one fails.
            ASSERT_TRUE(fs.contains("default") || f.kind == FieldKind::Event) << f.name;
            if (fs.contains("default"))
                component["fields"][f.name] = fs["default"];
        }
        // The inner braces make a list of one component, so each type stands alone in an object
        // named after it.
        objects.push_back({{"name", t->name}, {"components", {component}}});
    }
    const nlohmann::json scene = {{"objects", objects}};
    // The defaults go through two judges: the schema must accept them, and then the loader must
    // build them. A default that only one of the two accepts shows that they disagree.
    for (const auto& v : ValidateAgainstSchema(scene, schema))
        ADD_FAILURE() << v.pointer << ": " << v.message;
    // The indent of one breaks the text into lines, so a reported problem has a useful position in
    // it.
    const SceneBuild build = BuildScene(*engine, scene.dump(1), "defaults.scene.json");
    for (const SceneProblem& p : build.problems)
        ADD_FAILURE() << FormatProblem(p);
}

TEST_F(SchemaDocsTest, CommittedCopiesAreCurrent) {
    // Regenerate with: keyhole schema --project scenes/project.json -o scenes/scene.schema.json
    //                  keyhole schema --playthrough -o scenes/playthrough.schema.json
    //                  keyhole docs --project scenes/project.json -o docs/components.md
    //                  keyhole docs --playthrough -o docs/playthrough-format.md
    EXPECT_EQ(ReadText(kSource / "scenes/scene.schema.json"),
              GenerateSceneSchema(registry, engine->settings).dump(2) + "\n")
        << "scenes/scene.schema.json is out of date";
    EXPECT_EQ(ReadText(kSource / "scenes/playthrough.schema.json"),
              GeneratePlaythroughSchema().dump(2) + "\n")
        << "scenes/playthrough.schema.json is out of date";
    EXPECT_EQ(ReadText(kSource / "docs/components.md"), GenerateComponentDocs(registry, engine->settings))
        << "docs/components.md is out of date";
    const std::string format = ReadText(kSource / "docs/playthrough-format.md");
    std::string problem;
    // Updating tables that are current gives back the same text. If the update fails there is no
    // result, and the problem text takes its place, so the comparison fails and shows the reason.
    EXPECT_EQ(UpdateStepTables(format, problem).value_or(problem), format)
        << "the step tables of docs/playthrough-format.md are out of date";
    // The bundled scenes name the committed schema.
    for (const auto& e : fs::directory_iterator(kSource / "scenes")) {
        if (!e.path().string().ends_with(".scene.json"))
            continue;
        const auto j = nlohmann::json::parse(ReadText(e.path()), nullptr, true, true);
        // A scene without the member gives an empty string, which fails like a wrong name would.
        EXPECT_EQ(j.value("$schema", ""), "scene.schema.json") << e.path();
    }
}

// The README's table of commands is `keyhole docs --commands`, between its two markers; the
// table has a row for every command the program has.
TEST(CommandTableTest, TheReadmeTableIsTheGeneratedOne) {
    // Regenerate with: keyhole docs --commands, pasted between the markers.
    const testing::CommandRun run = testing::RunCommand(KEYHOLE_EXE, "docs --commands");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* command : {"check", "schema", "docs", "graph", "play", "sim", "test", "monkey"})
        EXPECT_NE(run.output.find(std::string("| `keyhole ") + command), std::string::npos) << command;
    EXPECT_NE(run.output.find("| `keyhole --version` |"), std::string::npos);
    const std::string readme = ReadText(kSource / "README.md");
    // The line break belongs to the first marker, so the text between the two starts at the
    // table's first row.
    const std::string begin = "<!-- generated by keyhole docs --commands -->\n",
                      end = "<!-- end of generated -->";
    const size_t from = readme.find(begin), to = readme.find(end);
    // Both markers must be found before the subtraction below, which would be meaningless with
    // npos in it.
    ASSERT_NE(from, std::string::npos) << "README.md lacks the marker " << begin;
    ASSERT_NE(to, std::string::npos) << "README.md lacks the marker " << end;
    // With the first marker at 1000 and its length of 46, the table starts at 1046; an end marker
    // at 3000 makes it 1954 characters long. It must equal the output to the last line break.
    EXPECT_EQ(readme.substr(from + begin.size(), to - from - begin.size()), run.output)
        << "README.md's table of commands is out of date (paste the output of keyhole docs --commands "
           "between the markers)";
}

TEST_F(SchemaDocsTest, PlaythroughSchemaFollowsTheParser) {
    const nlohmann::json schema = nlohmann::json::parse(GeneratePlaythroughSchema().dump());
    for (const std::string& setting : PlaythroughSettings())
        EXPECT_TRUE(schema["properties"].contains(setting)) << setting;
    for (const StepWord& w : StepVocabulary()) {
        // Definitions are named by kind and word: wait becomes do.wait, and the expectation log
        // becomes expect.log.
        const std::string def = (w.expectation ? "expect." : "do.") + w.word;
        // Fatal, because indexing a constant JSON object with a key it lacks is undefined.
        ASSERT_TRUE(schema["definitions"].contains(def)) << def;
        for (const std::string& key : w.keys)
            EXPECT_TRUE(schema["definitions"][def]["properties"].contains(key)) << def << " " << key;
    }
    size_t checked = 0;
    for (const auto& e : fs::directory_iterator(kSource / "scenes/playthroughs")) {
        const auto doc = nlohmann::json::parse(ReadText(e.path()), nullptr, true, true);
        for (const auto& v : ValidateAgainstSchema(doc, schema))
            ADD_FAILURE() << e.path() << " " << v.pointer << ": " << v.message;
        ++checked;
    }
    EXPECT_GT(checked, 10u);
    // One mistake of each sort: a misspelt step key, a hand that is not allowed, a number where it
    // does not belong, and an unknown member at the top. The pointer is where the author would
    // have to look.
    const struct {
        const char* text;
        const char* pointer;
    } bad[] = {
        {R"({"steps": [{"do": "wait", "frams": 3}]})", "/steps/0/frams"},
        {R"({"steps": [{"do": "grab", "hand": "middle", "object": "Key"}]})", "/steps/0/hand"},
        {R"({"steps": [{"expect": "log", "line": 3}]})", "/steps/0/line"},
        {R"({"stepz": []})", "/stepz"},
    };
    for (const auto& c : bad) {
        const auto violations = ValidateAgainstSchema(nlohmann::json::parse(c.text), schema);
        bool found = false;
        // One mistake may cause several violations, so it is enough that one of them is at the
        // expected place.
        for (const auto& v : violations)
            found = found || v.pointer == c.pointer;
        EXPECT_TRUE(found) << c.text;
    }
}

// The schemas in the validators' default modes, when the validators are installed: Python's
// jsonschema (Debian python3-jsonschema, installed by scripts/setup.sh) and ajv-cli in strict
// mode (KEYHOLE_AJV, or `ajv` on the PATH).
TEST_F(SchemaDocsTest, CommonValidatorsAcceptTheSchemasAndTheBundledFiles) {
    const bool python = std::system("python3 -c 'import jsonschema' >/dev/null 2>&1") == 0;
    const char* ajvEnv = std::getenv("KEYHOLE_AJV");
    // The variable may be unset, and a string must not be made from a null pointer. An empty value
    // counts as unset, and the PATH is tried next.
    std::string ajv = ajvEnv ? ajvEnv : "";
    if (ajv.empty() && std::system("command -v ajv >/dev/null 2>&1") == 0)
        ajv = "ajv";
    // Skips only if both are absent; with one of them installed, the test goes on with that one.
    if (!python && ajv.empty())
        GTEST_SKIP() << "neither python3-jsonschema nor ajv-cli is installed";
    const std::vector<fs::path> scenes = PlainCopies(kSource / "scenes", ".scene.json");
    const std::vector<fs::path> playthroughs = PlainCopies(kSource / "scenes/playthroughs", ".json");
    ASSERT_FALSE(scenes.empty());
    ASSERT_FALSE(playthroughs.empty());
    // Runs a command with both output streams in a log file and returns whether it succeeded, with
    // the log's text. The same file is reused, so the text is read before the next run.
    auto run = [&](const std::string& cmd) {
        const std::string log = (dir / "validator.txt").string();
        const int status = std::system((cmd + " >" + log + " 2>&1").c_str());
        // The exit status has meaning only if the process ended by itself; one killed by a signal
        // counts as a failure.
        return std::make_pair(WIFEXITED(status) && WEXITSTATUS(status) == 0, ReadText(log));
    };
    const std::pair<fs::path, const std::vector<fs::path>*> sets[] = {
        {kSource / "scenes/scene.schema.json", &scenes},
        {kSource / "scenes/playthrough.schema.json", &playthroughs},
    };
    for (const auto& [schema, files] : sets) {
        if (python) {
            // Checks the schema itself first, then collects the errors of every file instead of
            // stopping at the first. It prints up to five of them and exits with 1 if there were
            // any.
            std::string cmd =
                "python3 -c \"import json, sys, jsonschema\n"
                "schema = json.load(open(sys.argv[1]))\n"
                "jsonschema.Draft7Validator.check_schema(schema)\n"
                "v = jsonschema.Draft7Validator(schema)\n"
                "bad = [(f, e.message) for f in sys.argv[2:] for e in v.iter_errors(json.load(open(f)))]\n"
                "print(bad[:5]); sys.exit(1 if bad else 0)\" " +
                schema.string();
            for (const fs::path& f : *files)
                cmd += " " + f.string();
            const auto [ok, log] = run(cmd);
            EXPECT_TRUE(ok) << schema << "\n" << log;
        }
        if (!ajv.empty()) {
            std::string cmd = ajv + " validate --spec=draft7 -s " + schema.string();
            for (const fs::path& f : *files)
                cmd += " -d " + f.string();
            const auto [ok, log] = run(cmd);
            EXPECT_TRUE(ok) << schema << "\n" << log;
            // Looked for separately from the exit status, so a strict-mode message fails the test
            // even when the files are accepted.
            EXPECT_EQ(log.find("strict mode"), std::string::npos) << log;
        }
    }
}

TEST_F(SchemaDocsTest, SchemaSaysWhichProjectSettingsItUsed) {
    std::ostringstream out, err;
    SchemaOptions given;
    given.project = (kSource / "scenes/project.json").string();
    ASSERT_EQ(RunSchema(given, out, err), kExitOk);
    // The note goes to the error stream, which leaves the standard output as pure JSON; the runs
    // below parse theirs.
    EXPECT_EQ(err.str(), "keyhole schema: project settings from " + given.project + "\n");
    // Outside any project, with no scenes folder to fall back on: it says so.
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process. Until it is restored, the checks are EXPECT
    // ones, which do not return early, so later tests do not start in a folder that has been
    // removed.
    fs::current_path(dir);
    std::ostringstream out2, err2;
    SchemaOptions none;
    none.scenes = (dir / "no-scenes").string();
    EXPECT_EQ(RunSchema(none, out2, err2), kExitOk);
    std::ostringstream out3, err3;
    SchemaOptions bundled;
    bundled.scenes = (kSource / "scenes").string();
    EXPECT_EQ(RunSchema(bundled, out3, err3), kExitOk);
    fs::current_path(before);
    EXPECT_NE(err2.str().find("no project settings found"), std::string::npos) << err2.str();
    // Without a project the command still succeeds, but the schema knows no tag except Untagged.
    EXPECT_EQ(nlohmann::json::parse(out2.str())["definitions"]["tag"]["enum"], nlohmann::json({"Untagged"}));
    EXPECT_NE(err3.str().find("project settings from " + (kSource / "scenes/project.json").string()),
              std::string::npos)
        << err3.str();
    // With the bundled scenes folder as the fallback, the project's own tags are in the list, even
    // though the command ran elsewhere.
    const auto tags = nlohmann::json::parse(out3.str())["definitions"]["tag"]["enum"];
    EXPECT_NE(std::find(tags.begin(), tags.end(), "Environment"), tags.end());
}

}  // namespace
}  // namespace keyhole
