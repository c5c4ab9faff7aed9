// SPDX-License-Identifier: MIT
// Device-dependent bitmaps made from a DIB: uncompressed rows, bit fields and
// run-length encoded pictures.
#include "convert.h"
#include "objects.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace gdi {

using namespace detail;

namespace {

// Every byte of the run-length data is read through here; past the end it
// gives 0 and stays failed.
class RunReader {
public:
    explicit RunReader(std::span<const std::uint8_t> bytes) noexcept : m_bytes(bytes) {}
    std::uint8_t u8() noexcept
    {
        if (!m_ok || m_pos >= m_bytes.size()) {
            m_ok = false;
            return 0;
        }
        return m_bytes[m_pos++];
    }
    void skip(std::size_t n) noexcept
    {
        if (n > m_bytes.size() - m_pos)
            m_ok = false;
        else
            m_pos += n;
    }
    [[nodiscard]] bool ok() const noexcept { return m_ok; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

// Where decoded pixels go: the picture is `width` x `height` with its rows
// counted from the bottom, laid over the target from the top-left corner.
class RunTarget {
public:
    RunTarget(const Surface& target, const PixelFormat& format, std::int64_t width, std::int64_t height)
        : m_target(target), m_width(std::min<std::int64_t>(width, target.width)), m_height(height)
    {
        for (const RGBQUAD& q : format.colors)
            m_colors.push_back(bgrx(q));
    }

    void put(std::uint32_t index) noexcept
    {
        const std::int64_t top = m_height - 1 - y;
        if (x < m_width && top >= 0 && top < m_target.height) {
            const std::uint32_t color = m_colors[index];
            std::memcpy(m_target.row(static_cast<std::int32_t>(top)) + 4 * x, &color, 4);
        }
        ++x;
    }
    [[nodiscard]] bool done() const noexcept { return y >= m_height; }
    // How many of `count` pixels from here fall inside the row.
    [[nodiscard]] std::uint32_t visible(std::uint32_t count) const noexcept
    {
        return x >= m_width ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(count, m_width - x));
    }

    std::int64_t x = 0;
    std::int64_t y = 0;   // from the bottom row

private:
    Surface m_target;
    std::int64_t m_width;
    std::int64_t m_height;
    std::vector<std::uint32_t> m_colors;
};

// Runs, literals and escapes of 8- or 4-bit run-length data. Pixels that no
// run reaches stay black; anything past the picture is dropped; data that
// stops early keeps what it had decoded.
void decodeRuns(std::span<const std::uint8_t> bits, bool fourBit, RunTarget& out) noexcept
{
    RunReader in(bits);
    const auto pixelOf = [fourBit](std::uint8_t byte, std::uint32_t i) -> std::uint32_t {
        return fourBit ? (i % 2 == 0 ? byte >> 4 : byte & 0x0Fu) : byte;
    };
    while (!out.done()) {
        const std::uint8_t count = in.u8();
        const std::uint8_t value = in.u8();
        if (!in.ok())
            return;
        if (count > 0) {
            const std::uint32_t shown = out.visible(count);
            for (std::uint32_t i = 0; i < shown; ++i)
                out.put(pixelOf(value, i));
            out.x += count - shown;
            continue;
        }
        switch (value) {
        case 0:   // end of line
            out.x = 0;
            ++out.y;
            break;
        case 1:   // end of bitmap
            return;
        case 2: {   // delta: right and up
            const std::uint8_t right = in.u8();
            const std::uint8_t up = in.u8();
            if (!in.ok())
                return;
            out.x += right;
            out.y += up;
            break;
        }
        default: {   // literal pixels, padded to a 16-bit boundary
            const std::uint32_t bytes = fourBit ? (value + 1u) / 2 : value;
            std::uint8_t byte = 0;
            for (std::uint32_t i = 0; i < value; ++i) {
                if (!fourBit || i % 2 == 0)
                    byte = in.u8();
                if (!in.ok())
                    return;
                out.put(pixelOf(byte, i));
            }
            in.skip(bytes % 2);
            break;
        }
        }
    }
}

// Fills the bitmap from the DIB; false when the header is not one we read or
// the data is too short for an uncompressed picture.
bool decode(const BITMAPINFO& info, std::span<const std::uint8_t> bits, Bitmap& bitmap)
{
    PixelFormat format;
    const BITMAPINFOHEADER& header = info.bmiHeader;
    if (!formatFromInfo(info, format) || header.biWidth <= 0 || header.biHeight == 0
        || header.biHeight == std::numeric_limits<std::int32_t>::min())
        return false;
    const bool topDown = header.biHeight < 0;
    const std::int64_t height = topDown ? -std::int64_t{header.biHeight} : header.biHeight;
    const bool runs = header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4;
    if (runs) {
        if (topDown)   // run-length pictures are always stored bottom-up
            return false;
        // Runs may leave pixels unreached; those are black.
        const Surface pixels = bitmap.writable(false);
        if (pixels.base == nullptr)
            return false;
        RunTarget target(pixels, format, header.biWidth, height);
        decodeRuns(bits, header.biCompression == BI_RLE4, target);
        return true;
    }
    const std::uint64_t stride = dibStride(static_cast<std::uint32_t>(header.biWidth), format.bitsPerPixel);
    if (stride > bits.size() / static_cast<std::uint64_t>(height))   // divided: the product may not fit
        return false;
    const ConstSurface src{bits.data(), static_cast<std::size_t>(stride), header.biWidth,
                           static_cast<std::int32_t>(height), topDown, &format};
    const std::int32_t width = std::min(src.width, bitmap.width);
    const std::int32_t rows = std::min(src.height, bitmap.height);
    const Surface pixels = bitmap.writable(bitmap.wholeArea(0, 0, width, rows));
    if (pixels.base == nullptr)
        return false;
    convertArea(src, 0, 0, pixels, 0, 0, width, rows);
    return true;
}

}   // namespace

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, std::uint32_t init,
                       std::span<const std::uint8_t> bits, const BITMAPINFO* info, std::uint32_t usage) noexcept
{
    if ((hdc != HDC::Null && findDC(raw(hdc)) == nullptr) || header == nullptr || usage != DIB_RGB_COLORS
        || header->biHeight == std::numeric_limits<std::int32_t>::min())
        return HBITMAP::Null;
    const bool fill = (init & CBM_INIT) != 0;
    if (fill && info == nullptr)
        return HBITMAP::Null;
    try {
        Bitmap bitmap;
        bitmap.format = screenFormat();
        const std::int64_t height = header->biHeight < 0 ? -std::int64_t{header->biHeight} : header->biHeight;
        if (!allocateBitmap(bitmap, header->biWidth, height) || (fill && !decode(*info, bits, bitmap)))
            return HBITMAP::Null;
        return static_cast<HBITMAP>(addObject(Object{false, std::move(bitmap)}));
    } catch (const std::bad_alloc&) {
        return HBITMAP::Null;
    }
}

}   // namespace gdi
