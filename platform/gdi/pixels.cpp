// SPDX-License-Identifier: MIT
// Reading a bitmap back through a top-down 32-bit section and BitBlt.
#include "pixels.h"

#include "owned.h"

#include <algorithm>
#include <new>

namespace gdi {

// Clips the area, has BitBlt convert it into a temporary 32-bit section and copies that into a
// vector; the whole-bitmap overload passes its full size here, and failures return an empty
// Pixels.
Pixels readPixels(HBITMAP bitmap, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) noexcept
{
    BITMAP shape;
    if (GetObjectA(bitmap, kBitmapObjectSize, &shape) == 0 || x < 0 || y < 0)
        return {};
    // With a bitmap 100 wide, x 90 and width 20 leave 10; x 150 leaves 0, which is rejected below.
    width = std::min(width, shape.bmWidth - std::min(x, shape.bmWidth));
    height = std::min(height, shape.bmHeight - std::min(y, shape.bmHeight));
    if (width <= 0 || height <= 0)
        return {};

    BITMAPINFO format;
    format.bmiHeader.biWidth = width;
    // A negative height makes the section top-down, so its words already run top row first.
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const OwnedBitmap section(CreateDIBSection(HDC::Null, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    const OwnedDC from = memoryDC();
    const OwnedDC to = memoryDC();
    if (!section || bits == nullptr || !from || !to)
        return {};
    // Declared after the owners, so destroyed first: both bitmaps are deselected before anything
    // is deleted.
    const Selection sourceHeld(from.get(), bitmap);
    const Selection sectionHeld(to.get(), section.get());
    if (!sourceHeld || !sectionHeld || !BitBlt(to.get(), 0, 0, width, height, from.get(), x, y, SRCCOPY))
        return {};
    try {
        const auto* words = static_cast<const std::uint32_t*>(bits);
        Pixels out{width, height, {}};
        // Rows of 32-bit pixels need no padding, so one run covers them all.
        out.rgb.assign(words, words + std::size_t(width) * std::size_t(height));
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

Pixels readPixels(HBITMAP bitmap) noexcept
{
    BITMAP shape;
    if (GetObjectA(bitmap, kBitmapObjectSize, &shape) == 0)
        return {};
    return readPixels(bitmap, 0, 0, shape.bmWidth, shape.bmHeight);
}

}   // namespace gdi
