// SPDX-License-Identifier: MIT
// One pixel through the colour filter: RGB to HSL, shift and offset, and back.
#pragma once

#include <cstdint>

namespace filter {

// Saturation and lightness run on a 0 to 255 scale; hue is in degrees.
struct HSLColor {
    double hue = 0;
    double sat = 0;
    double lig = 0;
};

struct RGBBytes {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend constexpr bool operator==(const RGBBytes&, const RGBBytes&) = default;
};

// The three amounts of one pass, worked out once and then only read.
struct HSLAdjustment {
    double satAdd = 0;
    double ligAdd = 0;
    double hueShift = 0;
};

// Every named value is a double, but each formula is evaluated with a 64-bit
// significand and rounded only when stored; the output bytes depend on that
// to the last bit, because a channel becomes a byte by truncation.
[[nodiscard]] HSLColor RGBToHSL(std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept;

// Needs hue in [0, 360), sat and lig in [0, 255].
[[nodiscard]] double HueToChannel(double t, double m1, double m2, double dm) noexcept;
[[nodiscard]] RGBBytes HSLToRGB(HSLColor color) noexcept;

// The steps of HSLToRGB, for passes that work them out once for many pixels.
// The bounds of the channel values, for a colour that is not grey (sat > 0).
struct ChannelBounds {
    double m1 = 0;
    double m2 = 0;
    double dm = 0;
};
[[nodiscard]] ChannelBounds MakeChannelBounds(double sat, double lig) noexcept;
// Each channel's position on the hue circle.
struct HuePositions {
    double red = 0;
    double green = 0;
    double blue = 0;
};
[[nodiscard]] HuePositions MakeHuePositions(double hue) noexcept;

// Amounts as the sliders give them: saturation and lightness -100 to 100, hue
// 180 to 540 degrees. Others are made safe here: a value that is not a number
// counts as 0, and a hue below 0 or from 720 on is taken modulo 360, so that
// every pixel stays in range and is finished in a bounded number of steps.
[[nodiscard]] HSLAdjustment MakeHSLAdjustment(double saturation, double lightness, double hue) noexcept;

// The steps of AdjustPixelHSL: the hue turned and brought into [0, 360), and
// saturation or lightness offset and clamped to [0, 255].
[[nodiscard]] double ShiftHue(double hue, double hueShift) noexcept;
[[nodiscard]] double OffsetClamped(double value, double add) noexcept;

// Needs an adjustment made by MakeHSLAdjustment.
[[nodiscard]] RGBBytes AdjustPixelHSL(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                      const HSLAdjustment& adjustment) noexcept;

}   // namespace filter
