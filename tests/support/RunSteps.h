#pragma once
// Runs a list of playthrough steps (the JSON of their array's elements, no settle frames)
// on an engine whose scene is installed; a script that does not parse fails the test.
#include <string>

#include <gtest/gtest.h>

#include "playthrough/Playthrough.h"
#include "playthrough/Runner.h"

namespace keyhole::test {

/// `script` receives the parsed playthrough and must outlive the result's use of it.
inline RunResult RunSteps(Engine& engine, const std::string& steps, Playthrough& script) {
    PlaythroughParse parsed = ParsePlaythrough("{\"settleFrames\": 0, \"steps\": [" + steps + "]}", "t.json");
    EXPECT_TRUE(parsed.Ok()) << (parsed.errors.empty() ? "" : parsed.errors.front());
    if (!parsed.Ok())
        return {};
    script = *parsed.playthrough;
    return PlaythroughRunner(engine, script, {}).Run();
}

}  // namespace keyhole::test
