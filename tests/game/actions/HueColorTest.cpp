// The colour maths of the hue actions: colours from a hue, and hue changes that keep
// saturation and brightness.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "game/actions/HueColor.h"

namespace keyhole {
namespace {

// Two tables drive two parameterised tests: one builds a colour from hue, saturation and value,
// the other gives an existing colour a new hue. Each row runs as its own named test and hands its
// result to this helper, which compares red, green, blue and alpha within 1e-4, because hues such
// as 1/6 are not exact in float. The checks do not stop at the first mismatch, so one run shows
// every wrong channel with the row's name.
void ExpectColor(const Color& got, const Color& want, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, 1e-4f) << what;
    EXPECT_NEAR(got.g, want.g, 1e-4f) << what;
    EXPECT_NEAR(got.b, want.b, 1e-4f) << what;
    EXPECT_NEAR(got.a, want.a, 1e-4f) << what;
}

struct HueCase {
    const char* name;
    float hue, saturation, value;
    Color want;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside HueCase;
// failures then print the row's name.
void PrintTo(const HueCase& c, std::ostream* os) {
    *os << c.name;
}

// Hue 1/12 lies halfway through the sixth from red to yellow, so green is 0.5 there. Both ends of
// the range are red, so -3 clamped to 0 and 7 clamped to 1 give the same colour.
const HueCase kHueCases[] = {
    {"RedAtDefaultBrightness", 0.0f, 1.0f, 0.5f, {0.5f, 0, 0, 1}},
    {"HueOneIsRedToo", 1.0f, 1.0f, 0.5f, {0.5f, 0, 0, 1}},
    {"BelowZeroClampsToRed", -3.0f, 1.0f, 0.5f, {0.5f, 0, 0, 1}},
    {"AboveOneClampsToRed", 7.0f, 1.0f, 0.5f, {0.5f, 0, 0, 1}},
    {"Cyan", 0.5f, 1.0f, 1.0f, {0, 1, 1, 1}},
    {"Yellow", 1.0f / 6.0f, 1.0f, 1.0f, {1, 1, 0, 1}},
    {"Green", 1.0f / 3.0f, 1.0f, 1.0f, {0, 1, 0, 1}},
    {"Blue", 2.0f / 3.0f, 1.0f, 1.0f, {0, 0, 1, 1}},
    {"Magenta", 5.0f / 6.0f, 1.0f, 1.0f, {1, 0, 1, 1}},
    {"Orange", 1.0f / 12.0f, 1.0f, 1.0f, {1, 0.5f, 0, 1}},
    {"HalfSaturated", 0.0f, 0.5f, 1.0f, {1, 0.5f, 0.5f, 1}},
    {"NoSaturationIsGrey", 0.3f, 0.0f, 0.25f, {0.25f, 0.25f, 0.25f, 1}},
    {"BlackAtZeroBrightness", 0.5f, 1.0f, 0.0f, {0, 0, 0, 1}},
    {"BrightnessAboveOneIsNotClipped", 0.5f, 1.0f, 2.0f, {0, 2, 2, 1}},
    {"NanHueCountsAsRed", std::nanf(""), 1.0f, 1.0f, {1, 0, 0, 1}},
};

class ColorOfHueCase : public ::testing::TestWithParam<HueCase> {};

TEST_P(ColorOfHueCase, GivesTheHexconeColour) {
    const HueCase& c = GetParam();
    ExpectColor(ColorOfHue(c.hue, c.saturation, c.value), c.want, c.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, ColorOfHueCase, ::testing::ValuesIn(kHueCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct WithHueCase {
    const char* name;
    Color from;
    float hue;
    Color want;
};

void PrintTo(const WithHueCase& c, std::ostream* os) {
    *os << c.name;
}

const WithHueCase kWithHueCases[] = {
    {"RedToCyan", {1, 0, 0, 1}, 0.5f, {0, 1, 1, 1}},
    {"GreyStaysGrey", {0.5f, 0.5f, 0.5f, 1}, 0.5f, {0.5f, 0.5f, 0.5f, 1}},
    {"WhiteStaysWhite", {1, 1, 1, 1}, 0.75f, {1, 1, 1, 1}},
    {"AlphaBecomesOne", {1, 0, 0, 0.5f}, 1.0f / 3.0f, {0, 1, 0, 1}},
    {"KeepsSaturationAndBrightness", {0.4f, 0.2f, 0.2f, 1}, 0.5f, {0.2f, 0.4f, 0.4f, 1}},
    {"HueClampedAbove", {0, 0, 0.8f, 1}, 4.0f, {0.8f, 0, 0, 1}},
    {"HueClampedBelow", {0, 0.6f, 0, 1}, -1.0f, {0.6f, 0, 0, 1}},
    {"BlackStaysBlack", {0, 0, 0, 1}, 0.5f, {0, 0, 0, 1}},
    {"BrightColourKeepsItsBrightness", {2, 0, 0, 1}, 0.5f, {0, 2, 2, 1}},
};

class WithHueColor : public ::testing::TestWithParam<WithHueCase> {};

TEST_P(WithHueColor, ChangesOnlyTheHue) {
    const WithHueCase& c = GetParam();
    ExpectColor(WithHue(c.from, c.hue), c.want, c.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, WithHueColor, ::testing::ValuesIn(kWithHueCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keyhole
