// SPDX-License-Identifier: MIT
// The fast pass against the plain per-pixel filter, over every colour.
#include "hsl.h"
#include "pixel_pass.h"
#include "sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

// Holds the fast pass to the plain filter on the full colour cube, once for each row of amounts.
// For one red value the callback fills a buffer with the 65,536 green and blue pairs, runs
// AdjustPixelsHSL over it in a single call and compares the result with AdjustPixelHSL pixel by
// pixel. Differences are counted, not asserted, so a failing row ends in one message with a sample
// colour.
struct Amounts {
    double saturation, lightness, hue;
};

filter::HSLAdjustment adjustmentOf(const Amounts& a)
{
    return filter::MakeHSLAdjustment(a.saturation, a.lightness, a.hue);
}

struct Mismatches {
    std::uint64_t count = 0;
    std::uint32_t first = 0xFFFFFFFF;   // 0x00RRGGBB of one colour that differs
    Mismatches& operator+=(const Mismatches& o)
    {
        // Must come before the addition: once count has grown, an empty left side could no longer
        // be told apart and its first would stay 0xFFFFFFFF.
        if (count == 0)
            first = o.first;
        count += o.count;
        return *this;
    }
};

// How a sweep hands its colours to the fast pass.
struct Feed {
    // Amounts the calling thread's tables are made for just before, as after
    // the slider's previous release; none: the thread's first call.
    std::optional<Amounts> before;
    // Runs of 1 to 131 pixels, of every length modulo 8, rather than one call.
    bool shortRuns = false;
};

// The 65,536 colours of one red value, with byte 3 set to something that must survive.
std::vector<std::uint8_t> coloursOf(std::uint8_t red)
{
    std::vector<std::uint8_t> pixels(65536 * 4);
    for (std::size_t i = 0; i < 65536; ++i) {
        pixels[4 * i] = static_cast<std::uint8_t>(i);            // blue
        pixels[4 * i + 1] = static_cast<std::uint8_t>(i >> 8);   // green
        pixels[4 * i + 2] = red;
        pixels[4 * i + 3] = static_cast<std::uint8_t>(i * 7);
    }
    return pixels;
}

Mismatches sweepFastPass(const Amounts& a, const Feed& feed)
{
    const auto adjustment = adjustmentOf(a);
    return filtertest::sweepAllColours<Mismatches>([&](std::uint8_t red, Mismatches& m) {
        std::vector<std::uint8_t> pixels = coloursOf(red);
        if (feed.before) {
            std::vector<std::uint8_t> earlier = pixels;
            filter::AdjustPixelsHSL(earlier, adjustmentOf(*feed.before));
        }
        if (feed.shortRuns) {
            std::size_t at = 0;
            for (unsigned k = 0; at < 65536; ++k) {
                const std::size_t run = std::min<std::size_t>(1 + (k * 37 + red) % 131, 65536 - at);
                filter::AdjustPixelsHSL(std::span(pixels).subspan(4 * at, 4 * run), adjustment);
                at += run;
            }
        } else {
            filter::AdjustPixelsHSL(pixels, adjustment);
        }
        for (std::size_t i = 0; i < 65536; ++i) {
            const auto blue = static_cast<std::uint8_t>(i), green = static_cast<std::uint8_t>(i >> 8);
            const auto want = filter::AdjustPixelHSL(red, green, blue, adjustment);
            const std::uint8_t* p = &pixels[4 * i];
            if (p[0] != want.blue || p[1] != want.green || p[2] != want.red ||
                p[3] != static_cast<std::uint8_t>(i * 7)) {
                if (m.count++ == 0)
                    m.first = std::uint32_t{red} << 16 | std::uint32_t(i);
            }
        }
    });
}

std::string describe(const Amounts& a)
{
    char text[128];
    std::snprintf(text, sizeof text, "saturation %.17g, lightness %.17g, hue %.17g", a.saturation, a.lightness,
                  a.hue);
    return text;
}

// ---- Each thread's first call, whole runs -----------------------------------

// Fixed seed, so a failing row can be run again.
std::vector<Amounts> amountsToCheck()
{
    std::vector<Amounts> rows;
    for (double s : {-100.0, 100.0})
        for (double l : {-100.0, 100.0})
            for (double h : {180.0, 540.0})
                rows.push_back({s, l, h});
    rows.push_back({0, 0, 360});
    rows.push_back({0, 0, 0});   // all three left out
    // The generator's sequence is fixed by the standard but the distribution's is not, so another
    // standard library may draw other rows.
    std::mt19937 random(1104);
    std::uniform_int_distribution<int> amount(-100, 100), hue(-180, 180);
    // Braces evaluate from left to right, which fixes the order of the three draws. The hue lands
    // in 180 to 540.
    for (int i = 0; i < 40; ++i)
        rows.push_back({double(amount(random)), double(amount(random)), double(hue(random) + 360)});
    return rows;
}

class FastPassExhaustive : public ::testing::TestWithParam<Amounts> {};

TEST_P(FastPassExhaustive, MatchesThePlainFilterOnEveryColour)
{
    const Amounts a = GetParam();
    const Mismatches found = sweepFastPass(a, Feed{});
    EXPECT_EQ(found.count, 0u) << describe(a) << "; first colour 0x" << std::hex << found.first;
}
INSTANTIATE_TEST_SUITE_P(Amounts, FastPassExhaustive, ::testing::ValuesIn(amountsToCheck()),
                         [](const ::testing::TestParamInfo<Amounts>& row) {
                             // Printed names let one failing row be run again on its own.
                             // m for minus: test names take letters, digits and _ only.
                             const int sat = static_cast<int>(row.param.saturation);
                             const int lig = static_cast<int>(row.param.lightness);
                             char name[64];
                             std::snprintf(name, sizeof name, "sat%s%d_lig%s%d_hue%d_%zu", sat < 0 ? "m" : "",
                                           sat < 0 ? -sat : sat, lig < 0 ? "m" : "", lig < 0 ? -lig : lig,
                                           static_cast<int>(row.param.hue), row.index);
                             return std::string(name);
                         });

// ---- As the tool calls it ---------------------------------------------------

// The n-th double below x.
double ulpsBelow(double x, int n)
{
    while (n-- > 0)
        x = std::nextafter(x, 0.0);
    return x;
}

// Tables made for the previous release, one amount moved since, in runs of
// every length or in whole runs. A hue shift a few units in the last place
// below a hue where two channels change rows lets roundings put two
// channels, or none, on a slope for the colours whose hue brings them there:
// hue 0 for a hair below 60, 180 or 240; three hues for 5 units below 30,
// two for 2 units below 45. Those take the plain road inside the pass, which
// no whole shift reaches.
struct ReleaseCase {
    const char* name;
    Amounts before, after;
    bool shortRuns = true;
};
class FastPassAfterReleaseExhaustive : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(FastPassAfterReleaseExhaustive, MatchesThePlainFilterOnEveryColour)
{
    const ReleaseCase c = GetParam();
    const Mismatches found = sweepFastPass(c.after, Feed{c.before, c.shortRuns});
    EXPECT_EQ(found.count, 0u) << describe(c.after) << " after " << describe(c.before) << "; first colour 0x"
                               << std::hex << found.first;
}
INSTANTIATE_TEST_SUITE_P(Releases, FastPassAfterReleaseExhaustive, ::testing::Values(
    ReleaseCase{"HueHairBelow60", {12.5, -7.25, 60}, {12.5, -7.25, ulpsBelow(60, 1)}},
    ReleaseCase{"HueHairBelow180", {-40, 30, 180}, {-40, 30, ulpsBelow(180, 1)}},
    ReleaseCase{"HueHairBelow240", {0, 0, 400}, {0, 0, ulpsBelow(240, 1)}},
    ReleaseCase{"HueFiveBelow30", {33.3, 0, 30}, {33.3, 0, ulpsBelow(30, 5)}},
    ReleaseCase{"HueTwoBelow45", {70, -70.5, 360}, {70, -70.5, ulpsBelow(45, 2)}},
    // Whole runs: the tables made just before are made again for the new
    // amounts rather than emptied, as after a render of the same picture.
    ReleaseCase{"SaturationMoves", {-12.5, 40, 405.5}, {66.6, 40, 405.5}, false},
    ReleaseCase{"LightnessMoves", {20, 99.9, 321.25}, {20, -0.1, 321.25}, false},
    ReleaseCase{"HueMoves", {-30, 15, 271}, {-30, 15, 423.75}, false}),
    [](const auto& row) { return std::string(row.param.name); });

}   // namespace
