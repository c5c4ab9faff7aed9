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

}   // namespace filterbench
