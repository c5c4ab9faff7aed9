// SPDX-License-Identifier: MIT
// Pixel copies between formats: rows as they are when the formats match,
// otherwise through a row converter or an 8-bit red, green and blue colour
// per pixel.
#include "convert.h"

#include "fast_rows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>

namespace gdi::detail {
namespace {

std::uint32_t getRaw(const std::uint8_t* row, std::int32_t x, std::uint16_t depth) noexcept
{
    const auto i = static_cast<std::size_t>(x);
    switch (depth) {
    case 1:
        return (row[i / 8] >> (7 - i % 8)) & 1u;
    case 4:
        return (row[i / 2] >> (i % 2 == 0 ? 4 : 0)) & 0xFu;
    case 8:
        return row[i];
    case 16:
        return std::uint32_t{row[2 * i]} | (std::uint32_t{row[2 * i + 1]} << 8);
    case 24:
        return std::uint32_t{row[3 * i]} | (std::uint32_t{row[3 * i + 1]} << 8)
            | (std::uint32_t{row[3 * i + 2]} << 16);
    default: {
        std::uint32_t v;
        std::memcpy(&v, row + 4 * i, 4);
        return v;
    }
    }
}

void setRaw(std::uint8_t* row, std::int32_t x, std::uint16_t depth, std::uint32_t v) noexcept
{
    const auto i = static_cast<std::size_t>(x);
    switch (depth) {
    case 1: {
        const auto bit = static_cast<std::uint8_t>(0x80u >> (i % 8));
        row[i / 8] = static_cast<std::uint8_t>(v ? row[i / 8] | bit : row[i / 8] & ~bit);
        break;
    }
    case 4: {
        std::uint8_t& b = row[i / 2];
        b = i % 2 == 0 ? static_cast<std::uint8_t>((b & 0x0F) | (v << 4))
                       : static_cast<std::uint8_t>((b & 0xF0) | (v & 0x0F));
        break;
    }
    case 8:
        row[i] = static_cast<std::uint8_t>(v);
        break;
    case 16:
        row[2 * i] = static_cast<std::uint8_t>(v);
        row[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        break;
    case 24:
        row[3 * i] = static_cast<std::uint8_t>(v);
        row[3 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        row[3 * i + 2] = static_cast<std::uint8_t>(v >> 16);
        break;
    default:
        std::memcpy(row + 4 * i, &v, 4);
        break;
    }
}

// Raw pixel to a colour (bgrx).
class Reader {
public:
    explicit Reader(const PixelFormat& f) : m_format(f), m_r(f.masks[0]), m_g(f.masks[1]), m_b(f.masks[2])
    {
        if (f.indexed())
            for (const RGBQUAD& q : f.colors)
                m_table.push_back(bgrx(q));
    }
    [[nodiscard]] std::uint32_t operator()(std::uint32_t raw) const noexcept
    {
        if (m_format.indexed())
            return m_table[raw];
        if (m_format.bitFields())
            return bgrx(m_r.read(raw), m_g.read(raw), m_b.read(raw));
        return raw;   // 24 bits: blue, green, red already
    }

private:
    const PixelFormat& m_format;
    Field m_r, m_g, m_b;
    std::vector<std::uint32_t> m_table;
};

// The colour-table entries that can be nearest to some colour of one cell of
// the colour cube: cells are 16 values wide in each channel. An entry whose
// closest point of the cell is farther than some entry's farthest point can
// never win there, nor tie, so searching the rest in index order still gives
// the lowest index of the nearest entries.
class NearestGrid {
public:
    explicit NearestGrid(const std::vector<RGBQUAD>& table, std::size_t entries)
    {
        m_start.reserve(kCells + 1);
        for (std::uint32_t cell = 0; cell < kCells; ++cell) {
            m_start.push_back(static_cast<std::uint32_t>(m_candidates.size()));
            const int lo[3] = {static_cast<int>(cell >> 8) * 16, static_cast<int>((cell >> 4) & 15) * 16,
                               static_cast<int>(cell & 15) * 16};
            int bound = 1 << 30;
            for (std::size_t i = 0; i < entries; ++i)
                bound = std::min(bound, distance(table[i], lo, true));
            for (std::size_t i = 0; i < entries; ++i)
                if (distance(table[i], lo, false) <= bound)
                    m_candidates.push_back(static_cast<std::uint8_t>(i));
        }
        m_start.push_back(static_cast<std::uint32_t>(m_candidates.size()));
    }

    [[nodiscard]] std::span<const std::uint8_t> candidates(int r, int g, int b) const noexcept
    {
        const auto cell = static_cast<std::uint32_t>((r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
        return std::span(m_candidates).subspan(m_start[cell], m_start[cell + 1] - m_start[cell]);
    }

private:
    static constexpr std::uint32_t kCells = 16 * 16 * 16;

    // Squared distance from an entry to the farthest or the closest point of a cell.
    static int distance(const RGBQUAD& q, const int lo[3], bool farthest) noexcept
    {
        const int e[3] = {q.rgbRed, q.rgbGreen, q.rgbBlue};
        int sum = 0;
        for (int c = 0; c < 3; ++c) {
            const int below = lo[c] - e[c], above = e[c] - (lo[c] + 15);
            const int d = farthest ? std::max(std::abs(e[c] - lo[c]), std::abs(e[c] - lo[c] - 15))
                                   : std::max({0, below, above});
            sum += d * d;
        }
        return sum;
    }

    std::vector<std::uint32_t> m_start;
    std::vector<std::uint8_t> m_candidates;
};

// Colour (bgrx) to a raw pixel.
class Writer {
public:
    Writer(const PixelFormat& f, std::uint64_t pixels)
        : m_format(f), m_entries(f.usedColors == 0 ? 1 : f.usedColors), m_r(f.masks[0]), m_g(f.masks[1]),
          m_b(f.masks[2])
    {
        if (!f.indexed())
            return;
        m_cache.assign(kCacheSize, CacheEntry{kEmpty, 0});
        // The grid costs about a million steps to build; worth it for big
        // areas and tables, where each search would walk every entry.
        if (pixels >= kGridPixels && m_entries > 16)
            m_grid.emplace(f.colors, m_entries);
    }
    [[nodiscard]] std::uint32_t operator()(std::uint32_t color) noexcept
    {
        const auto r = static_cast<std::uint8_t>(color >> 16);
        const auto g = static_cast<std::uint8_t>(color >> 8);
        const auto b = static_cast<std::uint8_t>(color);
        if (m_format.indexed())
            return nearest(color, r, g, b);
        if (m_format.bitFields())
            return m_r.write(r) | m_g.write(g) | m_b.write(b);
        return color;
    }

private:
    struct CacheEntry {
        std::uint32_t color;
        std::uint32_t index;
    };
    static constexpr std::size_t kCacheSize = 4096;
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;   // no colour has its top byte set
    static constexpr std::uint64_t kGridPixels = 65536;

    // Pictures repeat colours a lot, so a direct-mapped cache saves most searches.
    std::uint32_t nearest(std::uint32_t color, int r, int g, int b) noexcept
    {
        CacheEntry& slot = m_cache[(color * 2654435761u) >> 20];
        if (slot.color == color)
            return slot.index;
        std::uint32_t best = 0;
        int bestDistance = 1 << 30;
        const auto consider = [&](std::size_t i) {
            const RGBQUAD& q = m_format.colors[i];
            const int dr = r - q.rgbRed, dg = g - q.rgbGreen, db = b - q.rgbBlue;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {   // strict: the lowest index wins a tie
                bestDistance = distance;
                best = static_cast<std::uint32_t>(i);
            }
        };
        if (m_grid)
            for (const std::uint8_t i : m_grid->candidates(r, g, b))
                consider(i);
        else
            for (std::size_t i = 0; i < m_entries; ++i)
                consider(i);
        slot = {color, best};
        return best;
    }

    const PixelFormat& m_format;
    std::size_t m_entries;
    Field m_r, m_g, m_b;
    std::vector<CacheEntry> m_cache;
    std::optional<NearestGrid> m_grid;
};

// Formats alike: rows as they are, or pixels as they are where a row starts inside a byte.
void copyAlike(const ConstSurface& src, std::int32_t sx, std::int32_t sy, const Surface& dst, std::int32_t dx,
               std::int32_t dy, std::int32_t width, std::int32_t height) noexcept
{
    const std::uint16_t depth = dst.format->bitsPerPixel;
    const auto bitOffset = [&](std::int32_t x) { return static_cast<std::uint64_t>(x) * depth; };
    if (bitOffset(sx) % 8 == 0 && bitOffset(dx) % 8 == 0 && bitOffset(width) % 8 == 0) {
        const auto bytes = static_cast<std::size_t>(bitOffset(width) / 8);
        if (bytes == src.stride && bytes == dst.stride && src.topDown == dst.topDown) {
            // Whole rows, stored alike: one block.
            const std::int32_t first = src.topDown ? 0 : height - 1;
            std::memcpy(dst.row(dy + first), src.row(sy + first), bytes * static_cast<std::size_t>(height));
            return;
        }
        for (std::int32_t y = 0; y < height; ++y)
            std::memcpy(dst.row(dy + y) + bitOffset(dx) / 8, src.row(sy + y) + bitOffset(sx) / 8, bytes);
        return;
    }
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* in = src.row(sy + y);
        std::uint8_t* out = dst.row(dy + y);
        for (std::int32_t x = 0; x < width; ++x)
            setRaw(out, dx + x, depth, getRaw(in, sx + x, depth));
    }
}

}   // namespace

// What copies between formats that differ use.
class AreaCopy::Converter {
public:
    Converter(const PixelFormat& from, const PixelFormat& to, std::uint64_t pixels, Road road)
    {
        if (road == Road::Fastest)
            m_rows = RowConverter::choose(from, to);
        if (!m_rows) {
            m_read.emplace(from);
            m_write.emplace(to, pixels);
        }
    }

    void operator()(const ConstSurface& src, std::int32_t sx, std::int32_t sy, const Surface& dst, std::int32_t dx,
                    std::int32_t dy, std::int32_t width, std::int32_t height) noexcept
    {
        const std::uint16_t fromDepth = src.format->bitsPerPixel;
        const std::uint16_t toDepth = dst.format->bitsPerPixel;
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint8_t* in = src.row(sy + y);
            std::uint8_t* out = dst.row(dy + y);
            if (m_rows) {
                (*m_rows)(in, sx, out, dx, width);
                continue;
            }
            for (std::int32_t x = 0; x < width; ++x)
                setRaw(out, dx + x, toDepth, (*m_write)((*m_read)(getRaw(in, sx + x, fromDepth))));
        }
    }

private:
    std::optional<RowConverter> m_rows;
    std::optional<Reader> m_read;
    std::optional<Writer> m_write;
};

AreaCopy::AreaCopy(const PixelFormat& from, const PixelFormat& to, std::uint64_t pixels, Road road)
{
    if (!from.sameAs(to))
        m_converter = std::make_unique<Converter>(from, to, pixels, road);
}

AreaCopy::~AreaCopy() = default;

void AreaCopy::operator()(const ConstSurface& src, std::int32_t sx, std::int32_t sy, const Surface& dst,
                          std::int32_t dx, std::int32_t dy, std::int32_t width, std::int32_t height) noexcept
{
    if (m_converter)
        (*m_converter)(src, sx, sy, dst, dx, dy, width, height);
    else
        copyAlike(src, sx, sy, dst, dx, dy, width, height);
}

void convertArea(const ConstSurface& src, std::int32_t sx, std::int32_t sy, const Surface& dst, std::int32_t dx,
                 std::int32_t dy, std::int32_t width, std::int32_t height, AreaCopy::Road road)
{
    AreaCopy copy(*src.format, *dst.format,
                  static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height), road);
    copy(src, sx, sy, dst, dx, dy, width, height);
}

}   // namespace gdi::detail
