// SPDX-License-Identifier: MIT
// The fast pass on runs of pixels: what it keeps between calls must never
// leak from one set of amounts into the next, and it touches only colour.
#include "hsl.h"
#include "pixel_pass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Amounts {
    double saturation, lightness, hue;
};

// A spread of colours, with byte 3 set to something that must survive.
std::vector<std::uint8_t> sampleColours()
{
    std::vector<std::uint8_t> bytes;
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7)
                for (int v : {b, g, r, (r ^ g ^ b) & 0xFF})
                    bytes.push_back(static_cast<std::uint8_t>(v));
    return bytes;
}

// Each call in order, one amount changed at a time and then back again.
struct SequenceCase {
    const char* name;
    std::vector<Amounts> calls;
};
class PixelPassSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(PixelPassSequence, EachCallMatchesThePlainFilter)
{
    const std::vector<std::uint8_t> colours = sampleColours();
    for (const Amounts& a : GetParam().calls) {
        const auto adjustment = filter::MakeHSLAdjustment(a.saturation, a.lightness, a.hue);
        std::vector<std::uint8_t> fast = colours, plain = colours;
        filter::AdjustPixelsHSL(fast, adjustment);
        filter::AdjustPixelsHSLPlain(plain, adjustment);
        ASSERT_EQ(fast, plain) << "saturation " << a.saturation << ", lightness " << a.lightness
                               << ", hue " << a.hue;
    }
}
INSTANTIATE_TEST_SUITE_P(Calls, PixelPassSequence, ::testing::Values(
    SequenceCase{"SaturationMoves", {{0, 0, 360}, {40, 0, 360}, {-100, 0, 360}, {0, 0, 360}}},
    SequenceCase{"LightnessMoves", {{10, 0, 300}, {10, 77, 300}, {10, -3, 300}, {10, 0, 300}}},
    SequenceCase{"HueMoves", {{-20, 30, 360}, {-20, 30, 361}, {-20, 30, 180}, {-20, 30, 540}, {-20, 30, 360}}},
    SequenceCase{"AllMove", {{100, 100, 540}, {-100, -100, 180}, {0, 0, 0}, {100, 100, 540}}},
    SequenceCase{"OddAmounts", {{0.5, -0.25, 400.125}, {1e300, -1e300, -7e9}, {0, 0, 1e-300}}}),
    [](const auto& row) { return std::string(row.param.name); });

struct LengthCase {
    std::size_t bytes;
};
class PixelPassLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(PixelPassLength, LeavesATrailingPartOfAPixelAlone)
{
    const std::size_t n = GetParam().bytes;
    std::vector<std::uint8_t> fast(n), plain(n);
    for (std::size_t i = 0; i < n; ++i)
        fast[i] = plain[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const auto adjustment = filter::MakeHSLAdjustment(60, -10, 420);
    filter::AdjustPixelsHSL(fast, adjustment);
    filter::AdjustPixelsHSLPlain(plain, adjustment);
    EXPECT_EQ(fast, plain);
    for (std::size_t i = n / 4 * 4; i < n; ++i)
        EXPECT_EQ(fast[i], static_cast<std::uint8_t>(i * 37 + 11)) << i;
}
INSTANTIATE_TEST_SUITE_P(Runs, PixelPassLength, ::testing::Values(
    LengthCase{0}, LengthCase{3}, LengthCase{4}, LengthCase{4 * 256 + 2}, LengthCase{4 * 257}));

}   // namespace
