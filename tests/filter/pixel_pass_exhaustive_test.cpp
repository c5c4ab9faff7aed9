// SPDX-License-Identifier: MIT
// The fast pass against the plain per-pixel filter, over every colour.
#include "hsl.h"
#include "pixel_pass.h"
#include "sweep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <random>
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
    const auto adjustment = filter::MakeHSLAdjustment(a.saturation, a.lightness, a.hue);
    const auto found = filtertest::sweepAllColours<Mismatches>([&](std::uint8_t red, Mismatches& m) {
        std::vector<std::uint8_t> pixels(65536 * 4);
        for (std::size_t i = 0; i < 65536; ++i) {
            pixels[4 * i] = static_cast<std::uint8_t>(i);          // blue
            pixels[4 * i + 1] = static_cast<std::uint8_t>(i >> 8);   // green
            pixels[4 * i + 2] = red;
            // A pattern that the pass must leave in place, checked below with the colours.
            pixels[4 * i + 3] = static_cast<std::uint8_t>(i * 7);
        }
        filter::AdjustPixelsHSL(pixels, adjustment);
        for (std::size_t i = 0; i < 65536; ++i) {
            const auto blue = static_cast<std::uint8_t>(i), green = static_cast<std::uint8_t>(i >> 8);
            const auto want = filter::AdjustPixelHSL(red, green, blue, adjustment);
            const std::uint8_t* p = &pixels[4 * i];
            if (p[0] != want.blue || p[1] != want.green || p[2] != want.red ||
                p[3] != static_cast<std::uint8_t>(i * 7)) {
                // The index already holds green and blue, so red 0x12 with i 0x3456 is recorded as
                // 0x123456.
                if (m.count++ == 0)
                    m.first = std::uint32_t{red} << 16 | std::uint32_t(i);
            }
        }
    });
    EXPECT_EQ(found.count, 0u) << "saturation " << a.saturation << ", lightness " << a.lightness
                               << ", hue " << a.hue << "; first colour 0x" << std::hex << found.first;
}
// The index at the end keeps names unique, as GoogleTest requires, even if two random rows are
// equal.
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

}   // namespace
