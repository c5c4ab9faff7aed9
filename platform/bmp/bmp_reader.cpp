// SPDX-License-Identifier: MIT
// The bitmap file parser: every byte of the file passes through ByteReader.
#include "bmp_reader.h"

namespace bmp {

namespace {

constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint16_t kMagicBM = 0x4D42;   // "BM" read little-endian

[[nodiscard]] constexpr bool isKnownWindowsHeader(std::uint32_t size) noexcept
{
    // 40, then 40 with RGB masks (52), RGBA masks (56), the V4 (108) and V5 (124)
    // headers. 16 and 64 are the OS/2 2.x headers, whose compression values
    // mean other things; they are refused along with every other size.
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

[[nodiscard]] constexpr std::uint64_t magnitude(std::int32_t v) noexcept
{
    return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(std::int64_t{v})
                 : static_cast<std::uint64_t>(v);
}

// The 12-byte header of the oldest files: 16-bit unsigned sizes, no compression.
void readCoreFields(ByteReader& in, gdi::BITMAPINFOHEADER& h) noexcept
{
    h.biWidth = in.u16();
    h.biHeight = in.u16();
    h.biPlanes = in.u16();
    h.biBitCount = in.u16();
    h.biCompression = gdi::BI_RGB;
}

void readInfoFields(ByteReader& in, gdi::BITMAPINFOHEADER& h) noexcept
{
    h.biWidth = in.i32();
    h.biHeight = in.i32();
    h.biPlanes = in.u16();
    h.biBitCount = in.u16();
    h.biCompression = in.u32();
    h.biSizeImage = in.u32();
    h.biXPelsPerMeter = in.i32();
    h.biYPelsPerMeter = in.i32();
    h.biClrUsed = in.u32();
    h.biClrImportant = in.u32();
}

// Masks inside the longer headers; colour space, gamma and profile fields of
// V4 and V5 are skipped (a linked profile names a file we never open).
void readHeaderMasks(ByteReader& in, std::uint32_t size, gdi::BITMAPINFO& out) noexcept
{
    std::uint32_t read = kInfoHeaderBytes;
    if (size >= 52) {
        out.redMask = in.u32();
        out.greenMask = in.u32();
        out.blueMask = in.u32();
        read = 52;
    }
    if (size >= 56) {
        out.alphaMask = in.u32();
        read = 56;
    }
    in.skip(size - read);
}

[[nodiscard]] constexpr bool isDepthForCompression(std::uint32_t compression, std::uint16_t bpp) noexcept
{
    switch (compression) {
    case gdi::BI_RGB:
        return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    case gdi::BI_RLE8:
        return bpp == 8;
    case gdi::BI_RLE4:
        return bpp == 4;
    case gdi::BI_BITFIELDS:
        return bpp == 16 || bpp == 32;
    default:
        return false;   // JPEG, PNG, alpha bit fields and anything unknown
    }
}

[[nodiscard]] constexpr bool isRle(std::uint32_t compression) noexcept
{
    return compression == gdi::BI_RLE8 || compression == gdi::BI_RLE4;
}

}   // namespace

std::uint32_t ByteReader::little(std::size_t n) noexcept
{
    if (!m_ok || n > m_bytes.size() - m_pos) {
        m_ok = false;
        return 0;
    }
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v |= std::uint32_t{m_bytes[m_pos++]} << (8 * i);
    return v;
}

void ByteReader::skip(std::uint64_t n) noexcept
{
    if (!m_ok || n > remaining()) {
        m_ok = false;
        return;
    }
    m_pos += static_cast<std::size_t>(n);
}

void ByteReader::seek(std::uint64_t offset) noexcept
{
    if (!m_ok || offset > size()) {
        m_ok = false;
        return;
    }
    m_pos = static_cast<std::size_t>(offset);
}

std::span<const std::uint8_t> ByteReader::take(std::uint64_t n) noexcept
{
    if (!m_ok || n > remaining()) {
        m_ok = false;
        return {};
    }
    const auto part = m_bytes.subspan(m_pos, static_cast<std::size_t>(n));
    m_pos += static_cast<std::size_t>(n);
    return part;
}

Status readFileHeader(ByteReader& in, FileHeader& out) noexcept
{
    if (in.u16() != kMagicBM)
        return Status::NotBitmap;   // also "BA" bitmap arrays and files under 2 bytes
    in.u32();   // bfSize: often wrong in the wild; the real length counts
    in.u16();   // reserved words, sometimes a hotspot
    in.u16();
    out.offBits = in.u32();
    return in.ok() ? Status::Ok : Status::Truncated;
}

Status readInfoHeader(ByteReader& in, gdi::BITMAPINFO& out, HeaderLayout& layout) noexcept
{
    const std::uint32_t size = in.u32();
    if (!in.ok())
        return Status::Truncated;
    out.bmiHeader = {};
    if (size == kCoreHeaderBytes) {
        readCoreFields(in, out.bmiHeader);
        layout.paletteEntryBytes = 3;
    } else if (isKnownWindowsHeader(size)) {
        readInfoFields(in, out.bmiHeader);
        readHeaderMasks(in, size, out);
        layout.paletteEntryBytes = 4;
    } else {
        return Status::Unsupported;
    }
    layout.headerBytes = size;
    out.bmiHeader.biSize = kInfoHeaderBytes;
    return in.ok() ? Status::Ok : Status::Truncated;
}

Status checkHeader(const gdi::BITMAPINFOHEADER& h) noexcept
{
    if (h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0)
        return Status::NotBitmap;
    if (!isDepthForCompression(h.biCompression, h.biBitCount))
        return Status::Unsupported;
    // RLE rows run bottom-up only.
    if (isRle(h.biCompression) && h.biHeight < 0)
        return Status::Unsupported;
    if (magnitude(h.biWidth) * magnitude(h.biHeight) > kMaxPixels)
        return Status::TooLarge;
    return Status::Ok;
}

Status readTrailingMasks(ByteReader& in, const HeaderLayout& layout, gdi::BITMAPINFO& out) noexcept
{
    if (layout.headerBytes != kInfoHeaderBytes || out.bmiHeader.biCompression != gdi::BI_BITFIELDS)
        return Status::Ok;
    out.redMask = in.u32();
    out.greenMask = in.u32();
    out.blueMask = in.u32();
    return in.ok() ? Status::Ok : Status::Truncated;
}

Status readColorTable(ByteReader& in, std::uint32_t offBits, const HeaderLayout& layout,
                         gdi::BITMAPINFO& out)
{
    const std::uint32_t entryBytes = layout.paletteEntryBytes;
    const gdi::BITMAPINFOHEADER& h = out.bmiHeader;
    const std::uint64_t depthEntries = h.biBitCount <= 8 ? std::uint64_t{1} << h.biBitCount : 0;
    // 0 means "as many as the depth allows"; a core header counts none, so
    // its depth always implies the count.
    const std::uint64_t declared = h.biClrUsed == 0 ? depthEntries : h.biClrUsed;
    // At most 2^32 × 4 bytes after a small offset: no overflow in 64 bits.
    const std::uint64_t end = in.position() + declared * entryBytes;
    if (end > in.size())
        return Status::Truncated;
    if (end > offBits)
        return Status::NotBitmap;

    const std::uint64_t kept = declared < depthEntries ? declared : depthEntries;
    out.bmiColors.resize(static_cast<std::size_t>(kept));
    for (gdi::RGBQUAD& c : out.bmiColors) {
        c.rgbBlue = in.u8();
        c.rgbGreen = in.u8();
        c.rgbRed = in.u8();
        c.rgbReserved = 0;
        if (entryBytes == 4)
            in.u8();
    }
    return in.ok() ? Status::Ok : Status::Truncated;
}

Status readPixels(ByteReader& in, std::uint32_t offBits, const gdi::BITMAPINFOHEADER& h,
                     std::span<const std::uint8_t>& out) noexcept
{
    in.seek(offBits);
    if (!in.ok())
        return Status::Truncated;
    std::uint64_t length = 0;
    if (isRle(h.biCompression)) {
        length = in.remaining();
        if (h.biSizeImage != 0 && h.biSizeImage < length)
            length = h.biSizeImage;
    } else {
        // checkHeader has bounded width × height, so this cannot overflow.
        length = gdi::dibStride(static_cast<std::uint32_t>(h.biWidth), h.biBitCount) * magnitude(h.biHeight);
    }
    out = in.take(length);
    return in.ok() ? Status::Ok : Status::Truncated;
}

Parsed parse(std::span<const std::uint8_t> bytes)
{
    Parsed result;
    ByteReader in(bytes);
    FileHeader file;
    HeaderLayout layout;
    result.status = readFileHeader(in, file);
    if (result.status == Status::Ok)
        result.status = readInfoHeader(in, result.info, layout);
    if (result.status == Status::Ok)
        result.status = checkHeader(result.info.bmiHeader);
    if (result.status == Status::Ok)
        result.status = readTrailingMasks(in, layout, result.info);
    if (result.status == Status::Ok)
        result.status = readColorTable(in, file.offBits, layout, result.info);
    if (result.status == Status::Ok)
        result.status = readPixels(in, file.offBits, result.info.bmiHeader, result.bits);
    if (result.status != Status::Ok) {
        result.info = {};
        result.bits = {};
    }
    return result;
}

}   // namespace bmp
