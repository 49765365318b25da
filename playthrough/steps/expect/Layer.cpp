// "layer": a scene object's physics layer, by the project's name for it or by number.
#include "playthrough/RunContext.h"
#include "playthrough/SceneQuery.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"

namespace keyhole {

namespace {

// Compares an object's physics layer with a layer given by name or number. Parse checks only the
// form of the value; whether a name exists is settled in Run, where the project's settings are at
// hand. The type is local to this source, and LayerExpectationType is what makes it available
// elsewhere.
struct LayerExpectation final : Step {
    StepTarget target;
    /// The layer's name (a text) or number (0 to 31).
    nlohmann::json equals;
    int within = 0;

    static std::unique_ptr<Step> Parse(StepParser& in) {
        auto s = std::make_unique<LayerExpectation>();
        s->target.object = in.Required("object");
        const nlohmann::json* e = in.Has("equals") ? &in.Value("equals") : nullptr;
        // A text is taken as a name even if it looks like a number, so "3" is not layer 3. A
        // number must be a JSON integer: 3 is accepted, while 3.0, -1 and 32 are not.
        if (!e || !((e->is_string() && !e->get<std::string>().empty()) ||
                    (e->is_number_integer() && e->get<int64_t>() >= 0 && e->get<int64_t>() < 32)))
            in.Error("\"equals\" (a layer's name, or its number from 0 to 31) is required");
        else
            s->equals = *e;
        s->within = in.Int("within", 0, 0);
        return s;
    }

    std::string Text() const override { return "expect " + target.object + " layer == " + equals.dump(); }

    bool Run(RunContext& run) const override {
        const ProjectSettings& settings = run.engine.settings;
        // Words a layer for the failure message: the number alone when the project gives it no
        // name, else as in 8 ("HeldObject"). The number indexes `layerNames` directly.
        auto named = [&](int layer) {
            const std::string& name = settings.layerNames[layer];
            return std::to_string(layer) + (name.empty() ? "" : " (" + DoubleQuoted(name) + ")");
        };
        return run.Poll(*this, within, [&](bool& hard) -> std::string {
            SceneObject* o = run.Object(target.object);
            if (!o)
                return "x";
            int wanted = 0;
            if (equals.is_string()) {
                wanted = settings.LayerByName(equals.get<std::string>());
                // A negative result means that no layer has this name. Waiting would not help, so
                // the failure is hard and suggests similar names.
                if (wanted < 0) {
                    hard = true;
                    std::vector<std::string> names;
                    for (const std::string& name : settings.layerNames) {
                        // Unnamed layers have empty entries in the list and would be useless as
                        // suggestions.
                        if (!name.empty())
                            names.push_back(name);
                    }
                    return "the project has no layer named " + equals.dump() +
                           DidYouMean(equals.get<std::string>(), names);
                }
            } else {
                // Parse has limited the number to 0 to 31, so it fits an int and needs no further
                // check.
                wanted = equals.get<int>();
            }
            if (o->Layer() == wanted)
                return {};
            return "'" + PathOf(*o) + "' is on layer " + named(o->Layer()) + ", not " + named(wanted);
        });
    }

    void ObjectPaths(std::vector<NamedPath>& out) const override { target.NamePath(where + ".object", out); }
};

}  // namespace

const StepType& LayerExpectationType() {
    static const StepType type{
        .word = "layer",
        .family = StepFamily::Expectation,
        .keysText = "`object`, `equals` (a layer's name or number), `within` (0)",
        .help =
            "the object's physics layer is the one the project names `equals` (`\"HeldObject\"`), or the "
            "layer of that number; a name the project does not have fails the step",
        .keys = {ObjectKey(),
                 AnyKey("equals", "The layer's name in the project (\"HeldObject\") or its number",
                        {{"anyOf",
                          {{{"type", "string"}, {"minLength", 1}},
                           {{"type", "integer"}, {"minimum", 0}, {"maximum", 31}}}}}),
                 WithinKey()},
        .parse = &LayerExpectation::Parse,
    };
    return type;
}

}  // namespace keyhole
