// SPDX-License-Identifier: MIT
// A small in-memory graphics device interface: device contexts, bitmaps,
// palettes and bit-block transfers, with the calls and structures the colour
// filter and the windowing kit use. Single-threaded: every call comes from
// the thread that runs the tool's message loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gdi {

// Handles are 32-bit whole numbers, 0 meaning none. A handle names one object
// for the object's whole life and never another one after it is deleted.
enum class HDC : std::uint32_t { Null = 0 };
enum class HBITMAP : std::uint32_t { Null = 0 };
enum class HPALETTE : std::uint32_t { Null = 0 };
enum class HWND : std::uint32_t { Null = 0 };   // given out by the windowing kit

[[nodiscard]] constexpr std::uint32_t raw(HDC h) noexcept { return static_cast<std::uint32_t>(h); }
[[nodiscard]] constexpr std::uint32_t raw(HBITMAP h) noexcept { return static_cast<std::uint32_t>(h); }
[[nodiscard]] constexpr std::uint32_t raw(HPALETTE h) noexcept { return static_cast<std::uint32_t>(h); }

using COLORREF = std::uint32_t;   // 0x00BBGGRR
[[nodiscard]] constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept
{
    return COLORREF{r} | (COLORREF{g} << 8) | (COLORREF{b} << 16);
}
[[nodiscard]] constexpr std::uint8_t GetRValue(COLORREF c) noexcept { return static_cast<std::uint8_t>(c); }
[[nodiscard]] constexpr std::uint8_t GetGValue(COLORREF c) noexcept { return static_cast<std::uint8_t>(c >> 8); }
[[nodiscard]] constexpr std::uint8_t GetBValue(COLORREF c) noexcept { return static_cast<std::uint8_t>(c >> 16); }

// Object types, as GetObjectType reports them.
inline constexpr std::uint32_t OBJ_DC = 3;
inline constexpr std::uint32_t OBJ_PAL = 5;
inline constexpr std::uint32_t OBJ_BITMAP = 7;
inline constexpr std::uint32_t OBJ_MEMDC = 10;

// Compression values of a bitmap header.
inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::uint32_t BI_RLE8 = 1;
inline constexpr std::uint32_t BI_RLE4 = 2;
inline constexpr std::uint32_t BI_BITFIELDS = 3;

inline constexpr std::uint32_t DIB_RGB_COLORS = 0;
inline constexpr std::uint32_t CBM_INIT = 4;
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;

inline constexpr std::uint32_t GDI_ERROR = 0xFFFFFFFF;

// Size of a BITMAP in the 32-bit interface: the smallest buffer GetObjectA
// fills, and what it reports having written.
inline constexpr int kBitmapObjectSize = 24;

inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_BTNFACE = 15;

struct BITMAP {
    std::int32_t bmType = 0;
    std::int32_t bmWidth = 0;
    std::int32_t bmHeight = 0;
    std::int32_t bmWidthBytes = 0;
    std::uint16_t bmPlanes = 0;
    std::uint16_t bmBitsPixel = 0;
    void* bmBits = nullptr;   // pixel memory of a DIB section, null for a device-dependent bitmap
};

struct BITMAPINFOHEADER {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;   // negative: rows run top to bottom
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = BI_RGB;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

struct RGBQUAD {
    std::uint8_t rgbBlue = 0;
    std::uint8_t rgbGreen = 0;
    std::uint8_t rgbRed = 0;
    std::uint8_t rgbReserved = 0;
};

// The header, its bit-field masks and its colour table, held by value rather
// than laid out behind the header in one block of memory. Masks count only
// with BI_BITFIELDS (alpha is kept but never treated as colour). The colour
// table may be shorter than the depth allows; missing entries read as black.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::uint32_t alphaMask = 0;
    std::vector<RGBQUAD> bmiColors;
};

struct PALETTEENTRY {
    std::uint8_t peRed = 0;
    std::uint8_t peGreen = 0;
    std::uint8_t peBlue = 0;
    std::uint8_t peFlags = 0;
};

struct LOGPALETTE {
    std::uint16_t palVersion = 0x300;
    std::vector<PALETTEENTRY> palPalEntry;   // 1 to 65,535 entries
};

// Bytes in one row of a DIB: rows are padded to 4 bytes. 64 bits, because
// width x depth overflows 32 bits long before memory runs out.
[[nodiscard]] constexpr std::uint64_t dibStride(std::uint32_t width, std::uint32_t bitsPerPixel) noexcept
{
    return (std::uint64_t{width} * bitsPerPixel + 31) / 32 * 4;
}

// Device contexts. 0 as the reference means the screen, whose format is
// 32 bits a pixel. A memory device context starts holding the stock 1 x 1
// monochrome bitmap.
[[nodiscard]] HDC CreateCompatibleDC(HDC reference) noexcept;
bool DeleteDC(HDC) noexcept;
[[nodiscard]] HDC GetDC(HWND) noexcept;   // a window's device context, the screen's format
int ReleaseDC(HWND, HDC) noexcept;         // 1 when the context was given back

// Selection: a bitmap can be held by one device context at a time. Gives the
// previously selected bitmap back, or Null when the selection fails.
HBITMAP SelectObject(HDC, HBITMAP) noexcept;
HPALETTE SelectPalette(HDC, HPALETTE, bool forceBackground) noexcept;
std::uint32_t RealizePalette(HDC) noexcept;

// Deletion does nothing and returns false for Null, a stale handle, a stock
// object or an object still selected into a device context.
bool DeleteObject(HBITMAP) noexcept;
bool DeleteObject(HPALETTE) noexcept;

// OBJ_* for a live object, 0 for anything else.
[[nodiscard]] std::uint32_t GetObjectType(std::uint32_t handle) noexcept;

// Fills a BITMAP; returns the bytes written, 0 when the handle is no bitmap
// or the buffer is too small.
int GetObjectA(HBITMAP, int bufferSize, BITMAP* out) noexcept;

[[nodiscard]] HBITMAP CreateCompatibleBitmap(HDC, int width, int height) noexcept;
[[nodiscard]] HBITMAP CreateDIBSection(HDC, const BITMAPINFO*, std::uint32_t usage, void** bits,
                                       void* section, std::uint32_t offset) noexcept;

// A device-dependent bitmap made from a header, and with CBM_INIT filled from
// `bits`, which is the whole pixel array (compressed or not). Decoding never
// reads outside `bits`; too few bytes for the picture yields Null.
[[nodiscard]] HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER*, std::uint32_t init,
                                     std::span<const std::uint8_t> bits, const BITMAPINFO*,
                                     std::uint32_t usage) noexcept;

bool BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
            int sourceY, std::uint32_t rop) noexcept;

[[nodiscard]] HPALETTE CreatePalette(const LOGPALETTE*) noexcept;

[[nodiscard]] COLORREF GetSysColor(int index) noexcept;

// For tests and the tool's own bookkeeping: objects alive now, stock objects
// not counted; with a type, only objects of that OBJ_* type.
[[nodiscard]] std::size_t liveObjectCount() noexcept;
[[nodiscard]] std::size_t liveObjectCount(std::uint32_t objectType) noexcept;

// Pixel memory a single bitmap may take. A bitmap above it cannot be made, as
// when memory runs out; tests lower it to make an allocation fail.
inline constexpr std::uint64_t kDefaultBitmapByteLimit = std::uint64_t{1} << 30;
void setBitmapByteLimit(std::uint64_t bytes) noexcept;
[[nodiscard]] std::uint64_t bitmapByteLimit() noexcept;

}   // namespace gdi
