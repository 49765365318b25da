// The field expectation on numbers and colours: a range, a tolerance, and a failure that
// shows the whole value.
#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Reflection.h"
#include "engine/Rendering.h"
#include "playthrough/Runner.h"
#include "runtime/Runtime.h"

namespace keyhole {
namespace {

// Every case checks one expectation against a lamp of intensity 2 and colour (1, 0.5, 0.25, 1).
TEST(FieldValue, NumbersInARangeAndColoursShownWhole) {
    struct Case {
        std::string expect;
        bool passes;
        std::string report;
    };
    // The object is left open on purpose: each case appends its "field" and "equals" and the
    // closing brace.
    const std::string light = R"({"expect": "field", "object": "Lamp", "component": "Light", )";
    // An intensity of 2 lies within [1, 3] but below 2.5. The 2.0005 case is off by 0.0005 and
    // passes without naming a tolerance. Colour entries count from 0: [0, 0.5, 0, 1] differs from
    // the lamp in entries 0 and 2, while an alpha of 0 differs in entry 3 alone.
    const Case cases[] = {
        {light + R"("field": "intensity", "equals": {"between": [1, 3]}})", true, ""},
        {light + R"("field": "intensity", "equals": {"between": [2.5, 3]}})", false,
         "is 2.0, outside [2.5,3]"},
        {light + R"("field": "intensity", "equals": 2.0005})", true, ""},
        {light + R"("field": "color", "equals": [1, 0.5, 0.25, 1]})", true, ""},
        {light + R"("field": "color", "equals": [0, 0.5, 0, 1]})", false,
         "but color is [1.0,0.5,0.25,1.0] (off at entries 0, 2)"},
        {light + R"("field": "color", "equals": [1, 0.5, 0.25, 0]})", false, "(off at entry 3)"},
    };
    // Declared outside the loop so that it outlives each engine, which is given a pointer to it.
    TypeRegistry registry;
    RegisterEngineTypes(registry);
    for (const Case& c : cases) {
        std::unique_ptr<Engine> engine = MakeRuntime({.registry = &registry});
        Light* lamp = engine->GetScene().CreateObject("Lamp").AddComponent<Light>();
        lamp->SetIntensity(2.0f);
        lamp->SetColor(Color{1.0f, 0.5f, 0.25f, 1.0f});
        // With "settleFrames" at 0 the script asks for no settling frames before its single
        // expectation.
        PlaythroughParse parsed =
            ParsePlaythrough(R"({"settleFrames": 0, "steps": [)" + c.expect + "]}", "t.json");
        ASSERT_TRUE(parsed.Ok()) << parsed.errors.front();
        const RunResult r = PlaythroughRunner(*engine, *parsed.playthrough, {}).Run();
        EXPECT_EQ(r.passed, c.passes) << c.expect << "\n" << r.failure;
        // Passing cases have an empty report, and there is no failure text to look into.
        if (!c.passes) {
            EXPECT_NE(r.failure.find(c.report), std::string::npos) << c.expect << "\n" << r.failure;
        }
    }
}

}  // namespace
}  // namespace keyhole
