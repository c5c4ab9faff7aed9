// SPDX-License-Identifier: MIT
// Pixel formats of bitmaps and views of their rows, shared by the calls that
// make bitmaps and the calls that copy pixels between them.
#pragma once

#include "gdi.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gdi::detail {

// How one pixel is stored. Depths 1, 4 and 8 look their colour up in `colors`
// (always 2^depth entries, missing ones black); 16 and 32 use bit fields
// (`masks` red, green, blue); 24 is blue, green, red.
struct PixelFormat {
    std::uint16_t bitsPerPixel = 32;
    std::vector<RGBQUAD> colors;
    std::array<std::uint32_t, 3> masks{};
    std::size_t usedColors = 0;   // entries of `colors` the table really gave; the rest pad it


    [[nodiscard]] bool indexed() const noexcept { return bitsPerPixel <= 8; }
    [[nodiscard]] bool bitFields() const noexcept { return bitsPerPixel == 16 || bitsPerPixel == 32; }
    [[nodiscard]] bool sameAs(const PixelFormat& other) const noexcept;
};

inline constexpr std::array<std::uint32_t, 3> kMasks555{0x7C00, 0x03E0, 0x001F};
inline constexpr std::array<std::uint32_t, 3> kMasks888{0xFF0000, 0x00FF00, 0x0000FF};

[[nodiscard]] PixelFormat screenFormat();       // 32 bits, blue, green, red, unused
[[nodiscard]] PixelFormat monochromeFormat();   // 1 bit, black and white

// The format a DIB header describes with DIB_RGB_COLORS, or false when the
// depth and compression are not one of ours. RLE headers give the 8- or
// 4-bit format their runs index into.
[[nodiscard]] bool formatFromInfo(const BITMAPINFO& info, PixelFormat& out);

// Rows of a picture in memory; row 0 is the top of the picture.
template <class Byte>
struct BasicSurface {
    Byte* base = nullptr;
    std::size_t stride = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool topDown = true;
    const PixelFormat* format = nullptr;

    [[nodiscard]] Byte* row(std::int32_t y) const noexcept
    {
        const auto r = static_cast<std::size_t>(topDown ? y : height - 1 - y);
        return base + r * stride;
    }
};
using Surface = BasicSurface<std::uint8_t>;
using ConstSurface = BasicSurface<const std::uint8_t>;

// One colour as 32-bit pixels hold it: blue, green, red, then 0.
[[nodiscard]] constexpr std::uint32_t bgrx(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept
{
    return std::uint32_t{b} | (std::uint32_t{g} << 8) | (std::uint32_t{r} << 16);
}
[[nodiscard]] constexpr std::uint32_t bgrx(const RGBQUAD& q) noexcept
{
    return bgrx(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// One colour channel of a bit-field format.
struct Field {
    std::uint32_t mask = 0;
    std::uint32_t shift = 0;
    std::uint32_t max = 0;     // mask >> shift
    std::uint32_t width = 0;   // bits up to the field's highest set bit

    explicit Field(std::uint32_t m) noexcept;
    [[nodiscard]] std::uint8_t read(std::uint32_t pixel) const noexcept;
    [[nodiscard]] std::uint32_t write(std::uint8_t value) const noexcept;
};

}   // namespace gdi::detail
