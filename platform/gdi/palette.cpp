// SPDX-License-Identifier: MIT
// Logical palettes. The screen has 32 bits a pixel, so realising a palette
// maps no entry and changes no pixel; the selection is still kept.
#include "objects.h"

#include <new>

namespace gdi {

using namespace detail;

HPALETTE CreatePalette(const LOGPALETTE* logical) noexcept
{
    if (logical == nullptr || logical->palPalEntry.empty() || logical->palPalEntry.size() > 65535)
        return HPALETTE::Null;
    try {
        Palette palette;
        palette.entries = logical->palPalEntry;
        return static_cast<HPALETTE>(addObject(Object{false, std::move(palette)}));
    } catch (const std::bad_alloc&) {
        return HPALETTE::Null;
    }
}

HPALETTE SelectPalette(HDC hdc, HPALETTE hpal, bool /*forceBackground*/) noexcept
{
    DeviceContext* dc = findDC(raw(hdc));
    Palette* palette = findPalette(raw(hpal));
    if (dc == nullptr || palette == nullptr)
        return HPALETTE::Null;
    const std::uint32_t previous = dc->palette;
    if (previous == raw(hpal))
        return hpal;
    if (Palette* old = findPalette(previous); old && old->selections > 0)
        --old->selections;
    ++palette->selections;
    dc->palette = raw(hpal);
    return static_cast<HPALETTE>(previous);
}

std::uint32_t RealizePalette(HDC hdc) noexcept
{
    return findDC(raw(hdc)) ? 0 : GDI_ERROR;
}

}   // namespace gdi
