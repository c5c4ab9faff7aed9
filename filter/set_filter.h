// SPDX-License-Identifier: MIT
// The colour filter's callable entry: re-colours a bitmap in place.
#pragma once

#include "gdi.h"

#include <cstdint>

namespace filter {

// Copies the bitmap into a 32-bit scratch bitmap made compatible with `dc`,
// adjusts every pixel there and copies the result back. A bitmap it cannot
// handle is left unchanged; nothing is reported.
void AdjustBitmapHSL(gdi::HDC dc, gdi::HBITMAP bitmap, double saturation, double lightness,
                     double hue) noexcept;

// The same, with the handles as plain 32-bit numbers; every argument left out counts as 0.
void SETFILTER(std::uint32_t dc = 0, std::uint32_t bitmap = 0, double saturation = 0,
               double lightness = 0, double hue = 0) noexcept;

}   // namespace filter
