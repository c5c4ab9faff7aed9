// SPDX-License-Identifier: MIT
// A photo-like picture for the filter's benchmarks: smooth gradients plus noise.
#pragma once

#include <cstdint>
#include <vector>

namespace filterbench {

// Blue, green, red, spare: 4 bytes a pixel, rows without gaps. Fixed seed.
[[nodiscard]] std::vector<std::uint8_t> photoPixels(int width, int height);

// The amounts of a typical slider position: saturation 30, lightness -20, hue +45.
inline constexpr double kSaturation = 30, kLightness = -20, kHue = 405;

// The amounts as SETFILTER receives them (hue with 360 added).
struct Amounts {
    double saturation = kSaturation;
    double lightness = kLightness;
    double hue = kHue;
};

// The amounts after the n-th slider release of a session, as a user moves
// one slider at a time: hue, saturation and lightness in turn, each release
// moving one amount to a value it has not had for a long while, so that no
// table made for an earlier release fits.
[[nodiscard]] Amounts sliderRelease(int n);

}   // namespace filterbench
