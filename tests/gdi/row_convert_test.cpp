// SPDX-License-Identifier: MIT
// The row converters into the screen's format against the per-pixel reader
// and writer they stand in for, byte for byte.
#include "convert.h"
#include "fast_rows.h"
#include "gdi_test_support.h"

#include <bit>
#include <random>
#include <tuple>

namespace gdi::test {
namespace {

using detail::AreaCopy;
using detail::ConstSurface;
using detail::PixelFormat;
using detail::Surface;

// The byte that fills a new Picture. Any other value found outside the converted area shows that a
// conversion wrote where it should not.
constexpr std::uint8_t kUntouched = 0xC3;

// The generator is seeded by the caller, and a braced list evaluates its four calls left to right,
// so the same arguments give the same table on every run. The fourth byte is random too, so a
// converter that let it into a pixel would differ from one that did not.
std::vector<RGBQUAD> randomTable(std::size_t entries, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<RGBQUAD> table(entries);
    for (RGBQUAD& q : table)
        q = RGBQUAD{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                    static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
    return table;
}

// A format of palette indices. The table may hold fewer entries than the depth can address, even
// none, which leaves some indices without a colour.
BITMAPINFO indexed(std::uint16_t depth, std::size_t entries)
{
    BITMAPINFO info = dibInfo(1, 1, depth);
    // The seed depends on both arguments: 8 bits with 20 entries gives 8020, with 256 entries
    // 8256. Two cases thus draw from different seeds, while equal arguments repeat the same table.
    info.bmiColors = randomTable(entries, depth * 1000u + static_cast<std::uint32_t>(entries));
    return info;
}

// A format described by its field masks. A mask of zero stands for a colour the pixel does not
// carry.
BITMAPINFO fields(std::uint16_t depth, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    BITMAPINFO info = dibInfo(1, 1, depth, BI_BITFIELDS);
    std::tie(info.redMask, info.greenMask, info.blueMask) = std::tuple(r, g, b);
    return info;
}

// EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void. After a
// failure the test goes on with whatever the format then holds, but is already marked as failed.
PixelFormat formatOf(const BITMAPINFO& info)
{
    PixelFormat format;
    EXPECT_TRUE(detail::formatFromInfo(info, format));
    return format;
}

// A picture in memory of exactly its rows, so that reading past them shows
// under the sanitizer.
struct Picture {
    // Members are initialised in the order they are declared, and the stride is worked out from
    // the format and the byte count from the stride. Keep format before stride, and stride before
    // bytes.
    PixelFormat format;
    int width = 0, height = 0;
    std::size_t stride = 0;
    bool topDown = false;
    std::vector<std::uint8_t> bytes;

    // The extra stride is added to the row length already rounded up to four bytes: 13 pixels of
    // 32 bits with 4 extra make rows of 56 bytes.
    Picture(PixelFormat f, int w, int h, bool down, std::size_t extraStride = 0)
        : format(std::move(f)), width(w), height(h),
          stride(static_cast<std::size_t>(dibStride(static_cast<std::uint32_t>(w), format.bitsPerPixel)) + extraStride),
          topDown(down), bytes(stride * static_cast<std::size_t>(h), kUntouched)
    {
    }
    // Both views are built on each call and point into this object, at its bytes and its format.
    // Because no pointer is stored, a copied Picture gives views of its own memory; a view must
    // not outlive the Picture it came from.
    [[nodiscard]] ConstSurface reading() const { return {bytes.data(), stride, width, height, topDown, &format}; }
    [[nodiscard]] Surface writing() { return {bytes.data(), stride, width, height, topDown, &format}; }
};

struct FormatCase {
    const char* name;
    BITMAPINFO info;
};

// The offsets plus the extent stay within both pictures. In tailOfRow, 20 + 11 reaches the source
// width of 31 and 1 + 11 the destination width of 12, so both rows are used to their last pixel.
struct AreaCase {
    const char* name;
    int sourceWidth, sourceHeight, destinationWidth, destinationHeight;
    int sx, sy, dx, dy, width, height;   // already clipped to both
};

using Row = std::tuple<FormatCase, AreaCase>;

class RowConverters : public ::testing::TestWithParam<Row> {};

// Bytes of a destination outside the area: other rows, and the rest of the
// area's rows, padding included.
std::size_t changedOutside(Picture& out, const AreaCase& area)
{
    // Assumes four bytes to a destination pixel. With the offsets case, dx 5 and width 17 make
    // bytes 20 to 87 of rows 1 to 4 the inside; the rest of each 164-byte row must still hold the
    // fill.
    std::size_t changed = 0;
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* row = out.writing().row(y);
        const bool areaRow = y >= area.dy && y < area.dy + area.height;
        for (std::size_t i = 0; i < out.stride; ++i) {
            const bool inside = areaRow && i >= 4 * static_cast<std::size_t>(area.dx)
                && i < 4 * static_cast<std::size_t>(area.dx + area.width);
            // The conditional binds more loosely than &&, so one is added only when the byte is
            // both outside and altered.
            changed += !inside && row[i] != kUntouched ? 1u : 0u;
        }
    }
    return changed;
}

// Both roads start from equal destinations, so comparing all their bytes covers the pixels and
// everything around them.
TEST_P(RowConverters, GiveWhatThePlainReaderAndWriterGive)
{
    const auto& [formatCase, area] = GetParam();
    const PixelFormat from = formatOf(formatCase.info);
    const PixelFormat to = detail::screenFormat();
    // Without a converter for the pair, the comparison below would no longer test one, so the test
    // stops here.
    ASSERT_TRUE(detail::RowConverter::choose(from, to).has_value()) << "no row converter serves the pair";

    for (const bool sourceTopDown : {false, true})
        for (const bool destinationTopDown : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "source top-down " << sourceTopDown << ", destination top-down "
                                              << destinationTopDown);
            Picture source(from, area.sourceWidth, area.sourceHeight, sourceTopDown);
            // Seeded anew for each pair of row orders, so all four convert the same source bytes.
            std::mt19937 random(20240611);
            for (std::uint8_t& b : source.bytes)
                b = static_cast<std::uint8_t>(random());   // padding too: it must not be read as pixels
            // The destination's rows have 4 bytes past their pixels.
            Picture fast(to, area.destinationWidth, area.destinationHeight, destinationTopDown, 4);
            // Copied before anything is converted, so both hold nothing but the fill byte.
            Picture plain = fast;
            detail::convertArea(source.reading(), area.sx, area.sy, fast.writing(), area.dx, area.dy, area.width,
                                area.height, AreaCopy::Road::Fastest);
            detail::convertArea(source.reading(), area.sx, area.sy, plain.writing(), area.dx, area.dy, area.width,
                                area.height, AreaCopy::Road::Plain);
            EXPECT_EQ(fast.bytes, plain.bytes);
            // Equality alone would not notice both roads writing the same stray bytes.
            EXPECT_EQ(changedOutside(fast, area), 0u);
        }
}

// The short tables leave random indices without an entry: with five entries, nibbles 5 to 15 have
// none. The odd masks vary field width and position: odd16 has 4 bits of red at the bottom, 10 of
// green at the top and 2 of blue between, and widest32 goes up to 12 bits.
const auto kFastFormats = ::testing::Values(
    FormatCase{"mono", indexed(1, 2)}, FormatCase{"monoOneEntry", indexed(1, 1)},
    FormatCase{"nibbles", indexed(4, 16)}, FormatCase{"nibblesShortTable", indexed(4, 5)},
    FormatCase{"bytes", indexed(8, 256)}, FormatCase{"bytesShortTable", indexed(8, 20)},
    FormatCase{"bytesNoTable", indexed(8, 0)},
    FormatCase{"rgb555", dibInfo(1, 1, 16)},
    FormatCase{"rgb565", fields(16, 0xF800, 0x07E0, 0x001F)},
    FormatCase{"odd16", fields(16, 0x000F, 0xFFC0, 0x0030)},
    FormatCase{"noBlue16", fields(16, 0x7C00, 0x03E0, 0)},
    FormatCase{"triples", dibInfo(1, 1, 24)},
    FormatCase{"swapped32", fields(32, 0x000000FF, 0x0000FF00, 0x00FF0000)},
    FormatCase{"rgb10", fields(32, 0x3FF00000, 0x000FFC00, 0x000003FF)},
    FormatCase{"odd32", fields(32, 0xE0000000, 0x00001FF8, 0)},
    FormatCase{"widest32", fields(32, 0xFFF00000, 0x000FFF00, 0x000000FF)});

// In the offsets case the source starts at pixel 3, which is bit 3 of the first byte at 1 bit and
// the second half of the second byte at 4 bits.
const auto kAreas = ::testing::Values(
    AreaCase{"whole", 13, 5, 13, 5, 0, 0, 0, 0, 13, 5},
    AreaCase{"onePixel", 1, 1, 1, 1, 0, 0, 0, 0, 1, 1},
    AreaCase{"oneColumn", 7, 3, 5, 3, 6, 0, 2, 0, 1, 3},
    AreaCase{"fourAcross", 4, 2, 4, 2, 0, 0, 0, 0, 4, 2},   // 24-bit rows of these have no padding
    AreaCase{"unpadded", 8, 3, 9, 4, 0, 0, 1, 1, 8, 3},
    AreaCase{"offsets", 33, 7, 40, 9, 3, 2, 5, 1, 17, 4},   // sub-byte sources start mid-byte
    AreaCase{"oddStartEvenLength", 29, 4, 29, 4, 1, 1, 0, 2, 22, 2},
    AreaCase{"tailOfRow", 31, 3, 12, 3, 20, 0, 1, 0, 11, 3},
    AreaCase{"wide", 257, 3, 260, 3, 0, 0, 3, 0, 257, 3});

// Test names have to be unique within the suite, so both parts are needed, as in rgb565_offsets.
std::string rowName(const ::testing::TestParamInfo<Row>& row)
{
    return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name;
}

INSTANTIATE_TEST_SUITE_P(Formats, RowConverters, ::testing::Combine(kFastFormats, kAreas), rowName);

struct PlainCase {
    const char* name;
    BITMAPINFO from;
    BITMAPINFO to;
};
class NoRowConverter : public ::testing::TestWithParam<PlainCase> {};

// Pairs outside the common formats keep to the per-pixel road.
TEST_P(NoRowConverter, ServesOtherPairs)
{
    EXPECT_FALSE(detail::RowConverter::choose(formatOf(GetParam().from), formatOf(GetParam().to)).has_value());
}
// Fields of 16 bits get no converter, although the 12-bit fields of widest32 above do.
INSTANTIATE_TEST_SUITE_P(Pairs, NoRowConverter, ::testing::Values(
    PlainCase{"alike", dibInfo(1, 1, 32), dibInfo(1, 1, 32)},
    PlainCase{"toTriples", dibInfo(1, 1, 32), dibInfo(1, 1, 24)},
    PlainCase{"toIndices", dibInfo(1, 1, 24), indexed(8, 256)},
    PlainCase{"toOtherFields", dibInfo(1, 1, 24), fields(32, 0xFF, 0xFF00, 0xFF0000)},
    PlainCase{"fieldsTooWide", fields(32, 0xFFFF0000, 0x0000FF00, 0x000000FF), dibInfo(1, 1, 32)},
    PlainCase{"fieldsTooWide16", fields(16, 0xFFFF, 0, 0), dibInfo(1, 1, 32)}),
    ByName{});

// One row holding `words` as pixels of `depth` bits, converted both ways.
void expectWordsAgree(const BITMAPINFO& info, const std::vector<std::uint32_t>& words)
{
    const PixelFormat from = formatOf(info);
    const PixelFormat to = detail::screenFormat();
    const int width = static_cast<int>(words.size());
    // Only depths of whole bytes work here: 4 bits would give zero, and no word would reach the
    // source.
    const std::size_t bytesPerPixel = from.bitsPerPixel / 8u;
    Picture source(from, width, 1, true);
    // Words are stored lowest byte first, so the 16-bit word 0xF800 becomes the bytes 00 F8. Any
    // padding after the last word keeps the fill byte.
    for (std::size_t i = 0; i < words.size(); ++i)
        for (std::size_t b = 0; b < bytesPerPixel; ++b)
            source.bytes[i * bytesPerPixel + b] = static_cast<std::uint8_t>(words[i] >> (8 * b));
    Picture fast(to, width, 1, true), plain(to, width, 1, true);
    detail::convertArea(source.reading(), 0, 0, fast.writing(), 0, 0, width, 1, AreaCopy::Road::Fastest);
    detail::convertArea(source.reading(), 0, 0, plain.writing(), 0, 0, width, 1, AreaCopy::Road::Plain);
    EXPECT_EQ(fast.bytes, plain.bytes);
}

class EveryValue : public ::testing::TestWithParam<FormatCase> {};

// Every 16-bit word, every 8-bit index; 32-bit fields with each field's every
// value among random others.
TEST_P(EveryValue, ConvertsAsThePlainRoad)
{
    const BITMAPINFO& info = GetParam().info;
    const PixelFormat format = formatOf(info);
    std::vector<std::uint32_t> words;
    if (format.bitsPerPixel <= 16) {
        // Gives 256 words at 8 bits and 65536 at 16. Deeper formats take the other branch, as a
        // 32-bit one would need a shift by 32, which is undefined.
        for (std::uint32_t w = 0; w < (1u << format.bitsPerPixel); ++w)
            words.push_back(w);
    } else {
        std::mt19937 random(7);
        // A zero mask is replaced by 1 for the count of trailing zeros, which would otherwise be
        // 32, an undefined shift. The final & then clears the value, leaving a random word.
        for (const std::uint32_t mask : format.masks)
            for (std::uint32_t v = 0; v < 4096; ++v)
                words.push_back((static_cast<std::uint32_t>(random()) & ~mask)
                                | ((v << std::countr_zero(mask | (mask == 0))) & mask));
    }
    expectWordsAgree(info, words);
}
INSTANTIATE_TEST_SUITE_P(Formats, EveryValue, ::testing::Values(
    FormatCase{"bytes", indexed(8, 256)}, FormatCase{"bytesShortTable", indexed(8, 20)},
    FormatCase{"rgb555", dibInfo(1, 1, 16)}, FormatCase{"rgb565", fields(16, 0xF800, 0x07E0, 0x001F)},
    FormatCase{"odd16", fields(16, 0x000F, 0xFFC0, 0x0030)},
    FormatCase{"rgb10", fields(32, 0x3FF00000, 0x000FFC00, 0x000003FF)},
    FormatCase{"odd32", fields(32, 0xE0000000, 0x00001FF8, 0)},
    FormatCase{"widest32", fields(32, 0xFFF00000, 0x000FFF00, 0x000000FF)}),
    ByName{});

struct PastTableCase {
    const char* name;
    std::uint16_t depth;
    std::vector<std::uint8_t> row;   // indices 0, then past the one-entry table
};
class PastTheTable : public ::testing::TestWithParam<PastTableCase> {};

TEST_P(PastTheTable, IndicesReadBlack)
{
    const auto& c = GetParam();
    BITMAPINFO info = dibInfo(1, 1, c.depth);
    // The entry lists blue, green, red: 30, 20, 10 is 1E, 14, 0A in hexadecimal, which makes the
    // pixel 0x0A141E expected below.
    info.bmiColors = {RGBQUAD{30, 20, 10, 0}};
    const PixelFormat from = formatOf(info);
    // Every bit of the row counts as pixel data: three bytes at 4 bits make six pixels, 0, 15, 1,
    // 2, 15, 15, of which only the first has an entry.
    const int width = static_cast<int>(c.row.size() * 8 / c.depth);
    Picture source(from, width, 1, true);
    std::copy(c.row.begin(), c.row.end(), source.bytes.begin());
    Picture out(detail::screenFormat(), width, 1, true);
    detail::convertArea(source.reading(), 0, 0, out.writing(), 0, 0, width, 1);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width));
    // Copied out rather than read through a cast pointer, so the bytes may be compared as 32-bit
    // numbers. The top byte is compared too and must be zero.
    std::memcpy(pixels.data(), out.bytes.data(), pixels.size() * 4);
    std::vector<std::uint32_t> expected(pixels.size(), 0);
    expected[0] = 0x0A141E;
    EXPECT_EQ(pixels, expected);
}
INSTANTIATE_TEST_SUITE_P(Depths, PastTheTable, ::testing::Values(
    PastTableCase{"bits", 1, {0x7F}}, PastTableCase{"nibbles", 4, {0x0F, 0x12, 0xFF}},
    PastTableCase{"bytes", 8, {0, 1, 2, 200, 255}}),
    ByName{});

class TriplesExhaustive : public ::testing::Test {};

// Every colour as a 24-bit pixel, in rows of 4096 without padding.
TEST_F(TriplesExhaustive, GiveEveryColourAsThePlainRoad)
{
    const PixelFormat from = formatOf(dibInfo(1, 1, 24));
    const PixelFormat to = detail::screenFormat();
    // 4096 x 4096 is 2^24, one pixel for each colour. A row takes 12288 bytes, a multiple of four,
    // so colour c lies at byte 3 * c across the whole buffer.
    Picture source(from, 4096, 4096, false);
    for (std::uint32_t c = 0; c < (1u << 24); ++c) {
        // Lowest byte first: colour 0x010203 is stored as 03 02 01.
        source.bytes[3 * std::size_t{c}] = static_cast<std::uint8_t>(c);
        source.bytes[3 * std::size_t{c} + 1] = static_cast<std::uint8_t>(c >> 8);
        source.bytes[3 * std::size_t{c} + 2] = static_cast<std::uint8_t>(c >> 16);
    }
    Picture fast(to, 4096, 4096, false), plain(to, 4096, 4096, false);
    detail::convertArea(source.reading(), 0, 0, fast.writing(), 0, 0, 4096, 4096, AreaCopy::Road::Fastest);
    detail::convertArea(source.reading(), 0, 0, plain.writing(), 0, 0, 4096, 4096, AreaCopy::Road::Plain);
    EXPECT_EQ(fast.bytes, plain.bytes);
}

}   // namespace
}   // namespace gdi::test
