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

RGBBytes HSLToRGB(HSLColor color) noexcept
{
    const double hue = color.hue;
    const double sat = color.sat;
    const double lig = color.lig;
    if (sat == 0) {
        const std::uint8_t grey = channelByte(lig);
        return {grey, grey, grey};
    }

    double m2 = 0;
    if (lig < 127.5)
        m2 = store((Ext{kInv255} * lig) * (255.0L + sat));
    else
        m2 = store((Ext{lig} + sat) - ((Ext{kInv255} * sat) * lig));
    const double m1 = store((2.0L * lig) - m2);
    const double dm = store(Ext{m2} - m1);

    double t = store(Ext{hue} + 120);
    if (t >= 360)
        t = store(Ext{t} - 360);
    const double red = HueToChannel(t, m1, m2, dm);

    const double green = HueToChannel(hue, m1, m2, dm);

    t = store(Ext{hue} - 120);
    if (t < 0)
        t = store(360.0L + t);
    const double blue = HueToChannel(t, m1, m2, dm);

    return {channelByte(red), channelByte(green), channelByte(blue)};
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

RGBBytes AdjustPixelHSL(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                        const HSLAdjustment& adjustment) noexcept
{
    HSLColor color = RGBToHSL(red, green, blue);

    color.hue = store(Ext{color.hue} + adjustment.hueShift);
    while (color.hue >= 360)
        color.hue = store(Ext{color.hue} - 360);

    color.sat = store(Ext{color.sat} + adjustment.satAdd);
    if (color.sat < 0)
        color.sat = 0;
    if (color.sat > 255)
        color.sat = 255;

    color.lig = store(Ext{color.lig} + adjustment.ligAdd);
    if (color.lig < 0)
        color.lig = 0;
    if (color.lig > 255)
        color.lig = 255;

    return HSLToRGB(color);
}

}   // namespace filter
