// SPDX-License-Identifier: MIT
// BitBlt: conversions between every depth, the nearest-colour rule, clipping.
#include "gdi_test_support.h"

#include <array>
#include <bit>

namespace gdi::test {
namespace {

using test::PrintTo;   // rows print by name

// The 8-bit values one bit field can give back.
std::vector<std::uint8_t> fieldValues(std::uint32_t mask)
{
    // A channel with no bits can only read back as 0. Leaving early also keeps a zero mask away
    // from the code below, which would shift by 32 and divide by zero.
    if (mask == 0)
        return {0};
    // The largest value the field can hold, which takes the mask's set bits to be adjacent: 0x07E0
    // shifted down by 5 gives 63.
    const std::uint32_t max = mask >> std::countr_zero(mask);
    std::vector<std::uint8_t> values;
    // Each field value is scaled to 0..255 and rounded to the nearest. The two bits of 0x0030 give
    // 0, 85, 170 and 255. The counter has 64 bits so that neither f * 255 nor the step past max
    // can wrap. Fields wider than 8 bits yield repeated values.
    for (std::uint64_t f = 0; f <= max; ++f)
        values.push_back(static_cast<std::uint8_t>((f * 255 + max / 2) / max));
    return values;
}

// Green falls by one per entry, so up to 256 entries are all different colours and an exact match
// names one index only. RGBQUAD lists blue first: entry 1 is blue 37, green 254, red 14.
std::vector<RGBQUAD> rampTable(std::size_t entries)
{
    std::vector<RGBQUAD> table;
    for (std::size_t i = 0; i < entries; ++i)
        table.push_back(RGBQUAD{static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i),
                                static_cast<std::uint8_t>(i * 11 + 3), 0});
    return table;
}

// A tableEntries of 0 marks a format that stores channels, and the test then builds its colours
// from masks. Any other count makes it draw them from the colour table.
struct FormatCase {
    const char* name;
    std::uint16_t depth;
    std::uint32_t compression;
    std::array<std::uint32_t, 3> masks;   // with BI_BITFIELDS
    std::size_t tableEntries;
};
class RoundTrip : public LeakChecked<::testing::TestWithParam<FormatCase>> {};

TEST_P(RoundTrip, ColoursTheFormatHoldsComeBackUnchanged)
{
    const auto& c = GetParam();
    BITMAPINFO info = dibInfo(64, 64, c.depth, c.compression);
    std::tie(info.redMask, info.greenMask, info.blueMask) = std::tuple(c.masks[0], c.masks[1], c.masks[2]);
    info.bmiColors = rampTable(c.tableEntries);
    // The masks the format really uses. Without BI_BITFIELDS the row's own masks are all zero, so
    // the layouts BI_RGB implies stand in: five bits a channel at depth 16, eight bits otherwise.
    // For table formats the lists built from them go unused.
    const std::array<std::uint32_t, 3> masks = c.compression == BI_BITFIELDS ? c.masks
        : c.depth == 16 ? std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                        : std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
    const auto reds = fieldValues(masks[0]), greens = fieldValues(masks[1]), blues = fieldValues(masks[2]);

    // 4096 pixels are enough to reach every entry of the largest table, 256, and every value of
    // the widest field here, ten bits or 1024 values.
    std::vector<std::uint32_t> colours(64 * 64);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        if (c.tableEntries > 0) {
            const RGBQUAD& q = info.bmiColors[i % c.tableEntries];
            colours[i] = std::uint32_t{q.rgbRed} << 16 | std::uint32_t{q.rgbGreen} << 8 | q.rgbBlue;
        } else {
            // List sizes are powers of two, so the odd steps 1, 7 and 13 each reach every value of
            // their channel while keeping the channels out of step. With eight bits each, pixel 1
            // is red 1, green 7, blue 13, or 0x01070D.
            colours[i] = std::uint32_t{reds[i % reds.size()]} << 16
                | std::uint32_t{greens[(i * 7) % greens.size()]} << 8 | blues[(i * 13) % blues.size()];
        }
    }
    const Section s = makeSection(info);
    ASSERT_NE(s.handle(), HBITMAP::Null);
    writeIn(s.handle(), 64, 64, colours);
    EXPECT_EQ(readBack(s.handle()), colours);
}
INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, ::testing::Values(
    FormatCase{"mono", 1, BI_RGB, {}, 2}, FormatCase{"nibbles", 4, BI_RGB, {}, 16},
    FormatCase{"bytes", 8, BI_RGB, {}, 256}, FormatCase{"bytesShortTable", 8, BI_RGB, {}, 20},
    FormatCase{"rgb555", 16, BI_RGB, {}, 0},
    FormatCase{"rgb565", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0},
    FormatCase{"odd16", 16, BI_BITFIELDS, {0x000F, 0xFFC0, 0x0030}, 0},
    FormatCase{"triples", 24, BI_RGB, {}, 0}, FormatCase{"quads", 32, BI_RGB, {}, 0},
    FormatCase{"rgb10", 32, BI_BITFIELDS, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0},
    FormatCase{"odd32", 32, BI_BITFIELDS, {0xE0000000, 0x00001FF8, 0}, 0},
    FormatCase{"swapped32", 32, BI_BITFIELDS, {0x000000FF, 0x0000FF00, 0x00FF0000}, 0}),
    ByName{});

struct NearestCase {
    const char* name;
    std::vector<RGBQUAD> table;
    std::uint32_t colour;
    std::uint8_t index;
};
class NearestEntry : public LeakChecked<::testing::TestWithParam<NearestCase>> {};

TEST_P(NearestEntry, LowestIndexWinsATie)
{
    const auto& c = GetParam();
    BITMAPINFO info = dibInfo(1, 1, 8);
    info.bmiColors = c.table;
    const Section s = makeSection(info);
    writeIn(s.handle(), 1, 1, {c.colour});
    // The stored index is checked, not the colour read back, because duplicate entries would show
    // the same colour and hide which one was chosen.
    EXPECT_EQ(s.bits[0], c.index);
}
// Reds of 0, 10, 20 and 10 again. Entry 3 repeats entry 1, so it must never be chosen.
const std::vector<RGBQUAD> kReds{{0, 0, 0, 0}, {0, 0, 10, 0}, {0, 0, 20, 0}, {0, 0, 10, 0}};
// Red 5 lies 25 from entries 0, 1 and 3 in squared distance and takes 0; red 15 ties 1, 2 and 3
// and takes 1. In squaredNotSummed black is 144 from the first entry and 98 from the second, so 1
// wins, whereas plain sums of 12 and 14 would pick 0.
INSTANTIATE_TEST_SUITE_P(Tables, NearestEntry, ::testing::Values(
    NearestCase{"exact", kReds, 0x140000, 2}, NearestCase{"duplicateTakesFirst", kReds, 0x0A0000, 1},
    NearestCase{"tieLow", kReds, 0x050000, 0}, NearestCase{"tieHigh", kReds, 0x0F0000, 1},
    NearestCase{"squaredNotSummed", {{0, 0, 12, 0}, {7, 7, 0, 0}}, 0x000000, 1},
    // Indices past the table given are no candidates, though they read black.
    NearestCase{"onlyGivenEntries", {{255, 255, 255, 0}, {128, 128, 128, 0}}, 0x000000, 1}),
    ByName{});

struct FourthByteCase {
    const char* name;
    BITMAPINFO destination;
    std::uint32_t back;   // what the destination pixel reads as, raw
};
class FourthByte : public LeakChecked<::testing::TestWithParam<FourthByteCase>> {};

TEST_P(FourthByte, TravelsOnlyBetweenAlikeFormats)
{
    const Section from = makeSection(dibInfo(1, 1, 32));
    // Red 3, green 2 and blue 1, with 0x80 in the byte that carries no colour. Four distinct
    // values show both where each byte lands and whether the top one came along.
    const std::uint32_t pixel = 0x80030201;
    std::memcpy(from.bits, &pixel, 4);
    const Section to = makeSection(GetParam().destination);
    ASSERT_TRUE(blit(to.handle(), 0, 0, 1, 1, from.handle(), 0, 0));
    std::uint32_t back = 0;
    // Reading four bytes stays in bounds for the 24-bit destination too, since its three-byte row
    // is padded to four.
    std::memcpy(&back, to.bits, 4);
    EXPECT_EQ(back, GetParam().back);
}
BITMAPINFO withMasks(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    BITMAPINFO info = dibInfo(1, 1, 32, BI_BITFIELDS);
    std::tie(info.redMask, info.greenMask, info.blueMask) = std::tuple(r, g, b);
    return info;
}
// The first two destinations have the source's layout, one by default and one by explicit masks,
// so 0x80 survives, even when the rows are stored the other way up. Swapped masks move red 3 to
// the low byte and blue 1 to the third, giving 0x00010203 with the top byte clear. With triples
// the top byte is row padding, still zero.
INSTANTIATE_TEST_SUITE_P(Destinations, FourthByte, ::testing::Values(
    FourthByteCase{"same", dibInfo(1, -1, 32), 0x80030201},
    FourthByteCase{"sameAsFields", withMasks(0xFF0000, 0xFF00, 0xFF), 0x80030201},
    FourthByteCase{"otherFields", withMasks(0xFF, 0xFF00, 0xFF0000), 0x00010203},
    FourthByteCase{"triples", dibInfo(1, 1, 24), 0x00030201}),
    ByName{});

struct UnalignedCase {
    const char* name;
    std::uint16_t depth;
    std::uint8_t source[2];
    int sx, dx, width;
    std::uint8_t result[2];
};
class UnalignedCopy : public LeakChecked<::testing::TestWithParam<UnalignedCase>> {};

TEST_P(UnalignedCopy, MovesIndicesBetweenAlikeFormats)
{
    const auto& c = GetParam();
    BITMAPINFO info = dibInfo(8, 1, c.depth);
    // Both sections share one table, so the formats are alike and indices can move without
    // matching colours.
    info.bmiColors = rampTable(16);
    const Section from = makeSection(info);
    const Section to = makeSection(info);
    std::memcpy(from.bits, c.source, 2);
    ASSERT_TRUE(blit(to.handle(), c.dx, 0, c.width, 1, from.handle(), c.sx, 0));
    EXPECT_EQ(to.bits[0], c.result[0]);
    EXPECT_EQ(to.bits[1], c.result[1]);
}
// The leftmost pixel sits in the highest bits. In the first row pixels 1 to 5 of 10110010 are 0,
// 1, 1, 0, 0, and placed from pixel 3 they give 00001100. In the last, nibbles 1, 2, 3 start at
// pixel 1 and give 0x01, 0x23. Pixels outside the copied span must stay zero.
INSTANTIATE_TEST_SUITE_P(Depths, UnalignedCopy, ::testing::Values(
    UnalignedCase{"bits", 1, {0b10110010, 0}, 1, 3, 5, {0b00001100, 0}},
    UnalignedCase{"nibbles", 4, {0x12, 0x34}, 1, 0, 2, {0x23, 0x00}},
    UnalignedCase{"nibblesShifted", 4, {0x12, 0x34}, 0, 1, 3, {0x01, 0x23}}),
    ByName{});

// The source point (sx, sy) lands on (x, y) of the destination, and either may be negative. Sizes
// and depth come last with defaults, so a row spells them out only when it needs others.
struct ClipCase {
    const char* name;
    int x, y, width, height, sx, sy;
    int sourceWidth = 4, sourceHeight = 3;
    int destinationWidth = 3, destinationHeight = 3;
    std::uint16_t sourceDepth = 32;   // 24: through the row converter rather than as rows alike
};
class Clipping : public LeakChecked<::testing::TestWithParam<ClipCase>> {};

// The source's memory is exactly its rows, so a copy that runs past its edge
// reads another row's pixels or, past the last row, memory the sanitizer guards.
TEST_P(Clipping, WritesOnlyWhereBothBitmapsAre)
{
    const auto& c = GetParam();
    const int sw = c.sourceWidth, sh = c.sourceHeight, dw = c.destinationWidth, dh = c.destinationHeight;
    // Pixels are numbered from 1 in reading order, at most 24 in these cases, so none can be
    // mistaken for the 0xEE background and a wrong value tells which source pixel was read.
    std::vector<std::uint32_t> source(static_cast<std::size_t>(sw * sh));
    for (std::uint32_t i = 0; i < source.size(); ++i)
        source[i] = i + 1;
    const Section from = makeSection(dibInfo(sw, -sh, c.sourceDepth));
    writeIn(from.handle(), sw, sh, source);
    const Section to = makeTopDown32(dw, dh, std::vector<std::uint32_t>(static_cast<std::size_t>(dw * dh), 0xEE));
    // The call must succeed even when clipping leaves nothing to copy, as in the outside and empty
    // cases.
    ASSERT_TRUE(blit(to.handle(), c.x, c.y, c.width, c.height, from.handle(), c.sx, c.sy));
    std::vector<std::uint32_t> expected(static_cast<std::size_t>(dw * dh), 0xEE);
    for (int j = 0; j < dh; ++j)
        for (int i = 0; i < dw; ++i) {
            // The source pixel that would land here. In negativeDestination, (0, 0) maps to u = 1,
            // v = 2 and expects 2 * 4 + 1 + 1 = 10, while row 1 maps to v = 3, below the source,
            // and keeps 0xEE.
            const int u = i - c.x + c.sx, v = j - c.y + c.sy;
            if (i >= c.x && i < c.x + c.width && j >= c.y && j < c.y + c.height && u >= 0 && u < sw && v >= 0
                && v < sh)
                expected[static_cast<std::size_t>(j * dw + i)] = source[static_cast<std::size_t>(v * sw + u)];
        }
    // A top-down 32-bit section has no row padding and begins with the top row, so its memory
    // compares directly with the expected list.
    std::vector<std::uint32_t> got(expected.size());
    std::memcpy(got.data(), to.bits, got.size() * 4);
    EXPECT_EQ(got, expected);
}
INSTANTIATE_TEST_SUITE_P(Areas, Clipping, ::testing::Values(
    ClipCase{"whole", 0, 0, 4, 3, 0, 0}, ClipCase{"inside", 1, 1, 1, 1, 2, 0},
    ClipCase{"negativeDestination", -1, -2, 4, 4, 0, 0}, ClipCase{"negativeSource", 0, 0, 3, 3, -2, -1},
    ClipCase{"pastBothEnds", 2, 1, 100, 100, 3, 2}, ClipCase{"outside", 3, 0, 2, 2, 0, 0},
    ClipCase{"sourceOutside", 0, 0, 2, 2, 4, 3}, ClipCase{"empty", 0, 0, 0, 2, 0, 0},
    ClipCase{"huge", -2147483647, 0, 2147483647, 3, 0, 0},
    // Sources narrower and lower than the destination and than the area asked.
    ClipCase{"smallSource", 0, 0, 5, 5, 0, 0, 2, 2, 5, 4},
    ClipCase{"smallSourceOffset", 1, 2, 5, 5, 0, 0, 2, 1, 5, 4},
    ClipCase{"smallSourceFromInside", 0, 0, 5, 4, 1, 1, 3, 2, 5, 4},
    ClipCase{"smallSourceBothOffsets", 2, 1, 4, 4, 1, 0, 3, 2, 5, 4},
    ClipCase{"oneColumnSource", 1, 0, 3, 3, 0, 0, 1, 3, 5, 4},
    ClipCase{"smallSourceTriples", 0, 0, 5, 5, 0, 0, 2, 2, 5, 4, 24},
    ClipCase{"smallSourceOffsetTriples", 1, 2, 5, 5, 0, 0, 2, 1, 5, 4, 24},
    ClipCase{"smallSourceFromInsideTriples", 0, 0, 5, 4, 1, 1, 3, 2, 5, 4, 24},
    // Rows of four triples fill their words exactly: nothing pads the last one.
    ClipCase{"unpaddedTriples", 0, 0, 8, 8, 0, 0, 4, 2, 6, 3, 24},
    ClipCase{"unpaddedTriplesOffset", 1, 1, 8, 8, 0, 1, 8, 3, 6, 3, 24}),
    ByName{});

// Rows are counted from the top of the picture, not in memory order. Both sy + height and dy +
// height must stay within the four rows, as the expected list is indexed without a check.
struct RowsCase {
    const char* name;
    bool sourceTopDown, destinationTopDown;
    int sy, dy, height;
};
class WholeRows : public LeakChecked<::testing::TestWithParam<RowsCase>> {};

TEST_P(WholeRows, LandInTheirRowsWhicheverWayTheyAreStored)
{
    const auto& c = GetParam();
    const Section from = makeSection(dibInfo(2, c.sourceTopDown ? -4 : 4, 32));
    const Section to = makeSection(dibInfo(2, c.destinationTopDown ? -4 : 4, 32));
    writeIn(from.handle(), 2, 4, {1, 2, 3, 4, 5, 6, 7, 8});
    writeIn(to.handle(), 2, 4, std::vector<std::uint32_t>(8, 0xEE));
    ASSERT_TRUE(blit(to.handle(), 0, c.dy, 2, c.height, from.handle(), 0, c.sy));
    // For bothBottomUp, picture rows 1 and 2 land in rows 0 and 1, so the list is 3, 4, 5, 6 and
    // then four times 0xEE.
    std::vector<std::uint32_t> expected(8, 0xEE);
    for (int row = 0; row < c.height; ++row)
        for (int x = 0; x < 2; ++x)
            expected[static_cast<std::size_t>((c.dy + row) * 2 + x)] = static_cast<std::uint32_t>((c.sy + row) * 2 + x + 1);
    EXPECT_EQ(readBack(to.handle()), expected);
}
INSTANTIATE_TEST_SUITE_P(Orientations, WholeRows, ::testing::Values(
    RowsCase{"bothBottomUp", false, false, 1, 0, 2}, RowsCase{"bothTopDown", true, true, 0, 1, 3},
    RowsCase{"bottomUpToTopDown", false, true, 1, 1, 2}, RowsCase{"topDownToBottomUp", true, false, 2, 0, 2},
    RowsCase{"allRows", false, false, 0, 0, 4}),
    ByName{});

class BlitRules : public GdiTest {};

TEST_F(BlitRules, OneBitmapOnBothSidesCopiesAsBefore)
{
    const Section s = makeTopDown32(4, 1, {1, 2, 3, 4});
    const OwnedDC dc = memoryDC();
    const gdi::Selection held(dc.get(), s.handle());
    // Source and destination overlap by two pixels. Copying one by one from the left would read
    // pixels already overwritten and leave 1, 1, 1, 1; the result must be as if the source had
    // been read in full first.
    ASSERT_TRUE(BitBlt(dc.get(), 1, 0, 3, 1, dc.get(), 0, 0, SRCCOPY));
    EXPECT_EQ(std::vector<std::uint32_t>(reinterpret_cast<std::uint32_t*>(s.bits),
                                         reinterpret_cast<std::uint32_t*>(s.bits) + 4),
              (std::vector<std::uint32_t>{1, 1, 2, 3}));
}

TEST_F(BlitRules, RefusesWhatItCannotCopy)
{
    const HWND window = static_cast<HWND>(5);
    const HDC screen = GetDC(window);
    const OwnedDC a = memoryDC();
    const OwnedDC b = memoryDC();
    const HDC stale = memoryDC().get();   // deleted at once
    // In turn: a raster operation other than SRCCOPY, a window's context as destination, a deleted
    // source and a negative width. EXPECT rather than ASSERT lets a failed check still reach
    // ReleaseDC.
    EXPECT_FALSE(BitBlt(a.get(), 0, 0, 1, 1, b.get(), 0, 0, 0x00EE0086));
    EXPECT_FALSE(BitBlt(screen, 0, 0, 1, 1, b.get(), 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(a.get(), 0, 0, 1, 1, stale, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(a.get(), 0, 0, -1, 1, b.get(), 0, 0, SRCCOPY));
    // The same two contexts succeed with plain arguments, so the refusals above come from what was
    // asked and not from the contexts.
    EXPECT_TRUE(BitBlt(a.get(), 0, 0, 1, 1, b.get(), 0, 0, SRCCOPY));   // stock to stock
    ReleaseDC(window, screen);
}

}   // namespace
}   // namespace gdi::test
