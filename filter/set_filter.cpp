// SPDX-License-Identifier: MIT
// The bitmap pass: copy into a 32-bit scratch DIB section, adjust, copy back.
#include "set_filter.h"

#include "hsl.h"
#include "owned.h"
#include "pixel_pass.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace filter {
namespace {

// Every field set: the scratch is always 32 bits a pixel, bottom-up, no table.
gdi::BITMAPINFO scratchHeader(std::uint16_t width, std::uint16_t height) noexcept
{
    gdi::BITMAPINFO info;
    gdi::BITMAPINFOHEADER& h = info.bmiHeader;
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = gdi::BI_RGB;
    h.biSizeImage = 0;
    h.biXPelsPerMeter = 0;
    h.biYPelsPerMeter = 0;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    return info;
}

}   // namespace

void AdjustBitmapHSL(gdi::HDC dc, gdi::HBITMAP bitmap, double saturation, double lightness,
                     double hue) noexcept
{
    const HSLAdjustment adjustment = MakeHSLAdjustment(saturation, lightness, hue);

    // What the call makes, declared so that it goes in the reverse order, on
    // every road out: the scratch bitmap's selection undone, the scratch
    // bitmap deleted, the caller's bitmap let go, then the two contexts.
    gdi::OwnedDC bitmapDc;
    gdi::OwnedDC scratchDc;
    gdi::Selection bitmapHeld;
    gdi::OwnedBitmap scratch;
    gdi::Selection scratchHeld;

    scratchDc = gdi::memoryDC(dc);
    bitmapDc = gdi::memoryDC(dc);
    if (!scratchDc || !bitmapDc)
        return;

    gdi::BITMAP description;
    if (gdi::GetObjectA(bitmap, gdi::kBitmapObjectSize, &description) == 0)
        return;
    const std::int32_t width = description.bmWidth;
    const std::int32_t height = description.bmHeight;
    if (width < 1 || width > 65535 || height < 1 || height > 65535)
        return;

    const gdi::BITMAPINFO info =
        scratchHeader(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
    void* bits = nullptr;
    scratch.reset(gdi::CreateDIBSection(scratchDc.get(), &info, gdi::DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!scratch || bits == nullptr)
        return;

    scratchHeld = gdi::Selection(scratchDc.get(), scratch.get());
    if (!scratchHeld)
        return;
    bitmapHeld = gdi::Selection(bitmapDc.get(), bitmap);
    if (!bitmapHeld)
        return;

    // A failed copy in would leave black scratch pixels to be copied out.
    if (!gdi::BitBlt(scratchDc.get(), 0, 0, width, height, bitmapDc.get(), 0, 0, gdi::SRCCOPY))
        return;

    // Rows follow each other with no gap, so the pass is one run in memory
    // order. 64 bits: 65,535 x 65,535 x 4 does not fit in 32.
    const std::size_t bytes = std::size_t{static_cast<std::uint32_t>(width)} *
                              std::size_t{static_cast<std::uint32_t>(height)} * 4;
    AdjustPixelsHSL(std::span<std::uint8_t>(static_cast<std::uint8_t*>(bits), bytes), adjustment);

    gdi::BitBlt(bitmapDc.get(), 0, 0, width, height, scratchDc.get(), 0, 0, gdi::SRCCOPY);
}

void SETFILTER(std::uint32_t dc, std::uint32_t bitmap, double saturation, double lightness,
               double hue) noexcept
{
    AdjustBitmapHSL(static_cast<gdi::HDC>(dc), static_cast<gdi::HBITMAP>(bitmap), saturation,
                    lightness, hue);
}

}   // namespace filter
