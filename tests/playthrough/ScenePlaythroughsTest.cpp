// The controls' playthroughs: each control covered, the same trace twice, and a wrong value
// failing at its step. (Every shipped playthrough runs in RoomPlaythroughTest.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "playthrough/Runner.h"
#include "tests/support/Files.h"

namespace keyhole {
namespace {

// Plays the shipped controls playthroughs through Play and requires each to pass and to give equal
// output on a second run, then plays a script written on the spot whose expected value is wrong.
// PlaythroughFiles lists the folder first, so a missing playthrough shows up as a missing name and
// not as a failed run. PlayFile makes a new request for each call, and the tests judge a run by
// its exit code, failure text and output.
std::vector<std::string> PlaythroughFiles() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(DefaultScenesFolder() / "playthroughs")) {
        if (e.path().extension() == ".json")
            out.push_back(e.path().filename().string());
    }
    // The directory iterator promises no order, so sorting keeps the list the same from one
    // machine to the next.
    std::sort(out.begin(), out.end());
    return out;
}

PlayOutcome PlayFile(const std::string& file, bool trace = false) {
    PlayRequest request;
    request.scenesFolder = DefaultScenesFolder();
    request.playthroughFile = request.scenesFolder / "playthroughs" / file;
    request.options.trace = trace;
    return Play(request);
}

TEST(ControlsPlaythroughs, TheControlsCoverEachControlAndGiveTheSameTraceTwice) {
    const std::vector<std::string> files = PlaythroughFiles();
    for (const char* name : {"controls_button.json", "controls_knob.json", "controls_lever.json",
                             "controls_slider.json", "controls_joystick.json"}) {
        SCOPED_TRACE(name);
        // A fatal assertion here ends the whole test, so controls later in the list are not played
        // once one file is missing.
        ASSERT_NE(std::find(files.begin(), files.end(), name), files.end());
        const PlayOutcome first = PlayFile(name, /*trace=*/true);
        const PlayOutcome second = PlayFile(name, /*trace=*/true);
        ASSERT_EQ(first.exitCode, 0) << first.run.failure;
        EXPECT_EQ(first.run.OutputText(), second.run.OutputText());
    }
}

TEST(ControlsPlaythroughs, AWrongExpectedValueFailsAtThatStep) {
    // The knob's first turn expected one frame too far: the run must fail there.
    const std::filesystem::path dir = testing::MakeScratchFolder("keyhole_controls_wrong_");
    const std::filesystem::path file = dir / "controls_wrong.json";
    {
        // The inner block closes the stream at its end, which puts the whole text on disk before
        // Play reads the file.
        std::ofstream out(file);
        out << R"({"scene": "controls_gallery", "steps": [
            {"do": "grab", "hand": "right", "object": "Rotary Knob", "frames": 10},
            {"do": "orbit", "hand": "right", "angle": 10, "frames": 1},
            {"expect": "field", "object": "Rotary Knob", "component": "XRKnob", "field": "Value", "equals": 0.6111}
        ]})";
    }
    PlayRequest request;
    request.scenesFolder = DefaultScenesFolder();
    request.playthroughFile = file;
    const PlayOutcome o = Play(request);
    // The outcome already holds all that the checks below read, so the folder can go first and a
    // failed check leaves nothing behind.
    std::filesystem::remove_all(dir);
    EXPECT_EQ(o.exitCode, 1);
    // Steps count from zero: grab is 0, orbit is 1 and the expectation is 2.
    EXPECT_NE(o.run.failure.find("FAILED steps[2]"), std::string::npos) << o.run.failure;
    EXPECT_NE(o.run.failure.find("but Value is 0.555"), std::string::npos) << o.run.failure;
}

}  // namespace
}  // namespace keyhole
