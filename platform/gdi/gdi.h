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
// monochrome bitmap and the stock palette (black and white); neither is ever
// deleted or counted. Deleting a memory context gives up what it holds; the
// bitmap survives. DeleteDC refuses a window's context: ReleaseDC gives
// that back, and only with the window it was taken for.
[[nodiscard]] HDC CreateCompatibleDC(HDC reference) noexcept;
bool DeleteDC(HDC) noexcept;
[[nodiscard]] HDC GetDC(HWND) noexcept;   // a window's device context, the screen's format
int ReleaseDC(HWND, HDC) noexcept;         // 1 when the context was given back

// Selection: a bitmap can be held by one device context at a time (the stock
// bitmap by any number), and only by a memory device context. Gives the
// previously selected bitmap back, or Null when the selection fails.
// Selecting what a context already holds gives that same handle back.
HBITMAP SelectObject(HDC, HBITMAP) noexcept;
// A palette may be selected into several contexts. The screen has 32 bits a
// pixel, so realising changes no pixel: RealizePalette maps no entry and
// returns 0 (GDI_ERROR for a handle that is no device context).
HPALETTE SelectPalette(HDC, HPALETTE, bool forceBackground) noexcept;
std::uint32_t RealizePalette(HDC) noexcept;

// Deletion does nothing and returns false for Null, a stale handle, a stock
// object or an object still selected into a device context.
bool DeleteObject(HBITMAP) noexcept;
bool DeleteObject(HPALETTE) noexcept;

// OBJ_* for a live object, 0 for anything else.
[[nodiscard]] std::uint32_t GetObjectType(std::uint32_t handle) noexcept;

// Fills a BITMAP; returns the bytes written (kBitmapObjectSize), 0 when the
// handle is no bitmap or the buffer is smaller than kBitmapObjectSize.
// bmHeight is always positive; bmWidthBytes is the padded row of a DIB
// section, width x 4 for a screen-format bitmap and the row padded to 2 bytes
// for a monochrome one; bmBits is null but for DIB sections.
int GetObjectA(HBITMAP, int bufferSize, BITMAP* out) noexcept;

// A bitmap in the format of the bitmap the context holds (depth, colour table
// and masks; a DIB section gives a DIB section); a memory context holding only
// the stock bitmap gives a monochrome bitmap; a window's context or 0 gives
// the screen's format. Pixels start with all bits 0. A width or height
// below 1 gives Null.
[[nodiscard]] HBITMAP CreateCompatibleBitmap(HDC, int width, int height) noexcept;

// DIB_RGB_COLORS only, no file mapping (section must be null). Depths 1, 4
// and 8 with a colour table, 16 and 32 with BI_RGB (5-5-5 and 8-8-8) or
// BI_BITFIELDS, 24 with BI_RGB. Negative height: rows run top to bottom.
// Pixels start at 0. *bits gets the pixel memory, or null on failure.
[[nodiscard]] HBITMAP CreateDIBSection(HDC, const BITMAPINFO*, std::uint32_t usage, void** bits,
                                       void* section, std::uint32_t offset) noexcept;

// A screen-format bitmap of the header's width and height, and with CBM_INIT
// filled from `bits`, the whole pixel array (compressed or not), read in the
// format of `info`'s header (its size field is not looked at, so any header
// version the reader has widened counts). BI_RGB at 1, 4, 8, 16 (5-5-5), 24
// and 32; BI_BITFIELDS at 16 and 32; BI_RLE8 and BI_RLE4, bottom-up only.
// When the two headers give different sizes, the picture is laid over the
// bitmap from its top-left corner. Run-length data: pixels no run reaches
// stay black, runs and deltas past the picture are dropped, data ending before
// its end-of-bitmap keeps what was decoded. Decoding never reads outside
// `bits`; too few bytes for an uncompressed picture yields Null.
[[nodiscard]] HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER*, std::uint32_t init,
                                     std::span<const std::uint8_t> bits, const BITMAPINFO*,
                                     std::uint32_t usage) noexcept;

// SRCCOPY only, between the bitmaps held by two memory device contexts (the
// same one on both sides copies as if through a scratch copy). The area is
// clipped to both bitmaps; a negative width or height gives false, an area
// clipped to nothing true.
//
// Conversions. Formats alike (same depth, and the same colour table or
// masks) copy pixels as they are, all four bytes of a 32-bit pixel included:
// whole rows with memcpy, pixel by pixel where a row starts inside a byte. Otherwise every pixel goes through an 8-bit red,
// green and blue colour:
// - reading: a colour-table index gives its entry (entries past the table
//   are black); 24 bits are blue, green, red; a bit field's value v of
//   maximum m reads as (v * 255 + m / 2) / m, so m reads 255; a zero mask
//   reads 0.
// - writing: to a colour table, the nearest entry of the table given, by the
//   squared distance in red, green and blue, the lowest index on a tie; to a
//   bit field of w bits, w <= 8 keeps the colour's top w bits and a wider
//   field gets (c * m + 127) / 255; bits outside the masks are 0, so a
//   32-bit pixel written from another format has byte 3 = 0.
// A colour the destination can hold comes back unchanged from 32 -> N -> 32.
bool BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
            int sourceY, std::uint32_t rop) noexcept;

[[nodiscard]] HPALETTE CreatePalette(const LOGPALETTE*) noexcept;   // Null for 0 or > 65,535 entries

// The classic scheme: window white, window text black, button face
// RGB(192, 192, 192); 0 for any other index.
[[nodiscard]] COLORREF GetSysColor(int index) noexcept;

// For tests and the tool's own bookkeeping: objects alive now, stock objects
// not counted; with a type, only objects of that OBJ_* type.
[[nodiscard]] std::size_t liveObjectCount() noexcept;
[[nodiscard]] std::size_t liveObjectCount(std::uint32_t objectType) noexcept;

// Pixel memory a single bitmap may take. A bitmap above it cannot be made, as
// when memory runs out; tests lower it to make an allocation fail. A row
// longer than a 32-bit int counts as too large as well. Whatever fails, the
// call returns Null and leaves nothing behind.
inline constexpr std::uint64_t kDefaultBitmapByteLimit = std::uint64_t{1} << 30;
void setBitmapByteLimit(std::uint64_t bytes) noexcept;
[[nodiscard]] std::uint64_t bitmapByteLimit() noexcept;

}   // namespace gdi
