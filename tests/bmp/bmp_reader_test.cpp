// SPDX-License-Identifier: MIT
// The bitmap file parser on small hand-made files: every header block, cut short or lying.
#include "bmp_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

using bmp::Status;
using Bytes = std::span<const std::uint8_t>;

// 1 × 1 at 24 bits: file header, 40-byte info header, one pixel padded to 4 bytes.
constexpr std::uint8_t kRgb24[] = {
    'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
    40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x11, 0x22, 0x33, 0,
};
// 14 bytes of file header, 40 of info header and 4 of pixels make 58, the size written at offset
// 2. The pixels start at 14 + 40 = 54, the value at offset 10. The asserts after the other arrays
// tie their hand-written numbers to the real length in the same way.
static_assert(sizeof kRgb24 == 58);

// 1 × 1 at 1 bit: two colour-table entries, then one 4-byte row.
constexpr std::uint8_t kPal1[] = {
    'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,
    40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0,
    0x80, 0, 0, 0,
};
// 14 + 40 + 2 × 4 + 4 = 66, with the pixels at 62. The used-colours field is 0, which stands for
// the full table of the depth: two entries at 1 bit.
static_assert(sizeof kPal1 == 66);

// 2 × 1 at 1 bit with the 12-byte core header: 3-byte colour entries.
constexpr std::uint8_t kCore1[] = {
    'B', 'M', 36, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0,
    12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 1, 0,
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
    0x40, 0, 0, 0,
};
// 14 + 12 + 2 × 3 + 4 = 36, with the pixels at 32. Width and height take 2 bytes each in this
// header, so the height is at 20 and not at kHeight.
static_assert(sizeof kCore1 == 36);

// 1 × 1 at 16 bits with BI_BITFIELDS: the three 5-6-5 masks follow the 40-byte header.
constexpr std::uint8_t kBitfields16[] = {
    'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 66, 0, 0, 0,
    40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 16, 0, 3, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0,
    0xFF, 0xFF, 0, 0,
};
// 14 + 40 + 3 × 4 + 4 = 70. The masks lie between header and pixels, which moves the pixels to 66.
static_assert(sizeof kBitfields16 == 70);

// 2 × 1 at 8 bits, BI_RLE8 with biSizeImage 4: a run of two, end of bitmap, then 2 stray bytes.
constexpr std::uint8_t kRle8[] = {
    'B', 'M', 68, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,
    40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0, 1, 0, 0, 0, 4, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0xFF, 0, 0xFF, 0, 0, 0,
    2, 1, 0, 1, 0xAA, 0xBB,
};
// 14 + 40 + 2 × 4 + 6 = 68. The used-colours field must say 2 here; left at 0 it would call for
// 256 entries at 8 bits, far more than the file holds.
static_assert(sizeof kRle8 == 68);

// 1 × 1 at 32 bits with a 56-byte header holding RGBA masks.
constexpr std::uint8_t kHeader56[] = {
    'B', 'M', 74, 0, 0, 0, 0, 0, 0, 0, 70, 0, 0, 0,
    56, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32, 0, 3, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0,
    1, 2, 3, 4,
};
// 14 + 56 + 4 = 74. The masks are part of this header, at offsets 54 to 69, so nothing stands
// between it and the pixels at 70.
static_assert(sizeof kHeader56 == 74);

// Offsets of the fields that the rows below change.
constexpr std::size_t kOffBits = 10, kHeaderSize = 14, kWidth = 18, kHeight = 22, kPlanes = 26,
                      kBitCount = 28, kCompression = 30, kSizeImage = 34, kClrUsed = 46;

// One change to a valid base file, so that a row shows just what sets it apart.
struct Patch {
    std::size_t offset;
    // Signed fields are given as their two's complement bits: 0xFFFFFFFF in a 4-byte height is -1,
    // a top-down picture of one row.
    std::uint32_t value;
    std::size_t width;   // bytes written, little-endian
};

struct HeaderCase {
    std::string name;
    // A view, not a copy. It stays valid because the arrays above have static storage.
    Bytes base;
    std::vector<Patch> patches;
    std::size_t keep;   // bytes kept from the front; SIZE_MAX keeps all
    Status expected;
};

// Patches go in before the cut, so they can address any byte of the base, even one that is then
// cut off. A patch outside the base makes at() throw instead of writing past the buffer. Example:
// {kHeight, 0xFFFFC000, 4} writes 00 C0 FF FF at offsets 22 to 25.
std::vector<std::uint8_t> build(const HeaderCase& c)
{
    std::vector<std::uint8_t> bytes(c.base.begin(), c.base.end());
    for (const Patch& p : c.patches)
        for (std::size_t i = 0; i < p.width; ++i)
            bytes.at(p.offset + i) = static_cast<std::uint8_t>(p.value >> (8 * i));
    // resize would also grow the buffer, and kAll would ask it for SIZE_MAX bytes, so it is called
    // just to shorten.
    if (c.keep < bytes.size())
        bytes.resize(c.keep);
    return bytes;
}

constexpr std::size_t kAll = SIZE_MAX;
// As a signed height this is -2147483648, the one value whose magnitude does not fit in 32 signed
// bits; a parser that simply negates it overflows.
constexpr std::uint32_t kMinInt32 = 0x80000000U;

// One test body serves both lists below, the refused files and the accepted ones.
class BmpHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(BmpHeaders, YieldStatus)
{
    // Kept in a named variable because the parsed pixels point into this buffer.
    const std::vector<std::uint8_t> bytes = build(GetParam());
    const bmp::Parsed parsed = bmp::parse(bytes);
    EXPECT_EQ(parsed.status, GetParam().expected);
    // A refused file must hand on neither pixels nor colours, whatever stage the parser had
    // reached.
    if (parsed.status != Status::Ok) {
        EXPECT_TRUE(parsed.bits.empty());
        EXPECT_TRUE(parsed.info.bmiColors.empty());
    }
}

// The statuses also fix the order of checks. A huge header size is Unsupported, not Truncated, and
// huge dimensions are TooLarge although the pixels are absent too. The ceiling is 16384 × 16384
// pixels: one more column is TooLarge, while exactly that size, with height -16384, gets as far as
// Truncated. A table running past the file is Truncated; one that fits but overlaps the pixels is
// NotBitmap, as with three entries in kPal1: 54 + 12 = 66, past 62. ClrUsedHugeAt24Bits needs
// 0x40000000 × 4 bytes, which wraps to 0 in 32 bits.
INSTANTIATE_TEST_SUITE_P(Malformed, BmpHeaders, ::testing::Values(
    HeaderCase{"Empty", kRgb24, {}, 0, Status::NotBitmap},
    HeaderCase{"OneByte", kRgb24, {}, 1, Status::NotBitmap},
    HeaderCase{"BitmapArray", kRgb24, {{0, 'B' | 'A' << 8, 2}}, kAll, Status::NotBitmap},
    HeaderCase{"TextFile", kRgb24, {{0, 'h' | 'i' << 8, 2}}, kAll, Status::NotBitmap},
    HeaderCase{"FileHeaderCut", kRgb24, {}, 13, Status::Truncated},
    HeaderCase{"HeaderSizeCut", kRgb24, {}, 17, Status::Truncated},
    HeaderCase{"InfoHeaderCut", kRgb24, {}, 53, Status::Truncated},
    HeaderCase{"CoreHeaderCut", kCore1, {}, 25, Status::Truncated},
    HeaderCase{"Header56Cut", kHeader56, {}, 69, Status::Truncated},
    HeaderCase{"HeaderSize16", kRgb24, {{kHeaderSize, 16, 4}}, kAll, Status::Unsupported},
    HeaderCase{"HeaderSize64", kRgb24, {{kHeaderSize, 64, 4}}, kAll, Status::Unsupported},
    HeaderCase{"HeaderSize66", kRgb24, {{kHeaderSize, 66, 4}}, kAll, Status::Unsupported},
    HeaderCase{"HeaderSizeHuge", kRgb24, {{kHeaderSize, 0xFFFFFFFF, 4}}, kAll, Status::Unsupported},
    HeaderCase{"Planes0", kRgb24, {{kPlanes, 0, 2}}, kAll, Status::NotBitmap},
    HeaderCase{"Planes2", kRgb24, {{kPlanes, 2, 2}}, kAll, Status::NotBitmap},
    HeaderCase{"Width0", kRgb24, {{kWidth, 0, 4}}, kAll, Status::NotBitmap},
    HeaderCase{"WidthNegative", kRgb24, {{kWidth, 0xFFFFFFFF, 4}}, kAll, Status::NotBitmap},
    HeaderCase{"Height0", kRgb24, {{kHeight, 0, 4}}, kAll, Status::NotBitmap},
    HeaderCase{"CoreWidth0", kCore1, {{kWidth, 0, 2}}, kAll, Status::NotBitmap},
    HeaderCase{"Depth0", kRgb24, {{kBitCount, 0, 2}}, kAll, Status::Unsupported},
    HeaderCase{"Depth2", kRgb24, {{kBitCount, 2, 2}}, kAll, Status::Unsupported},
    HeaderCase{"Depth64", kRgb24, {{kBitCount, 64, 2}}, kAll, Status::Unsupported},
    HeaderCase{"Depth30000", kRgb24, {{kBitCount, 30000, 2}}, kAll, Status::Unsupported},
    HeaderCase{"Jpeg", kRgb24, {{kBitCount, 0, 2}, {kCompression, 4, 4}}, kAll, Status::Unsupported},
    HeaderCase{"Png", kRgb24, {{kCompression, 5, 4}}, kAll, Status::Unsupported},
    HeaderCase{"AlphaBitfields", kRgb24, {{kBitCount, 32, 2}, {kCompression, 6, 4}}, kAll, Status::Unsupported},
    HeaderCase{"Bitfields24", kBitfields16, {{kBitCount, 24, 2}}, kAll, Status::Unsupported},
    HeaderCase{"Rle8At4Bits", kRle8, {{kBitCount, 4, 2}}, kAll, Status::Unsupported},
    HeaderCase{"Rle4At8Bits", kRle8, {{kCompression, 2, 4}}, kAll, Status::Unsupported},
    HeaderCase{"RleTopDown", kRle8, {{kHeight, 0xFFFFFFFF, 4}}, kAll, Status::Unsupported},
    HeaderCase{"HugeBoth", kRgb24, {{kWidth, 0x7FFFFFFF, 4}, {kHeight, 0x7FFFFFFF, 4}}, kAll, Status::TooLarge},
    HeaderCase{"HeightMinInt", kRgb24, {{kHeight, kMinInt32, 4}}, kAll, Status::TooLarge},
    HeaderCase{"OnePixelOverCeiling", kRgb24, {{kWidth, 16385, 4}, {kHeight, 16384, 4}}, kAll, Status::TooLarge},
    HeaderCase{"AtCeilingButShort", kRgb24, {{kWidth, 16384, 4}, {kHeight, 0xFFFFC000, 4}}, kAll, Status::Truncated},
    HeaderCase{"CoreMaxSize", kCore1, {{kWidth, 0xFFFF, 2}, {kWidth + 2, 0xFFFF, 2}}, kAll, Status::TooLarge},
    HeaderCase{"PixelsOneByteShort", kRgb24, {}, 57, Status::Truncated},
    HeaderCase{"PixelsWithoutPadding", kRgb24, {}, 55, Status::Truncated},
    HeaderCase{"TwoRowsOneThere", kRgb24, {{kHeight, 2, 4}}, kAll, Status::Truncated},
    HeaderCase{"OffBitsAtEnd", kRgb24, {{kOffBits, 58, 4}}, kAll, Status::Truncated},
    HeaderCase{"OffBitsPastEnd", kRgb24, {{kOffBits, 0xFFFFFFFF, 4}}, kAll, Status::Truncated},
    HeaderCase{"OffBitsInsideHeader", kRgb24, {{kOffBits, 20, 4}}, kAll, Status::NotBitmap},
    HeaderCase{"OffBitsInsideTable", kPal1, {{kOffBits, 58, 4}}, kAll, Status::NotBitmap},
    HeaderCase{"OffBitsInsideMasks", kBitfields16, {{kOffBits, 60, 4}}, kAll, Status::NotBitmap},
    HeaderCase{"TableCut", kPal1, {}, 60, Status::Truncated},
    HeaderCase{"MasksCut", kBitfields16, {}, 62, Status::Truncated},
    HeaderCase{"ClrUsedHuge", kPal1, {{kClrUsed, 0xFFFFFFFF, 4}}, kAll, Status::Truncated},
    HeaderCase{"ClrUsedPastOffBits", kPal1, {{kClrUsed, 3, 4}}, kAll, Status::NotBitmap},
    HeaderCase{"ClrUsedHugeAt24Bits", kRgb24, {{kClrUsed, 0x40000000, 4}}, kAll, Status::Truncated},
    HeaderCase{"CoreTablePastOffBits", kCore1, {{kOffBits, 30, 4}}, kAll, Status::NotBitmap},
    HeaderCase{"RleCutInHeader", kRle8, {}, 61, Status::Truncated}),
    [](const auto& row) { return row.param.name; });

// The file size field and, for uncompressed pixels, the image size field may hold anything: the
// parser has to work from the real buffer length and from width, height and depth.
INSTANTIATE_TEST_SUITE_P(Accepted, BmpHeaders, ::testing::Values(
    HeaderCase{"Rgb24", kRgb24, {}, kAll, Status::Ok},
    HeaderCase{"FileSizeLies", kRgb24, {{2, 0xFFFFFFFF, 4}}, kAll, Status::Ok},
    HeaderCase{"SizeImageLies", kRgb24, {{kSizeImage, 0x7FFFFFFF, 4}}, kAll, Status::Ok},
    HeaderCase{"TopDown", kRgb24, {{kHeight, 0xFFFFFFFF, 4}}, kAll, Status::Ok},
    HeaderCase{"Pal1", kPal1, {}, kAll, Status::Ok},
    HeaderCase{"Core1", kCore1, {}, kAll, Status::Ok},
    HeaderCase{"Bitfields16", kBitfields16, {}, kAll, Status::Ok},
    HeaderCase{"Rle8", kRle8, {}, kAll, Status::Ok},
    HeaderCase{"Header56", kHeader56, {}, kAll, Status::Ok}),
    [](const auto& row) { return row.param.name; });

// What a good parse hands on: the header in its 40-byte form, masks, the
// colour entries a pixel can index, and exactly the pixel bytes.
struct ParseCase {
    std::string name;
    Bytes file;
    std::vector<Patch> patches;
    // The height keeps its sign, so -1 here means that the row order was handed on.
    std::int32_t width, height;
    std::uint16_t bpp;
    std::uint32_t compression;
    std::array<std::uint32_t, 4> masks;   // red, green, blue, alpha
    // The file stores blue first, so the table bytes 0x10, 0x20, 0x30 are expected as {0x30, 0x20,
    // 0x10}.
    std::vector<std::array<std::uint8_t, 3>> colors;   // red, green, blue
    // The offset counts from the first byte of the file, not from the end of the headers.
    std::size_t bitsOffset, bitsLength;
};

class BmpParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(BmpParse, HandsOnHeaderTableAndPixels)
{
    const ParseCase& c = GetParam();
    // A throwaway HeaderCase lets build() apply the patches. Its status is a filler that build()
    // does not read.
    const std::vector<std::uint8_t> bytes = build({c.name, c.file, c.patches, kAll, Status::Ok});
    const bmp::Parsed parsed = bmp::parse(bytes);
    // Fatal, since after a refusal the remaining checks would just add noise.
    ASSERT_EQ(parsed.status, Status::Ok);
    const gdi::BITMAPINFOHEADER& h = parsed.info.bmiHeader;
    // Holds for the 12-byte and 56-byte headers too: whatever the file used, the caller sees the
    // 40-byte form.
    EXPECT_EQ(h.biSize, 40U);
    EXPECT_EQ(h.biWidth, c.width);
    EXPECT_EQ(h.biHeight, c.height);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, c.bpp);
    EXPECT_EQ(h.biCompression, c.compression);
    const std::array<std::uint32_t, 4> masks{parsed.info.redMask, parsed.info.greenMask, parsed.info.blueMask,
                                             parsed.info.alphaMask};
    EXPECT_EQ(masks, c.masks);
    std::vector<std::array<std::uint8_t, 3>> colors;
    // The entries are copied into plain arrays so that one comparison covers both their number and
    // their values.
    for (const gdi::RGBQUAD& q : parsed.info.bmiColors) {
        colors.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue});
        EXPECT_EQ(q.rgbReserved, 0);
    }
    EXPECT_EQ(colors, c.colors);
    // Comparing addresses proves that the pixels are a view into the caller's buffer and not a
    // copy, so that buffer has to outlive the parse result.
    EXPECT_EQ(parsed.bits.data(), bytes.data() + c.bitsOffset);
    EXPECT_EQ(parsed.bits.size(), c.bitsLength);
}

// Pixel data begins where the file header says, not where the table ends: Pal1OneEntry has a table
// ending at 58 and pixels still at 62. Uncompressed length comes from the dimensions, so one
// 24-bit pixel is 3 bytes padded to 4. Run-length data takes its length from biSizeImage, limited
// to what the file holds: 4 leaves out the two stray bytes, while 0 and 1000 both give 68 - 62 =
// 6.
INSTANTIATE_TEST_SUITE_P(Blocks, BmpParse, ::testing::Values(
    ParseCase{"Rgb24", kRgb24, {}, 1, 1, 24, 0, {}, {}, 54, 4},
    ParseCase{"Rgb24TopDown", kRgb24, {{kHeight, 0xFFFFFFFF, 4}}, 1, -1, 24, 0, {}, {}, 54, 4},
    // A table the depth does not use is skipped.
    ParseCase{"Rgb24WithTable", kPal1, {{kBitCount, 24, 2}, {kClrUsed, 2, 4}}, 1, 1, 24, 0, {}, {}, 62, 4},
    ParseCase{"Pal1", kPal1, {}, 1, 1, 1, 0, {}, {{0x30, 0x20, 0x10}, {0x60, 0x50, 0x40}}, 62, 4},
    ParseCase{"Pal1OneEntry", kPal1, {{kClrUsed, 1, 4}}, 1, 1, 1, 0, {}, {{0x30, 0x20, 0x10}}, 62, 4},
    ParseCase{"Core1", kCore1, {}, 2, 1, 1, 0, {}, {{0x03, 0x02, 0x01}, {0x06, 0x05, 0x04}}, 32, 4},
    ParseCase{"Bitfields16", kBitfields16, {}, 1, 1, 16, 3, {0xF800, 0x07E0, 0x001F, 0}, {}, 66, 4},
    ParseCase{"Header56", kHeader56, {}, 1, 1, 32, 3, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}, {}, 70, 4},
    // Masks in a longer header are kept but count only with BI_BITFIELDS.
    ParseCase{"Header56Rgb", kHeader56, {{kCompression, 0, 4}}, 1, 1, 32, 0,
              {0xFF000000, 0xFF0000, 0xFF00, 0xFF}, {}, 70, 4},
    ParseCase{"Rle8SizeImage", kRle8, {}, 2, 1, 8, 1, {}, {{0xFF, 0, 0}, {0, 0, 0xFF}}, 62, 4},
    ParseCase{"Rle8ToEnd", kRle8, {{kSizeImage, 0, 4}}, 2, 1, 8, 1, {}, {{0xFF, 0, 0}, {0, 0, 0xFF}}, 62, 6},
    ParseCase{"Rle8SizeImageTooBig", kRle8, {{kSizeImage, 1000, 4}}, 2, 1, 8, 1, {}, {{0xFF, 0, 0}, {0, 0, 0xFF}},
              62, 6}),
    [](const auto& row) { return row.param.name; });

// The reader itself: little-endian, and once a read fails every later one yields 0.
TEST(ByteReader, FailureIsSticky)
{
    constexpr std::uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    static_assert(sizeof bytes == 6);
    bmp::ByteReader in(bytes);
    // The first byte is the lowest: 01 02 03 04 reads as 0x04030201.
    EXPECT_EQ(in.u32(), 0x04030201U);
    // A read that does not fit yields 0 and not the part that was there, which would have been
    // 0x0605.
    EXPECT_EQ(in.u32(), 0U);   // only two bytes left
    EXPECT_FALSE(in.ok());
    // One byte would still fit in what is left, so this 0 comes from the earlier failure.
    EXPECT_EQ(in.u8(), 0U);
    // A take of nothing needs no bytes, yet it must not clear the failure either; the check after
    // it confirms that.
    EXPECT_TRUE(in.take(0).empty());
    EXPECT_FALSE(in.ok());
}

struct MoveCase {
    std::string name;
    // 64 bits wide, so that the rows can ask for counts that wrap when added to a position.
    std::uint64_t seekTo, skipBy, takeCount;
    bool ok;
    // Compared for successful rows; the 0 in the failing ones is a filler.
    std::uint64_t position;
};

class ByteReaderMoves : public ::testing::TestWithParam<MoveCase> {};

// Seek, skip and take run in that order on one reader without a check in between, so a failure in
// an early step has to carry through to the last.
TEST_P(ByteReaderMoves, StayInsideTheBytes)
{
    constexpr std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
    static_assert(sizeof bytes == 8);
    const MoveCase& c = GetParam();
    bmp::ByteReader in(bytes);
    in.seek(c.seekTo);
    in.skip(c.skipBy);
    const auto part = in.take(c.takeCount);
    EXPECT_EQ(in.ok(), c.ok);
    // After a failure at any step the taken part must be empty, not shortened to the bytes that
    // remained.
    EXPECT_EQ(part.size(), c.ok ? c.takeCount : 0);
    if (c.ok) {
        EXPECT_EQ(in.position(), c.position);
    }
}

// Position 8, just behind the last byte, is a valid place to stand; 9 is not. In the wrapping rows
// 1 + UINT64_MAX comes to 0, which a check of position plus count against the size would let
// through. Comparing the count with the bytes that remain, here 7, refuses it.
INSTANTIATE_TEST_SUITE_P(Moves, ByteReaderMoves, ::testing::Values(
    MoveCase{"AllInside", 2, 3, 3, true, 8},
    MoveCase{"SeekToEnd", 8, 0, 0, true, 8},
    MoveCase{"SeekPastEnd", 9, 0, 0, false, 0},
    MoveCase{"SkipPastEnd", 4, 5, 0, false, 0},
    MoveCase{"TakePastEnd", 4, 0, 5, false, 0},
    MoveCase{"SkipWraps", 1, UINT64_MAX, 0, false, 0},
    MoveCase{"TakeWraps", 1, 0, UINT64_MAX, false, 0}),
    [](const auto& row) { return row.param.name; });

}   // namespace
