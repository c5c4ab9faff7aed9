// SPDX-License-Identifier: MIT
// The filter over a run of 32-bit pixels, byte for byte what AdjustPixelHSL gives.
#pragma once

#include "hsl.h"

#include <cstdint>
#include <span>

namespace filter {

// Pixels of 4 bytes, blue, green, red and one byte that is neither read nor
// written; a trailing part of a pixel is left alone.
void AdjustPixelsHSL(std::span<std::uint8_t> bgrx, const HSLAdjustment& adjustment) noexcept;

// The same, one AdjustPixelHSL per pixel: the reference the fast pass is held to.
void AdjustPixelsHSLPlain(std::span<std::uint8_t> bgrx, const HSLAdjustment& adjustment) noexcept;

}   // namespace filter
