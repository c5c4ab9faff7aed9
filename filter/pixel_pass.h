// SPDX-License-Identifier: MIT
// The filter over a run of 32-bit pixels, byte for byte what AdjustPixelHSL gives.
#pragma once

#include "hsl.h"

#include <cstdint>
#include <span>

namespace filter {

// Pixels of 4 bytes: blue, green, red and a fourth that no result depends on
// and that is never written; a trailing part of a pixel is left alone. Needs
// an adjustment made by MakeHSLAdjustment. Keeps tables for the calling
// thread between calls, made again only for the amounts that changed; when
// they cannot be allocated, it takes the plain road.
void AdjustPixelsHSL(std::span<std::uint8_t> bgrx, const HSLAdjustment& adjustment) noexcept;

// The same, one AdjustPixelHSL per pixel: the reference the fast pass is held to.
void AdjustPixelsHSLPlain(std::span<std::uint8_t> bgrx, const HSLAdjustment& adjustment) noexcept;

}   // namespace filter
