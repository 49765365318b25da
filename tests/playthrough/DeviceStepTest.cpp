// The device step: a tracked device connects and disconnects during a run.
#include <gtest/gtest.h>

#include <string>

#include "playthrough/Playthrough.h"
#include "playthrough/steps/input/InputSteps.h"

namespace keyhole {
namespace {

// Parsing alone is tested here; no engine is made. The second step leaves out "connected" to show
// the default.
TEST(DeviceStep, NamesANodeAndWhatItBecomes) {
    const PlaythroughParse ok = ParsePlaythrough(
        R"({"steps": [{"do": "device", "node": "RightHand", "connected": false}, {"do": "device", "node": "Head"}]})",
        "d.json");
    // This has to stop the test on failure, because the next line dereferences the parsed
    // playthrough.
    ASSERT_TRUE(ok.Ok()) << (ok.errors.empty() ? "" : ok.errors.front());
    const auto& steps = ok.playthrough->steps;
    // The node name is turned into a number while parsing: "RightHand" becomes 5 and "Head"
    // becomes 3. Describe() goes the other way and prints the name.
    EXPECT_EQ(steps[0]->As<DeviceStep>().deviceNode, 5);
    EXPECT_FALSE(steps[0]->As<DeviceStep>().deviceConnected);
    EXPECT_EQ(steps[1]->As<DeviceStep>().deviceNode, 3);
    EXPECT_TRUE(steps[1]->As<DeviceStep>().deviceConnected) << "connects by default";
    EXPECT_EQ(steps[0]->Describe(), "disconnect the device at RightHand");
}

TEST(DeviceStep, AnUnknownNodeIsReportedWithASuggestion) {
    const PlaythroughParse bad =
        ParsePlaythrough(R"({"steps": [{"do": "device", "node": "RightHnad"}]})", "d.json");
    // Stopping here when the parse unexpectedly succeeds keeps front() from being called on an
    // empty error list.
    ASSERT_FALSE(bad.Ok());
    EXPECT_NE(bad.errors.front().find("steps[0].node: names no tracked node — did you mean 'RightHand'?"),
              std::string::npos)
        << bad.errors.front();
}

}  // namespace
}  // namespace keyhole
