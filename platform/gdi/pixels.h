// SPDX-License-Identifier: MIT
// A bitmap read back as colours, whatever its format: what the picture
// control paints, and what tests compare.
#pragma once

#include "gdi.h"

#include <cstdint>
#include <vector>

namespace gdi {

// Colours as 0xXXRRGGBB words, top row first. XX is the fourth byte a
// 32-bit bitmap keeps beside its colour (a copy between alike formats keeps
// it), and 0 from any other format.
struct Pixels {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> rgb;
};

// The area of `width` x `height` pixels at (x, y), clipped to the bitmap,
// converted as BitBlt converts into a 32-bit section. Empty when the bitmap
// cannot be read now: no bitmap, one that another device context holds, an
// area clipped to nothing, or no memory for the copy.
[[nodiscard]] Pixels readPixels(HBITMAP bitmap, std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height) noexcept;
// The whole bitmap.
[[nodiscard]] Pixels readPixels(HBITMAP bitmap) noexcept;

}   // namespace gdi
