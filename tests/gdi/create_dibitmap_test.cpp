// SPDX-License-Identifier: MIT
// CreateDIBitmap: every depth and compression, from short inline pixel arrays.
#include "gdi_test_support.h"


namespace gdi::test {
namespace {

using test::PrintTo;   // rows print by name

// Colours as 32-bit pixels read back: 0x00RRGGBB.
constexpr std::uint32_t K = 0x000000;   // never written
// C0 is close to black but not black, so a pixel painted from table entry 0 can be told from one
// that nothing wrote.
constexpr std::uint32_t C0 = 0x010101, C1 = 0xFF0000, C2 = 0x00FF00, C3 = 0x0000FF;
// RGBQUAD runs blue, green, red, reserved, so {0, 0, 255, 0} reads back as C1, 0xFF0000.
const std::vector<RGBQUAD> kTable{{1, 1, 1, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};

// `info` describes `bits`. `expected` holds width times height words with no row padding,
// whichever way up the source rows are stored.
struct DecodeCase {
    const char* name;
    BITMAPINFO info;
    std::vector<std::uint8_t> bits;
    std::vector<std::uint32_t> expected;   // top row first
};
class Decoding : public LeakChecked<::testing::TestWithParam<DecodeCase>> {};

// The result has to be a 32-bit device bitmap whatever the source depth, so the checks on its
// format are the same for every row: four bytes a pixel and no pointer to the bits.
TEST_P(Decoding, GivesThePictureTopRowFirst)
{
    const auto& c = GetParam();
    // The first header sets the size of the bitmap and `c.info` describes the pixels. Here they
    // are one and the same; HeadersDiffer covers the calls where they disagree.
    const OwnedBitmap bitmap(CreateDIBitmap(HDC::Null, &c.info.bmiHeader, CBM_INIT, c.bits, &c.info, DIB_RGB_COLORS));
    ASSERT_TRUE(bitmap);
    BITMAP bm;
    ASSERT_EQ(GetObjectA(bitmap.get(), kBitmapObjectSize, &bm), kBitmapObjectSize);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmWidthBytes, bm.bmWidth * 4);
    EXPECT_EQ(bm.bmBits, nullptr);
    EXPECT_EQ(readBack(bitmap.get()), c.expected);
}

// Cases of 16 bits and more carry the table too, but their expected colours come from the pixel
// bits alone.
BITMAPINFO header(int width, int height, std::uint16_t depth, std::uint32_t compression = BI_RGB,
                std::vector<RGBQUAD> table = kTable)
{
    BITMAPINFO i = dibInfo(width, height, depth, compression);
    i.bmiColors = std::move(table);
    return i;
}

// One row only, so row order plays no part in the mask cases. The masks are read only because the
// compression is BI_BITFIELDS.
BITMAPINFO fields(int width, std::uint16_t depth, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    BITMAPINFO i = dibInfo(width, 1, depth, BI_BITFIELDS);
    std::tie(i.redMask, i.greenMask, i.blueMask) = std::tuple(r, g, b);
    i.alphaMask = 0xFF000000;   // kept, but never colour
    return i;
}

// Taking the array by reference keeps its length N, so the vector ends exactly where the data
// does. The truncated run-length cases depend on that.
template <std::size_t N>
std::vector<std::uint8_t> bytes(const std::uint8_t (&a)[N])
{
    return {a, a + N};
}

// Uncompressed rows, bottom row first unless the height is negative.
constexpr std::uint8_t kMono[] = {0xA0, 0, 0, 0, 0x60, 0, 0, 0};
// Each row is padded to four bytes. The bottom row 0xA0 starts with bits 101, giving C2, C1, C2
// from the two-entry table of this case; the top row 0x60 starts with 011.
static_assert(sizeof kMono == 2 * 4);
constexpr std::uint8_t kNibbles[] = {0x12, 0x30, 0, 0, 0x30, 0x10, 0, 0};
// Used with height -2, so the first four bytes are the top row. The high nibble is the left pixel:
// 0x12, 0x30 gives indices 1, 2, 3 and one unused nibble.
static_assert(sizeof kNibbles == 2 * 4);
constexpr std::uint8_t kBytes[] = {2, 7, 0, 0, 0, 1, 0, 0};   // 7: past the table
// The case supplies three table entries, so index 7 at the right of the bottom row has no colour
// and must come out black.
static_assert(sizeof kBytes == 2 * 4);
constexpr std::uint8_t k555[] = {0x00, 0x7C, 0x21, 0x04};
// The little-endian words are 0x7C00 and 0x0421. Five-bit channels widen to eight bits: 31 becomes
// 0xFF and 1 becomes 0x08.
static_assert(sizeof k555 == 2 * 2);
constexpr std::uint8_t kTriples[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE};   // padding
// Bytes run blue, green, red, so 1, 2, 3 reads as 0x030201. The padding is 0xEE rather than 0 so
// that it would show if it were taken for a pixel.
static_assert(sizeof kTriples == 3 * 3 + 3);
constexpr std::uint8_t kQuad[] = {1, 2, 3, 0x80};
static_assert(sizeof kQuad == 4);
constexpr std::uint8_t k565[] = {0xE0, 0x07, 0x21, 0x08};
// 0x07E0 is full green. 0x0821 has the lowest bit of each channel set: 1 in five bits widens to
// 0x08, 1 in green's six bits to 0x04.
static_assert(sizeof k565 == 2 * 2);
constexpr std::uint8_t kOdd32[] = {0xFF, 0x1F, 0x00, 0x00, 0x03, 0x10, 0x00, 0xFF};
// 0x00001FFF fills both masks. In 0xFF001003 red is 3 of 7, giving 0x6D, and green is 512 of 1023,
// giving 0x80; the top byte falls under alphaMask and must not reach the colour.
static_assert(sizeof kOdd32 == 2 * 4);

// ByName makes each name part of the test's name, so names must be unique within a suite and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Uncompressed, Decoding, ::testing::Values(
    DecodeCase{"mono", header(3, 2, 1, BI_RGB, {{0, 0, 255, 0}, {0, 255, 0, 0}}), bytes(kMono),
               {C1, C2, C2, C2, C1, C2}},
    DecodeCase{"nibblesTopDown", header(3, -2, 4), bytes(kNibbles), {C1, C2, C3, C3, C0, C1}},
    DecodeCase{"bytesShortTable", header(2, 2, 8, BI_RGB, {kTable[0], kTable[1], kTable[2]}), bytes(kBytes),
               {C0, C1, C2, K}},
    DecodeCase{"rgb555", header(2, 1, 16), bytes(k555), {0xFF0000, 0x080808}},
    DecodeCase{"triples", header(3, 1, 24), bytes(kTriples), {0x030201, 0x060504, 0x090807}},
    DecodeCase{"quadKeepsFourthByte", header(1, 1, 32), bytes(kQuad), {0x80030201}},
    DecodeCase{"fields565", fields(2, 16, 0xF800, 0x07E0, 0x001F), bytes(k565), {0x00FF00, 0x080408}},
    // 3-bit red at the bottom, 10-bit green above it, no blue at all.
    DecodeCase{"oddFields32", fields(2, 32, 0x0007, 0x1FF8, 0), bytes(kOdd32), {0xFFFF00, 0x6D8000}}),
    ByName{});

// Run-length data on a 4 x 3 picture (RLE8) or 4 x 2 (RLE4); K marks pixels
// that no run reaches.
constexpr std::uint8_t kRuns[] = {3, 1, 0, 0, 4, 2, 0, 0, 2, 3, 0, 1};
// Pairs of count and index, from the bottom row up. A count of 0 starts an escape: 0, 0 goes to
// the next row and 0, 1 ends the picture, here with two pixels of the top row still unwritten.
static_assert(sizeof kRuns == 12);
constexpr std::uint8_t kLiteral[] = {0, 3, 1, 2, 3, 0, 1, 0, 0, 1};   // odd count: padded
// The 0 after the three literal pixels only fills up to an even length. If it were not skipped,
// the next pair would read as 0, 1, the end of the picture, and the fourth pixel would stay K
// instead of C0.
static_assert(sizeof kLiteral == 10);
constexpr std::uint8_t kDelta[] = {1, 1, 0, 2, 1, 1, 1, 2, 0, 1};
// After one pixel the position is column 1 of the bottom row. The escape 0, 2, 1, 1 moves one
// right and one up, so C2 lands in column 2 of the middle row.
static_assert(sizeof kDelta == 10);
constexpr std::uint8_t kLongRun[] = {6, 1, 0, 0, 1, 2, 0, 1};
// Six pixels in a row of four: the last two are dropped, not carried into the next row, which
// starts at column 0 with C2.
static_assert(sizeof kLongRun == 8);
constexpr std::uint8_t kFarDeltas[] = {1, 3, 0, 2, 9, 1, 1, 1, 0, 2, 0, 9, 1, 3, 0, 1};
// The first move ends right of the picture and the second above it. The runs after them must write
// nothing, and only the C3 from before the moves remains.
static_assert(sizeof kFarDeltas == 16);
constexpr std::uint8_t kEarlyEnd[] = {1, 1, 0, 1, 4, 2};
// The run after the end marker must stay unread.
static_assert(sizeof kEarlyEnd == 6);
constexpr std::uint8_t kTruncatedRun[] = {4, 1, 0, 0, 2, 2};
// No end marker at all: running out of data ends the picture just as the marker would, and the
// pixels written so far count.
static_assert(sizeof kTruncatedRun == 6);
constexpr std::uint8_t kTruncatedPair[] = {4, 1, 0};
// The last byte has no partner to make a pair, so it is ignored.
static_assert(sizeof kTruncatedPair == 3);
constexpr std::uint8_t kTruncatedLiteral[] = {0, 4, 1, 2};
// Four literal pixels announced, two present: those two are written and the rest stay K.
static_assert(sizeof kTruncatedLiteral == 4);
constexpr std::uint8_t kPastTop[] = {0, 0, 0, 0, 0, 0, 1, 1};
// Three row ends put the position on row 3 of a picture with rows 0 to 2, so the last run has
// nowhere to go.
static_assert(sizeof kPastTop == 8);
constexpr std::uint8_t kTruncatedDelta[] = {1, 2, 0, 2, 1, 0, 2};
static_assert(sizeof kTruncatedDelta == 7);

// Run-length data has no fixed size to check against, so short or even empty data still makes a
// bitmap. Uncompressed data one byte short is refused instead, as shortByOne shows.
INSTANTIATE_TEST_SUITE_P(Rle8, Decoding, ::testing::Values(
    DecodeCase{"runsAndEndOfLine", header(4, 3, 8, BI_RLE8), bytes(kRuns),
               {C3, C3, K, K, C2, C2, C2, C2, C1, C1, C1, K}},
    DecodeCase{"literalPadded", header(4, 3, 8, BI_RLE8), bytes(kLiteral), {K, K, K, K, K, K, K, K, C1, C2, C3, C0}},
    DecodeCase{"delta", header(4, 3, 8, BI_RLE8), bytes(kDelta), {K, K, K, K, K, K, C2, K, C1, K, K, K}},
    DecodeCase{"runPastRowEnd", header(4, 3, 8, BI_RLE8), bytes(kLongRun),
               {K, K, K, K, C2, K, K, K, C1, C1, C1, C1}},
    DecodeCase{"deltasPastPicture", header(4, 3, 8, BI_RLE8), bytes(kFarDeltas),
               {K, K, K, K, K, K, K, K, C3, K, K, K}},
    DecodeCase{"endOfBitmapEarly", header(4, 3, 8, BI_RLE8), bytes(kEarlyEnd),
               {K, K, K, K, K, K, K, K, C1, K, K, K}},
    DecodeCase{"truncatedRun", header(4, 3, 8, BI_RLE8), bytes(kTruncatedRun),
               {K, K, K, K, C2, C2, K, K, C1, C1, C1, C1}},
    DecodeCase{"truncatedPair", header(4, 3, 8, BI_RLE8), bytes(kTruncatedPair),
               {K, K, K, K, K, K, K, K, C1, C1, C1, C1}},
    DecodeCase{"truncatedLiteral", header(4, 3, 8, BI_RLE8), bytes(kTruncatedLiteral),
               {K, K, K, K, K, K, K, K, C1, C2, K, K}},
    DecodeCase{"truncatedDelta", header(4, 3, 8, BI_RLE8), bytes(kTruncatedDelta),
               {K, K, K, K, K, K, K, K, C2, K, K, K}},
    DecodeCase{"rowsPastTop", header(4, 3, 8, BI_RLE8), bytes(kPastTop), std::vector<std::uint32_t>(12, K)},
    DecodeCase{"empty", header(4, 3, 8, BI_RLE8), {}, std::vector<std::uint32_t>(12, K)}),
    ByName{});

constexpr std::uint8_t kRuns4[] = {3, 0x12, 0, 0, 4, 0x30, 0, 1};
// A four-bit run alternates between the two nibbles, high one first: 3, 0x12 gives 1, 2, 1.
static_assert(sizeof kRuns4 == 8);
constexpr std::uint8_t kLiteral4[] = {0, 5, 0x12, 0x31, 0x20, 0, 0, 0, 2, 0x22, 0, 1};
// The fifth literal pixel falls outside the four columns and is dropped, but its byte still has to
// be consumed for the following row end to be found.
static_assert(sizeof kLiteral4 == 12);   // 5 pixels in 3 bytes, padded to 4
constexpr std::uint8_t kLiteral4Even[] = {0, 3, 0x12, 0x30, 1, 0x01, 0, 1};
// Padding goes by bytes, not pixels. Skipping a byte here because 3 is odd would put every later
// pair out of step.
static_assert(sizeof kLiteral4Even == 8);   // 3 pixels in 2 bytes: no padding
constexpr std::uint8_t kDelta4[] = {0, 2, 1, 1, 1, 0x30, 0, 1};
static_assert(sizeof kDelta4 == 8);

INSTANTIATE_TEST_SUITE_P(Rle4, Decoding, ::testing::Values(
    DecodeCase{"runsAlternate", header(4, 2, 4, BI_RLE4), bytes(kRuns4), {C3, C0, C3, C0, C1, C2, C1, K}},
    DecodeCase{"literalPadded", header(4, 2, 4, BI_RLE4), bytes(kLiteral4), {C2, C2, K, K, C1, C2, C3, C1}},
    DecodeCase{"literalEven", header(4, 2, 4, BI_RLE4), bytes(kLiteral4Even), {K, K, K, K, C1, C2, C3, C0}},
    DecodeCase{"delta", header(4, 2, 4, BI_RLE4), bytes(kDelta4), {K, C3, K, K, K, K, K, K}}),
    ByName{});

struct RefusalCase {
    const char* name;
    BITMAPINFO info;
    std::size_t bytes;
    std::uint32_t usage = DIB_RGB_COLORS;
};
class Refusals : public LeakChecked<::testing::TestWithParam<RefusalCase>> {};

TEST_P(Refusals, GiveNullAndLeaveNothing)
{
    const auto& c = GetParam();
    // 64 zero bytes are more than the small pictures need, so those rows are refused for their
    // header or usage and not for missing data.
    const std::vector<std::uint8_t> bits(c.bytes);
    // A null handle alone is not enough: the fixture also notices a bitmap that was made and then
    // forgotten on the way out.
    EXPECT_EQ(CreateDIBitmap(HDC::Null, &c.info.bmiHeader, CBM_INIT, bits, &c.info, c.usage), HBITMAP::Null);
}
// shortByOne needs two rows of 12 bytes and gets 23. lowestHeight is the one int whose sign cannot
// be flipped to get a row count; it is written as a subtraction because 2147483648 does not fit an
// int literal.
INSTANTIATE_TEST_SUITE_P(Headers, Refusals, ::testing::Values(
    RefusalCase{"topDownRuns", header(4, -3, 8, BI_RLE8), 64},
    RefusalCase{"rle8AtFourBits", header(4, 3, 4, BI_RLE8), 64},
    RefusalCase{"rle4AtEightBits", header(4, 3, 8, BI_RLE4), 64},
    RefusalCase{"twoBits", header(4, 3, 2), 64},
    RefusalCase{"fieldsAt24", header(4, 3, 24, BI_BITFIELDS), 64},
    RefusalCase{"fieldsAt8", header(4, 3, 8, BI_BITFIELDS), 64},
    RefusalCase{"otherCompression", header(4, 3, 24, 4), 64},
    RefusalCase{"shortByOne", header(3, 2, 24), 23},
    RefusalCase{"zeroWidth", header(0, 2, 24), 64},
    RefusalCase{"zeroHeight", header(2, 0, 24), 64},
    RefusalCase{"negativeWidth", header(-2, 2, 24), 64},
    RefusalCase{"lowestHeight", header(2, -2147483647 - 1, 24), 64},
    RefusalCase{"paletteIndices", header(2, 2, 24), 64, 1}),
    ByName{});

// An empty `expected` stands for a refused call.
struct OverlayCase {
    const char* name;
    int bitmapWidth, bitmapHeight;
    BITMAPINFO info;
    std::vector<std::uint8_t> bits;
    std::vector<std::uint32_t> expected;
};
class HeadersDiffer : public LeakChecked<::testing::TestWithParam<OverlayCase>> {};

TEST_P(HeadersDiffer, PictureLiesFromTheTopLeftCorner)
{
    const auto& c = GetParam();
    // Only the width and height of this header matter. The depth that governs decoding is the one
    // in `c.info`.
    const BITMAPINFO size = dibInfo(c.bitmapWidth, c.bitmapHeight, 24);
    const OwnedBitmap bitmap(CreateDIBitmap(HDC::Null, &size.bmiHeader, CBM_INIT, c.bits, &c.info, DIB_RGB_COLORS));
    EXPECT_EQ(readBack(bitmap.get()), c.expected);
}
constexpr std::uint8_t kTwoRows[] = {1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 0, 0, 4, 0, 0, 5};
static_assert(sizeof kTwoRows == 16);   // short of the 2 x 12 a 3 x 2 picture at 24 bits needs
constexpr std::uint8_t kTwoFullRows[] = {1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 0, 0,
                                                    4, 0, 0, 5, 0, 0, 6, 0, 0, 0, 0, 0};
// The bottom row holds 1, 2, 3 and the top row 4, 5, 6. A 2 x 1 bitmap takes the top left corner
// and so shows 4, 5, which lie second in memory.
static_assert(sizeof kTwoFullRows == 2 * 12);
// The data must cover the picture as described, however small the bitmap is. In hugePicture the
// byte count cut to 32 bits would be 4, and 16 bytes would look like plenty, so the size has to be
// worked out in a wider type.
INSTANTIATE_TEST_SUITE_P(Sizes, HeadersDiffer, ::testing::Values(
    OverlayCase{"bitmapLarger", 4, 2, header(3, 1, 24), bytes(kTriples), {0x030201, 0x060504, 0x090807, K, K, K, K, K}},
    OverlayCase{"pictureLarger", 2, 1, header(3, 2, 24), bytes(kTwoFullRows), {4, 5}},
    OverlayCase{"pictureShortOfItsOwnSize", 2, 1, header(3, 2, 24), bytes(kTwoRows), {}},
    // A picture of some 2^64 bytes described over 16.
    OverlayCase{"hugePicture", 2, 1, header(0x7FFFFFFF, 0x7FFFFFFF, 32), bytes(kTwoRows), {}}),
    ByName{});

class CreateDIBitmapCalls : public GdiTest {};

TEST_F(CreateDIBitmapCalls, WithoutInitGivesABlackPicture)
{
    const BITMAPINFO i = header(2, 2, 24);
    EXPECT_EQ(CreateDIBitmap(HDC::Null, &i.bmiHeader, CBM_INIT, {}, nullptr, DIB_RGB_COLORS), HBITMAP::Null);
    EXPECT_EQ(CreateDIBitmap(HDC::Null, nullptr, CBM_INIT, {}, &i, DIB_RGB_COLORS), HBITMAP::Null);
    // Without CBM_INIT neither bits nor a description of them is needed, and the new bitmap must
    // read as zero.
    const OwnedBitmap blank(CreateDIBitmap(HDC::Null, &i.bmiHeader, 0, {}, nullptr, DIB_RGB_COLORS));
    EXPECT_EQ(readBack(blank.get()), std::vector<std::uint32_t>(4, K));
}

TEST_F(CreateDIBitmapCalls, WorksThroughAContextWithARealisedPalette)
{
    // The order the picture control loads in: palette selected and realised first.
    const HWND window = static_cast<HWND>(9);
    const HDC dc = GetDC(window);
    const LOGPALETTE logical{0x300, {PALETTEENTRY{255, 0, 0, 0}, PALETTEENTRY{0, 255, 0, 0}}};
    const OwnedPalette palette(CreatePalette(&logical));
    // Declared outside the block so that it outlives the selection. The palette is declared
    // earlier still, because it can only be deleted once no context holds it.
    OwnedBitmap bitmap;
    {
        const PaletteSelection selected(dc, palette.get());
        EXPECT_EQ(RealizePalette(dc), 0u);
        const BITMAPINFO i = header(3, 1, 24);
        // The palette holds just red and green, yet the 24-bit colours must come through exactly,
        // with no matching to its entries.
        bitmap.reset(CreateDIBitmap(dc, &i.bmiHeader, CBM_INIT, bytes(kTriples), &i, DIB_RGB_COLORS));
    }
    EXPECT_EQ(readBack(bitmap.get()), (std::vector<std::uint32_t>{0x030201, 0x060504, 0x090807}));
    // The window context has no owning wrapper here, so it is given back by hand.
    ReleaseDC(window, dc);
}

}   // namespace
}   // namespace gdi::test
