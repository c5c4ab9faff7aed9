// SPDX-License-Identifier: MIT
// The pixel formats a header can describe, and bit-field channel scaling.
#include "pixel_format.h"

#include <algorithm>
#include <bit>

namespace gdi::detail {

bool PixelFormat::sameAs(const PixelFormat& other) const noexcept
{
    if (bitsPerPixel != other.bitsPerPixel)
        return false;
    if (indexed())
        return std::equal(colors.begin(), colors.end(), other.colors.begin(), other.colors.end(),
                          [](const RGBQUAD& a, const RGBQUAD& b) { return bgrx(a) == bgrx(b); });
    return !bitFields() || masks == other.masks;
}

PixelFormat screenFormat()
{
    PixelFormat format;
    format.bitsPerPixel = 32;
    format.masks = kMasks888;
    return format;
}

PixelFormat monochromeFormat()
{
    PixelFormat format;
    format.bitsPerPixel = 1;
    format.colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    format.usedColors = 2;
    return format;
}

bool formatFromInfo(const BITMAPINFO& info, PixelFormat& out)
{
    const std::uint16_t depth = info.bmiHeader.biBitCount;
    PixelFormat format;
    format.bitsPerPixel = depth;
    switch (info.bmiHeader.biCompression) {
    case BI_RGB:
        if (depth == 16)
            format.masks = kMasks555;
        else if (depth == 32)
            format.masks = kMasks888;
        else if (depth != 1 && depth != 4 && depth != 8 && depth != 24)
            return false;
        break;
    case BI_RLE8:
        if (depth != 8)
            return false;
        break;
    case BI_RLE4:
        if (depth != 4)
            return false;
        break;
    case BI_BITFIELDS:
        if (depth != 16 && depth != 32)
            return false;
        format.masks = {info.redMask, info.greenMask, info.blueMask};
        break;
    default:
        return false;
    }
    if (format.indexed()) {
        // Every index the depth can express has an entry; missing ones are black.
        const std::size_t entries = std::size_t{1} << depth;
        format.usedColors = std::min(entries, info.bmiColors.size());
        format.colors.assign(info.bmiColors.begin(),
                             info.bmiColors.begin() + static_cast<std::ptrdiff_t>(format.usedColors));
        format.colors.resize(entries, RGBQUAD{});
    }
    out = std::move(format);
    return true;
}

Field::Field(std::uint32_t m) noexcept
    : mask(m), shift(m == 0 ? 0 : static_cast<std::uint32_t>(std::countr_zero(m))), max(m >> shift),
      width(static_cast<std::uint32_t>(std::bit_width(max)))
{
}

std::uint8_t Field::read(std::uint32_t pixel) const noexcept
{
    if (max == 0)
        return 0;
    // Rounded, so that the field's maximum reads as 255 exactly.
    const std::uint64_t v = (pixel & mask) >> shift;
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
}

std::uint32_t Field::write(std::uint8_t value) const noexcept
{
    if (max == 0)
        return 0;
    // Narrow fields keep the value's top bits; wider ones scale it up, rounded,
    // so that reading the field back gives the same 8-bit value.
    const std::uint64_t f = width <= 8 ? std::uint64_t{value} >> (8 - width)
                                       : (std::uint64_t{value} * max + 127) / 255;
    return static_cast<std::uint32_t>(f << shift) & mask;
}

}   // namespace gdi::detail
