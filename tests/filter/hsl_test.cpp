// SPDX-License-Identifier: MIT
// The per-pixel filter, bit for bit, on the cases where a last bit decides a byte.
#include "hsl.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

namespace filter {
// Checks the filter's stages one by one against tables of exact results: RGB to HSL, HSL to RGB,
// the making of an adjustment from the user's amounts, and the whole path for one pixel. Doubles
// are compared without tolerance, because channels are truncated to bytes and a last bit can move
// a byte by one. The final suite feeds in amounts out of range and expects the bytes of ordinary
// ones. PrintTo sits in the namespace of RGBBytes so that GoogleTest finds it by argument lookup,
// and it widens the channels so they print as numbers, not characters.
void PrintTo(const RGBBytes& c, std::ostream* os)
{
    *os << '(' << int{c.red} << ", " << int{c.green} << ", " << int{c.blue} << ')';
}
}   // namespace filter

namespace {

using filter::HSLColor;
using filter::RGBBytes;

// The largest double under x. It gives the last position before an interval's end, where a wrong
// comparison or rounding would show.
double below(double x)
{
    return std::nextafter(x, -std::numeric_limits<double>::infinity());
}

// ---- RGB to HSL -------------------------------------------------------------

struct ToHslCase {
    std::uint8_t red, green, blue;
    double hue, sat, lig;
};
class RgbToHsl : public ::testing::TestWithParam<ToHslCase> {};

TEST_P(RgbToHsl, GivesTheStoredDoubles)
{
    const ToHslCase c = GetParam();
    const HSLColor hsl = filter::RGBToHSL(c.red, c.green, c.blue);
    const auto where = ::testing::Message() << int{c.red} << ", " << int{c.green} << ", " << int{c.blue};
    // The hue is compared by its bits, since EXPECT_EQ on doubles takes -0.0 and 0.0 for equal.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(hsl.hue), std::bit_cast<std::uint64_t>(c.hue)) << where << " hue " << hsl.hue;
    EXPECT_EQ(hsl.sat, c.sat) << where;
    EXPECT_EQ(hsl.lig, c.lig) << where;
}
// Lightness is half the sum of the largest and smallest channel. Saturation is 255 times their
// difference, divided by that sum or by 510 minus it, whichever is smaller. So 100, 50, 50 gives
// 255 * 50 / 150 = 85, and 205, 155, 155 gives 255 * 50 / (510 - 360) = 85. The rows from 149 to
// 151 sit on both sides of the switch at 127.5.
INSTANTIATE_TEST_SUITE_P(Colours, RgbToHsl, ::testing::Values(
    ToHslCase{0, 0, 0, 0, 0, 0},
    ToHslCase{255, 255, 255, 0, 0, 255},
    ToHslCase{128, 128, 128, 0, 0, 128},
    ToHslCase{255, 0, 0, 0, 255, 127.5},
    ToHslCase{0, 255, 0, 120, 255, 127.5},
    ToHslCase{0, 0, 255, 240, 255, 127.5},
    ToHslCase{255, 255, 0, 60, 255, 127.5},
    ToHslCase{0, 255, 255, 180, 255, 127.5},
    ToHslCase{255, 0, 255, 300, 255, 127.5},
    ToHslCase{128, 0, 0, 0, 255, 64},
    ToHslCase{200, 200, 100, 60, 121.42857142857143, 150},
    ToHslCase{100, 200, 200, 180, 121.42857142857143, 150},
    ToHslCase{200, 100, 200, 300, 121.42857142857143, 150},
    ToHslCase{255, 0, 1, 359.7647058823529, 255, 127.5},
    ToHslCase{11, 0, 9, 310.9090909090909, 255, 5.5},
    ToHslCase{4, 7, 0, 85.71428571428571, 255, 3.5},
    ToHslCase{100, 50, 50, 0, 85, 75},
    ToHslCase{205, 155, 155, 0, 85, 180},
    ToHslCase{149, 105, 105, 0, 44.173228346456696, 127},
    ToHslCase{150, 106, 106, 0, 44.173228346456696, 128},
    ToHslCase{150, 105, 105, 0, 45, 127.5},
    ToHslCase{151, 105, 105, 0, 46.181102362204726, 128},
    ToHslCase{128, 127, 127, 0, 1, 127.5},
    ToHslCase{127, 128, 127, 120, 1, 127.5}));

// ---- HSL to RGB -------------------------------------------------------------

struct ChannelCase {
    double t, value;
};
class HueToChannelBounds : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(HueToChannelBounds, FullSpan)
{
    const ChannelCase c = GetParam();
    const double value = filter::HueToChannel(c.t, 0, 255, 255);
    // Exact bits matter here: 254.99999999999997 would be cut to 254 where 255.0 stays 255.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value))
        << "t " << c.t << " gives " << value;
}
// The channel rises up to 60, stays full up to 180, falls up to 240 and is 0 from there. At 30 it
// is 255 * 30 / 60 = 127.5; at 210 the falling side gives the same value but for its last bit.
INSTANTIATE_TEST_SUITE_P(Intervals, HueToChannelBounds, ::testing::Values(
    ChannelCase{0, 0.0},
    ChannelCase{below(60), 254.99999999999997},
    ChannelCase{60, 255.0},
    ChannelCase{below(180), 255.0},
    ChannelCase{180, 255.0},
    ChannelCase{below(240), 1.3497341265489293e-13},
    ChannelCase{240, 0.0},
    ChannelCase{360, 0.0},
    ChannelCase{30, 127.5},                   // green at hue 30
    ChannelCase{210, 127.50000000000001}));   // red at hue 90

// m2 takes its first formula below lightness 127.5 and its second from there
// on. At 127.5 itself both give the same bytes, so the bounds are checked.
struct BoundsCase {
    double sat, lig;
    double m1, m2, dm;
};
class ChannelBoundsAtHalf : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(ChannelBoundsAtHalf, TakeTheFormulaOfTheirSide)
{
    const BoundsCase c = GetParam();
    const filter::ChannelBounds b = filter::MakeChannelBounds(c.sat, c.lig);
    const auto where = ::testing::Message() << "sat " << c.sat << ", lig " << c.lig;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(b.m2), std::bit_cast<std::uint64_t>(c.m2)) << where << " m2 " << b.m2;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(b.m1), std::bit_cast<std::uint64_t>(c.m1)) << where << " m1 " << b.m1;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(b.dm), std::bit_cast<std::uint64_t>(c.dm)) << where << " dm " << b.dm;
}
INSTANTIATE_TEST_SUITE_P(Threshold, ChannelBoundsAtHalf, ::testing::Values(
    // The first formula would give m2 = 127.64999999999999.
    BoundsCase{0.3, 127.5, 127.34999999999999, 127.65000000000001, 0.30000000000001137},
    BoundsCase{0.3, below(127.5), 127.34999999999999, 127.64999999999998, 0.29999999999998295},
    // Just below, the first formula's m2 truncates to 254 where the second's would give 255.
    BoundsCase{255, below(127.5), 0, 254.99999999999997, 254.99999999999997},
    // Just above, the first formula would give m2 = 255.00000000000003, out of range.
    BoundsCase{255, std::nextafter(127.5, 255.0), 2.8421709430404007e-14, 255, 254.99999999999997}));

struct ToRgbCase {
    double hue, sat, lig;
    RGBBytes bytes;
};
class HslToRgb : public ::testing::TestWithParam<ToRgbCase> {};

TEST_P(HslToRgb, TruncatesEachChannel)
{
    const ToRgbCase c = GetParam();
    EXPECT_EQ(filter::HSLToRGB({c.hue, c.sat, c.lig}), c.bytes)
        << "hue " << c.hue << ", sat " << c.sat << ", lig " << c.lig;
}
// For 0, 100, 100 the high end is 100 * (255 + 100) / 255 = 139.2 and the low end 200 - 139.2 =
// 60.8, cut to 139 and 60. Rounding to nearest would give 61 and fail the row.
INSTANTIATE_TEST_SUITE_P(Colours, HslToRgb, ::testing::Values(
    // Grey: the truncated lightness, whatever the hue.
    ToRgbCase{200, 0, 0, {0, 0, 0}},
    ToRgbCase{10, 0, 99.9, {99, 99, 99}},
    ToRgbCase{0, 0, 127.5, {127, 127, 127}},
    ToRgbCase{359, 0, 255, {255, 255, 255}},
    // The grey test is exact: a tiny saturation is a colour.
    ToRgbCase{0, 0x1p-40, 100, {100, 99, 99}},
    ToRgbCase{77, 200, 0, {0, 0, 0}},
    ToRgbCase{123, 0.5, 255, {255, 255, 255}},
    ToRgbCase{0, 255, 127.5, {255, 0, 0}},
    ToRgbCase{60, 255, 127.5, {255, 255, 0}},
    ToRgbCase{120, 255, 127.5, {0, 255, 0}},
    ToRgbCase{180, 255, 127.5, {0, 255, 255}},
    ToRgbCase{240, 255, 127.5, {0, 0, 255}},
    ToRgbCase{300, 255, 127.5, {255, 0, 255}},
    ToRgbCase{30, 255, 127.5, {255, 127, 0}},
    ToRgbCase{90, 255, 127.5, {127, 255, 0}},
    ToRgbCase{0, 100, 100, {139, 60, 60}},
    ToRgbCase{3, 85, 10, {13, 6, 6}},   // green is 6.999999999999999
    // Positions that round to 360: red wraps to 0, blue stays at 360.
    ToRgbCase{239.99999999999997, 255, 127.5, {0, 0, 255}},
    ToRgbCase{119.99999999999999, 255, 127.5, {0, 255, 0}},
    ToRgbCase{0, 0.3, 127.5, {127, 127, 127}}));

// ---- Adjustment -------------------------------------------------------------

struct AmountCase {
    double amount, offset;
};
class AdjustmentAmount : public ::testing::TestWithParam<AmountCase> {};

TEST_P(AdjustmentAmount, ScalesOntoTheByteRange)
{
    const AmountCase c = GetParam();
    // The negated amount goes in as lightness, so one row checks both offsets and both signs. The
    // 400 must come through unfolded.
    const filter::HSLAdjustment a = filter::MakeHSLAdjustment(c.amount, -c.amount, 400);
    EXPECT_EQ(a.satAdd, c.offset);
    EXPECT_EQ(a.ligAdd, -c.offset);
    EXPECT_EQ(a.hueShift, 400);
}
// An offset is the amount times 127 / 100, so 50 gives 63.5 and the ends give 127 either way.
INSTANTIATE_TEST_SUITE_P(Ends, AdjustmentAmount, ::testing::Values(
    AmountCase{-100, -127}, AmountCase{100, 127}, AmountCase{50, 63.5}, AmountCase{0, 0},
    AmountCase{10, 12.7}));

// The scaled values reach about 2^69, too much for 64 bits. The __extension__ keeps pedantic
// builds from warning about the type.
__extension__ using Int128 = __int128;

// |100·v − 127·amount| scaled by 2^52, exact for |v| from 1 to 2^10 and for 0.
Int128 scaledError(double v, int amount)
{
    // A double of magnitude 1 or more has no bits below 2^-52, so the scaled value is whole and
    // the cast drops nothing.
    const auto scaled = static_cast<Int128>(std::ldexp(v, 52));
    const Int128 error = 100 * scaled - Int128{127} * amount * (Int128{1} << 52);
    return error < 0 ? -error : error;
}

TEST(AdjustmentAmounts, EveryWholeAmountIsTheNearestDouble)
{
    for (int amount = -100; amount <= 100; ++amount) {
        const double offset = filter::MakeHSLAdjustment(amount, 0, 360).satAdd;
        // The neighbours of 0 are so small that scaledError would cut them to 0, so this amount is
        // checked directly.
        if (amount == 0) {
            EXPECT_EQ(offset, 0);
            continue;
        }
        // The 1e9 gives just the direction. If neither neighbour has a smaller error, the offset
        // is the double nearest to 1.27 times the amount.
        const double up = std::nextafter(offset, 1e9);
        const double down = std::nextafter(offset, -1e9);
        EXPECT_LE(scaledError(offset, amount), scaledError(up, amount)) << amount;
        EXPECT_LE(scaledError(offset, amount), scaledError(down, amount)) << amount;
    }
}

struct ShiftCase {
    double hue, shift;
};
class AdjustmentShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(AdjustmentShift, KeepsTheSlidersShiftAndFoldsOthersIntoOneTurn)
{
    const ShiftCase c = GetParam();
    EXPECT_EQ(filter::MakeHSLAdjustment(0, 0, c.hue).hueShift, c.shift) << c.hue;
}
// Shifts from 0 to just under 720 are kept as they are. Folding 540 to 180 would change bytes, as
// the rows for 0, 1, 27 in the pixel table show. Outside that range the shift is reduced to one
// turn, so -180 becomes 180, and a shift that is not finite becomes 0.
INSTANTIATE_TEST_SUITE_P(Amounts, AdjustmentShift, ::testing::Values(
    ShiftCase{180, 180}, ShiftCase{540, 540}, ShiftCase{0, 0}, ShiftCase{719, 719},
    ShiftCase{720, 0}, ShiftCase{1e300, std::fmod(1e300, 360.0)}, ShiftCase{-180, 180},
    ShiftCase{-720, 0}, ShiftCase{std::numeric_limits<double>::quiet_NaN(), 0},
    ShiftCase{std::numeric_limits<double>::infinity(), 0},
    ShiftCase{-std::numeric_limits<double>::infinity(), 0}));

struct PixelCase {
    RGBBytes in;
    double saturation, lightness, hueShift;
    RGBBytes out;
};
class AdjustPixel : public ::testing::TestWithParam<PixelCase> {};

TEST_P(AdjustPixel, GivesTheBytes)
{
    const PixelCase c = GetParam();
    const auto adjustment = filter::MakeHSLAdjustment(c.saturation, c.lightness, c.hueShift);
    EXPECT_EQ(filter::AdjustPixelHSL(c.in.red, c.in.green, c.in.blue, adjustment), c.out)
        << ::testing::PrintToString(c.in) << " sat " << c.saturation << " lig " << c.lightness << " hue " << c.hueShift;
}
constexpr RGBBytes kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};
constexpr RGBBytes kYellow{255, 255, 0}, kCyan{0, 255, 255}, kMagenta{255, 0, 255};
constexpr RGBBytes kBlack{0, 0, 0}, kWhite{255, 255, 255};
// Grey 128 at saturation 100 gets saturation 0 + 127. Its high end is 128 + 127 - 128 * 127 / 255
// = 191.25 and its low end 256 - 191.25 = 64.75, which gives 191, 64, 64. Blue shifted by 450
// lands on 240 + 450 - 360 = 330, between magenta and red, so its blue channel is 127.
INSTANTIATE_TEST_SUITE_P(Amounts, AdjustPixel, ::testing::Values(
    // All amounts 0: unchanged, or the middle channel one lower.
    PixelCase{kBlack, 0, 0, 360, kBlack}, PixelCase{kWhite, 0, 0, 360, kWhite},
    PixelCase{{128, 128, 128}, 0, 0, 360, {128, 128, 128}},
    PixelCase{kRed, 0, 0, 360, kRed}, PixelCase{kGreen, 0, 0, 360, kGreen},
    PixelCase{kBlue, 0, 0, 360, kBlue}, PixelCase{kYellow, 0, 0, 360, kYellow},
    PixelCase{kCyan, 0, 0, 360, kCyan}, PixelCase{kMagenta, 0, 0, 360, kMagenta},
    PixelCase{{188, 99, 138}, 0, 0, 360, {188, 99, 137}},
    PixelCase{{13, 212, 1}, 0, 0, 360, {12, 212, 1}},
    PixelCase{{0, 1, 7}, 0, 0, 360, {0, 0, 7}},
    // Lightness alone, and its clamps.
    PixelCase{kWhite, 0, -100, 360, {128, 128, 128}},
    PixelCase{kBlack, 0, 100, 360, {127, 127, 127}},
    PixelCase{kWhite, 0, 100, 360, kWhite}, PixelCase{kBlack, 0, -100, 360, kBlack},
    PixelCase{kRed, 0, 100, 360, {255, 254, 254}},
    PixelCase{kBlue, 0, 100, 360, {254, 254, 255}},
    PixelCase{kRed, 0, -100, 360, {1, 0, 0}},
    // Saturation alone: greys take hue 0, shifted.
    PixelCase{{128, 128, 128}, 100, 0, 360, {191, 64, 64}},
    PixelCase{{127, 127, 127}, 100, 0, 360, {190, 63, 63}},
    PixelCase{{64, 64, 64}, 100, 0, 360, {95, 32, 32}},
    PixelCase{{200, 200, 200}, 100, 0, 360, {227, 172, 172}},
    PixelCase{{1, 1, 1}, 100, 0, 360, {1, 0, 0}},
    PixelCase{kBlack, 100, 0, 360, kBlack}, PixelCase{kWhite, 100, 0, 360, kWhite},
    PixelCase{{128, 128, 128}, 100, 0, 480, {64, 191, 64}},
    PixelCase{{128, 128, 128}, 100, 0, 240, {64, 64, 191}},
    PixelCase{{128, 128, 128}, 100, 0, 540, {64, 191, 191}},
    PixelCase{{128, 128, 128}, 100, 0, 180, {64, 191, 191}},
    PixelCase{kRed, 100, 0, 360, kRed},
    PixelCase{kRed, -100, 0, 360, {191, 63, 63}},
    PixelCase{kBlue, -100, 0, 360, {63, 63, 191}},
    PixelCase{{150, 100, 100}, -100, 0, 360, {125, 125, 125}},
    PixelCase{kRed, -50, 0, 360, {223, 31, 31}},
    // Hue alone; cyan under 540 sums to exactly 720 and loses two turns.
    PixelCase{kRed, 0, 0, 540, kCyan}, PixelCase{kGreen, 0, 0, 540, kMagenta},
    PixelCase{kBlue, 0, 0, 540, kYellow}, PixelCase{kYellow, 0, 0, 540, kBlue},
    PixelCase{kCyan, 0, 0, 540, kRed}, PixelCase{kMagenta, 0, 0, 540, kGreen},
    PixelCase{kRed, 0, 0, 180, kCyan}, PixelCase{kGreen, 0, 0, 180, kMagenta},
    PixelCase{kBlue, 0, 0, 180, kYellow}, PixelCase{kYellow, 0, 0, 180, kBlue},
    PixelCase{kCyan, 0, 0, 180, kRed}, PixelCase{kMagenta, 0, 0, 180, kGreen},
    PixelCase{kMagenta, 0, 0, 480, kYellow},
    PixelCase{kBlue, 0, 0, 420, kMagenta},
    PixelCase{kBlue, 0, 0, 450, {255, 0, 127}},
    PixelCase{kBlue, 0, 0, 539, {255, 250, 0}},
    PixelCase{{200, 100, 50}, 0, 0, 540, {50, 150, 200}},
    PixelCase{{200, 100, 50}, 0, 0, 180, {50, 150, 200}},
    // Half a turn either way differs only through the rounding of the sum.
    PixelCase{{0, 1, 27}, 0, 0, 180, {27, 25, 0}},
    PixelCase{{0, 1, 27}, 0, 0, 540, {27, 26, 0}},
    PixelCase{{11, 0, 10}, 0, 0, 180, {0, 11, 0}},
    PixelCase{{11, 0, 10}, 0, 0, 540, {0, 11, 1}},
    // All three at an end.
    PixelCase{{200, 100, 50}, 100, 100, 540, {249, 253, 255}},
    PixelCase{{200, 100, 50}, -100, -100, 180, kBlack},
    PixelCase{kRed, 100, -100, 360, {1, 0, 0}},
    PixelCase{kRed, 100, 100, 360, {255, 254, 254}}));

// Amounts no slider gives must still leave every pixel in range, in a few steps.
struct OddAmountCase {
    double saturation, lightness, hue;         // as received
    double sameSaturation, sameLightness, sameHue;   // amounts giving the same bytes
};
class OddAmounts : public ::testing::TestWithParam<OddAmountCase> {};

TEST_P(OddAmounts, ActLikeAmountsInRange)
{
    const OddAmountCase c = GetParam();
    const auto odd = filter::MakeHSLAdjustment(c.saturation, c.lightness, c.hue);
    const auto same = filter::MakeHSLAdjustment(c.sameSaturation, c.sameLightness, c.sameHue);
    // Steps of 15 reach both 0 and 255, which makes 18 values a channel and 5,832 colours a row.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) {
                const auto red = static_cast<std::uint8_t>(r), green = static_cast<std::uint8_t>(g),
                           blue = static_cast<std::uint8_t>(b);
                // Bytes are compared, not the stored adjustment, so an odd amount may be held in
                // whatever form gives the same pixels.
                ASSERT_EQ(filter::AdjustPixelHSL(red, green, blue, odd),
                          filter::AdjustPixelHSL(red, green, blue, same))
                    << r << ", " << g << ", " << b;
            }
}
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// An amount of 500 adds 635, past the whole 0 to 255 range, so it drives any pixel to the clamp
// just as infinity does. NaN acts as 0. A hue of 7e9 leaves 160 after whole turns, and -7e9 leaves
// -160, which is 200.
INSTANTIATE_TEST_SUITE_P(Amounts, OddAmounts, ::testing::Values(
    OddAmountCase{kNaN, kNaN, kNaN, 0, 0, 0},
    OddAmountCase{kInf, -kInf, 360, 500, -500, 360},
    OddAmountCase{-kInf, kInf, kInf, -500, 500, 0},
    OddAmountCase{1e300, -1e300, -7e9, 500, -500, 200},
    OddAmountCase{0, 0, -180, 0, 0, 180},
    OddAmountCase{0, 0, 1080, 0, 0, 0},
    OddAmountCase{30, 20, 7e9, 30, 20, 160}));

}   // namespace
