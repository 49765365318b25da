#pragma once
// The bundled room's solve, recorded as `keyhole sim --playthrough solve --record` records it:
// the runner drives the player, and after every frame the recorder takes the devices and keys.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "playthrough/Runner.h"
#include "sim/SimSession.h"
#include "xr/InputSystem.h"

namespace keyhole::testing {

/// Writes the recording to `dir`/solve_recorded.json and returns its path (empty on failure).
/// With `engineAtEnd`, the session's engine is handed over after the run, for a look at the
/// room as the recording leaves it.
inline std::filesystem::path RecordSolve(const std::filesystem::path& dir,
                                         std::unique_ptr<SimSession>* sessionAtEnd = nullptr) {
    const std::filesystem::path scenes = KEYHOLE_SOURCE_SCENES;
    PlaythroughParse parsed = LoadPlaythrough((scenes / "playthroughs" / "solve.json").string());
    EXPECT_TRUE(parsed.Ok());
    if (!parsed.Ok())
        return {};
    const Playthrough& solve = *parsed.playthrough;
    auto session =
        std::make_unique<SimSession>(scenes / "escape_room.scene.json", solve.seed, solve.frameRate);
    EXPECT_TRUE(session->Ok());
    if (!session->Ok())
        return {};
    session->StartRecording();
    RunOptions options;
    options.afterFrame = [&] {
        session->Recorder()->Capture(InputSystem::Of(session->GetEngine()));
        return true;
    };
    PlaythroughRunner runner(session->GetEngine(), solve, options);
    const RunResult result = runner.Run();
    EXPECT_TRUE(result.passed) << result.failure;
    const std::filesystem::path file = dir / "solve_recorded.json";
    std::string error;
    EXPECT_TRUE(session->Recorder()->Write(file.string(), "escape_room", solve.seed, solve.frameRate, error))
        << error;
    if (sessionAtEnd)
        *sessionAtEnd = std::move(session);
    return file;
}

}  // namespace keyhole::testing
