// SPDX-License-Identifier: MIT
// Placeholders until each group of calls is in place.
#include "gdi.h"

namespace gdi {

// The object and drawing calls ignore their arguments and answer with null handles, false or zero,
// so no object ever comes into being. The bitmap byte limit is the only state: its setter and
// getter share one variable, which no creating call here consults.
HDC CreateCompatibleDC(HDC) noexcept { return HDC::Null; }
bool DeleteDC(HDC) noexcept { return false; }
HDC GetDC(HWND) noexcept { return HDC::Null; }
int ReleaseDC(HWND, HDC) noexcept { return 0; }
HBITMAP SelectObject(HDC, HBITMAP) noexcept { return HBITMAP::Null; }
HPALETTE SelectPalette(HDC, HPALETTE, bool) noexcept { return HPALETTE::Null; }
std::uint32_t RealizePalette(HDC) noexcept { return 0; }
bool DeleteObject(HBITMAP) noexcept { return false; }
bool DeleteObject(HPALETTE) noexcept { return false; }
std::uint32_t GetObjectType(std::uint32_t) noexcept { return 0; }
// Zero ends DuplicateBitmap at its first check, before it makes a device context.
int GetObjectA(HBITMAP, int, BITMAP*) noexcept { return 0; }
HBITMAP CreateCompatibleBitmap(HDC, int, int) noexcept { return HBITMAP::Null; }
HBITMAP CreateDIBSection(HDC, const BITMAPINFO*, std::uint32_t, void**, void*, std::uint32_t) noexcept
{
    // The void** argument is never written, so callers must test the handle before using their
    // pixel pointer.
    return HBITMAP::Null;
}
HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER*, std::uint32_t, std::span<const std::uint8_t>,
                       const BITMAPINFO*, std::uint32_t) noexcept
{
    return HBITMAP::Null;
}
bool BitBlt(HDC, int, int, int, int, HDC, int, int, std::uint32_t) noexcept { return false; }
HPALETTE CreatePalette(const LOGPALETTE*) noexcept { return HPALETTE::Null; }
COLORREF GetSysColor(int) noexcept { return 0; }
std::size_t liveObjectCount() noexcept { return 0; }
std::size_t liveObjectCount(std::uint32_t) noexcept { return 0; }
namespace {
std::uint64_t g_limit = kDefaultBitmapByteLimit;
}
// Takes every value as given, 0 included, and replaces the default at once.
void setBitmapByteLimit(std::uint64_t bytes) noexcept { g_limit = bytes; }
std::uint64_t bitmapByteLimit() noexcept { return g_limit; }

}   // namespace gdi
