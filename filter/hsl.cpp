// SPDX-License-Identifier: MIT
// The plain per-pixel filter. Each formula keeps the grouping it is defined
// with, because floating point is not associative; this form is the reference
// that every faster path is tested against.
#include "hsl.h"

#include "extended.h"

#include <cmath>

namespace filter {

HSLColor RGBToHSL(std::uint8_t red8, std::uint8_t green8, std::uint8_t blue8) noexcept
{
    const double red = red8;
    const double green = green8;
    const double blue = blue8;

    double minChannel = red;
    if (green < minChannel)
        minChannel = green;
    if (blue < minChannel)
        minChannel = blue;

    // Strictly greater: among equal largest channels red wins, then green.
    double maxChannel = red;
    double hueOffset = 0;
    double hueNumerator = store(Ext{green} - blue);
    if (green > maxChannel) {
        maxChannel = green;
        hueOffset = 120;
        hueNumerator = store(Ext{blue} - red);
    }
    if (blue > maxChannel) {
        maxChannel = blue;
        hueOffset = 240;
        hueNumerator = store(Ext{red} - green);
    }

    const double delta = store(Ext{maxChannel} - minChannel);
    const double sum = store(Ext{maxChannel} + minChannel);
    HSLColor color;
    color.lig = store(0.5L * sum);
    if (delta == 0)
        return color;

    if (color.lig < 127.5)
        color.sat = store((255.0L * delta) / sum);
    else
        color.sat = store((255.0L * delta) / (510.0L - sum));

    // No rounding to double between the quotient and the addition.
    color.hue = store(((60.0L * hueNumerator) / delta) + hueOffset);
    if (color.hue < 0)
        color.hue = store(360.0L + color.hue);
    return color;
}

double HueToChannel(double t, double m1, double m2, double dm) noexcept
{
    if (t < 60)
        return store(((Ext{dm} * t) * kInv60) + m1);
    if (t < 180)
        return m2;
    if (t < 240)
        return store(((4.0L - (Ext{t} * kInv60)) * dm) + m1);
    return m1;
}

ChannelBounds MakeChannelBounds(double sat, double lig) noexcept
{
    ChannelBounds b;
    if (lig < 127.5)
        b.m2 = store((Ext{kInv255} * lig) * (255.0L + sat));
    else
        b.m2 = store((Ext{lig} + sat) - ((Ext{kInv255} * sat) * lig));
    b.m1 = store((2.0L * lig) - b.m2);
    b.dm = store(Ext{b.m2} - b.m1);
    return b;
}

HuePositions MakeHuePositions(double hue) noexcept
{
    HuePositions t;
    t.red = store(Ext{hue} + 120);
    if (t.red >= 360)
        t.red = store(Ext{t.red} - 360);
    t.green = hue;
    t.blue = store(Ext{hue} - 120);
    if (t.blue < 0)
        t.blue = store(360.0L + t.blue);
    return t;
}

RGBBytes HSLToRGB(HSLColor color) noexcept
{
    if (color.sat == 0) {
        const std::uint8_t grey = channelByte(color.lig);
        return {grey, grey, grey};
    }
    const ChannelBounds b = MakeChannelBounds(color.sat, color.lig);
    const HuePositions t = MakeHuePositions(color.hue);
    return {channelByte(HueToChannel(t.red, b.m1, b.m2, b.dm)),
            channelByte(HueToChannel(t.green, b.m1, b.m2, b.dm)),
            channelByte(HueToChannel(t.blue, b.m1, b.m2, b.dm))};
}

HSLAdjustment MakeHSLAdjustment(double saturation, double lightness, double hue) noexcept
{
    if (std::isnan(saturation))
        saturation = 0;
    if (std::isnan(lightness))
        lightness = 0;
    if (!std::isfinite(hue))
        hue = 0;
    // A shift from outside the sliders' range is brought into one turn, which
    // bounds the turns that come off each pixel's hue; the sliders' own shifts
    // are used exactly as received, since reducing them changes some bytes.
    if (hue < 0 || hue >= 720) {
        hue = std::fmod(hue, 360.0);
        if (hue < 0)
            hue = store(360.0L + hue);
    }

    HSLAdjustment adjustment;
    adjustment.satAdd = store((127.0L * saturation) * kHundredth);
    adjustment.ligAdd = store((127.0L * lightness) * kHundredth);
    adjustment.hueShift = hue;
    return adjustment;
}

double ShiftHue(double hue, double hueShift) noexcept
{
    hue = store(Ext{hue} + hueShift);
    // Each turn comes off exactly; a shift from MakeHSLAdjustment needs at most three.
    while (hue >= 360)
        hue = store(Ext{hue} - 360);
    return hue;
}

double OffsetClamped(double value, double add) noexcept
{
    value = store(Ext{value} + add);
    if (value < 0)
        value = 0;
    if (value > 255)
        value = 255;
    return value;
}

RGBBytes AdjustPixelHSL(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                        const HSLAdjustment& adjustment) noexcept
{
    HSLColor color = RGBToHSL(red, green, blue);
    color.hue = ShiftHue(color.hue, adjustment.hueShift);
    color.sat = OffsetClamped(color.sat, adjustment.satAdd);
    color.lig = OffsetClamped(color.lig, adjustment.ligAdd);
    return HSLToRGB(color);
}

}   // namespace filter
