// SPDX-License-Identifier: MIT
// Statistics of the per-pixel filter over every colour.
#include "hsl.h"
#include "sweep.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Runs the per-pixel filter over the full colour cube and counts where its rounding shows. The
// sweep hands a callback one red value and a stats object; the callback walks the 65,536 green and
// blue pairs and counts, and operator+= adds partial counts together. A test then compares the
// totals with exact numbers, so a change in the filter's arithmetic shows even where single pixels
// still look right.
struct IdentityStats {
    std::uint64_t changed = 0;
    std::uint64_t notMiddleOneLower = 0;
    IdentityStats& operator+=(const IdentityStats& o)
    {
        changed += o.changed;
        notMiddleOneLower += o.notMiddleOneLower;
        return *this;
    }
};

// The channel strictly between the other two, or -1.
int middleChannel(int r, int g, int b)
{
    // The product is negative exactly when r lies strictly between g and b. For 188, 99, 138 it is
    // the blue test that succeeds: (138 - 188) * (138 - 99) = -1950. Two equal channels give a
    // zero or positive product, so none is picked.
    if ((r - g) * (r - b) < 0)
        return 0;
    if ((g - r) * (g - b) < 0)
        return 1;
    if ((b - r) * (b - g) < 0)
        return 2;
    return -1;
}

// Takes ties as between, unlike middleChannel. The remainder picks the other two channels: 0 and 1
// for k = 2.
bool between(const int (&c)[3], int k)
{
    const int a = c[(k + 1) % 3], b = c[(k + 2) % 3];
    return (a <= c[k] && c[k] <= b) || (b <= c[k] && c[k] <= a);
}

TEST(ExhaustivePixel, AllAmountsZeroLowerOnlyTheMiddleChannelByOne)
{
    const auto none = filter::MakeHSLAdjustment(0, 0, 360);
    const auto stats = filtertest::sweepAllColours<IdentityStats>([&](std::uint8_t red, IdentityStats& s) {
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                const auto out = filter::AdjustPixelHSL(red, static_cast<std::uint8_t>(g),
                                                        static_cast<std::uint8_t>(b), none);
                const int in[3] = {red, g, b};
                const int got[3] = {out.red, out.green, out.blue};
                if (in[0] == got[0] && in[1] == got[1] && in[2] == got[2])
                    continue;
                ++s.changed;
                const int middle = middleChannel(red, g, b);
                // A changed colour with two equal channels has no middle, so it counts as a breach
                // of the rule.
                bool ok = middle >= 0;
                for (int c = 0; c < 3 && ok; ++c)
                    ok = got[c] == (c == middle ? in[c] - 1 : in[c]);
                if (!ok)
                    ++s.notMiddleOneLower;
            }
    });
    EXPECT_EQ(stats.changed, 6'403'002u);
    EXPECT_EQ(stats.notMiddleOneLower, 0u);
}

struct HalfTurnStats {
    std::uint64_t differ = 0, lowerUnder540 = 0, higherUnder540 = 0, other = 0;
    HalfTurnStats& operator+=(const HalfTurnStats& o)
    {
        differ += o.differ;
        lowerUnder540 += o.lowerUnder540;
        higherUnder540 += o.higherUnder540;
        other += o.other;
        return *this;
    }
};

TEST(ExhaustivePixel, HalfTurnEitherWayDiffersOnlyInTheMiddleChannel)
{
    // The two shifts are one full turn apart, so the results should agree but for the rounding of
    // the hue sum.
    const auto back = filter::MakeHSLAdjustment(0, 0, 180);
    const auto forth = filter::MakeHSLAdjustment(0, 0, 540);
    const auto stats = filtertest::sweepAllColours<HalfTurnStats>([&](std::uint8_t red, HalfTurnStats& s) {
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                const auto green = static_cast<std::uint8_t>(g), blue = static_cast<std::uint8_t>(b);
                const auto a = filter::AdjustPixelHSL(red, green, blue, back);
                const auto c = filter::AdjustPixelHSL(red, green, blue, forth);
                if (a == c)
                    continue;
                ++s.differ;
                const int x[3] = {a.red, a.green, a.blue};
                const int y[3] = {c.red, c.green, c.blue};
                int changedChannels = 0, step = 0, channel = -1;
                for (int k = 0; k < 3; ++k)
                    if (x[k] != y[k]) {
                        ++changedChannels;
                        // Counted from 180 to 540: the colour 0, 1, 27 gives 27, 25, 0 and then
                        // 27, 26, 0, so channel 1 has step +1 and goes to higherUnder540.
                        step = y[k] - x[k];
                        channel = k;
                    }
                // The channel that differs lies between the other two in both results.
                const bool middle = channel >= 0 && between(x, channel) && between(y, channel);
                // Breaches are taken out first, so lower, higher and other add up to differ.
                if (changedChannels != 1 || !middle || (step != 1 && step != -1))
                    ++s.other;
                else if (step < 0)
                    ++s.lowerUnder540;
                else
                    ++s.higherUnder540;
            }
    });
    EXPECT_EQ(stats.differ, 3'458'088u);
    EXPECT_EQ(stats.lowerUnder540, 2'312'760u);
    EXPECT_EQ(stats.higherUnder540, 1'145'328u);
    EXPECT_EQ(stats.other, 0u);
}

}   // namespace
