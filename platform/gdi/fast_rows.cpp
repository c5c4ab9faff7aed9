// SPDX-License-Identifier: MIT
// Row converters into the screen's format: indices and bit fields through
// tables made from the format, 24-bit triples four at a time.
#include "fast_rows.h"

#include <bit>
#include <cstring>

namespace gdi::detail {
namespace {

// Pixels are read and written as little-endian words, as everywhere here.
static_assert(std::endian::native == std::endian::little);

// Turns rows of pixels into 32-bit pixels with red at bit 16, green at bit 8 and blue at bit 0. A
// static chooser picks the method from the two formats and fills its lookup tables once; the call
// operator then only reads them, so one converter serves many rows. It steps to the first
// destination pixel and hands over to the loop for indices, triples or bit fields. Those loops
// rely on a row range already clipped and on tables that cover each index a pixel can hold.
[[nodiscard]] std::uint32_t load32(const std::uint8_t* p) noexcept
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void store32(std::uint8_t* p, std::uint32_t v) noexcept { std::memcpy(p, &v, 4); }

// Four pixels are twelve bytes, three words; no byte past the last pixel is read.
void triples(const std::uint8_t* in, std::uint8_t* out, std::int32_t width) noexcept
{
    std::int32_t x = 0;
    for (; x + 4 <= width; x += 4, in += 12, out += 16) {
        // With bytes B0 G0 R0 B1, G1 R1 B2 G2, R2 B3 G3 R3 in a, b and c, the second pixel takes
        // B1 from the top of a and G1 R1 from the bottom of b. The masks drop the neighbour's blue
        // from byte 3; the fourth pixel needs none, as its shift brings in zeros.
        const std::uint32_t a = load32(in), b = load32(in + 4), c = load32(in + 8);
        store32(out, a & 0xFFFFFF);
        store32(out + 4, (a >> 24 | b << 8) & 0xFFFFFF);
        store32(out + 8, (b >> 16 | c << 16) & 0xFFFFFF);
        store32(out + 12, c >> 8);
    }
    // Up to three pixels are left, read byte by byte because a four-byte load of the last one
    // would reach past it.
    for (; x < width; ++x, in += 3, out += 4)
        store32(out, std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16);
}

[[nodiscard]] bool isScreenFormat(const PixelFormat& f) noexcept
{
    return f.bitsPerPixel == 32 && f.masks == kMasks888;
}

}   // namespace

// The converter copies the colours and masks it needs, so it may outlive both formats. Filling the
// tables can throw std::bad_alloc.
std::optional<RowConverter> RowConverter::choose(const PixelFormat& from, const PixelFormat& to)
{
    if (!isScreenFormat(to) || from.sameAs(to))
        return std::nullopt;
    if (from.indexed()) {
        RowConverter converter(Kind::Indices, from.bitsPerPixel);
        // Every index the depth can express has an entry; missing ones are black.
        for (const RGBQUAD& q : from.colors)
            converter.m_colors.push_back(bgrx(q));
        return converter;
    }
    if (from.bitsPerPixel == 24)
        return RowConverter(Kind::Triples, 24);
    RowConverter converter(Kind::Fields, from.bitsPerPixel);
    for (std::size_t c = 0; c < 3; ++c) {
        const Field field(from.masks[c]);
        if (field.width > kMaxFieldBits)
            return std::nullopt;
        Channel& channel = converter.m_channels[c];
        channel.mask = field.mask;
        channel.shift = field.shift;
        // Red, green and blue sit at bits 16, 8 and 0 of the pixel.
        const std::uint32_t place = 16 - 8 * static_cast<std::uint32_t>(c);
        // Runs at least once, so a zero mask still gets an entry for index 0. In a 5-bit red
        // field, v = 16 reads as (16 * 255 + 15) / 31 = 132 and is stored as 0x840000.
        for (std::uint32_t v = 0; v <= field.max; ++v)
            channel.placed.push_back(std::uint32_t{field.read(v << field.shift)} << place);
    }
    return converter;
}

void RowConverter::operator()(const std::uint8_t* in, std::int32_t sx, std::uint8_t* out, std::int32_t dx,
                              std::int32_t width) const noexcept
{
    // Only the destination offset is settled here for all kinds: a source pixel of 1 or 4 bits may
    // start inside a byte, so sx goes on to the loops. Neither offset may be negative.
    out += 4 * static_cast<std::size_t>(dx);
    switch (m_kind) {
    case Kind::Indices:
        indices(in, sx, out, width);
        break;
    case Kind::Triples:
        triples(in + 3 * static_cast<std::size_t>(sx), out, width);
        break;
    case Kind::Fields:
        fields(in, sx, out, width);
        break;
    }
}

void RowConverter::indices(const std::uint8_t* in, std::int32_t sx, std::uint8_t* out,
                           std::int32_t width) const noexcept
{
    const std::uint32_t* colors = m_colors.data();
    const auto first = static_cast<std::size_t>(sx);
    const auto n = static_cast<std::size_t>(width);
    switch (m_depth) {
    case 8: {
        // Four indices a load, four pixels a store of 16 bytes.
        const std::uint8_t* p = in + first;
        std::size_t x = 0;
        for (; x + 4 <= n; x += 4) {
            // The lowest byte of the little-endian word is the leftmost pixel.
            const std::uint32_t four = load32(p + x);
            const std::uint32_t pixels[4] = {colors[four & 0xFF], colors[four >> 8 & 0xFF], colors[four >> 16 & 0xFF],
                                             colors[four >> 24]};
            std::memcpy(out + 4 * x, pixels, sizeof pixels);
        }
        for (; x < n; ++x)
            store32(out + 4 * x, colors[p[x]]);
        break;
    }
    case 4:
        for (std::size_t x = 0; x < n; ++x) {
            // The left pixel is in the high half of its byte: pixel 3 is the low half of byte 1.
            const std::size_t i = first + x;
            store32(out + 4 * x, colors[(in[i / 2] >> (i % 2 == 0 ? 4 : 0)) & 0xFu]);
        }
        break;
    default:
        for (std::size_t x = 0; x < n; ++x) {
            // One bit a pixel, the highest bit leftmost: pixel 10 is bit 5 of byte 1.
            const std::size_t i = first + x;
            store32(out + 4 * x, colors[(in[i / 8] >> (7 - i % 8)) & 1u]);
        }
        break;
    }
}

void RowConverter::fields(const std::uint8_t* in, std::int32_t sx, std::uint8_t* out,
                          std::int32_t width) const noexcept
{
    const Channel& r = m_channels[0];
    const Channel& g = m_channels[1];
    const Channel& b = m_channels[2];
    // Masking before shifting keeps the index within the field's table. The entries are already in
    // separate bytes, so OR joins them: 0x7C00 in 5-5-5 gives red 31, thus 0xFF0000.
    const auto colour = [&](std::uint32_t raw) {
        return r.placed[(raw & r.mask) >> r.shift] | g.placed[(raw & g.mask) >> g.shift]
            | b.placed[(raw & b.mask) >> b.shift];
    };
    const auto first = static_cast<std::size_t>(sx);
    const auto n = static_cast<std::size_t>(width);
    if (m_depth == 16) {
        const std::uint8_t* p = in + 2 * first;
        for (std::size_t x = 0; x < n; ++x)
            store32(out + 4 * x, colour(std::uint32_t{p[2 * x]} | std::uint32_t{p[2 * x + 1]} << 8));
    } else {
        const std::uint8_t* p = in + 4 * first;
        for (std::size_t x = 0; x < n; ++x)
            store32(out + 4 * x, colour(load32(p + 4 * x)));
    }
}

}   // namespace gdi::detail
