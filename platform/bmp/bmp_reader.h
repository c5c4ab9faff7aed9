// SPDX-License-Identifier: MIT
// The bitmap file parser: a bounds-checked byte reader and one function per header block.
#pragma once

#include "gdi.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace bmp {

// Why a file yields no bitmap.
//   Unreadable:  the file cannot be opened or read
//   NotBitmap:   not a "BM" file, or its headers contradict themselves (planes, sizes, offsets)
//   Truncated:   the file ends before its headers, colour table or pixel array
//   Unsupported: a bitmap in a form we do not read (header size, depth, compression)
//   TooLarge:    the picture or the file is above our ceiling
//   OutOfMemory: the memory for the file or its bitmap could not be had
enum class Status : std::uint8_t { Ok, Unreadable, NotBitmap, Truncated, Unsupported, TooLarge, OutOfMemory };

// A picture above this is refused before anything is allocated: at 32 bits a
// pixel it is the GDI layer's whole per-bitmap byte budget.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

// Little-endian reads over a span. Failure is sticky: once a read would pass
// the end, it and every later read yield 0 and ok() stays false, so a header
// reads straight through and is checked once.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) noexcept : m_bytes(bytes) {}

    std::uint8_t u8() noexcept { return static_cast<std::uint8_t>(little(1)); }
    std::uint16_t u16() noexcept { return static_cast<std::uint16_t>(little(2)); }
    std::uint32_t u32() noexcept { return little(4); }
    std::int32_t i32() noexcept { return static_cast<std::int32_t>(little(4)); }

    // Moves on by n bytes, or fails when fewer are left.
    void skip(std::uint64_t n) noexcept;
    // Moves to an absolute offset, or fails when it lies past the end.
    void seek(std::uint64_t offset) noexcept;
    // The next n bytes, or an empty span and failure when fewer are left.
    [[nodiscard]] std::span<const std::uint8_t> take(std::uint64_t n) noexcept;

    [[nodiscard]] bool ok() const noexcept { return m_ok; }
    [[nodiscard]] std::uint64_t position() const noexcept { return m_pos; }
    [[nodiscard]] std::uint64_t size() const noexcept { return m_bytes.size(); }
    [[nodiscard]] std::uint64_t remaining() const noexcept { return m_bytes.size() - m_pos; }

private:
    std::uint32_t little(std::size_t n) noexcept;

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

struct FileHeader {
    std::uint32_t offBits = 0;   // where the pixel array starts; bfSize is never trusted
};

// The 14-byte file header.
[[nodiscard]] Status readFileHeader(ByteReader& in, FileHeader& out) noexcept;

// What the info header's size field says about the blocks after it.
struct HeaderLayout {
    std::uint32_t headerBytes = 0;         // 12, 40, 52, 56, 108 or 124
    std::uint32_t paletteEntryBytes = 4;   // 3 after the old core header
};

// The info header of any size we read, converted to the 40-byte form; the
// masks inside a 52, 56, 108 or 124-byte header land in `out`.
[[nodiscard]] Status readInfoHeader(ByteReader& in, gdi::BITMAPINFO& out, HeaderLayout& layout) noexcept;

// Whether the header describes a picture we read: planes, size, depth and
// compression, and the pixel ceiling.
[[nodiscard]] Status checkHeader(const gdi::BITMAPINFOHEADER& header) noexcept;

// The three masks that follow a 40-byte header with BI_BITFIELDS; nothing otherwise.
[[nodiscard]] Status readTrailingMasks(ByteReader& in, const HeaderLayout& layout,
                                          gdi::BITMAPINFO& out) noexcept;

// The colour table, which must end before the pixel array. Keeps the entries
// a pixel can index (at most 2^bpp, none above 8 bits a pixel).
[[nodiscard]] Status readColorTable(ByteReader& in, std::uint32_t offBits,
                                       const HeaderLayout& layout, gdi::BITMAPINFO& out);

// The pixel array at offBits: exactly stride × height bytes uncompressed, the
// rest of the file (or biSizeImage if smaller) for RLE.
[[nodiscard]] Status readPixels(ByteReader& in, std::uint32_t offBits,
                                   const gdi::BITMAPINFOHEADER& header,
                                   std::span<const std::uint8_t>& out) noexcept;

struct Parsed {
    Status status = Status::NotBitmap;
    gdi::BITMAPINFO info;                 // biSize is 40 whatever the file held
    std::span<const std::uint8_t> bits;   // inside the parsed bytes
};

// A whole file held in memory. Allocates only the colour table (at most 256
// entries); may throw std::bad_alloc.
[[nodiscard]] Parsed parse(std::span<const std::uint8_t> bytes);

}   // namespace bmp
