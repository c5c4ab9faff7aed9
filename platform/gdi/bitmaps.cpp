// SPDX-License-Identifier: MIT
// Bitmaps made blank: compatible bitmaps and DIB sections.
#include "objects.h"

#include "seam.h"

#include <limits>
#include <new>

namespace gdi {

using namespace detail;

// With a null handle or a device context that is not a memory one, the new bitmap takes
// screenFormat(). A handle that findDC does not know fails the call instead of falling back to the
// screen.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) noexcept
{
    try {
        Bitmap bitmap;
        bitmap.format = screenFormat();
        if (hdc != HDC::Null) {
            const DeviceContext* dc = findDC(raw(hdc));
            if (dc == nullptr)
                return HBITMAP::Null;
            // A memory context lends its bitmap's format, colour table and
            // masks included; it starts out holding the monochrome stock one.
            if (const Bitmap* held = dc->memory ? findBitmap(dc->bitmap) : nullptr) {
                bitmap.format = held->format;
                // Carrying the section flag over also matters to BitBlt: it never shares pixels
                // with a section, so the new bitmap gets its own copy of them.
                bitmap.section = held->section;
                bitmap.topDown = held->topDown;
            }
        }
        if (!allocateBitmap(bitmap, width, height))
            return HBITMAP::Null;
        return static_cast<HBITMAP>(addObject(Object{false, std::move(bitmap)}));
    } catch (const std::bad_alloc&) {
        return HBITMAP::Null;
    }
}

// Leaves *bits untouched on every failure, so the caller has to clear it first.
static HBITMAP createDIBSection(HDC hdc, const BITMAPINFO* info, std::uint32_t usage, void** bits, void* section) noexcept
{
    if ((hdc != HDC::Null && findDC(raw(hdc)) == nullptr) || info == nullptr || usage != DIB_RGB_COLORS
        || section != nullptr)
        return HBITMAP::Null;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // Run-length data has no fixed place for a pixel, so it cannot back rows that are addressed
    // directly. The lowest 32-bit height has no positive counterpart in that type.
    if (header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4
        || header.biHeight == std::numeric_limits<std::int32_t>::min())
        return HBITMAP::Null;
    try {
        Bitmap bitmap;
        bitmap.section = true;
        bitmap.topDown = header.biHeight < 0;
        // The format must be filled in before allocateBitmap sees the bitmap. The height is
        // widened before it is negated: -600 gives topDown and 600 rows.
        if (!formatFromInfo(*info, bitmap.format)
            || !allocateBitmap(bitmap, header.biWidth, bitmap.topDown ? -std::int64_t{header.biHeight} : header.biHeight))
            return HBITMAP::Null;
        // Read before the move below, after which `bitmap` no longer owns the pixels.
        void* memory = bitmap.pixels.get();
        const auto handle = static_cast<HBITMAP>(addObject(Object{false, std::move(bitmap)}));
        // The address goes out only once a handle exists to own the memory.
        if (handle != HBITMAP::Null && bits != nullptr)
            *bits = memory;
        return handle;
    } catch (const std::bad_alloc&) {
        return HBITMAP::Null;
    }
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, std::uint32_t usage, void** bits, void* section,
                         std::uint32_t offset) noexcept
{
    // Cleared ahead of every check, so a refused call leaves null here.
    if (bits != nullptr)
        *bits = nullptr;
    if (!observing())
        return createDIBSection(hdc, info, usage, bits, section);
    // `info` has not been checked yet at this point, so a null one is recorded as a default header
    // with zero colours.
    const BITMAPINFOHEADER h = info != nullptr ? info->bmiHeader : BITMAPINFOHEADER{};
    const std::int64_t colours = info != nullptr ? static_cast<std::int64_t>(info->bmiColors.size()) : 0;
    return observed("CreateDIBSection",
                    {number(hdc), h.biSize, h.biWidth, h.biHeight, h.biPlanes, h.biBitCount, h.biCompression,
                     h.biSizeImage, h.biXPelsPerMeter, h.biYPelsPerMeter, h.biClrUsed, h.biClrImportant, colours,
                     usage, bits != nullptr, section != nullptr, offset},
                    [&] { return createDIBSection(hdc, info, usage, bits, section); });
}

}   // namespace gdi
